#include "solution.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "process_table.hpp"

namespace {

constexpr auto kTick = Solution::kTick;

volatile sig_atomic_t interrupted = 0;

// The solutions running now, by process group (their main process), for the interrupt handler.
constexpr int kSlots = 512;
std::atomic<pid_t> running[kSlots];

int take_slot(pid_t group)
{
    for (int i = 0; i < kSlots; ++i) {
        pid_t empty = 0;
        if (running[i].compare_exchange_strong(empty, group))
            return i;
    }
    return -1;
}

void on_interrupt(int sig, siginfo_t* info, void*)
{
    int saved = errno;
    // A solution that signals its referee is judged by its dialogue, not obeyed; a sender
    // that is already gone cannot be told apart from a user's kill, and is obeyed.
    bool from_solution =
        info && info->si_code <= 0 && info->si_pid > 0 && process_table::descends_from(info->si_pid, getpid());
    if (!from_solution) {
        interrupted = sig;
        for (auto& slot : running)
            if (pid_t group = slot.load()) {
                kill(-group, SIGKILL);
                kill(group, SIGKILL);
            }
    }
    errno = saved;
}

void on_tick(int) {}  // its only effect: a blocked read returns EINTR

bool readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Milliseconds until t, rounded up, at least 0: a poll that wakes early only loops again.
int ms_until(Clock::time_point t)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    return (int)std::clamp<long long>(left, 0, 1'000'000);
}

}  // namespace

void prepare_referee_process()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd)
            std::_Exit(2);
    signal(SIGPIPE, SIG_IGN);  // a solution that stops reading is a verdict, not our death
    signal(SIGCHLD, SIG_DFL);
#ifdef __linux__
    prctl(PR_SET_CHILD_SUBREAPER, 1);  // for whatever a lost host leaves behind
#endif
    struct sigaction action {};
    action.sa_sigaction = on_interrupt;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);  // no SA_RESTART: every wait returns to check
    struct sigaction tick {};
    tick.sa_handler = on_tick;
    sigemptyset(&tick.sa_mask);
    sigaction(SIGALRM, &tick, nullptr);
    // A parent may hand us a mask that blocks it, and a blocked tick would never wake a read.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
}

int interrupting_signal() { return interrupted; }

std::string Figures::text() const
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%lld ms, CPU %lld ms, %.1f MB", wall_ms, cpu_ms, (double)peak_kb / 1024);
    return buf;
}

Solution::Solution(Launcher& launcher, Clock::time_point run_deadline, long long memory_limit_kb)
    : launcher_(launcher), run_deadline_(run_deadline), memory_limit_kb_(memory_limit_kb)
{
    // A launcher or host lost, stopped or silent before the solution started (another run's
    // solution may attack them) is no failure of this run: it is started again, from here when
    // the launcher never answered.
    if (!start() && start_errno_ == 0 && Clock::now() < run_deadline_) {
        const bool launcher_silent = host_ < 0;
        abandon_host();
        if (launcher_silent)
            launcher.lost();
        start();
    }
    if (pid_ < 0) {
        abandon_host();
        throw StartError("cannot run " + launcher.command().front() + ": " +
                         (start_errno_ ? std::strerror(start_errno_) : "it did not start in time"));
    }
    slot_ = take_slot(pid_);
    next_tick_ = Clock::now() + kTick;
    coarse_ns_ = Clock::now().time_since_epoch().count();
    // The watchdog starts with the interrupting signals blocked, so that they reach the reader.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGALRM})
        sigaddset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    try {
        start_watchdog();
    } catch (const std::system_error& e) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        stop();  // the solution runs already: nothing of it may outlive this failure
        throw StartError(std::string("cannot start a thread: ") + std::strerror(e.code().value()));
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void Solution::start_watchdog()
{
    watchdog_ = std::thread([this, reader = pthread_self()] {
        std::unique_lock<std::mutex> lock(watch_mutex_);
        while (!watch_end_.wait_for(lock, kTick, [this] { return !watching_; })) {
            coarse_ns_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
            tick_due_.store(true, std::memory_order_relaxed);
            if (reading_.load(std::memory_order_relaxed))
                pthread_kill(reader, SIGALRM);
        }
    });
}

bool Solution::start()
{
    int to[2], from[2];
    if (pipe2(to, O_CLOEXEC) != 0)
        throw StartError(std::string("cannot make pipes: ") + std::strerror(errno));
    if (pipe2(from, O_CLOEXEC) != 0) {
        int e = errno;
        close(to[0]);
        close(to[1]);
        throw StartError(std::string("cannot make pipes: ") + std::strerror(e));
    }
    in_ = to[1];
    out_ = from[0];
    try {
        reports_ = launcher_.start(to[0], from[1]);
    } catch (...) {
        for (int fd : {to[0], from[1]})
            close(fd);
        close_all();
        throw;
    }
    close(to[0]);
    close(from[1]);
    fcntl(in_, F_SETFL, O_NONBLOCK);
    fcntl(reports_, F_SETFL, O_NONBLOCK);
    // The host's word: started, or why not; a launcher or host that says nothing for long is
    // taken as lost.
    const auto answer_by = std::min(run_deadline_, Clock::now() + kStartAnswer);
    while (pid_ < 0 && !host_gone_ && start_errno_ == 0 && Clock::now() < answer_by) {
        pollfd p{reports_, POLLIN, 0};
        poll(&p, 1, ms_until(answer_by));
        take_reports();
    }
    return pid_ > 0;
}

void Solution::abandon_host()
{
    // A launcher that has taken the request starts a host at once, and the host says who it is
    // before anything else: waited for, within a bound, so that it is stopped too. (Should the
    // reports close first, a host that comes later cannot say it, and starts nothing.)
    for (auto until = Clock::now() + std::chrono::seconds(1); reports_ >= 0;) {
        take_reports();
        if (host_ > 0 || host_gone_ || Clock::now() >= until)
            break;
        pollfd p{reports_, POLLIN, 0};
        poll(&p, 1, ms_until(until));
    }
    if (host_ > 0 && !host_gone_) {
        // What it was starting may run already: all below it first, while the host, the run's
        // subreaper, still holds it; then the host.
        for (auto until = Clock::now() + std::chrono::seconds(2); Clock::now() < until;) {
            const std::vector<pid_t> below = process_table::descendants(host_);
            if (below.empty())
                break;
            for (pid_t p : below)
                kill(p, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(host_, SIGKILL);
    }
    if (host_ > 0) {
        // What it was starting as it died has come to us: once it is gone, that is reaped too.
        if (launcher_.hosts(host_)) {
            while (waitpid(host_, nullptr, 0) < 0 && errno == EINTR) {
            }
            launcher_.forget(host_);
        }
        for (auto until = Clock::now() + std::chrono::seconds(1); kill(host_, 0) == 0 && Clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reap_orphans();
    }
    close_all();
    host_ = -1;
    pid_ = -1;  // a solution it had started, said too late, went with it
    host_gone_ = ended_ = false;
    ending_ = Ending{};
}

void Solution::close_all()
{
    for (int* fd : {&in_, &out_, &reports_})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

void Solution::take(const HostReport& r)
{
    switch (r.type) {
    case HostReport::kHost:
        host_ = r.host;
        break;
    case HostReport::kStarted:
        pid_ = r.pid;
        start_ns_ = r.time_ns;
        break;
    case HostReport::kFailed:
        start_errno_ = r.value;
        break;
    case HostReport::kStopped:
        stopped_by_ = r.value;
        break;
    case HostReport::kContinued:
        stopped_by_ = 0;
        break;
    case HostReport::kEnded:
        ended_ = true;
        stopped_by_ = 0;
        ending_.observed = true;
        ending_.signaled = WIFSIGNALED(r.value);
        ending_.code = WIFSIGNALED(r.value) ? WTERMSIG(r.value) : WEXITSTATUS(r.value);
        if (const char* name = ending_.signaled ? strsignal(ending_.code) : nullptr)
            ending_.signal_name = name;  // the system's words, which the rules cannot ask for
        figures_.wall_ms = (r.time_ns - start_ns_) / 1'000'000;
        [[fallthrough]];
    case HostReport::kOthers:
        host_done_ = host_done_ || r.type == HostReport::kOthers;
        figures_.cpu_ms += r.cpu_us / 1000;
        figures_.peak_kb = std::max<long long>(figures_.peak_kb, r.peak_kb);
        break;
    }
}

void Solution::take_reports()
{
    HostReport r[64];
    for (;;) {
        ssize_t got = read(reports_, r, sizeof r);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0 || errno != EAGAIN) {
                host_gone_ = true;
                ended_ = ended_ || pid_ > 0;  // a host that is gone reports no more
            }
            return;
        }
        for (ssize_t i = 0; i < got / (ssize_t)sizeof(HostReport); ++i)
            take(r[i]);
    }
}

void Solution::tick()
{
    next_tick_ = Clock::now() + kTick;
    take_reports();
    if (memory_limit_kb_ > 0 && host_ > 0) {
        for (pid_t p : process_table::descendants(host_))
            figures_.peak_kb = std::max(figures_.peak_kb, process_table::resident_kb(p));
        memory_tripped_ = memory_tripped_ || over_memory();
    }
}

bool Solution::send(std::string_view text, Clock::time_point deadline)
{
    std::size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += (std::size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN)
            break;  // closed
        // Full: wait for room, but not past either deadline, and watch the run meanwhile.
        if (interrupted || memory_tripped_)
            return false;
        auto now = Clock::now();
        if (now >= next_tick_) {
            tick();
            continue;
        }
        if (now >= run_deadline_)
            return false;
        if (now >= deadline)
            break;  // full for a whole timeout
        pollfd p{in_, POLLOUT, 0};
        poll(&p, 1, ms_until(std::min({deadline, run_deadline_, next_tick_})));
    }
    if (in_ >= 0 && done == text.size())
        return true;
    close_input();  // it no longer reads: nothing more is sent
    return false;
}

void Solution::close_input()
{
    if (in_ >= 0)
        close(in_);
    in_ = -1;
}

Solution::Event Solution::next_line(std::string_view& line, Clock::time_point deadline)
{
    // While lines come, nothing else is looked at: the clock, the host and the memory once a tick.
    for (;;) {
        switch (buffer_.next(line)) {
        case Buffer::kLine: return Event::kLine;
        case Buffer::kTooLong: return Event::kTooLong;
        case Buffer::kMore: break;
        }
        if (out_closed_)
            return Event::kEnd;
        if (interrupted)
            return Event::kInterrupted;
        if (memory_tripped_)
            return Event::kMemory;
        if (tick_due_.exchange(false, std::memory_order_relaxed)) {
            tick();
            if (memory_tripped_)
                continue;
            auto now = Clock::now();
            if (now >= run_deadline_)
                return Event::kRunDeadline;
            // While we still write to it, the dialogue goes on whoever of its processes writes:
            // the main process's exit ends it only once no line has come in time.
            if (ended_ && !readable(out_) && (in_ < 0 || now >= deadline))
                return Event::kExited;
            if (now >= deadline && !readable(out_))
                return Event::kDeadline;
        }
        auto room = buffer_.room();
        reading_.store(true, std::memory_order_relaxed);
        ssize_t n = read(out_, room.at, room.size);
        reading_.store(false, std::memory_order_relaxed);
        if (n > 0)
            buffer_.filled((std::size_t)n);
        else if (n == 0 || errno != EINTR)
            out_closed_ = true;
    }
}

bool Solution::wait_exit(Clock::time_point deadline)
{
    for (;;) {
        take_reports();
        if (ended_)
            return true;
        auto now = Clock::now();
        if (now >= deadline || now >= run_deadline_ || interrupted || memory_tripped_)
            return false;
        if (now >= next_tick_) {
            tick();
            continue;
        }
        pollfd p{reports_, POLLIN, 0};
        poll(&p, 1, ms_until(std::min({deadline, run_deadline_, next_tick_})));
    }
}

void Solution::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    {
        std::lock_guard<std::mutex> lock(watch_mutex_);
        watching_ = false;
    }
    watch_end_.notify_one();
    if (watchdog_.joinable())
        watchdog_.join();
    // Killed before its pipes close, so that it never sees its input end and answers that
    // with words of its own on the stderr it shares with us.
    kill(-pid_, SIGKILL);  // the whole group at once, wherever its members are
    if (!ended_)
        kill(pid_, SIGKILL);
    close_input();
    close(out_);
    out_ = -1;
    out_closed_ = true;
    if (slot_ >= 0)
        running[slot_] = 0;
    // The rest of the run is below the host, which reaps each process as it ends and exits once
    // none is left: kill whatever is there until then, within a bound.
    const auto give_up = Clock::now() + std::chrono::seconds(2);
    for (take_reports(); !host_gone_; take_reports()) {
        if (Clock::now() >= give_up) {
            kill(host_, SIGKILL);  // what it held comes to us, and is swept up below
            break;
        }
        for (pid_t p : process_table::descendants(host_))
            kill(p, SIGKILL);
        pollfd p{reports_, POLLIN, 0};
        poll(&p, 1, 2);
    }
    close(reports_);
    reports_ = -1;
    // A host started by us rather than the launcher is ours to reap; one the launcher started is not.
    if (launcher_.hosts(host_)) {
        while (waitpid(host_, nullptr, 0) < 0 && errno == EINTR) {
        }
        launcher_.forget(host_);
    }
    reap_orphans();
}

void Solution::reap_orphans()
{
    // Whatever a lost host left behind has come to us: stop it, reap it, within a bound.
    for (auto until = Clock::now() + std::chrono::seconds(2); !host_done_ && Clock::now() < until;) {
        std::vector<pid_t> orphans;
        for (pid_t p : process_table::children_of(getpid()))
            if (p != launcher_.pid() && !launcher_.hosts(p))
                orphans.push_back(p);
        if (orphans.empty())
            break;
        for (pid_t p : orphans) {
            kill(p, SIGKILL);
            int status = 0;
            rusage ru{};
            if (wait4(p, &status, WNOHANG, &ru) == p) {
                figures_.cpu_ms += (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000LL +
                                   (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000;
                figures_.peak_kb = std::max<long long>(figures_.peak_kb, ru.ru_maxrss);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

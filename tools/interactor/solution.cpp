#include "solution.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

volatile sig_atomic_t interrupted = 0;
volatile sig_atomic_t running_group = 0;  // the solution's process group while one runs

void on_tick(int) {}  // its only effect: a blocked read returns EINTR

void on_interrupt(int sig, siginfo_t* info, void*)
{
    pid_t group = running_group;
    // A solution that signals its referee is judged by its dialogue, not obeyed.
    if (group > 0 && info && info->si_code == SI_USER && info->si_pid > 0 &&
        (info->si_pid == group || getpgid(info->si_pid) == group))
        return;
    interrupted = sig;
    if (group > 0) {
        kill(-group, SIGKILL);
        kill(group, SIGKILL);
    }
}

constexpr std::chrono::milliseconds kTick(20);  // how often a quiet solution's exit and memory are checked

long long to_ms(const timeval& t) { return (long long)t.tv_sec * 1000 + t.tv_usec / 1000; }

void add_usage(Figures& f, const rusage& ru)
{
    f.cpu_ms += to_ms(ru.ru_utime) + to_ms(ru.ru_stime);
    f.peak_kb = std::max<long long>(f.peak_kb, ru.ru_maxrss);  // kilobytes on Linux
}

// The largest resident size, in KiB, of a process of the group (Linux; 0 elsewhere).
long long group_rss_kb(pid_t group)
{
    long long peak = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    static const long page_kb = sysconf(_SC_PAGESIZE) / 1024;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        // After the name: state, ppid, pgrp, ... and the resident pages as the 22nd field.
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long long pgrp = 0, rss = 0;
        for (int i = 1; i <= 22 && fields >> field; ++i) {
            if (i == 3)
                pgrp = std::atoll(field.c_str());
            if (i == 22)
                rss = std::atoll(field.c_str());
        }
        if (pgrp == group)
            peak = std::max(peak, rss * page_kb);
    }
    closedir(proc);
    return peak;
}

// Our living children other than those reaped: processes a solution left behind, reparented to
// us. Linux only; elsewhere they go to init.
std::vector<pid_t> children()
{
    std::vector<pid_t> out;
    std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
    for (pid_t p; list >> p;)
        out.push_back(p);
    return out;
}

void close_descriptors_from(int first, int keep)
{
#if defined(__linux__) && defined(SYS_close_range)
    if (syscall(SYS_close_range, first, keep - 1, 0) == 0 && syscall(SYS_close_range, keep + 1, ~0U, 0) == 0)
        return;
#endif
    long max = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = first; fd < max; ++fd)
        if (fd != keep)
            close(fd);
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
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    struct sigaction action {};
    action.sa_sigaction = on_interrupt;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);  // no SA_RESTART: every wait returns to check
}

int interrupting_signal() { return interrupted; }

std::string Figures::text() const
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%lld ms, CPU %lld ms, %.1f MB", wall_ms, cpu_ms, (double)peak_kb / 1024);
    return buf;
}

Solution::Solution(const std::vector<std::string>& command, Clock::time_point run_deadline, long long memory_limit_kb)
    : run_deadline_(run_deadline), memory_limit_kb_(memory_limit_kb)
{
    int to[2], from[2], failed[2];
    if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0 || pipe2(failed, O_CLOEXEC) != 0)
        throw StartError(std::string("cannot make pipes: ") + std::strerror(errno));
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    start_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0)
        throw StartError(std::string("cannot fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        setsid();
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP})
            signal(sig, SIG_DFL);
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        // dup2 clears close-on-exec on 0 and 1 only; everything else above 2 is closed.
        if (dup2(to[0], 0) < 0 || dup2(from[1], 1) < 0)
            std::_Exit(127);
        close_descriptors_from(3, failed[1]);
        execvp(argv[0], argv.data());
        int e = errno;
        (void)!write(failed[1], &e, sizeof e);
        std::_Exit(127);
    }
    running_group = pid_;
    close(to[0]);
    close(from[1]);
    close(failed[1]);
    int e = 0;
    ssize_t got;
    while ((got = read(failed[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(failed[0]);
    in_ = to[1];
    out_ = from[0];
    fcntl(in_, F_SETFL, O_NONBLOCK);
    next_memory_check_ = start_ + kTick;
    struct sigaction tick {};
    tick.sa_handler = on_tick;
    sigemptyset(&tick.sa_mask);
    sigaction(SIGALRM, &tick, nullptr);  // no SA_RESTART
    // The watchdog starts with the interrupting signals blocked, so that they reach this thread.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGALRM})
        sigaddset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    watchdog_ = std::thread([this, reader = pthread_self()] {
        std::unique_lock<std::mutex> lock(watch_mutex_);
        while (!watch_end_.wait_for(lock, kTick, [this] { return !watching_; }))
            if (reading_)
                pthread_kill(reader, SIGALRM);
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (got == (ssize_t)sizeof e) {
        stop();
        throw StartError("cannot run " + command[0] + ": " + std::strerror(e));
    }
}

bool Solution::send(std::string_view text, Clock::time_point deadline)
{
    for (std::size_t done = 0; in_ >= 0 && done < text.size();) {
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += (std::size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR && !interrupted)
            continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd pfd{in_, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && left > 0 && !interrupted && (poll(&pfd, 1, (int)left) >= 0 || errno == EINTR))
            continue;
        close_input();  // closed, full until the deadline, or failed: it no longer reads
    }
    return in_ >= 0;
}

void Solution::close_input()
{
    if (in_ >= 0)
        close(in_);
    in_ = -1;
}

Solution::Event Solution::next_line(std::string& line, Clock::time_point deadline)
{
    for (;;) {
        std::size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line.assign(buffer_, 0, nl);
            buffer_.erase(0, nl + 1);
            return line.size() > kMaxLine ? Event::kTooLong : Event::kLine;
        }
        if (buffer_.size() > kMaxLine)
            return Event::kTooLong;
        if (out_closed_)
            return Event::kEnd;
        if (interrupted)
            return Event::kInterrupted;
        auto now = Clock::now();
        if (memory_limit_kb_ > 0 && now >= next_memory_check_) {
            check_memory();
            if (over_memory())
                return Event::kMemory;
        }
        if (now >= run_deadline_)
            return Event::kRunDeadline;
        if (now >= deadline)
            return Event::kDeadline;
        char chunk[4096];
        reading_ = true;
        ssize_t n = read(out_, chunk, sizeof chunk);
        reading_ = false;
        if (n > 0) {
            buffer_.append(chunk, (std::size_t)n);
        } else if (n == 0 || errno != EINTR) {
            out_closed_ = true;
        } else if (!exited() && poll_exit()) {
            // A quiet tick, and the main process is gone: once what it wrote is read, that is all.
            pollfd pfd{out_, POLLIN, 0};
            if (poll(&pfd, 1, 0) == 0)
                return Event::kExited;
        }
    }
}

bool Solution::poll_exit()
{
    if (exited() || stopped_)
        return exited();
    int status = 0;
    rusage ru{};
    pid_t got = wait4(pid_, &status, WNOHANG | WUNTRACED | WCONTINUED, &ru);
    if (got == pid_ && WIFSTOPPED(status)) {
        stopped_by_ = WSTOPSIG(status);
        return false;
    }
    if (got == pid_ && WIFCONTINUED(status)) {
        stopped_by_ = 0;
        return false;
    }
    if (got != pid_)
        return false;
    record_end(ru);
    ending_.observed = true;
    ending_.signaled = WIFSIGNALED(status);
    ending_.code = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    return true;
}

void Solution::record_end(const rusage& usage)
{
    figures_.wall_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    add_usage(figures_, usage);
}

bool Solution::wait_exit(Clock::time_point deadline)
{
    // Most solutions exit right after closing their output: look again soon, then less often.
    auto pause = std::chrono::microseconds(20);
    while (!poll_exit()) {
        auto now = Clock::now();
        if (now >= deadline || now >= run_deadline_ || interrupted)
            return false;
        if (memory_limit_kb_ > 0 && now >= next_memory_check_)
            check_memory();
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
    return true;
}

void Solution::check_memory()
{
    next_memory_check_ = Clock::now() + kTick;
    figures_.peak_kb = std::max(figures_.peak_kb, group_rss_kb(pid_));
}

void Solution::stop()
{
    if (stopped_)
        return;
    {
        std::lock_guard<std::mutex> lock(watch_mutex_);
        watching_ = false;
    }
    watch_end_.notify_one();
    watchdog_.join();
    close_input();
    if (out_ >= 0)
        close(out_);
    out_ = -1;
    out_closed_ = true;
    kill(-pid_, SIGKILL);  // the whole group, wherever its members are
    if (!exited()) {
        kill(pid_, SIGKILL);
        int status = 0;
        rusage ru{};
        while (wait4(pid_, &status, 0, &ru) < 0 && errno == EINTR) {
        }
        record_end(ru);
    }
    stopped_ = true;
    running_group = 0;
    // What it left behind has come to us: stop each with its own group, reap all, within a bound.
    auto give_up = Clock::now() + std::chrono::seconds(2);
    for (;;) {
        int status = 0;
        rusage ru{};
        pid_t got = wait4(-1, &status, WNOHANG, &ru);
        if (got > 0) {
            add_usage(figures_, ru);
            continue;
        }
        if (got < 0 && errno != EINTR)
            break;  // no children left
        if (Clock::now() >= give_up)
            break;
        for (pid_t child : children()) {
            pid_t group = getpgid(child);
            if (group > 0)
                kill(-group, SIGKILL);
            kill(child, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

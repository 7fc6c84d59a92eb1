#include "launcher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>

#include "process_table.hpp"

namespace {

#ifdef __linux__
using Cpus = cpu_set_t;
#else
using Cpus = char;  // nothing to hold
#endif

// The CPUs the calling thread may use; none when they cannot be read (then nothing is held).
Cpus caller_cpus()
{
    Cpus cpus{};
#ifdef __linux__
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        CPU_ZERO(&cpus);
#endif
    return cpus;
}

// Only async-signal-safe calls from here to the end of the namespace: a launcher or host may be
// forked from a process with threads.

std::int64_t now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);  // std::chrono::steady_clock on the systems we run on
    return (std::int64_t)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

std::int64_t micros(const timeval& t) { return (std::int64_t)t.tv_sec * 1'000'000 + t.tv_usec; }

// Closes descriptors first..last (last -1: all the rest).
void close_range_of(int first, int last)
{
    if (last >= 0 && last < first)
        return;
#if defined(__linux__) && defined(SYS_close_range)
    if (syscall(SYS_close_range, first, last < 0 ? ~0U : (unsigned)last, 0) == 0)
        return;
#endif
    long max = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    for (long fd = first; fd < max && (last < 0 || fd <= last); ++fd)
        close((int)fd);
}

// Closes every descriptor above 2 but those in `keep` (ascending).
void close_others(std::initializer_list<int> keep)
{
    int from = 3;
    for (int fd : keep) {
        close_range_of(from, fd - 1);
        from = std::max(from, fd + 1);
    }
    close_range_of(from, -1);
}

// Dies with its parent, so that nothing of ours outlives a referee that was killed outright.
void die_with_parent(pid_t parent)
{
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != parent)
        _exit(1);
}

void report(int fd, const HostReport& r) { (void)!write(fd, &r, sizeof r); }  // atomic: under PIPE_BUF

// A helper of the referee holds nothing of it but the given descriptors (-1: none), and leaves
// interruptions to it: the referee stops every run and then its helpers.
void detach(int a, int b, int c)
{
    int keep[3] = {a, b, c};
    std::sort(keep, keep + 3);
    close_others({std::max(keep[0], 2), std::max(keep[1], 2), keep[2]});
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0)
        _exit(1);
    close(null);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        signal(sig, SIG_IGN);
}

// The solution's main process: a session of its own, signals as a fresh process has them.
[[noreturn]] void exec_solution(char* const* argv, int in, int out, int failed)
{
    setsid();
    die_with_parent(getppid());
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            signal(sig, SIG_DFL);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // dup2 clears close-on-exec on 0 and 1 only; everything else above 2 is closed.
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0)
        _exit(127);
    close_others({failed});
    execvp(argv[0], argv);
    int e = errno;
    (void)!write(failed, &e, sizeof e);
    _exit(127);
}

// The host of one run: starts the solution on the given CPUs, then reaps every process of the
// run as it ends and reports it, until none is left.
[[noreturn]] void host(char* const* argv, int in, int out, int reports, pid_t parent, const Cpus& cpus)
{
    die_with_parent(parent);
#ifdef __linux__
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (CPU_COUNT(&cpus) > 0)
        sched_setaffinity(0, sizeof cpus, &cpus);
#else
    (void)cpus;
#endif
    detach(in, out, reports);
    signal(SIGCHLD, SIG_DFL);  // the launcher ignores it, and an ignored SIGCHLD hides exit statuses
    HostReport r;
    r.type = HostReport::kHost;
    r.host = getpid();
    // So that the referee can stop us whatever happens next; a referee that has given up on
    // the run no longer reads, and then nothing is started.
    if (write(reports, &r, sizeof r) != (ssize_t)sizeof r)
        _exit(1);
    r = HostReport{};
    int failed[2];
    if (pipe2(failed, O_CLOEXEC) != 0) {
        r.value = errno;
        report(reports, r);
        _exit(1);
    }
    const std::int64_t start = now_ns();
    const pid_t pid = fork();
    if (pid == 0)
        exec_solution(argv, in, out, failed[1]);
    close(in);
    close(out);
    close(failed[1]);
    int e = 0;
    ssize_t got;
    while ((got = read(failed[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(failed[0]);
    if (pid < 0 || got == (ssize_t)sizeof e) {
        r.value = pid < 0 ? errno : e;
        report(reports, r);
        while (pid > 0 && waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        _exit(1);
    }
    r = HostReport{};
    r.type = HostReport::kStarted;
    r.pid = pid;
    r.time_ns = start;
    report(reports, r);
    HostReport others;
    others.type = HostReport::kOthers;
    for (;;) {
        int status = 0;
        rusage ru{};
        int options = WUNTRACED | WCONTINUED;
#ifdef __WALL
        options |= __WALL;  // children that chose another exit signal, too
#endif
        pid_t child = wait4(-1, &status, options, &ru);
        if (child < 0 && errno == EINTR)
            continue;
        if (child < 0)
            break;  // no children left
        if (child != pid) {
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                others.cpu_us += micros(ru.ru_utime) + micros(ru.ru_stime);
                others.peak_kb = std::max<std::int64_t>(others.peak_kb, ru.ru_maxrss);
            }
            continue;
        }
        r = HostReport{};
        r.pid = pid;
        if (WIFSTOPPED(status)) {
            r.type = HostReport::kStopped;
            r.value = WSTOPSIG(status);
        } else if (WIFCONTINUED(status)) {
            r.type = HostReport::kContinued;
        } else {
            r.type = HostReport::kEnded;
            r.value = status;
            r.time_ns = now_ns();
            r.cpu_us = micros(ru.ru_utime) + micros(ru.ru_stime);
            r.peak_kb = ru.ru_maxrss;  // kilobytes on Linux
        }
        report(reports, r);
    }
    report(reports, others);
    _exit(0);
}

// The launcher: a host for every request, until the referee closes its end.
[[noreturn]] void launch(char* const* argv, int socket, pid_t referee)
{
    die_with_parent(referee);
    detach(socket, -1, -1);
    signal(SIGCHLD, SIG_IGN);  // hosts are reaped by the system
    for (;;) {
        Cpus cpus;
        iovec io{&cpus, sizeof cpus};
        alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))];
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t got = recvmsg(socket, &message, 0);
        if (got < 0 && errno == EINTR)
            continue;
        cmsghdr* c = got == (ssize_t)sizeof cpus ? CMSG_FIRSTHDR(&message) : nullptr;
        if (!c || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(3 * sizeof(int)))
            _exit(0);
        int fds[3];
        std::memcpy(fds, CMSG_DATA(c), sizeof fds);
        for (int fd : fds)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        pid_t pid = fork();
        if (pid == 0) {
            close(socket);
            host(argv, fds[0], fds[1], fds[2], getppid(), cpus);
        }
        if (pid < 0) {
            HostReport r;
            r.value = errno;
            report(fds[2], r);
        }
        for (int fd : fds)
            close(fd);
    }
}

}  // namespace

Launcher::Launcher(const std::vector<std::string>& command) : command_(command)
{
    for (std::string& a : command_)
        argv_.push_back(a.data());
    argv_.push_back(nullptr);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw StartError(std::string("cannot make a socket: ") + std::strerror(errno));
    const pid_t referee = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        close(pair[0]);
        launch(argv_.data(), pair[1], referee);
    }
    close(pair[1]);
    if (pid_ < 0) {
        close(pair[0]);
        throw StartError(std::string("cannot fork: ") + std::strerror(errno));
    }
    socket_ = pair[0];
}

Launcher::~Launcher()
{
    close(socket_);  // the launcher sees the end and exits, unless a solution stopped it
    for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1); pid_ > 0;) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_ || std::chrono::steady_clock::now() >= give_up)
            break;
        usleep(1000);
    }
    reap();
}

pid_t Launcher::pid() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pid_;
}

void Launcher::reap()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);  // ends it even when it is stopped, so the wait below is short
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

std::string Launcher::check()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string what = harm_.empty() ? look() : harm_;
    harm_.clear();
    return what;
}

std::string Launcher::look()
{
    if (pid_ <= 0)
        return "";
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG | WUNTRACED) != pid_) {
        // A stop sent to it takes effect only once it next runs: pending, it is as good as done.
        const int stop = process_table::stop_signal(pid_);
        if (stop == 0)
            return "";
        status = W_STOPCODE(stop);
    }
    std::string what = "the interactor's launcher ";
    if (WIFSTOPPED(status))
        what += "was stopped by signal " + std::to_string(WSTOPSIG(status));
    else if (WIFSIGNALED(status))
        what += "was killed by signal " + std::to_string(WTERMSIG(status));
    else
        what += "ended";
    if (!WIFSTOPPED(status))
        pid_ = -1;  // reaped by the wait
    reap();
    return what + " during the run";
}

std::vector<int> usable_cpus()
{
    std::vector<int> list;
#ifdef __linux__
    const Cpus cpus = caller_cpus();
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &cpus))
            list.push_back(c);
    // From the CPU the caller runs on, so that interactors started side by side spread out.
    auto here = std::find(list.begin(), list.end(), sched_getcpu());
    if (here != list.end())
        std::rotate(list.begin(), here, list.end());
#endif
    return list;
}

void hold_to_cpu(int cpu)
{
#ifdef __linux__
    Cpus one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
#else
    (void)cpu;
#endif
}

int Launcher::start(int in, int out)
{
    int reports[2];
    if (pipe2(reports, O_CLOEXEC) != 0)
        throw StartError(std::string("cannot make pipes: ") + std::strerror(errno));
    int fds[3] = {in, out, reports[1]};
    Cpus cpus = caller_cpus();
    iovec io{&cpus, sizeof cpus};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::string what = look(); !what.empty())
        harm_ = what;  // stopped or gone: it would never answer; said after the run
    ssize_t sent = -1;
    while (pid_ > 0 && (sent = sendmsg(socket_, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (sent != (ssize_t)sizeof cpus) {
        // The launcher is gone (a solution may kill it): start the host from here instead.
        reap();
        const pid_t referee = getpid();
        pid_t pid = fork();
        if (pid == 0)
            host(argv_.data(), in, out, reports[1], referee, cpus);
        if (pid < 0) {
            int e = errno;
            close(reports[0]);
            close(reports[1]);
            throw StartError(std::string("cannot fork: ") + std::strerror(e));
        }
        own_hosts_.insert(pid);
    }
    close(reports[1]);
    return reports[0];
}

void Launcher::lost()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (harm_.empty())
        harm_ = look();
    reap();
}

bool Launcher::hosts(pid_t host)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return own_hosts_.count(host) > 0;
}

void Launcher::forget(pid_t host)
{
    std::lock_guard<std::mutex> lock(mutex_);
    own_hosts_.erase(host);
}

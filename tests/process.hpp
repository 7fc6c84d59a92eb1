// Runs a built program as a real process through pipes: test-only helpers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
    bool timed_out = false;
    long long cpu_ms = 0;  // user + system, with the children it reaped
};

// Starts argv with the given descriptors as its stdin, stdout and stderr (-1: /dev/null),
// in cwd when one is given; SIGPIPE at its default for it.
inline pid_t spawn(const std::vector<std::string>& argv, int in, int out, int err, const std::filesystem::path& cwd = {})
{
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(in >= 0 ? in : null, 0);
        dup2(out >= 0 ? out : null, 1);
        dup2(err >= 0 ? err : null, 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Starts argv in cwd with `input` as its whole standard input, collects stdout and stderr,
// and kills it after timeout_ms.
inline ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                                 const std::filesystem::path& cwd = {}, int timeout_ms = 20000)
{
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    pid_t pid = spawn(argv, in[0], out[1], err[1], cwd);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    ProcessResult result;
    std::size_t sent = 0;
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int open_outputs = 2;
    while (open_outputs > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        if (poll(fds, in[1] >= 0 ? 3 : 2, (int)left.count()) < 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buf, (std::size_t)n);
            } else {
                close(i == 0 ? out[0] : err[0]);
                (i == 0 ? out[0] : err[0]) = -1;
                --open_outputs;
            }
        }
        if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in[1], input.data() + sent, input.size() - sent);
            if (n > 0)
                sent += (std::size_t)n;
            if (n < 0 || sent == input.size()) {
                close(in[1]);
                in[1] = -1;
            }
        }
    }
    for (int fd : {in[1], out[0], err[0]})
        if (fd >= 0)
            close(fd);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    return result;
}

// Waits at most timeout_ms for pid to end, then kills it; whether it ended by itself.
inline bool wait_bounded(pid_t pid, int& status, int timeout_ms)
{
    pid_t done = 0;
    for (int waited = 0; waited < timeout_ms && done == 0; waited += 5) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0)
            usleep(5000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return done != 0;
}

// Everything left to read from fd, which is then closed.
inline std::string read_to_end(int fd)
{
    std::string text;
    char buf[4096];
    for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, (std::size_t)got);
    close(fd);
    return text;
}

// How far the kernel's count of a process's resident pages may stray from the pages it really
// has, in KiB. The count is kept per CPU and folded into the total in batches of
// max(32, 2 x CPUs) pages, so each of its three parts (file, anonymous and shared pages) may be
// off by less than a batch per CPU; and the fixture's stdio buffers add a few pages of its own.
// Every figure of resident memory comes from that count, sampled or as the peak at exit.
inline long kernel_count_slack_kb()
{
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN), page_kb = sysconf(_SC_PAGESIZE) / 1024;
    const long batch = std::max(32L, 2 * cpus);
    return (3 * batch * cpus + 16) * page_kb;
}

// While it lives, the programs started are preloaded with a library; a sanitized program is
// told not to insist that its runtime come first.
class Preloaded {
public:
    explicit Preloaded(const char* library) : asan_(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "")
    {
        setenv("ASAN_OPTIONS", (asan_ + ":verify_asan_link_order=0").c_str(), 1);
        setenv("LD_PRELOAD", library, 1);
    }
    ~Preloaded()
    {
        unsetenv("LD_PRELOAD");
        asan_.empty() ? unsetenv("ASAN_OPTIONS") : setenv("ASAN_OPTIONS", asan_.c_str(), 1);
    }
    Preloaded(const Preloaded&) = delete;
    Preloaded& operator=(const Preloaded&) = delete;

private:
    std::string asan_;
};

// A fresh folder under `base` (the system's temporary directory by default), removed with the object.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path())
    {
        std::string pattern = (base / "sortprobe-fourmod-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

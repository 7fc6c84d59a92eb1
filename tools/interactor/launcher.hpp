// Where solutions are started.
//
// A forked copy of a process counts the pages it shares with its parent towards the peak
// resident size of whatever it then executes, so a solution forked from the referee, which
// may hold millions of values, would be charged for them. The launcher is forked before any
// value is loaded and stays small; every run is started from it.
//
// Each run gets a host: a process of its own, forked by the launcher, that starts the solution
// and is the subreaper of the run. Every process the solution starts stays below the host,
// whatever session or group it moves to, so the run's processes are exactly the host's
// descendants, for memory, for stopping and for reaping; and runs held at the same time stay
// apart. The host reports how the solution ended and what the run's processes used.
//
// A run is held to the CPUs of the thread that starts it. A run's two sides take turns, and
// on a machine of several CPUs they hand over much faster on one CPU than across two, so each
// stress job holds itself, and with it its runs, to a CPU of its own (Linux).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The command cannot be run at all: exit status 2, not a verdict.
struct StartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One record from a host; times are steady-clock nanoseconds.
struct HostReport {
    enum Type : std::int32_t { kHost, kStarted, kFailed, kStopped, kContinued, kEnded, kOthers };
    Type type = kFailed;
    std::int32_t pid = 0;      // kStarted: the solution's main process
    std::int32_t host = 0;     // kHost, first of all: the host
    std::int32_t value = 0;    // kFailed: errno; kStopped: the signal; kEnded: the wait status
    std::int64_t time_ns = 0;  // kStarted: the solution's start; kEnded: its end
    // kEnded: the main process with the children it reaped itself; kOthers: every other process
    // of the run, sent once the host has no children left, right before it exits.
    std::int64_t cpu_us = 0;
    std::int64_t peak_kb = 0;
};

// The CPUs the calling thread may use, in ascending order from the one it runs on (Linux;
// elsewhere none: nothing is held).
std::vector<int> usable_cpus();
// Holds the calling thread, and the runs it starts from now on, to one CPU.
void hold_to_cpu(int cpu);

class Launcher {
public:
    // Forks the launcher; every start runs `command`. Throws StartError.
    explicit Launcher(const std::vector<std::string>& command);
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Starts a host for one run with in and out as the solution's stdin and stdout, on the
    // calling thread's CPUs; returns the read end of the host's reports, which ends when the
    // host has exited.
    int start(int in, int out);
    // The launcher's process; -1 once it is lost.
    pid_t pid() const;
    const std::vector<std::string>& command() const { return command_; }
    // The launcher died with a request unanswered, or did not answer in time: it is reaped
    // (killed first, should it be stuck), and every start from now on is made from here.
    void lost();
    // Whether a solution has stopped or killed the launcher: if so, it is killed and reaped
    // like a lost one, and what happened to it is said ("the interactor's launcher was stopped
    // by signal 19"); empty when it is sound, or was already lost.
    std::string check();
    // Hosts started by the referee itself, when the launcher was gone: its children to reap.
    bool hosts(pid_t host);
    void forget(pid_t host);

private:
    void reap();         // with mutex_ held
    std::string look();  // with mutex_ held: what check() says, found now
    std::string harm_;   // found by a start, to be said by the next check
    std::vector<std::string> command_;
    std::vector<char*> argv_;
    pid_t pid_ = -1;
    int socket_ = -1;
    mutable std::mutex mutex_;
    std::set<pid_t> own_hosts_;
};

// The solution as a process: started in a session of its own, its stdin and stdout on two pipes
// to the referee, every wait bounded, and on stop its whole process group and every process it
// left behind killed and reaped.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "rules.hpp"

using Clock = std::chrono::steady_clock;

// The command cannot be run at all: exit status 2, not a verdict.
struct StartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Once at program start: the standard descriptors open (on /dev/null when they were closed, so
// that no pipe lands on them), SIGPIPE ignored, SIGCHLD at its default so that exit statuses can
// be observed, processes left by a solution reparented to us (Linux), and SIGINT, SIGTERM and
// SIGHUP stopping the solution before they end the referee.
void prepare_referee_process();

// The signal that interrupted the referee, or 0.
int interrupting_signal();

// Wall-clock time from start to exit, CPU time (user + system, its reaped children included)
// and peak resident memory, of the solution and every process it started that we reaped.
struct Figures {
    long long wall_ms = 0, cpu_ms = 0, peak_kb = 0;
    std::string text() const;  // "31 ms, CPU 12 ms, 3.4 MB"
};

class Solution {
public:
    // Throws StartError. memory_limit_kb 0: no memory limit.
    Solution(const std::vector<std::string>& command, Clock::time_point run_deadline, long long memory_limit_kb);
    ~Solution() { stop(); }
    Solution(const Solution&) = delete;
    Solution& operator=(const Solution&) = delete;

    // Sends text, waiting at most until deadline. False once the solution no longer reads its
    // input; then nothing more is sent.
    bool send(std::string_view text, Clock::time_point deadline);
    bool input_open() const { return in_ >= 0; }
    void close_input();

    enum class Event {
        kLine,         // a line, without its newline
        kTooLong,      // more than kMaxLine characters without a newline
        kEnd,          // its output closed
        kExited,       // the main process exited while a process it started holds its output open
        kDeadline,     // no complete line by the deadline
        kRunDeadline,  // the run's time limit passed
        kMemory,       // it went past the memory limit and was stopped
        kInterrupted,  // the referee was interrupted
    };
    Event next_line(std::string& line, Clock::time_point deadline);
    // What came after the last complete line.
    const std::string& partial() const { return buffer_; }

    // Waits for the main process to exit, at most until deadline or the run deadline.
    bool wait_exit(Clock::time_point deadline);
    bool exited() const { return ending_.observed; }
    // The signal that stopped (suspended) the main process, or 0.
    int stopped_by() const { return stopped_by_; }

    // Kills the process group and everything left behind, reaps them all; idempotent.
    void stop();

    const Ending& ending() const { return ending_; }
    const Figures& figures() const { return figures_; }
    bool over_memory() const { return memory_limit_kb_ > 0 && figures_.peak_kb > memory_limit_kb_; }

private:
    bool poll_exit();  // reaps the main process if it has exited
    void check_memory();
    void record_end(const rusage& usage);  // the main process's figures, once it is reaped
    void watch();      // the watchdog thread: interrupts a blocked read once per tick

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool out_closed_ = false, stopped_ = false;
    int stopped_by_ = 0;
    std::string buffer_;
    Clock::time_point start_, run_deadline_, next_memory_check_;
    long long memory_limit_kb_;
    Ending ending_;
    Figures figures_;
    // A read blocks without a timeout of its own; the watchdog wakes it every tick.
    std::atomic<bool> reading_{false};
    bool watching_ = true;
    std::mutex watch_mutex_;
    std::condition_variable watch_end_;
    std::thread watchdog_;
};

// The solution as a process: started by the launcher under a host of its own, its stdin and
// stdout on two pipes to the referee, every wait bounded, and on stop every process of the run
// killed and reaped.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "launcher.hpp"
#include "rules.hpp"

using Clock = std::chrono::steady_clock;

// Once at program start, before the launcher: the standard descriptors open (on /dev/null when
// they were closed, so that no pipe lands on them), SIGPIPE ignored, SIGCHLD at its default,
// processes left behind reparented to us (Linux), SIGINT, SIGTERM and SIGHUP stopping every
// run before they end the referee, and the tick signal unblocked whatever mask we inherited.
void prepare_referee_process();

// The signal that interrupted the referee, or 0.
int interrupting_signal();

// Wall-clock time from start to exit, CPU time (user + system) and peak resident memory of the
// solution and every process it started, in whatever group or session.
struct Figures {
    long long wall_ms = 0, cpu_ms = 0, peak_kb = 0;
    std::string text() const;  // "31 ms, CPU 12 ms, 3.4 MB"
};

class Solution {
public:
    // Throws StartError. memory_limit_kb 0: no memory limit.
    Solution(Launcher& launcher, Clock::time_point run_deadline, long long memory_limit_kb);
    ~Solution() { stop(); }
    Solution(const Solution&) = delete;
    Solution& operator=(const Solution&) = delete;

    // Sends text, waiting for room at most until the deadline. False when not all of it was
    // delivered: the solution no longer reads its input (then nothing more is sent), or the run
    // must end (time, memory, interruption: next_line then says which).
    bool send(std::string_view text, Clock::time_point deadline);
    bool input_open() const { return in_ >= 0; }
    void close_input();

    enum class Event {
        kLine,         // a line, without its newline
        kTooLong,      // more than kMaxLine characters without a newline
        kEnd,          // its output closed
        kExited,       // the main process exited while a process it started holds its output open,
                       // and no line came by the deadline (at once once its input is closed)
        kDeadline,     // no complete line by the deadline
        kRunDeadline,  // the run's time limit passed
        kMemory,       // it went past the memory limit and was stopped
        kInterrupted,  // the referee was interrupted
    };
    // What the solution wrote before the deadline is still read; past the run's time limit, nothing
    // is. The line stays valid until the next call.
    Event next_line(std::string_view& line, Clock::time_point deadline);
    // What came after the last complete line.
    std::string_view partial() const { return buffer_.partial(); }

    // A time not before now and at most one tick after it, read without a system call: for the
    // deadline of every line.
    Clock::time_point coarse_now() const
    {
        return Clock::time_point(Clock::duration(coarse_ns_.load(std::memory_order_relaxed))) + kTick;
    }
    static constexpr std::chrono::milliseconds kTick{20};  // how often a quiet run is looked at
    // How long a launcher and host may take to say that the solution started.
    static constexpr std::chrono::seconds kStartAnswer{2};

    // Waits for the main process to end, at most until the deadline or the run's time limit.
    bool wait_exit(Clock::time_point deadline);
    bool exited() const { return ended_; }
    // The signal that stopped (suspended) the main process, or 0.
    int stopped_by() const { return stopped_by_; }

    // Kills every process of the run and reaps them all; idempotent.
    void stop();

    const Ending& ending() const { return ending_; }
    const Figures& figures() const { return figures_; }
    bool over_memory() const { return memory_limit_kb_ > 0 && figures_.peak_kb > memory_limit_kb_; }

private:
    bool start();         // pipes, a host, and its first word; whether the solution runs
    void abandon_host();  // a host whose solution did not start: killed, reaped if ours, forgotten
    void reap_orphans();  // the processes of a lost host, come to us: killed and reaped
    void start_watchdog();
    void close_all();
    void take_reports();  // what the host has reported so far
    void take(const HostReport& r);
    void tick();          // reports and memory, once per tick
    int slot_ = -1;       // in the table of running solutions

    Launcher& launcher_;
    pid_t pid_ = -1, host_ = -1;
    int in_ = -1, out_ = -1, reports_ = -1;
    bool out_closed_ = false, host_gone_ = false, host_done_ = false, ended_ = false, stopped_ = false,
         memory_tripped_ = false;
    int stopped_by_ = 0;
    int start_errno_ = 0;  // why the solution could not be started
    using Buffer = LineBuffer<4096>;
    Buffer buffer_;  // what was read and not yet taken
    std::int64_t start_ns_ = 0;
    Clock::time_point run_deadline_, next_tick_;
    long long memory_limit_kb_;
    Ending ending_;
    Figures figures_;
    // A read blocks without a timeout of its own; every tick the watchdog marks that a tick is
    // due, wakes a blocked read, and moves the coarse clock on.
    std::atomic<bool> reading_{false}, tick_due_{false};
    std::atomic<Clock::rep> coarse_ns_{0};
    bool watching_ = true;
    std::mutex watch_mutex_;
    std::condition_variable watch_end_;
    std::thread watchdog_;
};

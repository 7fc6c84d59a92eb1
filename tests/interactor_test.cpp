// The interactor as a black box against hostile solutions: each gets its verdict and exit
// status within a time bound, and afterwards no process of the run is left. Then its
// transcript, its figures, an interrupted referee, and every usage error.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "process.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The processes a fake solution recorded (FAKE_PID_FILE) that still exist, zombies included.
std::vector<pid_t> survivors(const std::filesystem::path& pid_file)
{
    std::vector<pid_t> left;
    std::ifstream in(pid_file);
    for (pid_t pid; in >> pid;)
        if (kill(pid, 0) == 0)
            left.push_back(pid);
    return left;
}

// Runs the interactor with FAKE_PID_FILE set, so that every process of the solution is known.
struct RefereedRun {
    ProcessResult result;
    double seconds;
    std::vector<pid_t> left;
};

RefereedRun referee(const std::vector<std::string>& argv, const TempDir& dir)
{
    std::filesystem::path pids = dir.path() / "pids";
    std::filesystem::remove(pids);
    setenv("FAKE_PID_FILE", pids.c_str(), 1);
    auto start = Clock::now();
    ProcessResult r = run_process(argv, "", {}, 30000);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    unsetenv("FAKE_PID_FILE");
    return {r, seconds, survivors(pids)};
}

// Whether a verdict line ends with the run's figures: " (31 ms, CPU 12 ms, 3.4 MB)".
bool ends_with_figures(const std::string& line)
{
    std::size_t at = line.rfind(" (");
    long long wall = -1, cpu = -1;
    double mb = -1;
    if (at == std::string::npos || std::sscanf(line.c_str() + at, " (%lld ms, CPU %lld ms, %lf MB)", &wall, &cpu, &mb) != 3)
        return false;
    char again[96];
    std::snprintf(again, sizeof again, " (%lld ms, CPU %lld ms, %.1f MB)\n", wall, cpu, mb);
    return line.compare(at, std::string::npos, again) == 0 && wall >= 0 && cpu >= 0 && mb > 0;
}

struct Hostile {
    const char* mode;                  // "sh:MODE": started through a shell wrapper
    std::vector<std::string> options;  // besides --values and --timeout 1000
    const char* verdict;               // the line starts with it
    double max_seconds;
};

TEST(InteractorHostile, EachSolutionGetsItsVerdictAndLeavesNothingBehind)
{
    // The runs that grow past the memory limit get a roomy timeout: on a busy machine growing
    // takes a while, and the limit, not a quiet second, is what they are judged on.
    const Hostile cases[] = {
        {"right", {}, "OK: answered 2 with 2 queries (", 1},
        {"crlf", {}, "OK: answered 2 with 2 queries (", 1},
        {"byte-by-byte", {}, "OK: answered 2 with 2 queries (", 1},
        {"answer-unread", {}, "WRONG: answered 2, but the replies allow 1 to 3 distinct values: no chain of replies orders items 1 and 2, and the values 0 1 2 fit every reply with 3 distinct (0 queries, exit status 0) (", 1},
        {"answer-closed-input", {}, "WRONG: answered 2, but the replies allow 1 to 3 distinct values", 1},
        {"drain-input", {}, "OK: answered 2 with 2 queries (", 1},
        {"spin-child", {}, "OK: answered 2 with 2 queries (", 1},
        {"child-keeps-pipes", {}, "OK: answered 2 with 2 queries (", 1},
        {"escaping-child", {}, "OK: answered 2 with 2 queries (", 1},
        {"right", {"--memory-limit", "256"}, "OK: answered 2 with 2 queries (", 1},
        {"pipelined", {}, "OK: answered 2 with 30001 queries (", 5},
        {"slow-reader", {}, "OK: answered 2 with 40001 queries (", 2},  // its replies wait for room
        {"wrong", {}, "WRONG: answered 4, expected 2 (2 queries, exit status 0)", 1},
        {"no-newline", {}, "PROTOCOL: the last line has no newline: \"2 2\" after 0 queries (", 1},
        {"malformed", {}, "PROTOCOL: malformed line \"1 1  2\" after 0 queries (", 1},
        {"item-zero", {}, "PROTOCOL: item outside 1..3 in \"1 0 1\" (", 1},
        {"leading-zero", {}, "PROTOCOL: malformed line \"1 01 2\" after 0 queries (", 1},
        {"trailing", {}, "PROTOCOL: output after the answer line: \"1 1 2\" (", 1},
        {"trailing-partial", {}, "PROTOCOL: output after the answer line: \"1 1\" (", 1},
        {"flood", {}, "PROTOCOL: line longer than 64 characters: \"0123456789012345678901234567890123456789012345678901234567890123\"... (", 1},
        {"long-line", {}, "PROTOCOL: line longer than 64 characters: \"1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24\"... (", 1},
        {"long-partial", {}, "PROTOCOL: line longer than 64 characters: \"1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24\"... (", 1},
        {"endless", {"--limit", "5"}, "LIMIT: query 6 exceeds the limit of 5: \"1 1 2\" (", 1},
        {"endless", {"--time-limit", "1.5"}, "TIME: the run went past the time limit of 1.5 s after ", 2.5},
        {"hang", {"--time-limit", "0.5"}, "TIME: the run went past the time limit of 0.5 s after 0 queries (", 1.5},
        {"hang-after-right-answer", {"--timeout", "5000", "--time-limit", "1"}, "TIME: the run went past the time limit of 1 s after 2 queries (", 2},
        {"queries-unread", {"--timeout", "8000", "--time-limit", "1"}, "TIME: the run went past the time limit of 1 s after ", 2},
        {"no-flush", {}, "IDLE: no complete line within 1000 ms after the count; the solution probably did not flush", 2},
        {"hang", {}, "IDLE: no complete line within 1000 ms after the count; the solution probably did not flush", 2},
        {"half-line-then-hang", {}, "IDLE: no complete line within 1000 ms after the count; the solution probably did not flush its output (received so far: \"1 1\") (", 2},
        {"stop-group", {}, "IDLE: no complete line within 1000 ms after the count; the solution is stopped (signal 19)", 2},
        {"stopped-then-continued", {}, "IDLE: no complete line within 1000 ms after the count; the solution probably did not flush its output (", 2},
        {"hang-after-answer", {}, "IDLE: the solution did not end within 1000 ms after its answer line (", 2},
        {"crash", {}, "CRASHED: ended before its answer line after 1 queries: killed by signal 6", 1},
        {"exit-early", {}, "CRASHED: ended before its answer line after 0 queries: exit status 3 (", 1},
        {"exit-child-keeps-pipes", {}, "CRASHED: ended before its answer line after 0 queries: exit status 3 (", 2},
        {"kill-group", {}, "CRASHED: ended before its answer line after 0 queries: killed by signal 9", 1},
        // Its setup (a child that leaves the session first) may take a while on a busy machine.
        {"kills-its-host", {"--timeout", "3000"}, "CRASHED: ended before its answer line after 0 queries: its exit status could not be observed (", 4},
        {"stops-the-launcher", {}, "CRASHED: answered 2 with 6 queries; the interactor's launcher was stopped by signal 19 during the run (", 1},
        {"close-output", {}, "CRASHED: closed its output before its answer line after 0 queries, and was still running 1000 ms later (", 2},
        {"stop-reading", {}, "CRASHED: stopped reading its input after 1 queries, and wrote nothing more for 1000 ms (", 2},
        {"queries-then-sleep", {}, "CRASHED: stopped reading its input after 40000 queries, and wrote nothing more for 1000 ms (", 0.6},
        {"answer-after-closing-input", {}, "CRASHED: answered 2 correctly, but had stopped reading its input: 5 of its 5 queries got no reply it could read (", 1},
        {"fail-after-answer", {}, "CRASHED: answered 2 correctly, then exit status 4 (", 1},
        {"sh:right", {}, "OK: answered 2 with 2 queries (", 1},
        {"signals-referee", {}, "OK: answered 2 with 2 queries (", 1},
        {"escaped-child-signals-referee", {}, "OK: answered 2 with 2 queries (", 1},
        {"sh:child-then-hang", {"--time-limit", "1"}, "TIME: the run went past the time limit of 1 s after 0 queries (", 2},
        {"hog", {"--memory-limit", "64", "--timeout", "5000"}, "MEMORY: went past the memory limit of 64 MB after 0 queries and was stopped (", 3},
        {"hog-after-answer", {"--memory-limit", "64", "--timeout", "5000"}, "MEMORY: went past the memory limit of 64 MB after 2 queries and was stopped (", 3},
        {"child-hogs-after-answer", {"--memory-limit", "64", "--timeout", "5000"}, "MEMORY: ", 3},
        {"escaped-child-hogs", {"--memory-limit", "64", "--timeout", "5000"}, "MEMORY: went past the memory limit of 64 MB after 0 queries and was stopped (", 3},
        {"main-thread-exits", {"--memory-limit", "64", "--timeout", "5000"}, "MEMORY: went past the memory limit of 64 MB after 0 queries and was stopped (", 3},
    };
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    for (const Hostile& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + ::testing::PrintToString(c.options));
        std::vector<std::string> argv = {INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--timeout",
                                         "1000"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        std::string mode = c.mode;
        if (mode.rfind("sh:", 0) == 0)
            argv.insert(argv.end(), {"--", "/bin/sh", "-c", std::string(FAKE_SOLUTION_PATH) + " " + mode.substr(3)});
        else
            argv.insert(argv.end(), {"--", FAKE_SOLUTION_PATH, mode});
        RefereedRun run = referee(argv, dir);
        const std::string& out = run.result.out;
        EXPECT_EQ(out.rfind(c.verdict, 0), 0u) << out;
        EXPECT_TRUE(ends_with_figures(out)) << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one verdict line";
        EXPECT_EQ(run.result.status, std::string(c.verdict).rfind("OK:", 0) == 0 ? 0 : 1);
        EXPECT_LT(run.seconds, c.max_seconds + 1.0);
        EXPECT_TRUE(run.left.empty()) << run.left.size() << " processes of the run are left";
        for (pid_t pid : run.left)
            kill(pid, SIGKILL);
    }
}

TEST(InteractorHostile, SameSolutionSameVerdictEveryTime)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    for (const char* mode : {"answer-unread", "answer-closed-input", "exit-early", "stop-reading"}) {
        std::string first;
        for (int i = 0; i < 6; ++i) {
            RefereedRun run = referee({INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--timeout", "300", "--",
                               FAKE_SOLUTION_PATH, mode},
                              dir);
            std::string verdict = run.result.out.substr(0, run.result.out.rfind(" ("));
            if (i == 0)
                first = verdict;
            EXPECT_EQ(verdict, first) << mode << ", run " << i;
        }
    }
}

TEST(InteractorHostile, WhatItInheritsDoesNotChangeTheVerdict)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    std::string values = (dir.path() / "values").string();
    // A transcript file is not inherited by the solution.
    RefereedRun run = referee({INTERACTOR_PATH, "--values", values, "--transcript", (dir.path() / "log").string(), "--",
                       FAKE_SOLUTION_PATH, "no-leaked-descriptors"},
                      dir);
    EXPECT_EQ(run.result.out.rfind("OK: ", 0), 0u) << run.result.out;
    // A parent that ignores SIGCHLD does not hide a failure after the answer.
    std::string command = "trap '' CHLD; exec " + std::string(INTERACTOR_PATH) + " --values " + values + " -- " +
                          FAKE_SOLUTION_PATH + " fail-after-answer";
    run = referee({"/bin/sh", "-c", command}, dir);
    EXPECT_EQ(run.result.out.rfind("CRASHED: answered 2 correctly, then exit status 4", 0), 0u) << run.result.out;
    // Started with its own stdin closed, it still gives the solution the dialogue.
    command = "exec 0<&-; exec " + std::string(INTERACTOR_PATH) + " --values " + values + " -- " + FAKE_SOLUTION_PATH +
              " right";
    run = referee({"/bin/sh", "-c", command}, dir);
    EXPECT_EQ(run.result.out.rfind("OK: answered 2 with 2 queries", 0), 0u) << run.result.out;
    EXPECT_EQ(run.result.status, 0);
}

TEST(InteractorHostile, InterruptedRefereeStopsTheSolutionFirst)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    std::filesystem::path pids = dir.path() / "pids";
    setenv("FAKE_PID_FILE", pids.c_str(), 1);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::filesystem::remove(pids);
        int err[2];
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(err[1], 2);
            execl(INTERACTOR_PATH, INTERACTOR_PATH, "--values", (dir.path() / "values").c_str(), "--timeout", "20000",
                  "--", FAKE_SOLUTION_PATH, "child-then-hang", (char*)nullptr);
            _exit(127);
        }
        close(err[1]);
        // Once the solution and its child are both running, interrupt the referee.
        auto started = [&] {
            std::string text = read_file(pids);
            return std::count(text.begin(), text.end(), '\n') >= 2;
        };
        for (int waited = 0; waited < 5000 && !started(); waited += 10)
            usleep(10000);
        kill(pid, sig);
        int status = 0;
        bool ended = wait_bounded(pid, status, 5000);
        std::string message = read_to_end(err[0]);
        ASSERT_TRUE(ended) << "the interactor did not end on the signal";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        EXPECT_EQ(message, "interactor: interrupted by signal " + std::to_string(sig) + "; the solution was stopped\n");
        std::vector<pid_t> left = survivors(pids);
        EXPECT_TRUE(left.empty()) << left.size() << " processes of the run are left";
        for (pid_t p : left)
            kill(p, SIGKILL);
    }
    unsetenv("FAKE_PID_FILE");
}

// A reply the solution cannot take, its input closed, ends the wait for room at once: the
// verdict does not wait out a timeout for it. And no wait spins: while the solution is silent,
// or does not read, or does not end, the interactor's own CPU stays near zero.
TEST(InteractorHostile, NoWaitSpinsAndAClosedInputEndsOneAtOnce)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    const std::string values = (dir.path() / "values").string();
    auto start = Clock::now();
    ProcessResult answered = run_process(
        {INTERACTOR_PATH, "--values", values, "--timeout", "3000", "--", FAKE_SOLUTION_PATH, "answer-after-closing-input"},
        "");
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(answered.out.rfind("CRASHED: answered 2 correctly, but had stopped reading its input", 0), 0u)
        << answered.out;
    EXPECT_LT(seconds, 1.5) << "a verdict without waiting out the timeout of 3 s";
    struct Wait {
        const char* mode;
        const char* verdict;
    };
    const Wait waits[] = {
        {"stop-reading", "CRASHED: stopped reading its input after 1 queries, and wrote nothing more for 2000 ms"},
        {"queries-then-sleep", "CRASHED: stopped reading its input after 40000 queries"},  // a full pipe first
        {"hang-after-answer", "IDLE: the solution did not end within 2000 ms after its answer line"},
    };
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.mode);
        ProcessResult r =
            run_process({INTERACTOR_PATH, "--values", values, "--timeout", "2000", "--", FAKE_SOLUTION_PATH, w.mode}, "");
        EXPECT_EQ(r.out.rfind(w.verdict, 0), 0u) << r.out;
        EXPECT_LT(r.cpu_ms, 400) << "the interactor's own CPU over a wait of 2 s";
    }
}

// The figures at the end of a verdict line: wall-clock and CPU milliseconds and peak memory in
// MB; -1 each when absent.
struct Shown {
    long long wall = -1, cpu = -1;
    double mb = -1;
};

Shown figures_of(const std::string& line)
{
    Shown f;
    std::size_t at = line.rfind(" (");
    if (at == std::string::npos || std::sscanf(line.c_str() + at, " (%lld ms, CPU %lld ms, %lf MB)", &f.wall, &f.cpu, &f.mb) != 3)
        return {};
    return f;
}

double peak_mb(const std::string& line) { return figures_of(line).mb; }

TEST(InteractorFigures, MemoryIsTheSolutionsOwnWhateverTheRefereeHolds)
{
    ProcessResult few = run_process({INTERACTOR_PATH, "--random", "10", "10", "--", "/bin/true"}, "");
    ProcessResult many = run_process(
        {INTERACTOR_PATH, "--random", "6000000", "10", "--memory-limit", "40", "--", "/bin/true"}, "", {}, 60000);
    for (const ProcessResult* r : {&few, &many})
        EXPECT_EQ(r->out.rfind("CRASHED: ended before its answer line after 0 queries: exit status 0 (", 0), 0u) << r->out;
    EXPECT_GT(peak_mb(few.out), 0);
    EXPECT_NEAR(peak_mb(few.out), peak_mb(many.out), 1.0) << few.out << many.out;
}

TEST(InteractorFigures, MemoryLimitIsInMebibytes)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    // The fixture grows to a peak known to the page, just within a limit or just past it: 100 MB
    // is 102,400 KiB, and at 2000 MB a limit off by a KiB a MiB would be off by 2000 KiB. Past
    // the limit, a check may stop it on the way up or find the peak when it ends: either way the
    // verdict is MEMORY, with a figure of at least the limit and at most the peak. Each figure
    // may stray by the kernel's slack.
    struct Row {
        long long limit_mb, peak_kb;
        bool within;
    };
    const Row rows[] = {{100, 101000, true}, {100, 103500, false}, {2000, 2047000, true}, {2000, 2049000, false}};
    const long slack = kernel_count_slack_kb();
    auto shown = [](double kb) { return std::round(kb / 1024 * 10) / 10; };  // as the verdict shows it
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.peak_kb) + " KiB against " + std::to_string(r.limit_mb) + " MB");
        if (std::llabs(r.peak_kb - r.limit_mb * 1024) <= slack)
            GTEST_SKIP() << "with this many CPUs the kernel counts pages too coarsely to tell " << slack << " KiB apart";
        // Touching two gigabytes takes seconds on a slow machine: time enough for it.
        ProcessResult run = run_process({INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--timeout",
                                         "30000", "--time-limit", "60", "--memory-limit", std::to_string(r.limit_mb), "--",
                                         FAKE_SOLUTION_PATH, "peak", std::to_string(r.peak_kb)},
                                        "", {}, 90000);
        if (r.within) {
            EXPECT_EQ(run.out.rfind("OK: answered 2 with 2 queries (", 0), 0u) << run.out << run.err;
            EXPECT_GE(peak_mb(run.out), shown(r.peak_kb - slack)) << run.out;
        } else {
            EXPECT_EQ(run.out.rfind("MEMORY: ", 0), 0u) << run.out << run.err << "status " << run.status;
            EXPECT_NE(run.out.find("went past the memory limit"), std::string::npos) << run.out;
            EXPECT_GE(peak_mb(run.out), (double)r.limit_mb) << run.out;  // past the limit, shown to 0.1 MB
        }
        EXPECT_LE(peak_mb(run.out), shown(r.peak_kb + slack)) << run.out;
    }
}

TEST(InteractorFigures, CpuOfEveryProcessCounts)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    // A child that leaves the session spins; its host stays, or is killed, so that the child is
    // reaped by the host, or by the interactor itself (for over a second: whole seconds count too).
    // The solution is silent meanwhile: a roomy timeout, for a busy machine.
    const std::pair<const char*, long long> cases[] = {{"escaped-child-spins", 300}, {"kills-its-host", 1200}};
    for (const auto& [mode, ms] : cases) {
        SCOPED_TRACE(mode);
        RefereedRun run = referee({INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--timeout", "20000",
                                   "--", FAKE_SOLUTION_PATH, mode, std::to_string(ms)},
                                  dir);
        EXPECT_GE(figures_of(run.result.out).cpu, ms - 50) << run.result.out;
        EXPECT_TRUE(run.left.empty());
    }
}

TEST(InteractorFigures, WallTimeRunsFromTheSolutionsStartToItsExit)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    const auto start = Clock::now();
    ProcessResult r =
        run_process({INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--", FAKE_SOLUTION_PATH, "slow-wrong"},
                    "");
    const long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(r.out.rfind("WRONG: answered 99, but the replies allow 1 to 3", 0), 0u) << r.out;
    const long long wall = figures_of(r.out).wall;
    EXPECT_GE(wall, 300) << "it sleeps 300 ms: " << r.out;
    EXPECT_LE(wall, elapsed) << r.out;
}

// What is left of a record, a line at a time, that starts with `prefix`.
std::vector<std::string> lines_starting(std::istream& record, const std::string& prefix)
{
    std::vector<std::string> found;
    for (std::string line; std::getline(record, line);)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

// Killing the process that starts every run takes with it only the runs it was hosting: the
// runs after it are started by the interactor itself, and everything is still reaped.
TEST(InteractorHostile, LosingTheLauncherStopsNoLaterRun)
{
    TempDir dir;
    const std::string record = (dir.path() / "record").string();
    write_file(record, "");
    setenv("FAKE_RECORD", record.c_str(), 1);
    setenv("FAKE_PID_FILE", (dir.path() / "pids").c_str(), 1);
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "12", "--seed", "1", "--max-n", "20", "--jobs", "1",
                                   "--save", (dir.path() / "case").string(), "--", FAKE_SOLUTION_PATH,
                                   "kills-the-launcher"},
                                  "", {}, 60000);
    unsetenv("FAKE_RECORD");
    unsetenv("FAKE_PID_FILE");
    // The first run dies with its host; every run after it, shrinking and reruns, is sound.
    EXPECT_EQ(r.out.rfind("FAILED: run 1 of 12 (seed 1, n = 17, ", 0), 0u) << r.out << r.err;
    EXPECT_NE(r.out.find("CRASHED: ended before its answer line after "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nflaky: 0 of 5 reruns"), std::string::npos) << r.out;
    std::istringstream lines(read_file(record));
    std::string launcher_line, launcher_fds, host_fds;
    std::getline(lines, launcher_line);
    std::getline(lines, launcher_fds);
    std::getline(lines, host_fds);
    const pid_t launcher = std::atoi(launcher_line.c_str());
    EXPECT_GT(launcher, 0);
    EXPECT_NE(kill(launcher, 0), 0) << "the launcher was killed";
    // The helpers hold nothing of the interactor's but its stderr: /dev/null for stdin and
    // stdout, and their own socket or report pipe.
    for (const std::string& fds : {launcher_fds, host_fds}) {
        EXPECT_EQ(fds.rfind("0:/dev/null 1:/dev/null 2:", 0), 0u) << fds;
        EXPECT_EQ(std::count(fds.begin(), fds.end(), ' '), 3) << "0, 1, 2 and one of their own: " << fds;
    }
    EXPECT_NE(launcher_fds.find(":socket:"), std::string::npos) << launcher_fds;
    EXPECT_NE(host_fds.find(":pipe:"), std::string::npos) << host_fds;
    // Every later run, started by the interactor itself, found none of its children unreaped:
    // neither the lost launcher nor the host of any run before.
    const std::vector<std::string> later = lines_starting(lines, "unreaped ");
    EXPECT_GE(later.size(), 10u);
    for (const std::string& line : later)
        EXPECT_EQ(line, "unreaped 0");
    std::vector<pid_t> left = survivors(dir.path() / "pids");
    EXPECT_TRUE(left.empty()) << left.size() << " processes of the runs are left";
    for (pid_t p : left)
        kill(p, SIGKILL);
}

// Stopping or killing the process that starts every run, while both jobs start runs, ends no
// stress run as the tool's own failure, and hangs none: the run that did it fails, the case is
// saved and shrunk, and everything is reaped.
TEST(InteractorHostile, AttacksOnTheLauncherFailOnlyTheRunThatMadeThem)
{
    TempDir dir;
    for (const char* mode : {"stops-the-launcher", "kills-the-launcher"}) {
        SCOPED_TRACE(mode);
        const std::string record = (dir.path() / (std::string(mode) + ".record")).string();
        write_file(record, "");
        setenv("FAKE_RECORD", record.c_str(), 1);
        const std::filesystem::path pids = dir.path() / "pids";
        std::filesystem::remove(pids);
        setenv("FAKE_PID_FILE", pids.c_str(), 1);
        const auto start = Clock::now();
        ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "12", "--seed", "1", "--max-n", "20", "--jobs", "2",
                                       "--save", (dir.path() / "case").string(), "--", FAKE_SOLUTION_PATH, mode},
                                      "", {}, 60000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        unsetenv("FAKE_RECORD");
        unsetenv("FAKE_PID_FILE");
        EXPECT_FALSE(r.timed_out);
        EXPECT_LT(seconds, 20.0);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("FAILED: run ", 0), 0u) << r.out;
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "case"));
        std::vector<pid_t> left = survivors(pids);
        EXPECT_TRUE(left.empty()) << left.size() << " processes of the runs are left";
        for (pid_t p : left)
            kill(p, SIGKILL);
    }
}

// A thread the system refuses (its process table full) aborts nothing: the interactor says so
// in one line with status 2, and the solution it had started is stopped.
TEST(InteractorHostile, AThreadItCannotStartEndsItWithStatusTwoAndNothingLeft)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    struct Case {
        const char* fail_from;  // the first thread that cannot start
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"1", {"--values", (dir.path() / "values").string()}},  // the run's watchdog
        {"2", {"--stress", "5", "--jobs", "2"}},                // the second job
        {"3", {"--stress", "5", "--jobs", "2"}},                // the first run's watchdog
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail_from + ::testing::PrintToString(c.options));
        std::vector<std::string> argv = {INTERACTOR_PATH};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {"--", FAKE_SOLUTION_PATH, "child-then-hang"});
        setenv("FAILING_THREAD_FROM", c.fail_from, 1);
        RefereedRun run;
        {
            Preloaded preload(FAILING_THREAD_PATH);
            run = referee(argv, dir);
        }
        unsetenv("FAILING_THREAD_FROM");
        EXPECT_EQ(run.result.status, 2) << run.result.out << run.result.err;
        EXPECT_EQ(run.result.err, "interactor: cannot start a thread: Resource temporarily unavailable\n");
        EXPECT_EQ(run.result.out, "");
        EXPECT_LT(run.seconds, 5.0);
        EXPECT_TRUE(run.left.empty()) << run.left.size() << " processes of the run are left";
        for (pid_t p : run.left)
            kill(p, SIGKILL);
    }
}

// A run whose time is up before its solution has started ends as a start that failed, and the
// host that was starting it is stopped with it: nothing of the run is left. A run that did
// start within the time is judged as usual.
TEST(InteractorHostile, ARunOutOfTimeBeforeItStartsLeavesNothing)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    int unstarted = 0;
    for (int i = 0; i < 20; ++i) {
        // Too short for any host to answer, or long enough for some to start their solution.
        const char* time_limit = i % 2 ? "0.001" : "0.0002";
        RefereedRun run = referee({INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--time-limit",
                                   time_limit, "--", FAKE_SOLUTION_PATH, "child-then-hang"},
                                  dir);
        usleep(100000);  // for a host left behind to start its solution
        if (run.result.status == 2) {
            ++unstarted;
            EXPECT_EQ(run.result.err, "interactor: cannot run " + std::string(FAKE_SOLUTION_PATH) +
                                          ": it did not start in time\n");
        } else {
            EXPECT_EQ(run.result.out.rfind("TIME: ", 0), 0u) << run.result.out;
        }
        std::vector<pid_t> left = survivors(dir.path() / "pids");
        EXPECT_TRUE(left.empty()) << left.size() << " processes of the run are left";
        for (pid_t p : left)
            kill(p, SIGKILL);
    }
    EXPECT_GT(unstarted, 0) << "no run was out of time before it started";
}

// The dialogue is what comes through the pipes: a process the solution started may carry it on
// after the main process has ended, and the same run gets the same verdict every time, however
// late that process answers within the timeout.
TEST(InteractorHostile, ADetachedGrandchildMayCarryTheDialogueOn)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    for (int i = 0; i < 24; ++i) {
        const std::string wait_ms = std::to_string(std::vector<int>{0, 5, 30, 120}[(std::size_t)i % 4]);
        SCOPED_TRACE("run " + std::to_string(i) + ", answering after " + wait_ms + " ms");
        RefereedRun run = referee({INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--timeout", "1000", "--",
                                   FAKE_SOLUTION_PATH, "grandchild-answers", wait_ms},
                                  dir);
        EXPECT_EQ(run.result.out.rfind("OK: answered 2 with 2 queries (", 0), 0u) << run.result.out;
        EXPECT_TRUE(run.left.empty()) << run.left.size() << " processes of the run are left";
    }
}

// The signals a process's main thread blocks, one bit each, from /proc/PID/status.
unsigned long long blocked_signals(pid_t pid)
{
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

// A solution that kills its host takes only its own run: the launcher lives on, and the
// later runs are still started from it.
TEST(InteractorHostile, LosingAHostKeepsTheLauncher)
{
    TempDir dir;
    const std::string record = (dir.path() / "record").string();
    write_file(record, "");
    setenv("FAKE_RECORD", record.c_str(), 1);
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "8", "--max-n", "6", "--jobs", "1", "--save",
                                   (dir.path() / "case").string(), "--", FAKE_SOLUTION_PATH, "kills-its-host"},
                                  "", {}, 60000);
    unsetenv("FAKE_RECORD");
    EXPECT_EQ(r.out.rfind("FAILED: run 1 of 8 ", 0), 0u) << r.out << r.err;
    std::istringstream lines(read_file(record));
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, "killed its host");
    const std::vector<std::string> later = lines_starting(lines, "from the ");
    EXPECT_GE(later.size(), 5u);
    for (const std::string& line : later)
        EXPECT_EQ(line, "from the launcher");
}

// A parent may start the interactor with signals blocked; its timers hold all the same.
TEST(InteractorHostile, BlockedSignalsFromTheParentDoNotStopItsTimers)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    const std::string values = (dir.path() / "values").string();
    struct Case {
        std::vector<std::string> options;
        std::string verdict;
    };
    const Case cases[] = {
        {{"--timeout", "5000", "--time-limit", "1"}, "TIME: the run went past the time limit of 1 s after 0 queries ("},
        {{"--timeout", "1000"}, "IDLE: no complete line within 1000 ms after the count;"},
    };
    const std::filesystem::path pids = dir.path() / "pids";
    setenv("FAKE_PID_FILE", pids.c_str(), 1);
    for (const Case& c : cases) {
        std::vector<std::string> argv = {INTERACTOR_PATH, "--values", values};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {"--", FAKE_SOLUTION_PATH, "hang"});
        std::filesystem::remove(pids);
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        auto start = Clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            sigset_t blocked;
            sigemptyset(&blocked);
            for (int sig : {SIGALRM, SIGCHLD, SIGINT, SIGUSR1})
                sigaddset(&blocked, sig);
            sigprocmask(SIG_BLOCK, &blocked, nullptr);
            dup2(out[1], 1);
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        // While the solution runs, the interactor has unblocked the signal its waits rely on,
        // and only that one: the rest of the mask it was handed stays.
        const unsigned long long kept = 1ULL << (SIGCHLD - 1) | 1ULL << (SIGINT - 1) | 1ULL << (SIGUSR1 - 1);
        unsigned long long mask = 0;
        for (int waited = 0; waited < 2000 && mask != kept; waited += 10) {
            usleep(10000);
            if (std::filesystem::exists(pids))
                mask = blocked_signals(pid);
        }
        EXPECT_EQ(mask, kept) << std::hex << mask;
        int status = 0;
        bool ended = wait_bounded(pid, status, 8000);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::string verdict = read_to_end(out[0]);
        EXPECT_TRUE(ended) << "the interactor hung";
        EXPECT_EQ(verdict.rfind(c.verdict, 0), 0u) << verdict;
        EXPECT_LT(seconds, 3.0);
    }
    unsetenv("FAKE_PID_FILE");
}

TEST(InteractorTranscript, MarksEachLineWithItsDirection)
{
    TempDir dir;
    write_file(dir.path() / "values", "2 1 2\n");
    ProcessResult r = run_process({INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--transcript",
                                   (dir.path() / "log").string(), "--", SORTPROBE_PATH},
                                  "");
    EXPECT_EQ(r.out.rfind("OK: answered 2 with 5 queries (", 0), 0u) << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir.path() / "log"),
              "> 3\n< 1 1 2\n> 1\n< 1 2 3\n> -1\n< 1 1 3\n> 0\n< 1 2 3\n> -1\n< 1 3 1\n> 0\n< 2 2\n");
}

TEST(InteractorTranscript, HoldsEverythingReceivedWhateverTheVerdict)
{
    TempDir dir;
    write_file(dir.path() / "values", "7 7 3\n");
    const std::string both_queries = "> 3\n< 1 1 2\n> 0\n< 1 1 3\n> 1\n";
    struct Case {
        const char* mode;
        std::string transcript;
    };
    const Case cases[] = {
        {"right", both_queries + "< 2 2\n"},
        {"wrong", both_queries + "< 2 4\n"},
        {"half-line-then-hang", "> 3\n< 1 1\n"},  // IDLE: what came of a line is there too
        {"no-newline", "> 3\n< 2 2\n"},
        {"exit-early", "> 3\n"},                   // nothing received, and no empty line for it
        {"crash", "> 3\n< 1 1 2\n> 0\n"},
        {"trailing", "> 3\n< 2 2\n< 1 1 2\n"},
        {"trailing-partial", both_queries + "< 2 2\n< 1 1\n"},
        {"malformed", "> 3\n< 1 1  2\n"},
        // Over-long, with and without its newline: received all the same.
        {"long-line", "> 3\n< 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30\n"},
        {"long-partial", "> 3\n< 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::filesystem::path log = dir.path() / (std::string(c.mode) + ".log");
        run_process({INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--timeout", "500", "--transcript",
                     log.string(), "--", FAKE_SOLUTION_PATH, c.mode},
                    "");
        EXPECT_EQ(read_file(log), c.transcript);
    }
}

TEST(InteractorTranscript, RandomModeSendsTheRequestedValues)
{
    for (const char* distinct : {"1", "17", "1009"}) {
        ProcessResult r =
            run_process({INTERACTOR_PATH, "--random", "1009", distinct, "--seed", "3", "--", SORTPROBE_PATH}, "");
        EXPECT_EQ(r.out.rfind("OK: answered " + std::string(distinct) + " with ", 0), 0u) << r.out;
    }
}

TEST(InteractorUsage, RefusesWhatItCannotRunBeforeStartingIt)
{
    TempDir dir;
    write_file(dir.path() / "values", "1 2 x\n");
    write_file(dir.path() / "nul", std::string("7\0" "9 7 1\n", 7));
    struct Call {
        std::vector<std::string> options;  // before "--" and the command
        std::string message;               // after "interactor: "
    };
    const std::string sortprobe = SORTPROBE_PATH;
    const Call calls[] = {
        {{"--random", "3", "2", "--", "/nonexistent/solution"}, "cannot run /nonexistent/solution: No such file"},
        {{"--values", "/nonexistent/values", "--", sortprobe}, "cannot open /nonexistent/values: No such file"},
        {{"--values", dir.path().string(), "--", sortprobe}, "cannot read "},
        {{"--values", (dir.path() / "values").string(), "--", sortprobe},
         (dir.path() / "values").string() + ": value 3, at byte 5, is not a 64-bit integer: \"x\""},
        {{"--values", (dir.path() / "nul").string(), "--", sortprobe},
         (dir.path() / "nul").string() + ": value 1, at byte 1, is not a 64-bit integer: \"7\\x009\""},
        {{"--random", "3", "4", "--", sortprobe}, "--random takes 0 <= N"},
        {{"--random", "3", "0", "--", sortprobe}, "--random takes 0 <= N"},
        {{"--random", "10000001", "1", "--", sortprobe}, "--random N takes an integer from 0 to 10000000"},
        {{"--random", "3", "2", "--limit", "-1", "--", sortprobe}, "--limit takes an integer from 0"},
        {{"--random", "3", "2", "--timeout", "0", "--", sortprobe}, "--timeout (milliseconds) takes"},
        {{"--random", "3", "2", "--time-limit", "0", "--", sortprobe}, "--time-limit takes seconds"},
        {{"--random", "3", "2", "--time-limit", "2x", "--", sortprobe}, "--time-limit takes seconds"},
        {{"--random", "3", "2", "--memory-limit", "0", "--", sortprobe}, "--memory-limit (MB) takes"},
        {{"--random", "3", "2", "--transcript", "/dev/full", "--", sortprobe}, "cannot write the transcript /dev/full: No space left"},
        {{"--random", "3", "2", "--transcript", "/nonexistent/log", "--", sortprobe}, "cannot write the transcript /nonexistent/log"},
        {{"--random", "3", "2", "--values", (dir.path() / "values").string() + "x", "--", sortprobe}, "give one of"},
        {{"--random", "3", "2"}, "no command to referee"},
        {{"--bogus", "--", sortprobe}, "unknown option --bogus (interactor --help shows the usage)"},
        {{"--limit"}, "--limit needs a value"},
    };
    for (const Call& c : calls) {
        std::vector<std::string> argv = {INTERACTOR_PATH};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(::testing::PrintToString(argv));
        ProcessResult r = run_process(argv, "");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(std::string("interactor: ") + c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    }
}

TEST(InteractorUsage, HelpShowsEveryOption)
{
    ProcessResult r = run_process({INTERACTOR_PATH, "--help"}, "");
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--values", "--random", "--seed", "--limit", "--timeout", "--time-limit",
                               "--memory-limit", "--transcript", "--stress", "--max-n", "--save"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace

// The interactor's stress mode as a black box: it referees exactly the runs asked for, in order,
// on the value sets its seed gives; it passes a sound solution, shrinks a planted fault to a
// smallest case that replays, repeats itself for a seed, tells a flaky failure from a steady
// one, ends cleanly when interrupted, prints a replay command the shell takes as it is, shows
// progress only on a terminal, and refuses bad options before any run.
#include <gtest/gtest.h>
#include <pty.h>

#include <sched.h>

#include <chrono>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "adversary.hpp"
#include "process.hpp"
#include "stress.hpp"

namespace {

// Reads the saved case back as whitespace-separated integers and stops at the first token that is
// not one, so a file still holding "stale" gives an empty vector and can never equal a real shrunk
// case.
std::vector<long long> saved_values(const std::filesystem::path& path)
{
    std::istringstream in(read_file(path));
    std::vector<long long> values;
    for (long long v; in >> v;)
        values.push_back(v);
    return values;
}

// The number of different values, e.g. {3, 0, 3, 1} gives 3.
long long distinct_count(const std::vector<long long>& values)
{
    return (long long)std::set<long long>(values.begin(), values.end()).size();
}

// The command the report gives for replaying the saved case, with the interactor's full path.
std::string replay_command(const std::string& report)
{
    // The report must carry the replay command on its own line, indented by two spaces after
    // "replay it with:"; without that marker the result is empty, which callers assert against.
    std::size_t at = report.find("replay it with:\n  interactor ");
    if (at == std::string::npos)
        return "";
    // Moves from the start of the marker to the word "interactor" itself, so the rest of that line
    // can be cut after it.
    at = report.find("interactor ", at);
    std::size_t end = report.find('\n', at);
    // Keeps what follows the 10 letters of "interactor" up to the line's end, leading space
    // included, and puts the built binary's path in front so the shell runs this interactor. E.g.
    // "  interactor --values c.txt -- sol" becomes INTERACTOR_PATH + " --values c.txt -- sol".
    return INTERACTOR_PATH + report.substr(at + std::string("interactor").size(), end - at - 10);
}

TEST(InteractorStress, SortprobePassesSeededRuns)
{
    TempDir dir;
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "200", "--seed", "7", "--save",
                                   (dir.path() / "case").string(), "--", SORTPROBE_PATH},
                                  "", {}, 120000);
    EXPECT_EQ(r.status, 0);
    // rfind at position 0 tests that the output starts with this text; 1009 is the size limit that
    // the report gives when no --max-n is passed.
    EXPECT_EQ(r.out.rfind("OK: 200 runs from seed 7, n up to 1009; the slowest, n = ", 0), 0u) << r.out;
    long long n = -1, wall = -1, cpu = -1;
    double mb = -1;
    // All four figures must parse, so the report's format after the fixed head is pinned as well
    // as its head.
    EXPECT_EQ(std::sscanf(r.out.c_str(), "OK: 200 runs from seed 7, n up to 1009; the slowest, n = %lld: %lld ms, CPU %lld ms, %lf MB",
                          &n, &wall, &cpu, &mb),
              4)
        << r.out;
    // On a busy machine any run may be the slowest, even one of no items: which one is, is
    // pinned below on runs of which those of one size are far slower.
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 1009);
    EXPECT_GE(wall, 0);
    // A memory figure above half a megabyte can only come from a solution that actually ran.
    EXPECT_GT(mb, 0.5) << "figures of a run that took place";
    // run_process puts stderr on a pipe, so the interactor must not see a terminal and must print
    // no progress.
    EXPECT_EQ(r.err, "") << "no progress line when stderr is not a terminal";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "case")) << "nothing saved when nothing failed";
}

// draw_case with the interactor's seed and limit gives the same sizes the interactor draws, so the
// test knows the largest size among the 8 runs before they happen and hands it to the fixture as
// its slow-at argument.
TEST(InteractorStress, TheSlowestRunIsReportedWithItsSize)
{
    TempDir dir;
    long long largest = 0;
    for (long long i = 0; i < 8; ++i)
        largest = std::max<long long>(largest, (long long)draw_case(4, i, 4).values.size());
    // One job runs the runs one after another, and the long timeout lets the slowed run finish
    // rather than time out.
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "8", "--seed", "4", "--max-n", "4", "--jobs", "1",
                                   "--timeout", "10000", "--save", (dir.path() / "case").string(), "--",
                                   FAKE_SOLUTION_PATH, "slow-at", std::to_string(largest)},
                                  "", {}, 60000);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string head = "OK: 8 runs from seed 4, n up to 4; the slowest, n = " + std::to_string(largest) + ": ";
    EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    long long wall = -1;
    // The min keeps the pointer inside the string when the output is shorter than the expected
    // head.
    EXPECT_EQ(std::sscanf(r.out.c_str() + std::min(head.size(), r.out.size()), "%lld ms", &wall), 1) << r.out;
    // At least 2000 ms shows that the reported figures are those of the slowed run, not of a fast
    // one of another size.
    EXPECT_GE(wall, 2000) << "the figures of that run";
}

// A fixture mode and what shrinking it must end on: the verdict's opening text, the item count and
// the number of distinct values.
struct Planted {
    const char* mode;
    const char* verdict;  // the shrunk case's verdict starts with it
    std::size_t items;
    long long distinct;
};

TEST(InteractorStress, ShrinksPlantedFaultsToTheirSmallestCase)
{
    // largest-repeats must end on 5 equal items; crash-at-four on 4 items, all different.
    const Planted cases[] = {
        {"largest-repeats", "WRONG: answered 2, expected 1", 5, 1},
        {"crash-at-four", "CRASHED: ended before its answer line", 4, 4},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        std::string save = (dir.path() / "case.txt").string();
        std::vector<std::string> argv = {INTERACTOR_PATH, "--stress", "300", "--seed", "11", "--max-n", "40", "--jobs",
                                         "1", "--save", save, "--timeout", "5000", "--", PLANTED_FAULT_PATH, c.mode};
        // The fixture keeps a count of its starts in this file, which is read at the end; the
        // variable is set only around this one run.
        setenv("PLANTED_FAULT_STATE", (dir.path() / "runs").c_str(), 1);
        ProcessResult r = run_process(argv, "", {}, 120000);
        unsetenv("PLANTED_FAULT_STATE");
        // Every run is counted: the runs up to the failure, the shrinking, and the 5 reruns.
        long long failed_run = 0, shrink_runs = 0, runs = 0;
        // Each sscanf leaves its counter at 0 when the text is missing, which the checks below
        // then catch.
        std::sscanf(r.out.c_str(), "FAILED: run %lld of", &failed_run);
        std::sscanf(r.out.c_str() + r.out.find("\nshrunk in "), "\nshrunk in %lld runs", &shrink_runs);
        std::sscanf(read_file(dir.path() / "runs").c_str(), "%lld", &runs);
        EXPECT_GT(shrink_runs, 0);
        // Every start of the fixture is accounted for: e.g. a failure at run 12 and 30 shrink runs
        // must leave 12 + 30 + 5 = 47 in the state file.
        EXPECT_EQ(runs, failed_run + shrink_runs + 5) << r.out;
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("FAILED: run ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(" distinct: " + std::string(c.verdict)), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nsteady: 5 of 5 reruns"), std::string::npos) << r.out;
        std::vector<long long> shrunk = saved_values(save);
        EXPECT_EQ(shrunk.size(), c.items) << r.out;
        EXPECT_EQ(distinct_count(shrunk), c.distinct) << r.out;
        // Values are ranks, so with 4 distinct values each lies in 0..3.
        for (long long v : shrunk)
            EXPECT_LT(v, c.distinct) << "values are ranks 0, 1, 2, ...";
        EXPECT_NE(r.out.find("to n = " + std::to_string(c.items) + ", " + std::to_string(c.distinct) + " distinct"),
                  std::string::npos)
            << r.out;

        // The printed command replays the saved case to the same kind of verdict.
        std::string replay = replay_command(r.out);
        ASSERT_FALSE(replay.empty()) << r.out;
        // Going through /bin/sh checks that the printed command parses as written, not just that
        // its words are right.
        ProcessResult again = run_process({"/bin/sh", "-c", replay}, "");
        // Searching back from size - 2 skips the output's final newline, so this is the last line
        // without the text before it.
        std::string last_line = again.out.substr(again.out.rfind('\n', again.out.size() - 2) + 1);
        // Only the verdict's kind, up to and including its colon (e.g. "WRONG:"), has to match,
        // not its details.
        EXPECT_EQ(last_line.rfind(std::string(c.verdict).substr(0, std::string(c.verdict).find(':') + 1), 0), 0u)
            << again.out;
        // The replay's output starts with the transcript, whose first line sends the item count.
        EXPECT_EQ(again.out.rfind("> " + std::to_string(c.items) + "\n", 0), 0u) << "the transcript comes first";

        // The same seed saves the same case.
        write_file(save, "stale\n");
        ProcessResult second = run_process(argv, "", {}, 120000);
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(saved_values(save), shrunk);
        // Keeps the first line up to its last " (", so the verdict and case are compared without
        // the parenthesised figures.
        auto without_figures = [](const std::string& out) {
            std::string first = out.substr(0, out.find('\n'));
            return first.substr(0, first.rfind(" ("));
        };
        EXPECT_EQ(without_figures(second.out), without_figures(r.out));
    }
}

// No --seed is given, and the report must name seed 1; the fixture fails only on some of its
// starts, so the reruns of the shrunk case disagree and the failure is called flaky.
TEST(InteractorStress, TellsAFlakyFailureFromASteadyOne)
{
    TempDir dir;
    setenv("PLANTED_FAULT_STATE", (dir.path() / "runs").c_str(), 1);
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "50", "--max-n", "20", "--jobs", "1", "--save",
                                   (dir.path() / "case.txt").string(), "--", PLANTED_FAULT_PATH, "every-third-run"},
                                  "", {}, 120000);
    unsetenv("PLANTED_FAULT_STATE");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("FAILED: run 1 of 50 (seed 1, ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nflaky: "), std::string::npos) << r.out;
}

// Each run is refereed on the value set that the seed and its number give, and with
// --adversary by an adversary seeded for that run alone: the fixture asks about every pair in a
// known order, and its record is replayed here, reply by reply.
TEST(InteractorStress, RefereesExactlyTheRunsAskedForInOrder)
{
    // The same check runs once with plain values and once under --adversary.
    for (bool adversary : {false, true}) {
        SCOPED_TRACE(adversary ? "adversary" : "fixed values");
        TempDir dir;
        const std::string record = (dir.path() / "record").string();
        // The fixture writes one line per run to this file: the item count, then the replies it
        // got.
        setenv("FAKE_RECORD", record.c_str(), 1);
        std::vector<std::string> argv = {INTERACTOR_PATH, "--stress", "40", "--seed", "9", "--max-n", "12", "--jobs", "1",
                                         "--save", (dir.path() / "case").string()};
        if (adversary)
            argv.push_back("--adversary");
        argv.insert(argv.end(), {"--", FAKE_SOLUTION_PATH, "all-pairs"});
        ProcessResult r = run_process(argv, "", {}, 120000);
        unsetenv("FAKE_RECORD");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.rfind("OK: 40 runs from seed 9, n up to 12; ", 0), 0u) << r.out;
        std::istringstream lines(read_file(record));
        long long run = 0;
        for (std::string line; std::getline(lines, line); ++run) {
            // Runs are counted from 0 here, as draw_case and run_seed take them, while the
            // interactor numbers them from 1 in its messages.
            const std::vector<long long> values = draw_case(9, run, 12).values;
            std::optional<Adversary> chooser;
            if (adversary)
                chooser.emplace(values, run_seed(9, run));
            auto reply = [&](long long x, long long y) {
                const long long a = values[(std::size_t)x - 1], b = values[(std::size_t)y - 1];
                // Without an adversary the reply is the comparison of the fixed values: -1 for
                // less, 0 for equal, 1 for greater.
                return chooser ? chooser->reply(x, y) : a < b ? -1 : a == b ? 0 : 1;
            };
            // The fixture's questions: every later item, then earlier ones until one is equal.
            const long long n = (long long)values.size();
            std::ostringstream expected;
            expected << n;
            // For each item the fixture records its replies against every later item.
            for (long long i = 1; i <= n; ++i) {
                for (long long j = i + 1; j <= n; ++j)
                    expected << ' ' << reply(i, j);
                // The replies against earlier items go unrecorded, but the loop must still ask
                // them: an adversary's later answers depend on every question before, so skipping
                // these would shift the expected line.
                for (long long j = 1; j < i && reply(j, i) != 0; ++j) {
                }
            }
            EXPECT_EQ(line, expected.str()) << "run " << run + 1;
        }
        // One record line per run: exactly 40 runs, none extra.
        EXPECT_EQ(run, 40) << "runs refereed";
    }
}

TEST(InteractorStress, EachJobHoldsItsRunsToACpuOfItsOwn)
{
    cpu_set_t usable;
    // The CPUs this test may use; the interactor it starts runs under the same set.
    ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
    std::set<std::string> all;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &usable))
            all.insert(std::to_string(c));
    TempDir dir;
    const std::string record = (dir.path() / "cpus").string();
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "12", "--max-n", "4", "--jobs", "2", "--save",
                                   (dir.path() / "case").string(), "--", FAKE_SOLUTION_PATH, "cpus", record},
                                  "", {}, 60000);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream lines(read_file(record));
    std::set<std::string> used;
    int runs = 0;
    for (std::string line; std::getline(lines, line); ++runs) {
        // Each run records one CPU number, which must be one of the usable ones.
        EXPECT_EQ(all.count(line), 1u) << "one usable CPU per run, not \"" << line << '"';
        used.insert(line);
    }
    EXPECT_EQ(runs, 12);
    // Two jobs must use two different CPUs, or one when only one is usable.
    EXPECT_EQ(used.size(), std::min<std::size_t>(all.size(), 2)) << "each job on its own CPU";

    // A single run is not held: the solution may use every CPU the interactor may.
    write_file(dir.path() / "values", "7 7 3");
    std::filesystem::remove(record);
    ASSERT_EQ(run_process({INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--", FAKE_SOLUTION_PATH,
                           "cpus", record},
                          "")
                  .status,
              0);
    std::istringstream single(read_file(record));
    // Reads every token of that record into a set, to compare with all usable CPUs.
    std::set<std::string> free{std::istream_iterator<std::string>(single), std::istream_iterator<std::string>()};
    EXPECT_EQ(free, all);
}

TEST(InteractorStress, ShrunkCaseIsOneMinimalAndReplaysAsReported)
{
    TempDir dir;
    const std::string save = (dir.path() / "case.txt").string();
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "200", "--seed", "2", "--max-n", "30", "--save", save,
                                   "--", PLANTED_FAULT_PATH, "two-pairs"},
                                  "", {}, 120000);
    ASSERT_EQ(r.status, 1) << r.out;
    const std::vector<long long> shrunk = saved_values(save);
    EXPECT_EQ(shrunk.size(), 5u) << r.out;
    EXPECT_EQ(distinct_count(shrunk), 2) << r.out;
    // The verdict printed for the shrunk case is the one its replay gets.
    std::size_t at = r.out.find(" distinct: ", r.out.find("\nshrunk in ")) + 11;
    // The verdict runs up to the " (" of the figures that follow " queries, ".
    std::string reported = r.out.substr(at, r.out.find(" (", r.out.find(" queries, ", at)) - at);
    // Writes the values to a file, referees them once with --values and returns the output cut
    // before its last " (", matching how the report's verdict was cut.
    auto verdict = [&](const std::vector<long long>& values) {
        std::ostringstream text;
        for (long long v : values)
            text << v << ' ';
        write_file(dir.path() / "try", text.str());
        std::string out = run_process({INTERACTOR_PATH, "--values", (dir.path() / "try").string(), "--",
                                       PLANTED_FAULT_PATH, "two-pairs"},
                                      "")
                              .out;
        return out.substr(0, out.rfind(" ("));
    };
    EXPECT_EQ(verdict(shrunk), reported);
    // No single step keeps the failure: dropping an item, merging two neighbouring values.
    for (std::size_t i = 0; i < shrunk.size(); ++i) {
        std::vector<long long> fewer = shrunk;
        fewer.erase(fewer.begin() + (long)i);
        // Dropping any single item must turn the failure into a pass.
        EXPECT_EQ(verdict(fewer).rfind("OK: ", 0), 0u) << "without item " << i;
    }
    std::set<long long> levels(shrunk.begin(), shrunk.end());
    std::vector<long long> merged = shrunk;
    // With exactly two values the only neighbouring merge is the larger into the smaller.
    std::replace(merged.begin(), merged.end(), *levels.rbegin(), *levels.begin());
    EXPECT_EQ(verdict(merged).rfind("OK: ", 0), 0u);
    EXPECT_EQ(*levels.begin(), 0);
    // The two values are the ranks 0 and 1.
    EXPECT_EQ(*levels.rbegin(), 1) << "ranked values";
}

// Runs `argv` with stdout and stderr on a pipe and sends `sig` once `ready` says so; returns the
// output, whether it ended by that signal, and the processes of the run still there.
struct Interrupted {
    std::string err;
    bool by_signal;
    std::vector<pid_t> left;
};

// The fixture appends one pid per line to pids; once ready_pids lines are there, sig goes to the
// interactor.
Interrupted interrupt_when(const std::vector<std::string>& argv, int sig, const std::filesystem::path& pids,
                           std::size_t ready_pids)
{
    // Set only around spawn, so only that child and its descendants get the pid file's name.
    setenv("FAKE_PID_FILE", pids.c_str(), 1);
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = spawn(argv, -1, -1, err[1]);
    // The parent closes its write end, so that reading the pipe ends once the interactor and
    // everything it started have closed theirs.
    close(err[1]);
    unsetenv("FAKE_PID_FILE");
    auto started = [&] {
        std::string text = read_file(pids);
        return (std::size_t)std::count(text.begin(), text.end(), '\n') >= ready_pids;
    };
    // Polls every 10 ms for up to 20 s; if the processes never appear, the signal is sent anyway
    // and the checks report what happened.
    for (int waited = 0; waited < 20000 && !started(); waited += 10)
        usleep(10000);
    kill(pid, sig);
    int status = 0;
    bool ended = wait_bounded(pid, status, 5000);
    // by_signal holds only when it ended within 5 s and its wait status names this same signal.
    Interrupted out{read_to_end(err[0]), ended && WIFSIGNALED(status) && WTERMSIG(status) == sig, {}};
    std::istringstream in(read_file(pids));
    // kill with signal 0 only asks whether the pid still exists; those left are collected and then
    // killed, so none outlive the test.
    for (pid_t p; in >> p;)
        if (kill(p, 0) == 0)
            out.left.push_back(p);
    for (pid_t p : out.left)
        kill(p, SIGKILL);
    return out;
}

TEST(InteractorStress, InterruptedItStopsEverythingAndSavesNothing)
{
    struct Case {
        const char* when;
        const char* mode;
        // The count of pid lines the helper waits for before signalling.
        std::size_t ready_pids;  // processes started before the signal
    };
    const Case cases[] = {
        {"during a run", "hang", 1},
        {"during shrinking", "slow-wrong", 3},
    };
    for (const Case& c : cases)
        for (int sig : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(c.when) + ", signal " + std::to_string(sig));
            TempDir dir;
            const std::filesystem::path save = dir.path() / "case.txt";
            // A stale file that must come through unchanged: an interrupted run saves nothing over
            // it.
            write_file(save, "stale\n");
            // Seed 1's first run has 17 items, so that there is something to shrink.
            Interrupted run = interrupt_when({INTERACTOR_PATH, "--stress", "50", "--seed", "1", "--max-n", "20", "--jobs", "1",
                                              "--timeout", "20000", "--save", save.string(), "--",
                                              FAKE_SOLUTION_PATH, c.mode},
                                             sig, dir.path() / "pids", c.ready_pids);
            EXPECT_TRUE(run.by_signal) << "it ends as the signal would have ended it";
            EXPECT_EQ(run.err, "interactor: interrupted by signal " + std::to_string(sig) + "; the solution was stopped\n");
            EXPECT_EQ(read_file(save), "stale\n") << "nothing saved";
            // No half-written ".partial" file is left beside the save path.
            EXPECT_FALSE(std::filesystem::exists(save.string() + ".partial"));
            EXPECT_TRUE(run.left.empty()) << run.left.size() << " processes of the run are left";
        }
}

TEST(InteractorStress, ReplayCommandSurvivesTheShell)
{
    TempDir dir;
    // The save path holds a quote and a dollar sign, and the solution's arguments hold spaces,
    // quotes, an empty string, a leading dash and a backslash, all of which the replay command
    // must quote.
    const std::string save = (dir.path() / "it's a $case.txt").string();
    const std::vector<std::string> extra = {"two words", "it's", "$HOME", "", "-x", "\"quoted\"", "back\\slash"};
    std::vector<std::string> argv = {INTERACTOR_PATH, "--stress", "20", "--max-n", "5", "--save", save, "--",
                                     PLANTED_FAULT_PATH, "no-queries"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ProcessResult r = run_process(argv, "", {}, 120000);
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    std::string replay = replay_command(r.out);
    ASSERT_FALSE(replay.empty()) << r.out;
    const std::string args = (dir.path() / "args").string();
    // The fixture writes the arguments it receives to this file, each followed by a NUL byte.
    setenv("PLANTED_ARGS", args.c_str(), 1);
    ProcessResult again = run_process({"/bin/sh", "-c", replay}, "");
    unsetenv("PLANTED_ARGS");
    std::string last_line = again.out.substr(again.out.rfind('\n', again.out.size() - 2) + 1);
    EXPECT_EQ(last_line.rfind("WRONG: ", 0), 0u) << replay << "\n" << again.out << again.err;
    // Adding '\0' as a char appends a NUL byte, matching the fixture's terminators.
    std::string expected = std::string("no-queries") + '\0';
    for (const std::string& a : extra)
        expected += a + '\0';
    EXPECT_EQ(read_file(args), expected) << "the arguments arrive as they were given";
}

TEST(InteractorStress, SavesThroughALinkWithoutReplacingIt)
{
    TempDir dir;
    const std::filesystem::path target = dir.path() / "target", link = dir.path() / "link";
    write_file(target, "stale\n");
    std::filesystem::create_symlink(target, link);
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "20", "--max-n", "5", "--save", link.string(), "--",
                                   PLANTED_FAULT_PATH, "no-queries"},
                                  "", {}, 120000);
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
    // The link's target gets the shrunk case "0 0", while the link itself stays in place.
    EXPECT_EQ(read_file(target), "0 0\n") << "the case went where the link points";
    EXPECT_FALSE(std::filesystem::exists(link.string() + ".partial"));
}

// A case that cannot be saved (its file does not close: the write-back failed) is reported as
// not saved, with status 2, and leaves no file behind.
TEST(InteractorStress, ACaseThatCannotBeSavedIsReportedAsNotSaved)
{
    TempDir dir;
    const std::filesystem::path save = dir.path() / "unclosable-case.txt";
    // failing_close is kept alive across the run below, so the interactor runs under the library
    // at FAILING_CLOSE_PATH, where closing the saved case fails.
    Preloaded failing_close(FAILING_CLOSE_PATH);
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "20", "--max-n", "5", "--save", save.string(), "--",
                                   PLANTED_FAULT_PATH, "no-queries"},
                                  "", {}, 120000);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out, "");
    // The error names the save path and the error text for EIO.
    EXPECT_EQ(r.err, "interactor: cannot write " + save.string() + ": Input/output error\n");
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_FALSE(std::filesystem::exists(save.string() + ".partial"));
}

// A command that cannot be run stops stress mode before any verdict, whatever the jobs.
TEST(InteractorStress, ACommandThatCannotBeRunEndsItWithStatusTwo)
{
    TempDir dir;
    // Checked with one job and with two, so both ways of running stop on the same error.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "50", "--jobs", jobs, "--save",
                                       (dir.path() / "case").string(), "--", "/nonexistent/solution"},
                                      "");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "interactor: cannot run /nonexistent/solution: No such file or directory\n");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "case"));
    }
}

// What the interactor, run with these arguments on a terminal, showed there; its wait status.
std::pair<std::string, int> on_a_terminal(const std::vector<std::string>& arguments)
{
    int master = -1;
    // forkpty gives the child a pseudo-terminal as its standard streams, so the interactor sees a
    // terminal and prints progress.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> argv = {const_cast<char*>(INTERACTOR_PATH)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(INTERACTOR_PATH, argv.data());
        // _exit when execv fails, so the child never returns into the test framework.
        _exit(127);
    }
    std::string screen;
    char buf[4096];
    // When forkpty failed (pid < 0) nothing is read.
    for (ssize_t got; pid > 0 && (got = read(master, buf, sizeof buf)) > 0;)
        screen.append(buf, (std::size_t)got);  // ends with EIO once the interactor has exited
    close(master);
    int status = -1;
    // A failed fork or an interactor still running after 60 s is reported, and status stays -1.
    if (pid < 0 || !wait_bounded(pid, status, 60000))
        ADD_FAILURE() << "it did not end";
    return {screen, status};
}

TEST(InteractorStress, ProgressLineOnlyOnATerminal)
{
    TempDir dir;
    const std::string save = (dir.path() / "case").string();
    auto [screen, status] = on_a_terminal({"--stress", "100", "--seed", "3", "--save", save, "--", SORTPROBE_PATH});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    // A carriage return followed by the ANSI erase-to-end-of-line sequence, which starts each
    // rewrite of the progress line.
    const std::string erase = "\r\033[K";
    std::size_t progress = screen.find(erase + "stress: ");
    ASSERT_NE(progress, std::string::npos) << screen;
    EXPECT_NE(screen.find(" of 100 runs done, ", progress), std::string::npos) << screen;
    // Rewritten as the runs go, not shown once.
    EXPECT_TRUE(std::regex_search(screen, std::regex("stress: [1-9][0-9]* of 100 runs done, "))) << screen;
    std::size_t result = screen.find("OK: 100 runs from seed 3");
    ASSERT_NE(result, std::string::npos) << screen;
    // The erase must come right before the result, so no progress text is left on the result's
    // line.
    EXPECT_EQ(screen.rfind(erase, result), result - erase.size()) << "the line is erased right before the result";

    // A failure's reruns are counted from 1 to the last.
    const std::string failing =
        on_a_terminal({"--stress", "10", "--save", save, "--", PLANTED_FAULT_PATH, "no-queries"}).first;
    std::string counted;
    const std::regex rerun("rerunning the shrunk case, ([0-9]+) of ([0-9]+)");
    for (auto m = std::sregex_iterator(failing.begin(), failing.end(), rerun); m != std::sregex_iterator(); ++m)
        counted += (*m)[1].str() + "/" + (*m)[2].str() + " ";
    // Exactly five reruns, counted 1 to 5 with the total shown each time.
    EXPECT_EQ(counted, "1/5 2/5 3/5 4/5 5/5 ") << failing;
}

TEST(InteractorStress, RefusesBadOptionsBeforeAnyRun)
{
    TempDir dir;
    // Any solution that starts appends its pid here, so the file's absence at the end shows that
    // none ran.
    const std::string pids = (dir.path() / "pids").string();
    // Each call is refused: a run count that is zero, negative or not a number, a negative size
    // limit, a save path in a missing directory, a directory or empty, options that stress mode
    // does not take, jobs out of range, and an adversary with too large a limit.
    const std::vector<std::vector<std::string>> calls = {
        {"--stress", "0"},
        {"--stress", "-5"},
        {"--stress", "x"},
        {"--stress", "10", "--max-n", "-1"},
        {"--stress", "10", "--save", (dir.path() / "missing" / "case.txt").string()},
        {"--stress", "10", "--save", dir.path().string()},
        {"--stress", "10", "--values", pids},
        {"--stress", "10", "--random", "3", "2"},
        {"--stress", "10", "--transcript", "-"},
        {"--stress", "10", "--jobs", "0"},
        {"--stress", "10", "--jobs", "257"},
        {"--stress", "10", "--save", ""},
        {"--stress", "10", "--adversary", "--max-n", "10001"},
    };
    setenv("FAKE_PID_FILE", pids.c_str(), 1);
    for (const auto& options : calls) {
        std::vector<std::string> argv = {INTERACTOR_PATH};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--", FAKE_SOLUTION_PATH, "right"});
        SCOPED_TRACE(::testing::PrintToString(options));
        ProcessResult r = run_process(argv, "");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("interactor: ", 0), 0u) << r.err;
        // The only newline is the last character: exactly one line of error.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    }
    unsetenv("FAKE_PID_FILE");
    EXPECT_FALSE(std::filesystem::exists(pids)) << "a solution was started";
}

}  // namespace

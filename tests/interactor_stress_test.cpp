// The interactor's stress mode as a black box: it passes a sound solution, finds and shrinks a
// planted fault to its known smallest case, saves a case that replays, repeats itself for a
// seed, tells a flaky failure from a steady one, and refuses bad options before any run.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "process.hpp"

namespace {

std::vector<long long> saved_values(const std::filesystem::path& path)
{
    std::istringstream in(read_file(path));
    std::vector<long long> values;
    for (long long v; in >> v;)
        values.push_back(v);
    return values;
}

long long distinct_count(const std::vector<long long>& values)
{
    return (long long)std::set<long long>(values.begin(), values.end()).size();
}

// The command the report gives for replaying the saved case, with the interactor's full path.
std::string replay_command(const std::string& report)
{
    std::size_t at = report.find("replay it with:\n  interactor ");
    if (at == std::string::npos)
        return "";
    at = report.find("interactor ", at);
    std::size_t end = report.find('\n', at);
    return INTERACTOR_PATH + report.substr(at + std::string("interactor").size(), end - at - 10);
}

TEST(InteractorStress, SortprobePassesSeededRuns)
{
    TempDir dir;
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "200", "--seed", "7", "--save",
                                   (dir.path() / "case").string(), "--", SORTPROBE_PATH},
                                  "", {}, 120000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("OK: 200 runs from seed 7, n up to 1009; the slowest, n = ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "") << "no progress line when stderr is not a terminal";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "case")) << "nothing saved when nothing failed";
}

struct Planted {
    const char* mode;
    const char* verdict;  // the shrunk case's verdict starts with it
    std::size_t items;
    long long distinct;
};

TEST(InteractorStress, ShrinksPlantedFaultsToTheirSmallestCase)
{
    const Planted cases[] = {
        {"largest-repeats", "WRONG: answered 2, expected 1", 5, 1},
        {"crash-at-four", "CRASHED: ended before its answer line", 4, 4},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        std::string save = (dir.path() / "case.txt").string();
        std::vector<std::string> argv = {INTERACTOR_PATH, "--stress", "300", "--seed", "11", "--max-n", "40",
                                         "--save", save, "--timeout", "5000", "--", PLANTED_FAULT_PATH, c.mode};
        ProcessResult r = run_process(argv, "", {}, 120000);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("FAILED: run ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(" distinct: " + std::string(c.verdict)), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nsteady: 5 of 5 reruns"), std::string::npos) << r.out;
        std::vector<long long> shrunk = saved_values(save);
        EXPECT_EQ(shrunk.size(), c.items) << r.out;
        EXPECT_EQ(distinct_count(shrunk), c.distinct) << r.out;
        for (long long v : shrunk)
            EXPECT_LT(v, c.distinct) << "values are ranks 0, 1, 2, ...";
        EXPECT_NE(r.out.find("to n = " + std::to_string(c.items) + ", " + std::to_string(c.distinct) + " distinct"),
                  std::string::npos)
            << r.out;

        // The printed command replays the saved case to the same kind of verdict.
        std::string replay = replay_command(r.out);
        ASSERT_FALSE(replay.empty()) << r.out;
        ProcessResult again = run_process({"/bin/sh", "-c", replay}, "");
        std::string last_line = again.out.substr(again.out.rfind('\n', again.out.size() - 2) + 1);
        EXPECT_EQ(last_line.rfind(std::string(c.verdict).substr(0, std::string(c.verdict).find(':') + 1), 0), 0u)
            << again.out;
        EXPECT_EQ(again.out.rfind("> " + std::to_string(c.items) + "\n", 0), 0u) << "the transcript comes first";

        // The same seed saves the same case.
        write_file(save, "stale\n");
        ProcessResult second = run_process(argv, "", {}, 120000);
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(saved_values(save), shrunk);
        auto without_figures = [](const std::string& out) {
            std::string first = out.substr(0, out.find('\n'));
            return first.substr(0, first.rfind(" ("));
        };
        EXPECT_EQ(without_figures(second.out), without_figures(r.out));
    }
}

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

TEST(InteractorStress, RefusesBadOptionsBeforeAnyRun)
{
    TempDir dir;
    const std::string pids = (dir.path() / "pids").string();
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
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    }
    unsetenv("FAKE_PID_FILE");
    EXPECT_FALSE(std::filesystem::exists(pids)) << "a solution was started";
}

}  // namespace

// The contestants' testing tool from the problem package (attachments/testing_tool.py): side by
// side with the package's validator, the same kind of verdict for every jury submission on
// every case of fixed values; then its own rules against misbehaving solutions, each wait
// bounded and nothing left running; its help, its refusals, and the oldest Python it promises.
#include <gtest/gtest.h>

#include <map>

#include "problem_package.hpp"

namespace {

using namespace judge;

const fs::path kTool = fs::path(PACKAGE_DIR) / "attachments" / "testing_tool.py";

// The tool's verdict: the last line on its stderr (the program's own stderr comes before it).
struct ToolRun {
    int status;
    std::string verdict;
    std::string kind() const { return verdict.substr(0, verdict.find(':')); }
};

ToolRun run_tool(const std::vector<std::string>& options, const std::vector<std::string>& program, int timeout_ms = 60000)
{
    std::vector<std::string> argv = {"/usr/bin/env", "python3", kTool.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), program.begin(), program.end());
    ProcessResult r = run_process(argv, "", {}, timeout_ms);
    std::string err = r.err;
    if (!err.empty() && err.back() == '\n')
        err.pop_back();
    return {r.status, err.substr(err.rfind('\n') + 1)};
}

TEST(TestingTool, GivesTheValidatorsVerdictKindForEveryJurySubmissionOnEveryFixedCase)
{
    const fs::path package = PACKAGE_DIR;
    TempDir work;
    const std::vector<Submission> submissions = build_submissions(package, work.path());
    std::vector<fs::path> fixed;
    for (const fs::path& in : package_cases(package))
        if (read_file(in).find("\nadversary ") == std::string::npos)
            fixed.push_back(in);
    ASSERT_GE(fixed.size(), 20u);
    ASSERT_FALSE(HasFailure());
    struct Pair {
        Judgement judged;
        ToolRun tool;
    };
    const std::vector<Pair> pairs = four_at_a_time(submissions.size() * fixed.size(), [&](std::size_t i) {
        const Submission& s = submissions[i / fixed.size()];
        const fs::path& in = fixed[i % fixed.size()];
        fs::path ans = in;
        ans.replace_extension(".ans");
        const double limit = time_limit_for(s);
        JudgeRun run = judge_run(PROBLEM_VALIDATOR_PATH, in, ans, {s.program}, limit,
                                 work.path() / "feedback" / std::to_string(i));
        ToolRun tool = run_tool({"-f", in.string(), "--time-limit", std::to_string(limit)}, {s.program});
        return Pair{Judgement{&s, in, run}, tool};
    });
    // Where the judge stops the submission for its time, the validator's last word does not
    // count: the tool's own time limit or timeout must stop it too.
    std::map<std::string, std::map<std::string, int>> table;
    for (const Pair& p : pairs) {
        const Submission& s = *p.judged.submission;
        SCOPED_TRACE(s.folder + "/" + s.name + " on " + p.judged.in.filename().string());
        const std::string validator_kind = p.judged.run.message.substr(0, p.judged.run.message.find(':'));
        table[s.folder + "/" + s.name][p.tool.kind()]++;
        if (p.judged.run.verdict == Judged::kTimeLimit) {
            EXPECT_TRUE(p.tool.kind() == "TIME" || p.tool.kind() == "IDLE") << p.tool.verdict;
        } else {
            EXPECT_EQ(p.tool.kind(), validator_kind) << p.tool.verdict << "\n" << p.judged.run.message;
        }
        EXPECT_EQ(p.tool.status, p.tool.kind() == "OK" ? 0 : 1) << p.tool.verdict;
    }
    std::printf("%-40s %s\n", "submission", "the tool's verdicts");
    for (const auto& [submission, kinds] : table) {
        std::string counts;
        for (const auto& [kind, count] : kinds)
            counts += " " + kind + " " + std::to_string(count);
        std::printf("%-40s%s\n", submission.c_str(), counts.c_str());
    }
}

// The processes a fake solution recorded (FAKE_PID_FILE) that still run. The tool kills its
// program's process group and reaps the program; what the program started is then dead, and
// reaped by whoever inherits it, a moment later: so a process still there after a second, and
// not a zombie, is one left running.
std::vector<pid_t> left_running(const fs::path& pid_file)
{
    auto running = [](pid_t pid) {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        std::size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    };
    std::vector<pid_t> left;
    for (int waited = 0; waited <= 1000; waited += 20) {
        left.clear();
        std::ifstream in(pid_file);
        for (pid_t pid; in >> pid;)
            if (running(pid))
                left.push_back(pid);
        if (left.empty())
            break;
        usleep(20000);
    }
    return left;
}

TEST(TestingTool, JudgesEveryLineByTheRulesWithinItsBoundsAndLeavesNothingRunning)
{
    TempDir dir;
    write_file(dir.path() / "case.in", "limit 5\nvalues 3\n7 7 3\n");
    write_file(dir.path() / "roomy.in", "limit 30001\nvalues 3\n7 7 3\n");
    const fs::path pids = dir.path() / "pids";
    struct Case {
        const char* mode;
        std::vector<std::string> options;  // besides --timeout 500 and -f case.in
        const char* verdict;               // the line starts with it
        double max_seconds;
    };
    const Case cases[] = {
        {"right", {}, "OK: answered 2 with 2 queries", 1},
        {"crlf", {}, "OK: answered 2 with 2 queries", 1},
        {"wrong", {}, "WRONG: answered 4, expected 2 (2 queries, exit status 0)", 1},
        {"answer-unread", {}, "WRONG: answered 2, but the replies allow 1 to 3 distinct values: no chain of replies "
                              "orders items 1 and 2, and the values 0 1 2 fit every reply with 3 distinct", 1},
        {"no-newline", {}, "PROTOCOL: the last line has no newline: \"2 2\" after 0 queries", 1},
        {"malformed", {}, "PROTOCOL: malformed line \"1 1  2\" after 0 queries", 1},
        {"leading-zero", {}, "PROTOCOL: malformed line \"1 01 2\" after 0 queries", 1},
        {"item-zero", {}, "PROTOCOL: item outside 1..3 in \"1 0 1\"", 1},
        {"trailing", {}, "PROTOCOL: output after the answer line: \"1 1 2\"", 1},
        {"trailing-partial", {}, "PROTOCOL: output after the answer line: \"1 1\"", 1},
        {"flood", {}, "PROTOCOL: line longer than 64 characters: \"0123456789", 1},
        {"endless", {}, "LIMIT: query 6 exceeds the limit of 5: \"1 1 2\"", 1},
        {"hang", {}, "IDLE: no complete line within 500 ms after the count; the solution probably did not flush", 1.5},
        {"half-line-then-hang", {}, "IDLE: no complete line within 500 ms after the count; the solution probably did "
                                    "not flush its output (received so far: \"1 1\")", 1.5},
        {"hang-after-answer", {}, "IDLE: the solution did not end within 500 ms after its answer line", 1.5},
        {"child-then-hang", {"--timeout", "5000", "--time-limit", "1"}, "TIME: the run went past the time limit of 1 s "
                                                                         "after 0 queries", 2},
        {"crash", {}, "CRASHED: ended before its answer line after 1 queries: killed by signal 6", 1},
        {"exit-early", {}, "CRASHED: ended before its answer line after 0 queries: exit status 3", 1},
        {"close-output", {}, "CRASHED: closed its output before its answer line after 0 queries, and was still running "
                             "500 ms later", 1.5},
        {"stop-reading", {}, "CRASHED: stopped reading its input after 1 queries, and wrote nothing more for 500 ms", 1.5},
        {"answer-after-closing-input", {}, "CRASHED: answered 2 correctly, but had stopped reading its input", 1},
        {"fail-after-answer", {}, "CRASHED: answered 2 correctly, then exit status 4", 1},
        {"pipelined", {"--timeout", "5000", "-f", (dir.path() / "roomy.in").string()},
         "OK: answered 2 with 30001 queries", 5},
    };
    setenv("FAKE_PID_FILE", pids.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(pids);
        std::vector<std::string> options = {"--timeout", "500", "-f", (dir.path() / "case.in").string()};
        options.insert(options.end(), c.options.begin(), c.options.end());  // a later option wins
        const auto start = Clock::now();
        ToolRun run = run_tool(options, {FAKE_SOLUTION_PATH, c.mode});
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(run.verdict.rfind(c.verdict, 0), 0u) << run.verdict;
        EXPECT_EQ(run.status, std::string(c.verdict).rfind("OK:", 0) == 0 ? 0 : 1);
        EXPECT_LT(seconds, c.max_seconds + 1.0);
        std::vector<pid_t> left = left_running(pids);
        EXPECT_TRUE(left.empty()) << left.size() << " processes of the run are left";
        for (pid_t p : left)
            kill(p, SIGKILL);
    }
    unsetenv("FAKE_PID_FILE");
}

TEST(TestingTool, PlaysTheExampleByDefaultAndSaysWhatItIs)
{
    ToolRun sample = run_tool({"--transcript", "-"}, {SORTPROBE_PATH});
    EXPECT_EQ(sample.verdict, "OK: answered 2 with 5 queries");
    EXPECT_EQ(sample.status, 0);
    ProcessResult transcript =
        run_process({"/usr/bin/env", "python3", kTool.string(), "--transcript", "-", SORTPROBE_PATH}, "");
    EXPECT_EQ(transcript.out, "> 3\n< 1 1 2\n> 1\n< 1 2 3\n> -1\n< 1 1 3\n> 0\n< 1 2 3\n> -1\n< 1 3 1\n> 0\n< 2 2\n");

    ProcessResult help = run_process({"/usr/bin/env", "python3", kTool.string(), "--help"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.find("Testing tool for \"Distinct values by comparison\""), 0u) << help.out;
    for (const char* words : {"The real judge may behave differently", "answers each question as it comes",
                              "-f CASE", "--timeout", "--time-limit", "--transcript"})
        EXPECT_NE(help.out.find(words), std::string::npos) << words;

    // Python 3.8's grammar, as the help promises.
    ProcessResult grammar = run_process(
        {"/usr/bin/env", "python3", "-c",
         "import ast, sys; ast.parse(open(sys.argv[1]).read(), feature_version=(3, 8))", kTool.string()},
        "");
    EXPECT_EQ(grammar.status, 0) << grammar.err;
}

// A case it cannot use is refused with the input validator's own words; so is a program it
// cannot start.
TEST(TestingTool, RefusesWhatItCannotUse)
{
    TempDir dir;
    auto refusal = [](const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"/usr/bin/env", "python3", kTool.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ProcessResult r = run_process(argv, "");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        return r.err;
    };
    int id = 0;
    for (const BrokenCase& b : broken_cases()) {
        SCOPED_TRACE(b.what);
        const std::string path = (dir.path() / (std::to_string(id++) + ".in")).string();
        write_file(path, b.text);
        EXPECT_EQ(refusal({"-f", path, SORTPROBE_PATH}), "testing_tool: " + path + ": " + b.reason + "\n");
    }
    const std::string missing = (dir.path() / "missing.in").string();
    EXPECT_EQ(refusal({"-f", missing, SORTPROBE_PATH}), "testing_tool: " + missing + ": No such file or directory\n");
    EXPECT_EQ(refusal({"/nonexistent/solution"}),
              "testing_tool: cannot run /nonexistent/solution: No such file or directory\n");
}

}  // namespace

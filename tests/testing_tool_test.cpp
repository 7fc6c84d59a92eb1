// The contestants' testing tool from the problem package (attachments/testing_tool.py), run by
// each Python it promises to run on (the oldest, 3.8, and the default): side by side with the
// package's validator, the same kind of verdict for every jury submission on every case of fixed
// values; then its own rules against misbehaving solutions, each wait bounded and nothing left
// running, whatever ends the run; its help and its refusals.
#include <gtest/gtest.h>

#include <map>

#include "problem_package.hpp"

namespace {

using namespace judge;

const fs::path kTool = fs::path(PACKAGE_DIR) / "attachments" / "testing_tool.py";

// Each test runs the tool with each interpreter (PYTHONS, found when the build was configured, split by commas).
class TestingTool : public ::testing::TestWithParam<std::string> {
protected:
    // The command that starts the tool, with `environment` (NAME=VALUE) set for it.
    std::vector<std::string> tool(const std::vector<std::string>& environment = {}) const
    {
        std::vector<std::string> argv = {"/usr/bin/env"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.push_back(GetParam());
        argv.push_back(kTool.string());
        return argv;
    }
};

std::vector<std::string> pythons()
{
    std::vector<std::string> list;
    std::istringstream all(PYTHONS);
    for (std::string python; std::getline(all, python, ',');)
        list.push_back(python);
    return list;
}

INSTANTIATE_TEST_SUITE_P(Python, TestingTool, ::testing::ValuesIn(pythons()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             const std::string name = fs::path(info.param).filename().string();
                             std::string id;
                             for (char c : name)
                                 id += std::isalnum((unsigned char)c) ? c : '_';
                             return id;
                         });

TEST(TestingToolPythons, TheOldestPromisedIsAmongThem)
{
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "for p in \"$@\"; do \"$p\" -c 'import sys; print(*sys.version_info[:2])'; done", "sh"};
    for (const std::string& python : pythons())
        argv.push_back(python);
    ProcessResult r = run_process(argv, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(("\n" + r.out).find("\n3 8\n"), std::string::npos) << "the versions run: " << r.out;
}

// The tool's verdict: the last line on its stderr (the program's own stderr comes before it).
struct ToolRun {
    int status;
    std::string verdict;
    std::string kind() const { return verdict.substr(0, verdict.find(':')); }
};

ToolRun run_tool(std::vector<std::string> argv, const std::vector<std::string>& options,
               const std::vector<std::string>& program, int timeout_ms = 60000)
{
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), program.begin(), program.end());
    ProcessResult r = run_process(argv, "", {}, timeout_ms);
    std::string err = r.err;
    if (!err.empty() && err.back() == '\n')
        err.pop_back();
    return {r.status, err.substr(err.rfind('\n') + 1)};
}

// The kind of verdict the tool, which sees the process, gives a run that the validator judged
// from the streams alone: what the validator saw as a dialogue broken off, or a right answer
// followed by a failure, the tool sees as a crash.
std::string tool_kind_for(const JudgeRun& run)
{
    const std::string& message = run.message;
    if ((run.validator_status == 42 && run.submission_failed) ||
        message.rfind("PROTOCOL: its output ended before its answer line", 0) == 0 ||
        message.find("had stopped reading its input") != std::string::npos)
        return "CRASHED";
    return message.substr(0, message.find(':'));
}

TEST_P(TestingTool, GivesTheValidatorsVerdictKindForEveryJurySubmissionOnEveryFixedCase)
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
        const double limit = time_limit_for(s);
        JudgeRun run = judge_run(PROBLEM_VALIDATOR_PATH, in, answer_of(in), {s.program}, limit,
                                 work.path() / "feedback" / std::to_string(i));
        ToolRun tool = run_tool(this->tool(), {"-f", in.string(), "--time-limit", std::to_string(limit)}, {s.program});
        return Pair{Judgement{&s, in, run}, tool};
    });
    // Where the judge stops the submission for its time, the validator's last word does not
    // count: the tool's own time limit or timeout must stop it too.
    std::map<std::string, std::map<std::string, int>> table;
    for (const Pair& p : pairs) {
        const Submission& s = *p.judged.submission;
        SCOPED_TRACE(s.folder + "/" + s.name + " on " + p.judged.in.filename().string());
        table[s.folder + "/" + s.name][p.tool.kind()]++;
        if (p.judged.run.timed_out) {
            EXPECT_TRUE(p.tool.kind() == "TIME" || p.tool.kind() == "IDLE") << p.tool.verdict;
        } else {
            EXPECT_EQ(p.tool.kind(), tool_kind_for(p.judged.run)) << p.tool.verdict << "\n" << p.judged.run.message;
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

TEST_P(TestingTool, JudgesEveryLineByTheRulesWithinItsBoundsAndLeavesNothingRunning)
{
    TempDir dir;
    write_file(dir.path() / "case.in", "limit 5\nvalues 3\n7 7 3\n");
    write_file(dir.path() / "roomy.in", "limit 30001\nvalues 3\n7 7 3\n");
    write_file(dir.path() / "windows.in", "# saved on Windows\r\nlimit 5\r\nvalues 3\r\n7 7 3\r\n");
    const fs::path pids = dir.path() / "pids";
    struct Case {
        const char* mode;
        std::vector<std::string> options;  // besides --timeout 500 and -f case.in
        const char* verdict;               // the line starts with it
        double max_seconds;
    };
    const Case cases[] = {
        {"right", {}, "OK: answered 2 with 2 queries", 1},
        {"right", {"-f", (dir.path() / "windows.in").string()}, "OK: answered 2 with 2 queries", 1},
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
        {"hang", {}, "IDLE: no complete line within 500 ms after the count: received nothing; the program is still "
                     "computing (or waiting for input), or it did not flush its output", 1.5},
        {"half-line-then-hang", {}, "IDLE: no complete line within 500 ms after the count: received only \"1 1\", "
                                    "without its newline; the program is still computing (or waiting for input), or "
                                    "it did not flush the rest of its line", 1.5},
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
        ToolRun run = run_tool(tool(), options, {FAKE_SOLUTION_PATH, c.mode});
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

// A Python program that never flushes passes where PYTHONUNBUFFERED is set (some editors set
// it) and fails on the judge: the tool runs it as the judge does.
TEST_P(TestingTool, RunsTheProgramWithoutPythonUnbuffered)
{
    const std::string unflushed = "import sys, functools\n"
                                  "n = int(sys.stdin.readline())\n"
                                  "def ask(x, y):\n"
                                  "    print(1, x, y)\n"
                                  "    return int(sys.stdin.readline())\n"
                                  "items = sorted(range(1, n + 1), key=functools.cmp_to_key(ask))\n"
                                  "print(2, 1 + sum(ask(a, b) != 0 for a, b in zip(items, items[1:])))\n";
    const std::vector<std::string> program = {GetParam(), "-c", unflushed};
    ToolRun flushed = run_tool(tool(), {"--timeout", "500"}, {GetParam(), "-u", "-c", unflushed});
    EXPECT_EQ(flushed.verdict, "OK: answered 2 with 5 queries") << "the program is right when it is flushed";
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{}, std::vector<std::string>{"PYTHONUNBUFFERED=1"}}) {
        ToolRun run = run_tool(tool(environment), {"--timeout", "500"}, program);
        EXPECT_EQ(run.verdict.rfind("IDLE: no complete line within 500 ms after the count: received nothing", 0), 0u)
            << run.verdict;
        EXPECT_EQ(run.status, 1);
    }
}

// Whatever ends the tool's run, the program's whole group is stopped and a last line says why:
// an interruption, a closed terminal, a kill; and a reader of the transcript that goes away
// (| head) ends nothing.
TEST_P(TestingTool, StopsTheProgramWhateverEndsTheRun)
{
    TempDir dir;
    write_file(dir.path() / "case.in", "limit 5\nvalues 3\n7 7 3\n");
    const fs::path pids = dir.path() / "pids";
    setenv("FAKE_PID_FILE", pids.c_str(), 1);
    const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const auto& [sig, sig_name] : signals) {
        SCOPED_TRACE(sig_name);
        fs::remove(pids);
        std::vector<std::string> argv = tool();
        for (const std::string& a : {std::string("-f"), (dir.path() / "case.in").string(), std::string(FAKE_SOLUTION_PATH),
                                     std::string("child-then-hang")})
            argv.push_back(a);
        int err[2];
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        const pid_t pid = spawn(argv, -1, -1, err[1]);
        close(err[1]);
        // Until the program and its child have started.
        auto started = [&] {
            const std::string list = read_file(pids);
            return std::count(list.begin(), list.end(), '\n') >= 2;
        };
        for (int waited = 0; waited < 10000 && !started(); waited += 10)
            usleep(10000);
        kill(pid, sig);
        int status = 0;
        ASSERT_TRUE(wait_bounded(pid, status, 5000)) << "the tool did not end";
        std::vector<pid_t> left = left_running(pids);
        EXPECT_TRUE(left.empty()) << left.size() << " processes of the run are left";
        for (pid_t p : left)
            kill(p, SIGKILL);  // before its stderr is read: they hold it open
        const std::string said = read_to_end(err[0]);
        close(err[0]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << status;
        EXPECT_EQ(said, "testing_tool: interrupted by " + std::string(sig_name) + "; the program was stopped\n");
    }

    // The transcript's reader takes one line and goes; the program writes a byte at a time, so
    // that the tool writes more of the transcript after that.
    fs::remove(pids);
    std::string command;
    for (const std::string& word : tool())
        command += "'" + word + "' ";
    command += "--transcript - -f '" + (dir.path() / "case.in").string() + "' '" + FAKE_SOLUTION_PATH +
               "' byte-by-byte; echo \"status $?\" >&2) | head -n 1";
    ProcessResult r = run_process({"/bin/sh", "-c", "(" + command}, "");
    EXPECT_EQ(r.out, "> 3\n");
    EXPECT_EQ(r.err, "OK: answered 2 with 2 queries\nstatus 0\n");
    std::vector<pid_t> left = left_running(pids);
    EXPECT_TRUE(left.empty()) << left.size() << " processes of the run are left";
    unsetenv("FAKE_PID_FILE");
}

TEST_P(TestingTool, PlaysTheExampleByDefaultAndSaysWhatItIs)
{
    ToolRun sample = run_tool(tool(), {"--transcript", "-"}, {SORTPROBE_PATH});
    EXPECT_EQ(sample.verdict, "OK: answered 2 with 5 queries");
    EXPECT_EQ(sample.status, 0);
    std::vector<std::string> argv = tool();
    for (const char* a : {"--transcript", "-", SORTPROBE_PATH})
        argv.push_back(a);
    ProcessResult transcript = run_process(argv, "");
    EXPECT_EQ(transcript.out, "> 3\n< 1 1 2\n> 1\n< 1 2 3\n> -1\n< 1 1 3\n> 0\n< 1 2 3\n> -1\n< 1 3 1\n> 0\n< 2 2\n");

    argv = tool();
    argv.push_back("--help");
    ProcessResult help = run_process(argv, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.find("Testing tool for \"Distinct values by comparison\""), 0u) << help.out;
    for (const char* words : {"The real judge may behave differently", "answers each question as it comes",
                              "-f CASE", "--timeout", "--time-limit", "--transcript", "PYTHONUNBUFFERED"})
        EXPECT_NE(help.out.find(words), std::string::npos) << words;
}

// What contestants download and the cases the testing tool is checked on: the accepted
// submission passes each, as a judge's check of the tool runs it (-f CASE PROGRAM).
TEST_P(TestingTool, PassesTheAcceptedSubmissionOnEveryCaseMadeForIt)
{
    const fs::path data = fs::path(PACKAGE_2025_DIR) / "data";
    std::vector<fs::path> cases = files_in(data / "testing_tool_test", ".in");
    for (const fs::path& download : files_in(data / "sample", ".download"))
        if (download.stem().extension() == ".in")
            cases.push_back(download);
    ASSERT_GE(cases.size(), 4u);
    for (const fs::path& c : cases) {
        ToolRun run = run_tool(tool(), {"-f", c.string()}, {SORTPROBE_PATH});
        EXPECT_EQ(run.verdict.rfind("OK: ", 0), 0u) << c << ": " << run.verdict;
        EXPECT_EQ(run.status, 0);
    }
}

// A case it cannot use is refused with the input validator's own words (a case saved with
// Windows line ends is read, though); so is a program it cannot start, and a call without one.
TEST_P(TestingTool, RefusesWhatItCannotUse)
{
    TempDir dir;
    auto refusal = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = tool();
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
        if (b.text.find("\r\n") != std::string::npos) {
            EXPECT_EQ(run_tool(tool(), {"-f", path}, {SORTPROBE_PATH}).kind(), "OK");
            continue;
        }
        EXPECT_EQ(refusal({"-f", path, SORTPROBE_PATH}), "testing_tool: " + path + ": " + b.reason + "\n");
    }
    const std::string missing = (dir.path() / "missing.in").string();
    EXPECT_EQ(refusal({"-f", missing, SORTPROBE_PATH}), "testing_tool: " + missing + ": No such file or directory\n");
    EXPECT_EQ(refusal({"/nonexistent/solution"}),
              "testing_tool: cannot run /nonexistent/solution: No such file or directory\n");
    const std::string usage = refusal({"-f", missing});
    EXPECT_NE(usage.find("the following arguments are required: PROGRAM\n"), std::string::npos) << usage;
    EXPECT_EQ(usage.find("ARGS"), std::string::npos) << usage;
}

// On Windows there are no process groups: the program's tree is killed with taskkill. That
// branch cannot run here; its commands are checked with the system's calls recorded.
TEST_P(TestingTool, OnWindowsKillsTheProgramsWholeTree)
{
    const std::string script = "import importlib.util, subprocess, sys\n"
                               "found = importlib.util.spec_from_file_location('tool', sys.argv[1])\n"
                               "tool = importlib.util.module_from_spec(found)\n"
                               "found.loader.exec_module(tool)\n"
                               "tool.WINDOWS = True\n"
                               "calls = []\n"
                               "subprocess.call = lambda argv, **kw: calls.append(argv)\n"
                               "p = subprocess.Popen(['sleep', '30'])\n"
                               "tool.kill_tree(p)\n"
                               "print(p.wait(5), calls == [['taskkill', '/F', '/T', '/PID', str(p.pid)]])\n";
    ProcessResult r = run_process({"/usr/bin/env", GetParam(), "-c", script, kTool.string()}, "");
    EXPECT_EQ(r.out, "-9 True\n") << r.err;
}

}  // namespace

// The problem package as a judge takes it: the validator built from its folder alone, every
// submission built and run on every case through a runner of our own (two pipes, and the
// judges' order of verdicts), and each folder's submissions judged as the folder says. Then the
// validator's edges, against solutions that misbehave.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "process.hpp"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

enum class Judged { kAccepted, kWrongAnswer, kTimeLimit, kRunTimeError, kJudgeError };

const char* name(Judged j)
{
    static const char* names[] = {"AC", "WA", "TLE", "RTE", "JE"};
    return names[(int)j];
}

struct JudgeRun {
    Judged verdict;
    int validator_status;  // exit status, or 128 + signal
    std::string message;   // judgemessage.txt
    std::string validator_err;
    long peak_kb;          // the validator's peak resident size
};

// One run as the judges hold it: the validator and the submission joined by two pipes; the
// submission killed past its time limit; then, in order: the validator's own failure (an exit
// other than 42 or 43) is a judge error; its rejection before the submission ended is a wrong
// answer; then the time limit; then the submission's failure; then the validator's verdict.
// The runner keeps copies of the validator's ends of both pipes until it knows the order, so that
// the submission cannot notice the validator's exit and end because of it. A submission that
// ends on its own (a crash) closes its output before it can be reaped, and the validator may
// see that and exit first: so the validator counts as first only when the submission is still
// running a moment after the validator's exit.
JudgeRun judge_run(const std::string& validator, const fs::path& in, const fs::path& ans,
                   const std::vector<std::string>& submission, double time_limit_s, const fs::path& feedback,
                   bool trailing_slash = true)
{
    fs::create_directories(feedback);
    int to_sub[2], from_sub[2];
    if (pipe2(to_sub, O_CLOEXEC) || pipe2(from_sub, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    int err = open((feedback / "validator-stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string dir = feedback.string() + (trailing_slash ? "/" : "");
    pid_t v = spawn({validator, in.string(), ans.string(), dir}, from_sub[0], to_sub[1], err);
    pid_t s = spawn(submission, to_sub[0], from_sub[1], -1);
    for (int fd : {to_sub[0], from_sub[1], err})
        close(fd);
    auto start_time = Clock::now();
    int v_status = 0, s_status = 0;
    bool v_done = false, s_done = false, v_first = false, s_timed_out = false, order_known = false;
    std::optional<Clock::time_point> v_end;
    rusage v_usage{};
    while (!v_done || !s_done) {
        if (!s_done && waitpid(s, &s_status, WNOHANG) == s)
            s_done = true;
        if (!v_done && wait4(v, &v_status, WNOHANG, &v_usage) == v) {
            v_done = true;
            v_end = Clock::now();
        }
        if (v_done && !order_known && (s_done || Clock::now() - *v_end > std::chrono::milliseconds(50))) {
            order_known = true;
            v_first = !s_done && !s_timed_out;
            close(to_sub[1]);  // now the submission may see the validator gone
            close(from_sub[0]);
        }
        double elapsed = std::chrono::duration<double>(Clock::now() - start_time).count();
        if (!s_done && !s_timed_out && elapsed > time_limit_s) {
            s_timed_out = true;
            kill(s, SIGKILL);
        }
        if (!v_done && elapsed > time_limit_s + 20)
            kill(v, SIGKILL);  // a validator that never ends: a judge error
        usleep(200);
    }
    auto status = [](int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st); };
    JudgeRun run{Judged::kAccepted, status(v_status), read_file(feedback / "judgemessage.txt"),
                 read_file(feedback / "validator-stderr"), v_usage.ru_maxrss};
    bool s_failed = !WIFEXITED(s_status) || WEXITSTATUS(s_status) != 0;
    if (run.validator_status != 42 && run.validator_status != 43)
        run.verdict = Judged::kJudgeError;
    else if (v_first && run.validator_status == 43)
        run.verdict = Judged::kWrongAnswer;
    else if (s_timed_out)
        run.verdict = Judged::kTimeLimit;
    else if (s_failed)
        run.verdict = Judged::kRunTimeError;
    else
        run.verdict = run.validator_status == 42 ? Judged::kAccepted : Judged::kWrongAnswer;
    return run;
}

// Builds with the judges' command line; returns the program, or fails the test.
std::string build(const fs::path& dir, const std::string& sources, const std::string& program)
{
    ProcessResult r = run_process({"/bin/sh", "-c", "cd '" + dir.string() + "' && g++ -O2 -std=gnu++17 " + sources +
                                                        " -o '" + program + "'"},
                                  "", {}, 300000);
    EXPECT_EQ(r.status, 0) << r.err;
    return (dir / program).string();
}

struct Submission {
    std::string folder, name, program;
};

TEST(ProblemPackage, EverySubmissionGetsTheVerdictItsFolderPromises)
{
    const fs::path package = PACKAGE_DIR;
    TempDir work;
    // The validator from its folder alone, copied away from the checkout.
    fs::copy(package / "output_validators" / "referee", work.path() / "referee");
    const std::string validator = build(work.path() / "referee", "*.cpp", "referee");
    std::vector<Submission> submissions;
    for (const auto& folder : fs::directory_iterator(package / "submissions"))
        for (const auto& file : fs::directory_iterator(folder.path())) {
            fs::path dir = work.path() / folder.path().filename() / file.path().stem();
            fs::create_directories(dir);
            fs::copy(file.path(), dir);
            submissions.push_back({folder.path().filename().string(), file.path().stem().string(),
                                   build(dir, file.path().filename().string(), "submission")});
        }
    std::vector<fs::path> cases;
    for (const char* group : {"sample", "secret"})
        for (const auto& f : fs::directory_iterator(package / "data" / group))
            if (f.path().extension() == ".in")
                cases.push_back(f.path());
    std::sort(cases.begin(), cases.end());
    ASSERT_GE(cases.size(), 31u);
    ASSERT_FALSE(HasFailure());

    // Every submission on every case, a few runs at a time.
    struct Result {
        const Submission* submission;
        fs::path in;
        JudgeRun run;
    };
    std::vector<std::future<Result>> pending;
    std::vector<Result> results;
    int id = 0;
    for (const Submission& s : submissions)
        for (const fs::path& in : cases) {
            fs::path feedback = work.path() / "feedback" / std::to_string(id++);
            double limit = s.folder == "time_limit_exceeded" ? 1 : 20;
            pending.push_back(std::async(std::launch::async, [&s, in, feedback, limit, &validator] {
                fs::path ans = in;
                ans.replace_extension(".ans");
                return Result{&s, in, judge_run(validator, in, ans, {s.program}, limit, feedback)};
            }));
            if (pending.size() == 4) {
                results.push_back(pending.front().get());
                pending.erase(pending.begin());
            }
        }
    for (auto& p : pending)
        results.push_back(p.get());

    std::map<std::string, std::map<Judged, int>> table;
    for (const Result& r : results) {
        SCOPED_TRACE(r.submission->folder + "/" + r.submission->name + " on " + r.in.filename().string());
        table[r.submission->folder + "/" + r.submission->name][r.run.verdict]++;
        EXPECT_NE(r.run.verdict, Judged::kJudgeError) << r.run.validator_err;
        if (r.run.validator_status == 43) {
            EXPECT_FALSE(r.run.message.empty()) << "a rejection gives its reason";
        }
        if (r.submission->folder == "accepted") {
            EXPECT_EQ(r.run.verdict, Judged::kAccepted) << r.run.message;
        }
    }
    const std::map<std::string, Judged> promised = {{"wrong_answer", Judged::kWrongAnswer},
                                                     {"time_limit_exceeded", Judged::kTimeLimit},
                                                     {"run_time_error", Judged::kRunTimeError}};
    std::printf("%-40s %5s %5s %5s %5s %5s\n", "submission", "AC", "WA", "TLE", "RTE", "JE");
    for (const Submission& s : submissions) {
        auto& counts = table[s.folder + "/" + s.name];
        std::printf("%-40s %5d %5d %5d %5d %5d\n", (s.folder + "/" + s.name).c_str(), counts[Judged::kAccepted],
                    counts[Judged::kWrongAnswer], counts[Judged::kTimeLimit], counts[Judged::kRunTimeError],
                    counts[Judged::kJudgeError]);
        if (promised.count(s.folder)) {
            EXPECT_GT(counts[promised.at(s.folder)], 0) << s.folder << "/" << s.name << " is never "
                                                        << name(promised.at(s.folder));
        }
    }
    EXPECT_EQ(table.size(), submissions.size());
}

TEST(ProblemPackage, StandsAloneAndZipsWhatItHolds)
{
    const fs::path package = PACKAGE_DIR;
    std::vector<std::string> files;
    for (const auto& f : fs::recursive_directory_iterator(package))
        if (f.is_regular_file()) {
            files.push_back(fs::relative(f.path(), package).string());
            std::string text = read_file(f.path());
            EXPECT_EQ(text.find(SOURCE_DIR), std::string::npos) << files.back() << " refers to the checkout";
            EXPECT_EQ(text.find("PLANTED_ARGS"), text.find("#define PLANTED_MODE") == std::string::npos
                                                      ? std::string::npos
                                                      : text.find("PLANTED_ARGS"));
        }
    for (const char* needed : {"problem.yaml", "problem_statement/problem.en.tex", "data/sample/1.in",
                               "data/sample/1.ans", "data/sample/1.interaction",
                               "output_validators/referee/validator.cpp", "submissions/accepted/sortprobe.cpp"})
        EXPECT_NE(std::find(files.begin(), files.end(), needed), files.end()) << needed;
    EXPECT_NE(read_file(package / "problem.yaml").find("validation: custom interactive"), std::string::npos);
    const std::string statement = read_file(package / "problem_statement" / "problem.en.tex");
    EXPECT_NE(statement.find("at most 15000 questions"), std::string::npos);
    EXPECT_NE(statement.find("1009"), std::string::npos);
    EXPECT_NE(statement.find("\\texttt{1 3 1}"), std::string::npos) << "the sample dialogue";
    EXPECT_EQ(statement.find("@SAMPLE_DIALOGUE@"), std::string::npos);
    // The zip holds the same files, problem.yaml at its root.
    ProcessResult listing = run_process({"/bin/sh", "-c", "cmake -E tar tf '" + package.string() + ".zip'"}, "");
    EXPECT_EQ(listing.status, 0) << listing.err;
    for (const std::string& f : files)
        EXPECT_NE(listing.out.find(f + "\n"), std::string::npos) << f << " is not in the zip";
    EXPECT_EQ(listing.out.rfind("problem.yaml\n", 0), 0u) << listing.out.substr(0, 200);
}

// The validator's edges, with the built validator and solutions that misbehave, on values 7 7 3.
TEST(ProblemValidator, JudgesEveryWayASolutionCanMisbehave)
{
    TempDir dir;
    write_file(dir.path() / "case.in", "# three items\nvalues 3\n7 7 3\n");
    write_file(dir.path() / "case.ans", "2\n");
    struct Case {
        std::vector<std::string> submission;
        Judged verdict;
        const char* message;  // judgemessage.txt starts with it
    };
    const Case cases[] = {
        {{FAKE_SOLUTION_PATH, "right"}, Judged::kAccepted, "OK: answered 2 with 2 queries"},
        {{FAKE_SOLUTION_PATH, "crlf"}, Judged::kAccepted, "OK: answered 2 with 2 queries"},
        {{FAKE_SOLUTION_PATH, "exit-early"}, Judged::kRunTimeError, "CRASHED: ended before its answer line after 0 queries"},
        {{FAKE_SOLUTION_PATH, "close-output"}, Judged::kWrongAnswer, "CRASHED: ended before its answer line"},
        {{FAKE_SOLUTION_PATH, "flood"}, Judged::kWrongAnswer, "PROTOCOL: line longer than 64 characters"},
        {{FAKE_SOLUTION_PATH, "crash"}, Judged::kRunTimeError, "CRASHED: ended before its answer line after 1 queries"},
        {{FAKE_SOLUTION_PATH, "answer-unread"}, Judged::kWrongAnswer,
         "WRONG: answered 2, but the replies allow 1 to 3 distinct values"},
        {{PLANTED_FAULT_PATH, "no-queries"}, Judged::kWrongAnswer, "WRONG: answered 1, but the replies allow 1 to 3"},
        {{FAKE_SOLUTION_PATH, "trailing"}, Judged::kWrongAnswer, "PROTOCOL: output after the answer line: \"1 1 2\""},
        {{FAKE_SOLUTION_PATH, "trailing-partial"}, Judged::kWrongAnswer, "PROTOCOL: output after the answer line: \"1 1\""},
        {{FAKE_SOLUTION_PATH, "no-newline"}, Judged::kWrongAnswer, "PROTOCOL: the last line has no newline: \"2 2\""},
        {{FAKE_SOLUTION_PATH, "malformed"}, Judged::kWrongAnswer, "PROTOCOL: malformed line \"1 1  2\""},
        {{FAKE_SOLUTION_PATH, "item-zero"}, Judged::kWrongAnswer, "PROTOCOL: item outside 1..3"},
        {{FAKE_SOLUTION_PATH, "wrong"}, Judged::kWrongAnswer, "WRONG: answered 4, expected 2"},
        {{FAKE_SOLUTION_PATH, "answer-after-closing-input"}, Judged::kWrongAnswer,
         "CRASHED: answered 2 correctly, but had stopped reading its input"},
        {{FAKE_SOLUTION_PATH, "pipelined"}, Judged::kAccepted, "OK: answered 2 with 30001 queries"},
        {{FAKE_SOLUTION_PATH, "hang"}, Judged::kTimeLimit, ""},
    };
    int id = 0;
    for (const Case& c : cases)
        for (bool slash : {true, false}) {
            SCOPED_TRACE(c.submission[1] + (slash ? " (feedback folder with its /)" : " (without)"));
            fs::path feedback = dir.path() / ("feedback" + std::to_string(id++));
            JudgeRun run = judge_run(PROBLEM_VALIDATOR_PATH, dir.path() / "case.in", dir.path() / "case.ans",
                                     c.submission, 2, feedback, slash);
            EXPECT_EQ(name(run.verdict), std::string(name(c.verdict))) << run.message << run.validator_err;
            EXPECT_EQ(run.message.rfind(c.message, 0), 0u) << run.message;
            EXPECT_EQ(run.validator_err, "");
        }
}

TEST(ProblemValidator, MemoryStaysBoundedWhateverTheSolutionWrites)
{
    TempDir dir;
    write_file(dir.path() / "case.in", "values 3\n7 7 3\n");
    write_file(dir.path() / "case.ans", "2\n");
    // Endless repeated queries, then an endless line: the validator's memory does not grow.
    for (const char* mode : {"endless", "flood"}) {
        JudgeRun run = judge_run(PROBLEM_VALIDATOR_PATH, dir.path() / "case.in", dir.path() / "case.ans",
                                 {FAKE_SOLUTION_PATH, mode}, 2, dir.path() / mode);
        EXPECT_LT(run.peak_kb, 64 * 1024) << mode;
    }
}

TEST(ProblemValidator, ItsOwnFailuresAreNeitherVerdict)
{
    TempDir dir;
    write_file(dir.path() / "case.in", "values 3\n7 7 3\n");
    write_file(dir.path() / "wrong.ans", "3\n");
    write_file(dir.path() / "case.ans", "2\n");
    write_file(dir.path() / "bad.in", "values 3\n7 x 3\n");
    write_file(dir.path() / "negative.in", "values -1\n");
    write_file(dir.path() / "zero.ans", "0\n");
    const std::string d = dir.path().string() + "/";
    struct Case {
        fs::path in, ans;
        std::string message;
    };
    const Case cases[] = {
        {dir.path() / "missing.in", dir.path() / "case.ans", "referee: cannot read " + d + "missing.in: No such file"},
        {dir.path() / "bad.in", dir.path() / "case.ans", "referee: " + d + "bad.in: a value is not an integer\n"},
        {dir.path() / "negative.in", dir.path() / "zero.ans", "referee: " + d + "negative.in: -1 values\n"},
        {dir.path() / "case.in", dir.path() / "missing.ans", "referee: cannot read the count in " + d + "missing.ans\n"},
        {dir.path() / "case.in", dir.path() / "wrong.ans",
         "referee: " + d + "wrong.ans says 3, but the values have 2 distinct\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.filename().string() + " " + c.ans.filename().string());
        JudgeRun run = judge_run(PROBLEM_VALIDATOR_PATH, c.in, c.ans, {FAKE_SOLUTION_PATH, "right"}, 2,
                                 dir.path() / "feedback");
        EXPECT_EQ(run.verdict, Judged::kJudgeError);
        EXPECT_NE(run.validator_status, 42);
        EXPECT_NE(run.validator_status, 43);
        EXPECT_EQ(run.validator_err.rfind(c.message, 0), 0u) << run.validator_err;
        EXPECT_EQ(std::count(run.validator_err.begin(), run.validator_err.end(), '\n'), 1) << "one line";
    }
}

}  // namespace

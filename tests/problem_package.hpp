// The problem package as the tests take it: a contest judge's way of running an interactive
// task (the validator and the submission joined by two pipes, and the judges' order of
// verdicts), the package's submissions built and judged on its cases, and the broken forms of
// its case format.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "process.hpp"

namespace judge {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class Judged { kAccepted, kWrongAnswer, kTimeLimit, kRunTimeError, kJudgeError };

inline const char* name(Judged j)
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
inline JudgeRun judge_run(const std::string& validator, const fs::path& in, const fs::path& ans,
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

// Runs a judge's build command in dir (with /bin/sh); its status and what it printed.
inline ProcessResult build(const fs::path& dir, const std::string& command)
{
    return run_process({"/bin/sh", "-c", "cd '" + dir.string() + "' && " + command}, "", {}, 300000);
}

inline std::vector<fs::path> files_in(const fs::path& dir, const std::string& extension)
{
    std::vector<fs::path> files;
    for (const auto& f : fs::directory_iterator(dir))
        if (f.path().extension() == extension)
            files.push_back(f.path());
    std::sort(files.begin(), files.end());
    return files;
}

struct Submission {
    std::string folder, name, program;
    Judged promised;           // its folder's verdict
    std::set<Judged> allowed;  // that one, and those its annotation adds
};

// Every submission of the package, built with a judge's command line.
inline std::vector<Submission> build_submissions(const fs::path& package, const fs::path& work)
{
    const std::map<std::string, Judged> folder_verdict = {{"accepted", Judged::kAccepted},
                                                          {"wrong_answer", Judged::kWrongAnswer},
                                                          {"time_limit_exceeded", Judged::kTimeLimit},
                                                          {"run_time_error", Judged::kRunTimeError}};
    const std::map<std::string, Judged> annotated = {{"CORRECT", Judged::kAccepted},
                                                     {"WRONG-ANSWER", Judged::kWrongAnswer},
                                                     {"TIMELIMIT", Judged::kTimeLimit},
                                                     {"RUN-ERROR", Judged::kRunTimeError}};
    std::vector<Submission> submissions;
    for (const auto& folder : fs::directory_iterator(package / "submissions"))
        for (const auto& file : fs::directory_iterator(folder.path())) {
            Submission s{folder.path().filename().string(), file.path().stem().string(), "", Judged::kAccepted, {}};
            s.promised = folder_verdict.at(s.folder);
            s.allowed.insert(s.promised);
            const std::string source = read_file(file.path());
            std::smatch line;
            if (std::regex_search(source, line, std::regex("@EXPECTED_RESULTS@: ([A-Z, -]+)"))) {
                std::istringstream list(std::regex_replace(line[1].str(), std::regex(","), " "));
                for (std::string result; list >> result;)
                    s.allowed.insert(annotated.at(result));
            }
            const fs::path dir = work / s.folder / s.name;
            fs::create_directories(dir);
            fs::copy(file.path(), dir);
            ProcessResult r = build(dir, "g++ -O2 -std=gnu++17 " + file.path().filename().string() + " -o submission");
            EXPECT_EQ(r.status, 0) << r.err;
            s.program = (dir / "submission").string();
            submissions.push_back(s);
        }
    std::sort(submissions.begin(), submissions.end(),
              [](const Submission& a, const Submission& b) { return a.folder + a.name < b.folder + b.name; });
    return submissions;
}

inline std::vector<fs::path> package_cases(const fs::path& package)
{
    std::vector<fs::path> cases = files_in(package / "data" / "sample", ".in");
    for (const fs::path& c : files_in(package / "data" / "secret", ".in"))
        cases.push_back(c);
    return cases;
}

struct Judgement {
    const Submission* submission;
    fs::path in;
    JudgeRun run;
};

// run(i) for every i below count, four at a time; the results in order.
template <class Run>
auto four_at_a_time(std::size_t count, Run run) -> std::vector<decltype(run(std::size_t{}))>
{
    std::vector<std::future<decltype(run(std::size_t{}))>> pending;
    std::vector<decltype(run(std::size_t{}))> results;
    for (std::size_t i = 0; i < count; ++i) {
        pending.push_back(std::async(std::launch::async, run, i));
        if (pending.size() == 4) {
            results.push_back(pending.front().get());
            pending.erase(pending.begin());
        }
    }
    for (auto& p : pending)
        results.push_back(p.get());
    return results;
}

// The seconds a judge gives a submission: a short time for one that is to run past it.
inline double time_limit_for(const Submission& s) { return s.promised == Judged::kTimeLimit ? 1 : 20; }

// Every submission on every case.
inline std::vector<Judgement> judge_all(const std::string& validator, const std::vector<Submission>& submissions,
                                        const std::vector<fs::path>& cases, const fs::path& feedback_root)
{
    return four_at_a_time(submissions.size() * cases.size(), [&](std::size_t i) {
        const Submission& s = submissions[i / cases.size()];
        const fs::path& in = cases[i % cases.size()];
        fs::path ans = in;
        ans.replace_extension(".ans");
        return Judgement{&s, in,
                         judge_run(validator, in, ans, {s.program}, time_limit_for(s), feedback_root / std::to_string(i))};
    });
}

struct BrokenCase {
    const char* what;
    std::string text;
    const char* reason;  // why it is refused, as the input validator says it
};

inline std::vector<BrokenCase> broken_cases()
{
    const std::string head = "# a case\nlimit 100\n";
    return {
        {"a value missing", head + "values 3\n1 2\n", "the file ends after 2 of the 3 values announced"},
        {"one too many", head + "values 3\n1 2 3 4\n", "line 4: more than the 3 values announced"},
        {"N above 1009", head + "values 1010\n", "line 3: values takes one number from 0 to 1009, not \"1010\""},
        {"a word that is not an integer", head + "values 3\n1 x 3\n", "line 4: \"x\" is not a 64-bit integer"},
        {"a value past 64 bits", head + "values 2\n1 9223372036854775808\n",
         "line 4: \"9223372036854775808\" is not a 64-bit integer"},
        {"a value below 64 bits", head + "values 1\n-9223372036854775809\n",
         "line 4: \"-9223372036854775809\" is not a 64-bit integer"},
        {"a negative limit", "limit -1\nvalues 0\n", "line 1: limit takes one number from 0 to 9223372036854775807, not \"-1\""},
        {"an unknown line", head + "seed 4\nvalues 0\n", "line 3: unknown line \"seed 4\""},
        {"a limit twice", head + "limit 100\nvalues 0\n", "line 3: a second limit line"},
        {"an adversary twice", head + "adversary 1\nadversary 1\nvalues 0\n", "line 4: a second adversary line"},
        {"no limit", "values 1\n5\n", "line 1: the values come before any limit line"},
        {"no values", head, "no values line"},
        {"a comment after the values", head + "values 1\n5\n# late\n", "line 5: \"#\" is not a 64-bit integer"},
        {"a doubled space", head + "values 2\n1  2\n", "line 4: \"\" is not a 64-bit integer"},
        {"a leading zero", head + "values 1\n05\n", "line 4: \"05\" is not a 64-bit integer"},
        {"a plus sign", head + "values 1\n+5\n", "line 4: \"+5\" is not a 64-bit integer"},
        {"a carriage return", head + "values 1\n5\r\n", "line 4: \"5?\" is not a 64-bit integer"},
        {"no newline at the end", head + "values 1\n5", "the last line has no newline"},
    };
}

}  // namespace judge

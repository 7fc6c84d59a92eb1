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

// Which of the two processes the judge reaps first when both have ended. The judges decide by
// that order, and it is a race: a submission's verdict must not depend on it.
enum class Reaped { kValidatorFirst, kSubmissionFirst };
constexpr Reaped kBothOrders[] = {Reaped::kValidatorFirst, Reaped::kSubmissionFirst};

inline const char* name(Reaped order) { return order == Reaped::kValidatorFirst ? "validator first" : "submission first"; }

struct JudgeRun {
    int validator_status;    // exit status, or 128 + signal
    bool timed_out;          // the submission was killed past its time limit
    bool submission_failed;  // it ended by itself with a status other than 0, or by a signal
    std::string message;     // judgemessage.txt
    std::string validator_err;
    long peak_kb;            // the validator's peak resident size
    double validator_seconds;  // from the start to its exit

    // The judges' verdict when they reap the processes in this order: the validator's own
    // failure (an exit other than 42 or 43) is a judge error; its rejection, reaped before the
    // submission, is a wrong answer; then the time limit; then the submission's failure; then
    // the validator's verdict.
    Judged verdict(Reaped order) const
    {
        if (validator_status != 42 && validator_status != 43)
            return Judged::kJudgeError;
        if (order == Reaped::kValidatorFirst && validator_status == 43)
            return Judged::kWrongAnswer;
        if (timed_out)
            return Judged::kTimeLimit;
        if (submission_failed)
            return Judged::kRunTimeError;
        return validator_status == 42 ? Judged::kAccepted : Judged::kWrongAnswer;
    }
};

// One run as the judges hold it: the validator and the submission joined by two pipes and
// nothing else, so that each sees the other end as it would on a judge; the submission killed
// past its time limit, the validator 20 s later.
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
    for (int fd : {to_sub[0], to_sub[1], from_sub[0], from_sub[1], err})
        close(fd);
    auto start_time = Clock::now();
    int v_status = 0, s_status = 0;
    bool v_done = false, s_done = false, s_timed_out = false;
    double v_seconds = 0;
    rusage v_usage{};
    while (!v_done || !s_done) {
        if (!s_done && waitpid(s, &s_status, WNOHANG) == s)
            s_done = true;
        if (!v_done && wait4(v, &v_status, WNOHANG, &v_usage) == v) {
            v_done = true;
            v_seconds = std::chrono::duration<double>(Clock::now() - start_time).count();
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
    // As much of the message as a judge shows: it may be a device that never ends.
    std::ifstream message_file(feedback / "judgemessage.txt", std::ios::binary);
    std::string message(1 << 16, '\0');
    message_file.read(message.data(), (std::streamsize)message.size());
    message.resize((std::size_t)message_file.gcount());
    return JudgeRun{status(v_status), s_timed_out, !s_timed_out && status(s_status) != 0,
                    message, read_file(feedback / "validator-stderr"),
                    v_usage.ru_maxrss, v_seconds};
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
    Judged promised;  // its folder's verdict
};

// Every submission of the package, built with a judge's command line.
inline std::vector<Submission> build_submissions(const fs::path& package, const fs::path& work)
{
    const std::map<std::string, Judged> folder_verdict = {{"accepted", Judged::kAccepted},
                                                          {"wrong_answer", Judged::kWrongAnswer},
                                                          {"time_limit_exceeded", Judged::kTimeLimit},
                                                          {"run_time_error", Judged::kRunTimeError}};
    std::vector<Submission> submissions;
    for (const auto& folder : fs::directory_iterator(package / "submissions"))
        for (const auto& file : fs::directory_iterator(folder.path())) {
            Submission s{folder.path().filename().string(), file.path().stem().string(), "",
                         folder_verdict.at(folder.path().filename().string())};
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
    std::string reason;  // why it is refused, as the input validator says it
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
        {"a value of 5000 digits", head + "values 1\n" + std::string(5000, '1') + "\n",
         "line 4: \"" + std::string(40, '1') + "...\" is not a 64-bit integer"},
        {"a limit of 5000 digits", "limit " + std::string(5000, '9') + "\nvalues 0\n",
         "line 1: limit takes one number from 0 to 9223372036854775807, not \"" + std::string(40, '9') + "...\""},
    };
}

}  // namespace judge

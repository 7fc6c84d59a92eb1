// The problem package as the tests take it: a contest judge's way of running an interactive
// task (the validator and the submission joined by two pipes, and the judges' order of
// verdicts), the package's submissions built and judged on its cases, and the broken forms of
// its case format.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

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
    Judged jury;             // what the jury's programs said by themselves: AC, WA, or JE for their own failure
    int validator_status;    // the exit status of the jury's program that met the submission, or 128 + signal
    bool timed_out;          // the submission was killed past its time limit
    bool submission_failed;  // it ended by itself with a status other than 0, or by a signal
    std::string message;     // the verdict's reason, as the jury wrote it for the judge
    std::string validator_err;  // anything else the jury said: its own failures
    long peak_kb;            // the peak resident size of the jury's program that met the submission
    double validator_seconds;  // from the start to its exit

    // The judges' verdict when they reap the processes in this order: the jury's own failure is
    // a judge error; its rejection, reaped before the submission, is a wrong answer; then the
    // time limit; then the submission's failure; then the jury's verdict.
    Judged verdict(Reaped order) const
    {
        if (jury == Judged::kJudgeError)
            return Judged::kJudgeError;
        if (order == Reaped::kValidatorFirst && jury == Judged::kWrongAnswer)
            return Judged::kWrongAnswer;
        if (timed_out)
            return Judged::kTimeLimit;
        if (submission_failed)
            return Judged::kRunTimeError;
        return jury;
    }
};

// The CPU seconds a process has used (user + system); 0 once it is gone.
inline double cpu_seconds(pid_t pid)
{
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 2));  // from the state, the third field
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)  // utime, stime
            ticks += std::atoll(field.c_str());
    return (double)ticks / (double)sysconf(_SC_CLK_TCK);
}

// How the jury's program meets the submission: by two pipes, as its stdin and stdout; or by
// two FIFOs named on its command line (FIFO_FROM_USER FIFO_TO_USER, CMS's order), with the test
// on its stdin, while the submission opens them as its stdin and then its stdout.
enum class Link { kPipes, kFifos };

struct LinkedRun {
    int status;  // the jury's exit status, or 128 + signal
    bool timed_out, submission_failed;
    std::string out, err;  // the jury's (out only with FIFOs: with pipes it is the submission's input)
    long peak_kb;
    double seconds;
};

// One run as the judges hold it: the jury's program and the submission joined by two pipes or
// FIFOs and nothing else, so that each sees the other end as it would on a judge; the submission
// killed as a judge kills it, once its CPU time passes the time limit or its wall time passes it
// by 2 s; the jury's program 20 s later.
inline LinkedRun linked_run(std::vector<std::string> jury, Link link, const fs::path& test,
                            const std::vector<std::string>& submission, double time_limit_s, const fs::path& work)
{
    fs::create_directories(work);
    const auto file = [&](const char* name) {
        return open((work / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    };
    const int err = file("jury-stderr"), out = link == Link::kFifos ? file("jury-stdout") : -1;
    pid_t v = -1, s = -1;
    if (link == Link::kPipes) {
        int to_sub[2], from_sub[2];
        if (pipe2(to_sub, O_CLOEXEC) || pipe2(from_sub, O_CLOEXEC))
            throw std::runtime_error("pipe failed");
        v = spawn(jury, from_sub[0], to_sub[1], err);
        s = spawn(submission, to_sub[0], from_sub[1], -1);
        for (int fd : {to_sub[0], to_sub[1], from_sub[0], from_sub[1]})
            close(fd);
    } else {
        const fs::path from_user = work / "from_user", to_user = work / "to_user";
        if (mkfifo(from_user.c_str(), 0600) || mkfifo(to_user.c_str(), 0600))
            throw std::runtime_error("mkfifo failed");
        jury.push_back(from_user.string());
        jury.push_back(to_user.string());
        const int in = open(test.c_str(), O_RDONLY | O_CLOEXEC);
        v = spawn(jury, in, out, err);
        close(in);
        std::vector<std::string> opener = {"/bin/sh", "-c", "to=$1 from=$2; shift 2; exec \"$@\" <\"$to\" >\"$from\"",
                                           "sh", to_user.string(), from_user.string()};
        opener.insert(opener.end(), submission.begin(), submission.end());
        s = spawn(opener, -1, -1, -1);
    }
    for (int fd : {err, out})
        if (fd >= 0)
            close(fd);
    const auto start_time = Clock::now();
    int v_status = 0, s_status = 0;
    bool v_done = false, s_done = false, s_timed_out = false;
    double v_seconds = 0;
    Clock::time_point next_cpu_look = start_time;
    rusage v_usage{};
    while (!v_done || !s_done) {
        if (!s_done && waitpid(s, &s_status, WNOHANG) == s)
            s_done = true;
        if (!v_done && wait4(v, &v_status, WNOHANG, &v_usage) == v) {
            v_done = true;
            v_seconds = std::chrono::duration<double>(Clock::now() - start_time).count();
        }
        double elapsed = std::chrono::duration<double>(Clock::now() - start_time).count();
        if (!s_done && !s_timed_out && Clock::now() >= next_cpu_look) {
            next_cpu_look = Clock::now() + std::chrono::milliseconds(10);
            if (cpu_seconds(s) > time_limit_s || elapsed > time_limit_s + 2) {
                s_timed_out = true;
                kill(s, SIGKILL);
            }
        }
        if (!v_done && elapsed > time_limit_s + 20)
            kill(v, SIGKILL);  // a jury's program that never ends: a judge error
        usleep(200);
    }
    auto status = [](int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st); };
    return LinkedRun{status(v_status),
                     s_timed_out,
                     !s_timed_out && status(s_status) != 0,
                     link == Link::kFifos ? read_file(work / "jury-stdout") : "",
                     read_file(work / "jury-stderr"),
                     v_usage.ru_maxrss,
                     v_seconds};
}

// The legacy format's validator on one run: INPUT ANSWER FEEDBACK_DIR, 42 or 43, and the reason
// in FEEDBACK_DIR/judgemessage.txt.
inline JudgeRun judge_run(const std::string& validator, const fs::path& in, const fs::path& ans,
                          const std::vector<std::string>& submission, double time_limit_s, const fs::path& feedback,
                          bool trailing_slash = true)
{
    fs::create_directories(feedback);
    const std::string dir = feedback.string() + (trailing_slash ? "/" : "");
    const LinkedRun r = linked_run({validator, in.string(), ans.string(), dir}, Link::kPipes, in, submission,
                                   time_limit_s, feedback / "run");
    // As much of the message as a judge shows: it may be a device that never ends.
    std::ifstream message_file(feedback / "judgemessage.txt", std::ios::binary);
    std::string message(1 << 16, '\0');
    message_file.read(message.data(), (std::streamsize)message.size());
    message.resize((std::size_t)message_file.gcount());
    const Judged jury = r.status == 42 ? Judged::kAccepted : r.status == 43 ? Judged::kWrongAnswer : Judged::kJudgeError;
    return JudgeRun{jury, r.status, r.timed_out, r.submission_failed, message, r.err, r.peak_kb, r.seconds};
}

// The judges' front-ends, each run as its system runs it.
enum class FrontEnd { kLegacy, kPolygon, kCms };
constexpr FrontEnd kFrontEnds[] = {FrontEnd::kLegacy, FrontEnd::kPolygon, FrontEnd::kCms};

inline const char* name(FrontEnd f)
{
    static const char* names[] = {"legacy validator", "Polygon interactor+checker", "CMS manager"};
    return names[(int)f];
}

// The programs of every front-end, built.
struct JuryPrograms {
    std::string validator, interactor, checker, manager;
};

// Whether text is one line of printable ASCII, as CMS takes a contestant's message.
inline bool one_plain_line(const std::string& text)
{
    return !text.empty() && text.back() == '\n' &&
           std::all_of(text.begin(), text.end() - 1, [](char c) { return c >= 32 && c < 127; });
}

// Polygon: the interactor on pipes with INPUT OUTPUT ANSWER RESULT, then, when it exited 0, the
// checker with INPUT OUTPUT ANSWER (testlib's statuses: 0 OK, 1 WA, 2 PE, 3 FAIL). The message
// is the interactor's stderr; its RESULT must say the same.
inline JudgeRun polygon_run(const JuryPrograms& jury, const fs::path& in, const fs::path& ans,
                            const std::vector<std::string>& submission, double time_limit_s, const fs::path& work)
{
    const fs::path output = work / "output", result = work / "result";
    const LinkedRun r = linked_run({jury.interactor, in.string(), output.string(), ans.string(), result.string()},
                                   Link::kPipes, in, submission, time_limit_s, work);
    std::string problems = read_file(result) == r.err ? "" : "RESULT differs from stderr: " + read_file(result);
    Judged verdict = r.status == 1 || r.status == 2 ? Judged::kWrongAnswer : Judged::kJudgeError;
    if (r.status == 0) {
        const ProcessResult checked = run_process({jury.checker, in.string(), output.string(), ans.string()}, "");
        verdict = checked.status == 0                          ? Judged::kAccepted
                  : checked.status == 1 || checked.status == 2 ? Judged::kWrongAnswer
                                                               : Judged::kJudgeError;
        if (verdict == Judged::kJudgeError)
            problems += "checker: " + checked.err;
    }
    return JudgeRun{verdict, r.status, r.timed_out, r.submission_failed, r.err, problems, r.peak_kb, r.seconds};
}

// CMS: the manager with the test on its stdin and the two FIFOs; the outcome is the first line
// of its stdout, the message the first of its stderr, and an exit other than 0 fails the job.
inline JudgeRun cms_run(const JuryPrograms& jury, const fs::path& in, const std::vector<std::string>& submission,
                        double time_limit_s, const fs::path& work)
{
    const LinkedRun r = linked_run({jury.manager}, Link::kFifos, in, submission, time_limit_s, work);
    Judged verdict = r.status != 0        ? Judged::kJudgeError
                     : r.out == "1.0\n" ? Judged::kAccepted
                     : r.out == "0.0\n" ? Judged::kWrongAnswer
                                        : Judged::kJudgeError;
    std::string problems;
    if (verdict != Judged::kJudgeError && !one_plain_line(r.err))
        problems = "not one plain line on stderr: " + r.err;
    if (verdict == Judged::kJudgeError)
        problems = "status " + std::to_string(r.status) + ", stdout " + r.out + ", stderr " + r.err;
    return JudgeRun{verdict, r.status, r.timed_out, r.submission_failed, r.err, problems, r.peak_kb, r.seconds};
}

inline JudgeRun judge_on(FrontEnd front_end, const JuryPrograms& jury, const fs::path& in, const fs::path& ans,
                         const std::vector<std::string>& submission, double time_limit_s, const fs::path& work)
{
    switch (front_end) {
    case FrontEnd::kLegacy: return judge_run(jury.validator, in, ans, submission, time_limit_s, work);
    case FrontEnd::kPolygon: return polygon_run(jury, in, ans, submission, time_limit_s, work);
    case FrontEnd::kCms: break;
    }
    return cms_run(jury, in, submission, time_limit_s, work);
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
    for (const auto& folder : fs::directory_iterator(package / "submissions")) {
        if (!folder.is_directory())
            continue;  // submissions.yaml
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

// A case's answer file, beside its .in.
inline fs::path answer_of(fs::path in) { return in.replace_extension(".ans"); }

// The seconds a judge gives a submission: a short time for one that is to run past it.
inline double time_limit_for(const Submission& s) { return s.promised == Judged::kTimeLimit ? 1 : 20; }

// Every submission on every case.
inline std::vector<Judgement> judge_all(FrontEnd front_end, const JuryPrograms& jury,
                                        const std::vector<Submission>& submissions, const std::vector<fs::path>& cases,
                                        const fs::path& work_root)
{
    return four_at_a_time(submissions.size() * cases.size(), [&](std::size_t i) {
        const Submission& s = submissions[i / cases.size()];
        const fs::path& in = cases[i % cases.size()];
        return Judgement{&s, in,
                         judge_on(front_end, jury, in, answer_of(in), {s.program}, time_limit_for(s),
                                  work_root / std::to_string(i))};
    });
}

// The packages as the build writes them, and where each keeps its validators.
struct PackageFormat {
    const char* name;
    fs::path dir;
    const char* output_validator;  // the folder of its sources
    bool empty_answers;            // every .ans is empty: the validator reads the .in alone
};
inline const std::vector<PackageFormat>& package_formats()
{
    static const std::vector<PackageFormat> formats = {
        {"legacy", PACKAGE_DIR, "output_validators/referee", false},
        {"2025-09", PACKAGE_2025_DIR, "output_validator", true},
    };
    return formats;
}

struct BrokenCase {
    std::string what;
    std::string text;
    std::string reason;  // why it is refused, as the input validator says it
};

// The inputs the packages hold for the input validator to refuse (data/invalid_input/ of the
// 2025-09 package), each with the reason it must give.
inline std::vector<BrokenCase> broken_cases()
{
    const std::map<std::string, std::string> reasons = {
        {"a-value-missing", "the file ends after 2 of the 3 values announced"},
        {"one-too-many", "line 4: more than the 3 values announced"},
        {"n-above-1009", "line 3: values takes one number from 0 to 1009, not \"1010\""},
        {"not-an-integer", "line 4: \"x\" is not a 64-bit integer"},
        {"past-64-bits", "line 4: \"9223372036854775808\" is not a 64-bit integer"},
        {"below-64-bits", "line 4: \"-9223372036854775809\" is not a 64-bit integer"},
        {"negative-limit", "line 1: limit takes one number from 0 to 9223372036854775807, not \"-1\""},
        {"unknown-line", "line 3: unknown line \"seed 4\""},
        {"limit-twice", "line 3: a second limit line"},
        {"adversary-twice", "line 4: a second adversary line"},
        {"no-limit", "line 1: the values come before any limit line"},
        {"no-values", "no values line"},
        {"comment-after-values", "line 5: \"#\" is not a 64-bit integer"},
        {"doubled-space", "line 4: \"\" is not a 64-bit integer"},
        {"leading-zero", "line 4: \"05\" is not a 64-bit integer"},
        {"plus-sign", "line 4: \"+5\" is not a 64-bit integer"},
        {"carriage-return", "line 4: \"5?\" is not a 64-bit integer"},
        {"no-final-newline", "the last line has no newline"},
        {"value-of-5000-digits", "line 4: \"" + std::string(40, '1') + "...\" is not a 64-bit integer"},
        {"limit-of-5000-digits",
         "line 1: limit takes one number from 0 to 9223372036854775807, not \"" + std::string(40, '9') + "...\""},
        {"trailing-space", "line 4: \"\" is not a 64-bit integer"},
        {"crlf-line-ends", "line 2: limit takes one number from 0 to 9223372036854775807, not \"100?\""},
        {"empty", "no values line"},
    };
    std::vector<BrokenCase> cases;
    for (const fs::path& in : files_in(fs::path(PACKAGE_2025_DIR) / "data" / "invalid_input", ".in")) {
        const std::string name = in.stem().string();
        EXPECT_EQ(reasons.count(name), 1u) << name << " has no reason to be refused";
        cases.push_back({name, read_file(in), reasons.count(name) ? reasons.at(name) : ""});
    }
    EXPECT_EQ(cases.size(), reasons.size()) << "every broken form is in the package";
    return cases;
}

}  // namespace judge

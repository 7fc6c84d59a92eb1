// The problem package as judges take it: each validator built from its folder alone, the way
// each judge builds it; every submission run on every case through a runner of our own (two
// pipes, and the judges' order of verdicts), and each judged as its folder and its annotation
// say; the input validator on every case and on broken ones; what each judge reads. Then the
// output validator's edges, against solutions that misbehave.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "problem_package.hpp"

namespace {

using namespace judge;

// How each judge builds a validator from the files of its folder (it leaves `program`).
struct JudgeBuild {
    const char* judge;
    const char* command;  // %s: the folder's sources as the judge picks them
    bool first_source_alone;
};
const JudgeBuild kJudgeBuilds[] = {
    {"DOMjudge", "g++ -Wall -O2 -std=gnu++20 %s -o program", true},
    {"problemtools", "g++ -O2 -std=gnu++23 -static %s -o program", false},
};

// A validator's folder copied away from the package and built as `judge` builds it, without a
// word from the compiler; the program, or empty.
std::string build_like(const JudgeBuild& judge, const fs::path& folder, const fs::path& work)
{
    const fs::path dir = work / (folder.filename().string() + "-" + judge.judge);
    fs::copy(folder, dir);
    const std::vector<fs::path> sources = files_in(dir, ".cpp");
    EXPECT_EQ(sources.size(), 1u) << "one self-contained source in " << folder;
    if (sources.empty())
        return "";
    std::string picked = judge.first_source_alone ? sources.front().filename().string() : "*.cpp";
    char command[256];
    std::snprintf(command, sizeof command, judge.command, picked.c_str());
    ProcessResult r = build(dir, command);
    EXPECT_EQ(r.status, 0) << judge.judge << ": " << r.err;
    EXPECT_EQ(r.out + r.err, "") << judge.judge << " builds it without a warning";
    return r.status == 0 ? (dir / "program").string() : "";
}

// The front-ends' programs as this build makes them (with its warnings and sanitizers).
JuryPrograms built_jury()
{
    return {PROBLEM_VALIDATOR_PATH, POLYGON_INTERACTOR_PATH, POLYGON_CHECKER_PATH, CMS_MANAGER_PATH};
}

// What submissions.yaml (2025-09) says of one submission: the verdicts it may get, those it must
// get on some case, and a part of the judgemessage of each of its wrong answers.
struct Expected {
    std::set<std::string> permitted, required;
    std::string message;
};

// Our own submissions.yaml: a submission's path at the start of a line, its keys indented.
std::map<std::string, Expected> read_submissions_yaml(const fs::path& file)
{
    std::map<std::string, Expected> out;
    std::istringstream lines(read_file(file));
    std::string current;
    const std::regex entry("([^ #][^:]*):( *#.*)?"), list("  (permitted|required): \\[(.*)\\]"), message("  message: \"(.*)\"");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, entry)) {
            current = m[1];
            out[current];
        } else if (std::regex_match(line, m, list)) {
            std::istringstream words(std::regex_replace(m[2].str(), std::regex(","), " "));
            for (std::string word; words >> word;)
                (m[1] == "permitted" ? out[current].permitted : out[current].required).insert(word);
        } else if (std::regex_match(line, m, message)) {
            out[current].message = m[1];
        }
    }
    return out;
}

// Judges reap the validator and the submission in either order, and a submission's final verdict
// is that of its first failing case (DOMjudge); each folder's verdict must occur (problemtools,
// Kattis). So under both orders every case of a submission is accepted or gets its folder's
// verdict, at least one gets it, and the accepted submission is accepted on every case; in the
// 2025-09 package, each also gets what submissions.yaml says of it. Both packages, with their
// validator built each judge's way.
void judge_every_submission(const PackageFormat& format)
{
    const fs::path package = format.dir;
    TempDir work;
    const std::vector<Submission> submissions = build_submissions(package, work.path());
    const std::vector<fs::path> cases = package_cases(package);
    ASSERT_GE(cases.size(), 31u);
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::map<std::string, Expected> expected;
    if (format.empty_answers) {
        expected = read_submissions_yaml(package / "submissions" / "submissions.yaml");
        EXPECT_EQ(expected.size(), submissions.size());
    }
    for (const JudgeBuild& judge : kJudgeBuilds) {
        SCOPED_TRACE(judge.judge);
        const std::string validator = build_like(judge, package / format.output_validator, work.path());
        ASSERT_FALSE(validator.empty());
        const std::vector<Judgement> results =
            judge_all(FrontEnd::kLegacy, {validator, "", "", ""}, submissions, cases, work.path() / "feedback" / judge.judge);
        std::map<std::string, std::map<Judged, int>> table;  // both orders' verdicts counted
        std::map<std::string, const Judgement*> first_failing;
        for (const Judgement& r : results) {  // in the judges' order of cases
            const Submission& s = *r.submission;
            const std::string submission = s.folder + "/" + s.name;
            SCOPED_TRACE(submission + " on " + r.in.filename().string());
            EXPECT_EQ(r.run.validator_err, "");
            if (r.run.validator_status == 43) {
                EXPECT_FALSE(r.run.message.empty()) << "a rejection gives its reason";
            }
            // It sees the submission's streams, never its process.
            for (const char* word : {"CRASHED", "exit status", "signal"})
                EXPECT_EQ(r.run.message.find(word), std::string::npos) << r.run.message;
            for (Reaped order : kBothOrders) {
                const Judged verdict = r.run.verdict(order);
                table[submission][verdict]++;
                if (format.empty_answers) {
                    const Expected& e = expected[submission + ".cpp"];
                    EXPECT_EQ(e.permitted.count(name(verdict)), 1u) << name(verdict) << " is not permitted";
                    if (verdict == Judged::kWrongAnswer) {
                        EXPECT_NE(r.run.message.find(e.message), std::string::npos) << r.run.message;
                    }
                }
                EXPECT_TRUE(verdict == Judged::kAccepted || verdict == s.promised)
                    << name(verdict) << " with the " << name(order) << ": " << r.run.message;
                if (verdict != Judged::kAccepted && !first_failing.count(submission))
                    first_failing[submission] = &r;
            }
            if (s.folder == "accepted") {
                EXPECT_EQ(r.run.validator_status, 42) << r.run.message;
            }
        }
        std::printf("%s, %s\n%-38s %-30s %-16s %-16s\n", format.name, judge.judge, "submission", "first failing case",
                    name(Reaped::kValidatorFirst), name(Reaped::kSubmissionFirst));
        for (const Submission& s : submissions) {
            const std::string submission = s.folder + "/" + s.name;
            const Judgement* first = first_failing.count(submission) ? first_failing[submission] : nullptr;
            const std::string where =
                first ? first->in.parent_path().filename().string() + "/" + first->in.filename().string() : "none";
            std::printf("%-38s %-30s %-16s %-16s\n", submission.c_str(), where.c_str(),
                        first ? name(first->run.verdict(Reaped::kValidatorFirst)) : "AC",
                        first ? name(first->run.verdict(Reaped::kSubmissionFirst)) : "AC");
            EXPECT_GT(table[submission][s.promised], 0) << submission << " is never " << name(s.promised);
            for (const std::string& required : expected[submission + ".cpp"].required) {
                EXPECT_TRUE(std::any_of(table[submission].begin(), table[submission].end(),
                                        [&](const auto& counted) { return name(counted.first) == required; }))
                    << submission << " is never " << required;
            }
            if (s.promised != Judged::kAccepted) {
                ASSERT_NE(first, nullptr) << submission << " is accepted on every case";
                for (Reaped order : kBothOrders)
                    EXPECT_EQ(first->run.verdict(order), s.promised) << submission << ", " << name(order);
            }
        }
        EXPECT_EQ(table.size(), submissions.size());
    }
}

TEST(ProblemPackage, EverySubmissionGetsItsFoldersVerdictWhicheverProcessIsReapedFirst)
{
    for (const PackageFormat& format : package_formats()) {
        SCOPED_TRACE(format.name);
        judge_every_submission(format);
    }
}

void check_input_validator(const PackageFormat& format)
{
    const fs::path package = format.dir;
    TempDir work;
    const std::string head = "# a case\nlimit 100\n";
    std::vector<fs::path> cases = package_cases(package);
    if (fs::exists(package / "data" / "testing_tool_test"))
        for (const fs::path& in : files_in(package / "data" / "testing_tool_test", ".in"))
            cases.push_back(in);
    for (const JudgeBuild& judge : kJudgeBuilds) {
        SCOPED_TRACE(judge.judge);
        const std::string validator =
            build_like(judge, package / "input_validators" / "case_format", work.path());
        ASSERT_FALSE(validator.empty());
        for (const fs::path& in : cases) {
            ProcessResult r = run_process({validator}, read_file(in));
            EXPECT_EQ(r.status, 42) << in << ": " << r.err;
            EXPECT_EQ(r.err, "");
        }
        for (const BrokenCase& b : broken_cases()) {
            SCOPED_TRACE(b.what);
            ProcessResult r = run_process({validator}, b.text);
            EXPECT_EQ(r.status, 43);
            EXPECT_EQ(r.err, b.reason + std::string("\n"));
        }
        // At the edges of what is allowed.
        std::string full = head + "values 1009\n";
        for (int i = 0; i < 1009; ++i)
            full += i % 16 == 15 || i == 1008 ? "7\n" : "7 ";
        for (const std::string& valid :
             std::vector<std::string>{head + "values 0\n", head + "adversary 9223372036854775807\nvalues 2\n-9223372036854775808 0\n",
              "limit 0\nvalues 1\n9223372036854775807\n", "limit 9223372036854775807\n# late comment\nvalues 0\n",
              full}) {
            EXPECT_EQ(run_process({validator}, valid).status, 42) << valid.substr(0, 80);
        }
    }
}

TEST(ProblemPackage, InputValidatorTakesEveryCaseAndRefusesBrokenOnes)
{
    for (const PackageFormat& format : package_formats()) {
        SCOPED_TRACE(format.name);
        check_input_validator(format);
    }
}

TEST(ProblemPackage, HoldsWhatEachJudgeReadsAndZipsIt)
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
            std::smatch placeholder;
            EXPECT_FALSE(std::regex_search(text, placeholder, std::regex("@[A-Z_]+@")))
                << files.back() << " still holds " << placeholder.str();
        }
    for (const char* needed :
         {"problem.yaml", ".timelimit", "problem_statement/problem.en.tex", "problem_statement/problem.html",
          "data/sample/1.in", "data/sample/1.ans", "data/sample/1.interaction", "output_validators/referee/validator.cpp",
          "input_validators/case_format/validate.cpp", "attachments/testing_tool.py",
          "submissions/accepted/sortprobe.cpp"})
        EXPECT_NE(std::find(files.begin(), files.end(), needed), files.end()) << needed;

    const std::string yaml = read_file(package / "problem.yaml");
    for (const char* key : {"\nvalidation: custom interactive\n", "\nlicense: ", "\nrights_owner: ", "\n  memory: ",
                            "\nuuid: 5af05123-30d5-486d-8fae-58d1276056fa\n"})
        EXPECT_NE(yaml.find(key), std::string::npos) << key;
    EXPECT_FALSE(fs::exists(package / "input_format_validators")) << "the name the checkers warn about";
    EXPECT_EQ(yaml.find("time_multiplier"), std::string::npos) << "the default, said again, changes nothing";
    EXPECT_TRUE(std::regex_match(read_file(package / ".timelimit"), std::regex("[1-9][0-9]*\n")));

    // The statement: LaTeX for the judges that render it and show the sample themselves, and a
    // page for those that show only a finished one, with the sample dialogue.
    const std::string tex = read_file(package / "problem_statement" / "problem.en.tex");
    const std::string html = read_file(package / "problem_statement" / "problem.html");
    for (const std::string* text : {&tex, &html}) {
        EXPECT_NE(text->find("at most 15000 questions"), std::string::npos);
        EXPECT_NE(text->find("1009"), std::string::npos);
    }
    EXPECT_EQ(tex.find("1 3 1"), std::string::npos) << "the sample files show the dialogue";
    EXPECT_NE(html.find("<tr><td></td><td><code>1 3 1</code></td></tr>"), std::string::npos) << "the sample dialogue";
    EXPECT_NE(html.find("<h2>Interaction</h2>"), std::string::npos);
    EXPECT_NE(html.find("1 &le; <var>x</var> &le; <var>n</var>"), std::string::npos);
    EXPECT_EQ(html.find('\\'), std::string::npos) << "no LaTeX left";
    EXPECT_EQ(html.find("Notes for judges"), std::string::npos) << "nor the notes for judges";

    // No secret case repeats a sample.
    for (const fs::path& sample : files_in(package / "data" / "sample", ".in"))
        for (const fs::path& secret : files_in(package / "data" / "secret", ".in"))
            EXPECT_NE(read_file(sample), read_file(secret)) << secret << " is the sample";

    // The zip holds the same files, problem.yaml at its root.
    ProcessResult listing = run_process({"/bin/sh", "-c", "cmake -E tar tf '" + package.string() + ".zip'"}, "");
    EXPECT_EQ(listing.status, 0) << listing.err;
    for (const std::string& f : files)
        EXPECT_NE(listing.out.find(f + "\n"), std::string::npos) << f << " is not in the zip";
    EXPECT_EQ(listing.out.rfind("problem.yaml\n", 0), 0u) << listing.out.substr(0, 200);
}

// The 2025-09 package: what the format asks of an interactive task, the same uuid as the legacy
// package, the same time limit as its .timelimit, and nothing in problem.yaml that its keys
// contradict.
TEST(ProblemPackage, The2025FormatHoldsWhatItAsksAndZipsIt)
{
    const fs::path package = PACKAGE_2025_DIR;
    std::vector<std::string> files;
    for (const auto& f : fs::recursive_directory_iterator(package))
        if (f.is_regular_file())
            files.push_back(fs::relative(f.path(), package).string());
    for (const char* needed :
         {"problem.yaml", "statement/problem.en.tex", "output_validator/validator.cpp",
          "input_validators/case_format/validate.cpp", "data/sample/1.in", "data/sample/1.ans",
          "data/sample/1.interaction", "data/sample/1.in.download", "data/sample/1.ans.download",
          "attachments/testing_tool.py", "submissions/submissions.yaml", "submissions/accepted/sortprobe.cpp"})
        EXPECT_NE(std::find(files.begin(), files.end(), needed), files.end()) << needed;
    for (const char* absent : {".timelimit", "problem_statement", "output_validators", "input_format_validators"})
        EXPECT_FALSE(fs::exists(package / absent)) << absent << " is the legacy format's";

    const std::string yaml = read_file(package / "problem.yaml");
    const std::string legacy_yaml = read_file(fs::path(PACKAGE_DIR) / "problem.yaml");
    const std::string time_limit = read_file(fs::path(PACKAGE_DIR) / ".timelimit");
    for (const std::string& key :
         {std::string("problem_format_version: 2025-09\n"), std::string("\ntype: interactive\n"),
          std::string("\nname: Distinct values by comparison\n"), std::string("\ncredits:\n  authors: "),
          std::string("\nsource:\n  name: "), std::string("\nlicense: cc by-sa\n"), std::string("\nrights_owner: "),
          "\nlimits:\n  time_limit: " + time_limit + "  memory: 256\n"})
        EXPECT_NE(yaml.find(key), std::string::npos) << key << " in\n" << yaml;
    const std::regex uuid("\nuuid: ([0-9a-f-]{36})\n");
    std::smatch ours, legacy;
    ASSERT_TRUE(std::regex_search(yaml, ours, uuid));
    ASSERT_TRUE(std::regex_search(legacy_yaml, legacy, uuid));
    EXPECT_EQ(ours[1], legacy[1]) << "one task, one uuid";
    for (const char* stale : {"validation:", "time_multiplier", ".timelimit", "not set here"})
        EXPECT_EQ(yaml.find(stale), std::string::npos) << stale;

    // Every .ans is empty: the validator reads what it needs from the .in.
    for (const char* folder : {"sample", "secret"})
        for (const fs::path& ans : files_in(package / "data" / folder, ".ans"))
            EXPECT_EQ(fs::file_size(ans), 0u) << ans;
    EXPECT_EQ(read_file(package / "data" / "sample" / "1.in.download"), read_file(package / "data" / "sample" / "1.in"));
    EXPECT_EQ(fs::file_size(package / "data" / "sample" / "1.ans.download"), 0u);
    // The cases are the legacy package's.
    const std::vector<fs::path> ours_cases = package_cases(package), legacy_cases = package_cases(PACKAGE_DIR);
    ASSERT_EQ(ours_cases.size(), legacy_cases.size());
    for (std::size_t i = 0; i < ours_cases.size(); ++i)
        EXPECT_EQ(read_file(ours_cases[i]), read_file(legacy_cases[i])) << ours_cases[i];
    // The testing tool's cases: fixed values, the largest size among them.
    bool largest = false;
    for (const fs::path& in : files_in(package / "data" / "testing_tool_test", ".in")) {
        const std::string text = read_file(in);
        EXPECT_EQ(text.find("\nadversary "), std::string::npos) << in;
        largest = largest || text.find("\nvalues 1009\n") != std::string::npos;
    }
    EXPECT_TRUE(largest) << "no case of 1009 items for the testing tool";
    EXPECT_FALSE(broken_cases().empty());

    ProcessResult listing = run_process({"/bin/sh", "-c", "cmake -E tar tf '" + package.string() + ".zip'"}, "");
    EXPECT_EQ(listing.status, 0) << listing.err;
    for (const std::string& f : files)
        EXPECT_NE(listing.out.find(f + "\n"), std::string::npos) << f << " is not in the zip";
    EXPECT_EQ(listing.out.rfind("problem.yaml\n", 0), 0u) << listing.out.substr(0, 200);
}

// The validator's edges, with the built validator and solutions that misbehave, on values 7 7 3.
const char* const kCase = "# three items\nlimit 100000\nvalues 3\n7 7 3\n";

TEST(JudgeFrontEnds, JudgeEveryWayASolutionCanMisbehaveAlike)
{
    TempDir dir;
    write_file(dir.path() / "case.in", kCase);
    write_file(dir.path() / "case.ans", "2\n");
    struct Case {
        std::vector<std::string> submission;
        Judged validator_first, submission_first;  // the verdict when the judge reaps that one first
        const char* message;                       // judgemessage.txt starts with it
    };
    const char* const ended = "PROTOCOL: its output ended before its answer line after ";
    const Case cases[] = {
        {{FAKE_SOLUTION_PATH, "right"}, Judged::kAccepted, Judged::kAccepted, "OK: answered 2 with 2 queries\n"},
        {{FAKE_SOLUTION_PATH, "crlf"}, Judged::kAccepted, Judged::kAccepted, "OK: answered 2 with 2 queries\n"},
        {{FAKE_SOLUTION_PATH, "byte-by-byte"}, Judged::kAccepted, Judged::kAccepted, "OK: answered 2 with 2 queries\n"},
        {{FAKE_SOLUTION_PATH, "pipelined"}, Judged::kAccepted, Judged::kAccepted, "OK: answered 2 with 30001 queries\n"},
        // It failed, and its output ended: the validator rejects, and the order decides.
        {{FAKE_SOLUTION_PATH, "exit-early"}, Judged::kWrongAnswer, Judged::kRunTimeError, ended},
        {{FAKE_SOLUTION_PATH, "crash"}, Judged::kWrongAnswer, Judged::kRunTimeError, ended},
        {{FAKE_SOLUTION_PATH, "close-output"}, Judged::kWrongAnswer, Judged::kTimeLimit, ended},
        {{FAKE_SOLUTION_PATH, "hang"}, Judged::kWrongAnswer, Judged::kTimeLimit, ended},
        {{FAKE_SOLUTION_PATH, "flood"}, Judged::kWrongAnswer, Judged::kRunTimeError,  // killed by SIGPIPE
         "PROTOCOL: line longer than 64 characters"},
        // Wrong, and it ends with status 0: a wrong answer either way.
        {{FAKE_SOLUTION_PATH, "answer-unread"}, Judged::kWrongAnswer, Judged::kWrongAnswer,
         "WRONG: answered 2, but the replies allow 1 to 3 distinct values"},
        {{PLANTED_FAULT_PATH, "no-queries"}, Judged::kWrongAnswer, Judged::kWrongAnswer,
         "WRONG: answered 1, but the replies allow 1 to 3"},
        {{FAKE_SOLUTION_PATH, "trailing"}, Judged::kWrongAnswer, Judged::kWrongAnswer,
         "PROTOCOL: output after the answer line: \"1 1 2\""},
        {{FAKE_SOLUTION_PATH, "trailing-partial"}, Judged::kWrongAnswer, Judged::kWrongAnswer,
         "PROTOCOL: output after the answer line: \"1 1\""},
        {{FAKE_SOLUTION_PATH, "no-newline"}, Judged::kWrongAnswer, Judged::kWrongAnswer,
         "PROTOCOL: the last line has no newline: \"2 2\""},
        {{FAKE_SOLUTION_PATH, "malformed"}, Judged::kWrongAnswer, Judged::kWrongAnswer,
         "PROTOCOL: malformed line \"1 1  2\""},
        {{FAKE_SOLUTION_PATH, "item-zero"}, Judged::kWrongAnswer, Judged::kWrongAnswer, "PROTOCOL: item outside 1..3"},
        {{FAKE_SOLUTION_PATH, "wrong"}, Judged::kWrongAnswer, Judged::kWrongAnswer,
         "WRONG: answered 4, expected 2 (2 queries)\n"},
        {{FAKE_SOLUTION_PATH, "answer-after-closing-input"}, Judged::kWrongAnswer, Judged::kWrongAnswer,
         "PROTOCOL: answered 2 correctly, but had stopped reading its input"},
        // Right, then a failure with nothing left to reject: the failure's own verdict either way.
        {{PLANTED_FAULT_PATH, "crash-after-answer"}, Judged::kRunTimeError, Judged::kRunTimeError, "OK: answered 2 with "},
        {{PLANTED_FAULT_PATH, "spin-after-answer"}, Judged::kTimeLimit, Judged::kTimeLimit, "OK: answered 2 with "},
    };
    // The same table for every front-end: the testlib interactor says the verdict's line after
    // testlib's word for its status, the CMS manager as it stands.
    const JuryPrograms jury = built_jury();
    auto said = [](FrontEnd front_end, const std::string& message) {
        if (front_end != FrontEnd::kPolygon)
            return message;
        const char* word = message.rfind("OK:", 0) == 0      ? "ok "
                           : message.rfind("WRONG:", 0) == 0 ? "wrong answer "
                                                             : "wrong output format ";
        return word + message;
    };
    int id = 0;
    for (const Case& c : cases)
        for (FrontEnd front_end : kFrontEnds)
            for (bool slash : {true, false}) {
                if (front_end != FrontEnd::kLegacy && !slash)
                    continue;  // only the legacy validator takes a folder
                SCOPED_TRACE(c.submission[1] + ", " + name(front_end) + (slash ? "" : " (feedback folder without its /)"));
                const fs::path work = dir.path() / ("run" + std::to_string(id++));
                const JudgeRun run =
                    front_end == FrontEnd::kLegacy
                        ? judge_run(jury.validator, dir.path() / "case.in", dir.path() / "case.ans", c.submission, 2,
                                    work, slash)
                        : judge_on(front_end, jury, dir.path() / "case.in", dir.path() / "case.ans", c.submission, 2, work);
                EXPECT_EQ(name(run.verdict(Reaped::kValidatorFirst)), std::string(name(c.validator_first)))
                    << run.message << run.validator_err;
                EXPECT_EQ(name(run.verdict(Reaped::kSubmissionFirst)), std::string(name(c.submission_first)))
                    << run.message << run.validator_err;
                EXPECT_EQ(run.message.rfind(said(front_end, c.message), 0), 0u) << run.message;
                EXPECT_EQ(run.validator_err, "");
            }
}

// A case as long as a whole read and one byte more is read to its last byte; a verdict that
// cannot be written down is the validator's own failure, never a verdict.
TEST(ProblemValidator, ReadsTheWholeCaseAndFailsWhenItsVerdictCannotBeWritten)
{
    TempDir dir;
    const std::size_t read_size = 1 << 16;
    std::string padded = "# " + std::string(read_size + 1 - 2 - 1 - std::string(kCase).size(), 'x') + "\n" + kCase;
    ASSERT_EQ(padded.size(), read_size + 1);
    write_file(dir.path() / "padded.in", padded);
    write_file(dir.path() / "case.in", kCase);
    write_file(dir.path() / "case.ans", "2\n");
    JudgeRun run = judge_run(PROBLEM_VALIDATOR_PATH, dir.path() / "padded.in", dir.path() / "case.ans",
                             {FAKE_SOLUTION_PATH, "right"}, 5, dir.path() / "padded");
    EXPECT_EQ(run.message, "OK: answered 2 with 2 queries\n") << run.validator_err;

    const fs::path full = dir.path() / "full";
    fs::create_directories(full);
    fs::create_symlink("/dev/full", full / "judgemessage.txt");  // opens, and every write fails
    run = judge_run(PROBLEM_VALIDATOR_PATH, dir.path() / "case.in", dir.path() / "case.ans",
                    {FAKE_SOLUTION_PATH, "right"}, 5, full);
    EXPECT_EQ(run.validator_status, 2);
    EXPECT_EQ(run.validator_err, "referee: cannot write " + full.string() + "/judgemessage.txt\n");
}

// A submission that does not read its replies and then closes its output can never read or
// write again: the validator sees its output end while a reply waits for room, and judges at
// once, not when the judge kills the submission.
TEST(ProblemValidator, JudgesAtOnceWhenTheOutputEndsWhileAReplyWaitsForRoom)
{
    TempDir dir;
    write_file(dir.path() / "case.in", kCase);
    write_file(dir.path() / "case.ans", "2\n");
    JudgeRun run = judge_run(PROBLEM_VALIDATOR_PATH, dir.path() / "case.in", dir.path() / "case.ans",
                             {FAKE_SOLUTION_PATH, "shrink-flood-close"}, 10, dir.path() / "feedback");
    EXPECT_EQ(run.validator_status, 43) << run.validator_err;
    EXPECT_EQ(run.message, "PROTOCOL: its output ended before its answer line after 10000 queries\n");
    EXPECT_LT(run.validator_seconds, 2.0) << "it waited for room that would never come";
    EXPECT_TRUE(run.timed_out) << "the submission was still there";
}

TEST(ProblemValidator, MemoryStaysBoundedWhateverTheSolutionWrites)
{
    TempDir dir;
    write_file(dir.path() / "case.in", kCase);
    write_file(dir.path() / "case.ans", "2\n");
    // Endless repeated queries, then an endless line: the validator's memory does not grow.
    for (const char* mode : {"endless", "flood"}) {
        JudgeRun run = judge_run(PROBLEM_VALIDATOR_PATH, dir.path() / "case.in", dir.path() / "case.ans",
                                 {FAKE_SOLUTION_PATH, mode}, 2, dir.path() / mode);
        EXPECT_LT(run.peak_kb, 64 * 1024) << mode;
    }
}

// Standard streams it cannot use: an input it cannot read is an output that has ended, judged
// and never waited on for ever; a closed output is a pipe that has broken, and no file it opens
// stands in for it (the count goes nowhere, not into the feedback).
TEST(ProblemValidator, StandardStreamsItCannotUseAreBrokenPipes)
{
    TempDir dir;
    write_file(dir.path() / "case.in", kCase);
    write_file(dir.path() / "case.ans", "2\n");
    struct Streams {
        const char* what;
        int input_flags;  // its stdin: /dev/null opened so
        bool output_closed;
    };
    const Streams rows[] = {{"an input open only for writing", O_WRONLY, false}, {"its output closed", O_RDONLY, true}};
    int id = 0;
    for (const Streams& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path feedback = dir.path() / ("feedback" + std::to_string(id++));
        fs::create_directories(feedback);
        pid_t pid = fork();
        if (pid == 0) {
            const int in = open("/dev/null", row.input_flags), out = open("/dev/null", O_WRONLY);
            dup2(in, 0);
            row.output_closed ? close(1) : dup2(out, 1);
            close(in);
            close(out);
            execl(PROBLEM_VALIDATOR_PATH, PROBLEM_VALIDATOR_PATH, (dir.path() / "case.in").c_str(),
                  (dir.path() / "case.ans").c_str(), feedback.c_str(), (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        ASSERT_TRUE(wait_bounded(pid, status, 5000)) << "it waited for ever";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 43) << status;
        EXPECT_EQ(read_file(feedback / "judgemessage.txt"),
                  "PROTOCOL: its output ended before its answer line after 0 queries\n");
    }
}

// Its own failures exit 2 with one line on stderr and nothing else, before any judging: never
// 42 or 43, never a crash, and no message for the judges.
TEST(ProblemValidator, ItsOwnFailuresAreNeitherVerdict)
{
    TempDir dir;
    write_file(dir.path() / "case.in", kCase);
    write_file(dir.path() / "wrong.ans", "3\n");
    write_file(dir.path() / "case.ans", "2\n");
    write_file(dir.path() / "bad.in", "limit 9\nvalues 3\n7 x 3\n");
    write_file(dir.path() / "too-many.in", "limit 9\nvalues 1010\n");
    write_file(dir.path() / "garbage.ans", "x\n");
    fs::create_directories(dir.path() / "unwritable" / "judgemessage.txt");  // a folder where the file goes
    const std::string d = dir.path().string() + "/";
    struct Case {
        fs::path in, ans, feedback;
        std::string message;
    };
    const fs::path feedback = dir.path() / "feedback";
    const Case cases[] = {
        {dir.path() / "missing.in", dir.path() / "case.ans", feedback,
         "referee: cannot read " + d + "missing.in: No such file or directory\n"},
        {dir.path(), dir.path() / "case.ans", feedback, "referee: cannot read " + dir.path().string() + ": Is a directory\n"},
        {dir.path() / "bad.in", dir.path() / "case.ans", feedback,
         "referee: " + d + "bad.in: line 3: \"x\" is not a 64-bit integer\n"},
        {dir.path() / "too-many.in", dir.path() / "case.ans", feedback,
         "referee: " + d + "too-many.in: line 2: values takes one number from 0 to 1009, not \"1010\"\n"},
        {dir.path() / "case.in", dir.path() / "missing.ans", feedback,
         "referee: cannot read " + d + "missing.ans: No such file or directory\n"},
        {dir.path() / "case.in", dir.path() / "garbage.ans", feedback, "referee: " + d + "garbage.ans: it holds no count\n"},
        {dir.path() / "case.in", dir.path() / "wrong.ans", feedback,
         "referee: " + d + "wrong.ans: it says 3, but the values have 2 distinct\n"},
        {dir.path() / "case.in", dir.path() / "case.ans", dir.path() / "unwritable",
         "referee: cannot write " + d + "unwritable/judgemessage.txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.filename().string() + " " + c.ans.filename().string() + " " + c.feedback.string());
        fs::remove(feedback / "judgemessage.txt");
        JudgeRun run = judge_run(PROBLEM_VALIDATOR_PATH, c.in, c.ans, {FAKE_SOLUTION_PATH, "right"}, 2, c.feedback);
        EXPECT_EQ(run.verdict(Reaped::kValidatorFirst), Judged::kJudgeError);
        EXPECT_EQ(run.validator_status, 2);
        EXPECT_EQ(run.validator_err, c.message);
        EXPECT_FALSE(fs::exists(feedback / "judgemessage.txt")) << "no verdict for the judges";
    }
    // Too few arguments: the usage, and nothing read or written.
    ProcessResult usage = run_process({PROBLEM_VALIDATOR_PATH, (dir.path() / "case.in").string(), "x"}, "2 2\n");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err, "referee: usage: referee INPUT_FILE ANSWER_FILE FEEDBACK_DIR [flags...]\n");
}

}  // namespace

// The task on the judges that take neither problem package format: a Polygon package (an
// interactor and a checker under testlib's conventions) and a CMS task folder (a Communication
// task with a manager). Every jury submission on every case through each front-end as its system
// runs it, with one kind of verdict from all; then each program's own contract: the interactor's
// three forms of arguments and its statuses, the checker's verdicts, the manager's exit 0 and
// one plain line whatever the user does; and what each package holds for its importer.
#include <gtest/gtest.h>

#include <elf.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <regex>
#include <set>

#include "problem_package.hpp"

namespace {

using namespace judge;

const char* const kCase = "# three items\nlimit 100000\nvalues 3\n7 7 3\n";

bool accepted(Judged j) { return j == Judged::kAccepted; }

// A program built from one packaged source with the judge's command and nothing else, without a
// word from the compiler; its path.
std::string build_alone(const fs::path& source, const std::string& command, const fs::path& work)
{
    const fs::path dir = work / source.stem();
    fs::create_directories(dir);
    fs::copy(source, dir);
    ProcessResult r = build(dir, command + " " + source.filename().string() + " -o program");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "") << command << " builds " << source.filename() << " without a warning";
    return (dir / "program").string();
}

// The front-ends as the packages hold them: the legacy validator and Polygon's programs built
// as those judges build them, and the CMS manager as the task folder ships it.
JuryPrograms packaged_jury(const fs::path& work)
{
    const fs::path polygon = POLYGON_PACKAGE_DIR;
    const std::string polygon_build = "g++ -O2 -std=c++17 -Wall -Wextra -Wpedantic";
    return {build_alone(fs::path(PACKAGE_DIR) / "output_validators" / "referee" / "validator.cpp",
                        "g++ -O2 -std=gnu++17", work),
            build_alone(polygon / "files" / "interactor.cpp", polygon_build, work),
            build_alone(polygon / "files" / "check.cpp", polygon_build, work),
            (fs::path(CMS_PACKAGE_DIR) / "check" / "manager").string()};
}

// Polygon's name of the i-th test (from 0): tests/%02d counts from 1.
std::string polygon_test(std::size_t i)
{
    const std::string number = std::to_string(i + 1);
    return number.size() < 2 ? "0" + number : number;
}

// Each test as a front-end's package holds it: the legacy .in and .ans, Polygon's tests/NN and
// NN.a, CMS's inputI.txt; the same cases in the same order.
struct PackagedTest {
    fs::path in, ans;
};
std::vector<PackagedTest> packaged_tests(FrontEnd front_end, const std::vector<fs::path>& legacy_cases)
{
    std::vector<PackagedTest> tests;
    for (std::size_t i = 0; i < legacy_cases.size(); ++i) {
        const std::string number = polygon_test(i);
        const fs::path ans = answer_of(legacy_cases[i]);
        switch (front_end) {
        case FrontEnd::kLegacy: tests.push_back({legacy_cases[i], ans}); break;
        case FrontEnd::kPolygon:
            tests.push_back({fs::path(POLYGON_PACKAGE_DIR) / "tests" / number,
                             fs::path(POLYGON_PACKAGE_DIR) / "tests" / (number + ".a")});
            break;
        case FrontEnd::kCms:
            tests.push_back({fs::path(CMS_PACKAGE_DIR) / "input" / ("input" + std::to_string(i) + ".txt"), ans});
            break;
        }
    }
    return tests;
}

// Every jury submission on every case through the three front-ends, the judges reaping in
// either order: on each case the kind of verdict (accepted or rejected) is the same everywhere,
// the accepted submission is accepted everywhere, and each other submission gets its folder's
// verdict on its first failing case from every front-end.
TEST(JudgeFrontEnds, EveryJurySubmissionGetsOneKindOfVerdictFromEach)
{
    TempDir work;
    const JuryPrograms jury = packaged_jury(work.path());
    const std::vector<Submission> submissions = build_submissions(PACKAGE_DIR, work.path());
    const std::vector<fs::path> cases = package_cases(PACKAGE_DIR);
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::map<FrontEnd, std::vector<Judgement>> results;
    for (FrontEnd front_end : kFrontEnds) {
        const std::vector<PackagedTest> tests = packaged_tests(front_end, cases);
        const fs::path root = work.path() / "runs" / std::to_string((int)front_end);
        results[front_end] = four_at_a_time(submissions.size() * tests.size(), [&](std::size_t i) {
            const Submission& s = submissions[i / tests.size()];
            const PackagedTest& t = tests[i % tests.size()];
            return Judgement{&s, cases[i % tests.size()],
                             judge_on(front_end, jury, t.in, t.ans, {s.program}, time_limit_for(s), root / std::to_string(i))};
        });
    }
    std::printf("%-38s", "submission");
    for (FrontEnd front_end : kFrontEnds)
        std::printf(" %-27s", name(front_end));
    std::printf("\n");
    for (std::size_t si = 0; si < submissions.size(); ++si) {
        const Submission& s = submissions[si];
        const std::string submission = s.folder + "/" + s.name;
        std::printf("%-38s", submission.c_str());
        for (FrontEnd front_end : kFrontEnds) {
            const Judgement* first_failing = nullptr;
            int rejected = 0;
            for (std::size_t ci = 0; ci < cases.size(); ++ci) {
                const Judgement& r = results[front_end][si * cases.size() + ci];
                SCOPED_TRACE(submission + " on " + r.in.parent_path().filename().string() + "/" +
                             r.in.filename().string() + ", " + name(front_end));
                EXPECT_EQ(r.run.validator_err, "");
                for (Reaped order : kBothOrders) {
                    const Judged legacy = results[FrontEnd::kLegacy][si * cases.size() + ci].run.verdict(order);
                    EXPECT_EQ(accepted(r.run.verdict(order)), accepted(legacy))
                        << name(r.run.verdict(order)) << " here, " << name(legacy) << " from the legacy validator, "
                        << name(order) << ": " << r.run.message;
                }
                if (!accepted(r.run.verdict(Reaped::kValidatorFirst)) || !accepted(r.run.verdict(Reaped::kSubmissionFirst))) {
                    ++rejected;
                    if (!first_failing)
                        first_failing = &r;
                }
            }
            std::string cell = "AC";
            if (first_failing) {
                const Judged v = first_failing->run.verdict(Reaped::kValidatorFirst);
                const Judged w = first_failing->run.verdict(Reaped::kSubmissionFirst);
                cell = std::string(name(v)) + (v == w ? "" : std::string("/") + name(w)) + " on " +
                       std::to_string(rejected) + " of " + std::to_string(cases.size());
                for (Reaped order : kBothOrders)
                    EXPECT_EQ(first_failing->run.verdict(order), s.promised) << submission << ", " << name(front_end);
            } else {
                EXPECT_EQ(s.promised, Judged::kAccepted) << submission << " is accepted by " << name(front_end);
            }
            std::printf(" %-27s", cell.c_str());
        }
        std::printf("\n");
    }
}

// A run of the interactor alone on a solution: its status, its stderr, what it wrote to OUTPUT
// and to RESULT (when asked to).
struct InteractorRun {
    int status;
    std::string err, output, result;
};

InteractorRun run_interactor(const std::vector<std::string>& args, const std::vector<std::string>& solution,
                             const fs::path& work)
{
    std::vector<std::string> argv = {POLYGON_INTERACTOR_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const LinkedRun r = linked_run(argv, Link::kPipes, "", solution, 5, work);
    const fs::path output = args.size() > 1 ? fs::path(args[1]) : fs::path();
    return {r.status, r.err, fs::exists(output) ? read_file(output) : "<none>",
            args.size() > 3 && fs::exists(args[3]) ? read_file(args[3]) : "<none>"};
}

// testlib's three forms of arguments give one verdict: the same status and message, the same
// OUTPUT for the checker (the count of an accepted answer, nothing otherwise), and RESULT, when
// named, holding the message.
TEST(PolygonInteractor, TakesEveryFormOfArgumentsWithOneVerdict)
{
    TempDir dir;
    const std::string in = (dir.path() / "case").string(), ans = (dir.path() / "case.a").string();
    write_file(in, "limit 1000\nvalues 3\n7 7 3\n");  // an endless solution meets the limit soon
    write_file(ans, "2\n");
    struct Row {
        std::vector<std::string> solution;
        int status;
        const char* message;
        const char* output;
    };
    const Row rows[] = {
        {{SORTPROBE_PATH}, 0, "ok OK: answered 2 with ", "2\n"},
        {{FAKE_SOLUTION_PATH, "wrong"}, 1, "wrong answer WRONG: answered 4, expected 2 (2 queries)\n", ""},
        {{PLANTED_FAULT_PATH, "no-queries"}, 1, "wrong answer WRONG: answered 1, but the replies allow 1 to 3", ""},
        {{FAKE_SOLUTION_PATH, "endless"}, 1, "wrong answer LIMIT: query 1001 exceeds the limit of 1000", ""},
        {{FAKE_SOLUTION_PATH, "malformed"}, 2, "wrong output format PROTOCOL: malformed line \"1 1  2\"", ""},
        {{FAKE_SOLUTION_PATH, "exit-early"}, 2,
         "wrong output format PROTOCOL: its output ended before its answer line after ", ""},
        {{FAKE_SOLUTION_PATH, "trailing"}, 2, "wrong output format PROTOCOL: output after the answer line", ""},
    };
    int id = 0;
    for (const Row& row : rows) {
        std::string said;
        for (std::size_t count : {2, 3, 4}) {
            SCOPED_TRACE(row.solution.back() + " with " + std::to_string(count) + " arguments");
            const fs::path work = dir.path() / std::to_string(id++);
            fs::create_directories(work);
            std::vector<std::string> args = {in, (work / "output").string(), ans, (work / "result").string()};
            args.resize(count);
            const InteractorRun r = run_interactor(args, row.solution, work / "run");
            EXPECT_EQ(r.status, row.status) << r.err;
            EXPECT_EQ(r.err.rfind(row.message, 0), 0u) << r.err;
            EXPECT_TRUE(one_plain_line(r.err)) << r.err;
            EXPECT_EQ(r.output, row.output);
            EXPECT_EQ(r.result, count == 4 ? r.err : "<none>");
            if (count > 2) {
                EXPECT_EQ(r.err, said) << "the same verdict whatever the arguments";
            }
            said = r.err;
        }
    }
}

// A test and the answer files a judge may hand over with it: right, empty, wrong; and a test
// of the wrong form.
void write_test_files(const fs::path& d)
{
    write_file(d / "case", kCase);
    write_file(d / "case.a", "2\n");
    write_file(d / "empty.a", "");
    write_file(d / "wrong.a", "3\n");
    write_file(d / "bad", "limit 9\nvalues 3\n7 x 3\n");
}

// Its own failures are testlib's FAIL, status 3, never a verdict on the solution: a test or an
// answer file it cannot use, a file it cannot write, arguments it does not take.
TEST(PolygonInteractor, ItsOwnFailuresAreStatusThree)
{
    TempDir dir;
    const fs::path d = dir.path();
    write_test_files(d);
    const std::string out = (d / "output").string();
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    const Row rows[] = {
        {{(d / "missing").string(), out}, "FAIL cannot read " + (d / "missing").string() + "\n"},
        {{(d / "bad").string(), out}, "FAIL " + (d / "bad").string() + ": line 3: \"x\" is not a 64-bit integer\n"},
        {{(d / "case").string(), out, (d / "wrong.a").string()},
         "FAIL " + (d / "wrong.a").string() + ": it says 3, but the values have 2 distinct\n"},
        {{(d / "case").string(), out, (d / "missing.a").string()}, "FAIL cannot read " + (d / "missing.a").string() + "\n"},
        {{(d / "case").string(), (d / "no-folder" / "output").string()},
         "FAIL cannot write " + (d / "no-folder" / "output").string() + "\n"},
        {{(d / "case").string()}, "FAIL usage: interactor INPUT OUTPUT [ANSWER [RESULT]]\n"},
        {{(d / "case").string(), out, (d / "case.a").string(), (d / "result").string(), "x"},
         "FAIL usage: interactor INPUT OUTPUT [ANSWER [RESULT]]\n"},
    };
    int id = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const InteractorRun r = run_interactor(row.args, {FAKE_SOLUTION_PATH, "right"}, d / std::to_string(id++));
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, row.message);
    }
    // A result file it cannot write: the verdict is not given, its failure is.
    const InteractorRun r = run_interactor({(d / "case").string(), out, (d / "case.a").string(), (d / "no-folder" / "result").string()},
                                           {FAKE_SOLUTION_PATH, "right"}, d / "result-run");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "FAIL cannot write " + (d / "no-folder" / "result").string() + "\n");
}

// The checker gives the final verdict from what the interactor wrote: the test's number of
// distinct values is accepted, another count is a wrong answer, anything the interactor does not
// write is of the wrong form, and a test or answer it cannot use is its own failure.
TEST(PolygonChecker, JudgesWhatTheInteractorWrote)
{
    TempDir dir;
    const fs::path d = dir.path();
    write_test_files(d);
    struct Row {
        const char* output;  // the interactor's OUTPUT
        const char* answer;  // the answer file's name
        int status;
        std::string message;
    };
    const Row rows[] = {
        {"2\n", "case.a", 0, "ok answered 2\n"},
        {"2\n", "empty.a", 0, "ok answered 2\n"},
        {"3\n", "case.a", 1, "wrong answer answered 3, expected 2\n"},
        {"1\n", "empty.a", 1, "wrong answer answered 1, expected 2\n"},
        {"", "case.a", 2, "wrong output format the interactor accepted no answer line (its output begins \"\")\n"},
        {"2", "case.a", 2, "wrong output format the interactor accepted no answer line (its output begins \"2\")\n"},
        {"02\n", "case.a", 2, "wrong output format the interactor accepted no answer line (its output begins \"02\\x0a\")\n"},
        {"2 2\n", "case.a", 2, "wrong output format the interactor accepted no answer line (its output begins \"2 2\\x0a\")\n"},
        {"2\n", "wrong.a", 3, "FAIL " + (d / "wrong.a").string() + ": it says 3, but the values have 2 distinct\n"},
        {"2\n", "missing.a", 3, "FAIL cannot read " + (d / "missing.a").string() + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.answer) + ", output \"" + row.output + "\"");
        write_file(d / "output", row.output);
        const ProcessResult r =
            run_process({POLYGON_CHECKER_PATH, (d / "case").string(), (d / "output").string(), (d / row.answer).string()}, "");
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err, row.message);
        EXPECT_EQ(r.out, "");
    }
    const ProcessResult missing_output =
        run_process({POLYGON_CHECKER_PATH, (d / "case").string(), (d / "none").string(), (d / "case.a").string()}, "");
    EXPECT_EQ(missing_output.status, 3);
    EXPECT_EQ(missing_output.err, "FAIL cannot read " + (d / "none").string() + "\n");
    // Exactly three arguments: without ANSWER it would judge a count against nothing.
    write_file(d / "output", "2\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{(d / "case").string()}, {(d / "case").string(), (d / "output").string()},
          {(d / "case").string(), (d / "output").string(), (d / "case.a").string(), "x"}}) {
        std::vector<std::string> argv = {POLYGON_CHECKER_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult usage = run_process(argv, "");
        EXPECT_EQ(usage.status, 3) << args.size() << " arguments";
        EXPECT_EQ(usage.err, "FAIL usage: checker INPUT OUTPUT ANSWER\n");
    }
}

// Whatever the user does (ends early, stops reading, floods, writes garbage, never ends), a run
// the manager judged exits 0 with the outcome as the first line of stdout and one plain line on
// stderr, soon after the user's side is gone, with its memory bounded.
TEST(CmsManager, ExitsZeroWithOnePlainLineWhateverTheUserDoes)
{
    TempDir dir;
    write_file(dir.path() / "case.in", "limit 1000\nvalues 3\n7 7 3\n");  // an endless user meets the limit soon
    struct Row {
        std::vector<std::string> user;
        const char* outcome;
        const char* message;  // the start of its stderr
    };
    const Row rows[] = {
        {{SORTPROBE_PATH}, "1.0\n", "OK: answered 2 with "},
        {{FAKE_SOLUTION_PATH, "byte-by-byte"}, "1.0\n", "OK: answered 2 with 2 queries\n"},
        {{FAKE_SOLUTION_PATH, "wrong"}, "0.0\n", "WRONG: answered 4, expected 2"},
        {{FAKE_SOLUTION_PATH, "exit-early"}, "0.0\n", "PROTOCOL: its output ended before its answer line"},
        {{FAKE_SOLUTION_PATH, "crash"}, "0.0\n", "PROTOCOL: its output ended before its answer line"},
        {{FAKE_SOLUTION_PATH, "stop-reading"}, "0.0\n", "PROTOCOL: "},
        {{FAKE_SOLUTION_PATH, "answer-unread"}, "0.0\n", "WRONG: answered 2, but the replies allow"},
        {{FAKE_SOLUTION_PATH, "flood"}, "0.0\n", "PROTOCOL: line longer than 64 characters"},
        {{FAKE_SOLUTION_PATH, "endless"}, "0.0\n", "LIMIT: query 1001 exceeds the limit of 1000: \"1 1 2\""},
        {{FAKE_SOLUTION_PATH, "long-line"}, "0.0\n", "PROTOCOL: line longer than 64 characters"},
        {{FAKE_SOLUTION_PATH, "malformed"}, "0.0\n", "PROTOCOL: malformed line \"1 1  2\""},
        {{FAKE_SOLUTION_PATH, "no-newline"}, "0.0\n", "PROTOCOL: the last line has no newline"},
        {{FAKE_SOLUTION_PATH, "hang"}, "0.0\n", "PROTOCOL: its output ended before its answer line after 0 queries"},
        {{FAKE_SOLUTION_PATH, "shrink-flood-close"}, "0.0\n", "LIMIT: query 1001 exceeds the limit of 1000"},
        {{PLANTED_FAULT_PATH, "crash-after-answer"}, "1.0\n", "OK: answered 2"},
    };
    int id = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.user.back());
        const fs::path work = dir.path() / std::to_string(id++);
        const LinkedRun r = linked_run({CMS_MANAGER_PATH}, Link::kFifos, dir.path() / "case.in", row.user, 1, work);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, row.outcome);
        EXPECT_EQ(r.err.rfind(row.message, 0), 0u) << r.err;
        EXPECT_TRUE(one_plain_line(r.err)) << r.err;
        EXPECT_LT(r.peak_kb, 64 * 1024);
        EXPECT_LT(r.seconds, 5.0) << "it waited for a user that could not go on";
        EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 4)
            << "it wrote no file of its own";
    }
}

// Its own failures are not verdicts: a non-zero exit, which fails CMS's job, and one line.
TEST(CmsManager, ItsOwnFailuresExitNonZero)
{
    TempDir dir;
    struct Row {
        std::vector<std::string> args;
        std::string test;
        std::string message;
    };
    const std::string missing = (dir.path() / "missing").string();
    const Row rows[] = {
        {{missing, missing}, "limit 9\nvalues 3\n7 x 3\n", "manager: the test on stdin: line 3: \"x\" is not a 64-bit integer\n"},
        {{missing, missing}, kCase, "manager: cannot open " + missing + ": No such file or directory\n"},
        {{missing}, kCase, "manager: usage: manager FIFO_FROM_USER FIFO_TO_USER\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> argv = {CMS_MANAGER_PATH};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const ProcessResult r = run_process(argv, row.test);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, row.message);
    }
}

// The number of times a piece of text occurs in text.
std::size_t count_of(const std::string& text, const std::string& piece)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// The legacy package's facts, which every package states alike.
struct LegacyFacts {
    std::vector<fs::path> cases;
    std::size_t samples = 0;
    int time_limit_s = 0;
};
LegacyFacts legacy_facts()
{
    LegacyFacts f;
    f.cases = package_cases(PACKAGE_DIR);
    f.samples = files_in(fs::path(PACKAGE_DIR) / "data" / "sample", ".in").size();
    f.time_limit_s = std::stoi(read_file(fs::path(PACKAGE_DIR) / ".timelimit"));
    return f;
}

// What a Polygon package holds, as Polygon writes one: problem.xml with the limits, the tests
// (the legacy package's cases, in order, samples first and marked), the checker, the
// interactor and every jury submission tagged; the statement with its properties and examples;
// and the zip with all of it at its root.
TEST(PolygonPackage, HoldsWhatPolygonReads)
{
    const fs::path package = POLYGON_PACKAGE_DIR;
    const LegacyFacts legacy = legacy_facts();
    const std::string xml = read_file(package / "problem.xml");
    const std::size_t n = legacy.cases.size();
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"", 0), 0u);
    for (const std::string& element :
         {std::string("<problem revision=\"1\" short-name=\"sortprobe\">"),
          std::string("<name language=\"english\" value=\"Distinct values by comparison\"/>"),
          std::string("<judging input-file=\"\" output-file=\"\">"), std::string("<testset name=\"tests\">"),
          "<time-limit>" + std::to_string(legacy.time_limit_s * 1000) + "</time-limit>",
          std::string("<memory-limit>268435456</memory-limit>"), "<test-count>" + std::to_string(n) + "</test-count>",
          std::string("<input-path-pattern>tests/%02d</input-path-pattern>"),
          std::string("<answer-path-pattern>tests/%02d.a</answer-path-pattern>"),
          std::string("<checker type=\"testlib\">\n      <source path=\"files/check.cpp\" type=\"cpp.g++17\"/>"),
          std::string("<interactor>\n      <source path=\"files/interactor.cpp\" type=\"cpp.g++17\"/>")})
        EXPECT_NE(xml.find(element), std::string::npos) << element;
    EXPECT_EQ(count_of(xml, "<test method=\"manual\""), n);
    std::string samples_first;
    for (std::size_t i = 0; i < legacy.samples; ++i)
        samples_first += "        <test method=\"manual\" sample=\"true\"/>\n";
    EXPECT_NE(xml.find("<tests>\n" + samples_first + "        <test method=\"manual\"/>\n"), std::string::npos);
    EXPECT_EQ(count_of(xml, "sample=\"true\""), legacy.samples) << "the samples come first, and only they are marked";
    for (std::size_t i = 0; i < n; ++i) {
        const std::string id = polygon_test(i);
        EXPECT_EQ(read_file(package / "tests" / id), read_file(legacy.cases[i])) << id;
        EXPECT_EQ(read_file(package / "tests" / (id + ".a")), read_file(answer_of(legacy.cases[i]))) << id;
    }
    EXPECT_FALSE(fs::exists(package / "tests" / std::to_string(n + 1))) << "no test beyond the count";

    // One solution per jury submission, tagged by its folder: exactly one main.
    const std::map<std::string, std::string> tag_of_folder = {{"accepted", "main"},
                                                              {"wrong_answer", "wrong-answer"},
                                                              {"time_limit_exceeded", "time-limit-exceeded"},
                                                              {"run_time_error", "rejected"}};
    std::size_t submissions = 0;
    for (const auto& folder : fs::directory_iterator(fs::path(PACKAGE_DIR) / "submissions"))
        for (const auto& file : fs::directory_iterator(folder.path())) {
            ++submissions;
            const std::string name = file.path().filename().string();
            EXPECT_EQ(read_file(package / "solutions" / name), read_file(file.path())) << name;
            EXPECT_EQ(count_of(xml, "<solution tag=\"" + tag_of_folder.at(folder.path().filename().string()) +
                                        "\">\n        <source path=\"solutions/" + name + "\" type=\"cpp.g++17\"/>"),
                      1u)
                << name;
        }
    EXPECT_EQ(count_of(xml, "<solution tag="), submissions);
    EXPECT_EQ(count_of(xml, "<solution tag=\"main\">"), 1u);

    // The statement, its sections as problem-properties.json holds them, and the examples.
    for (const char* file : {"statements/english/problem.tex", "statements/.html/english/problem.html",
                             "statement-sections/english/legend.tex", "statement-sections/english/interaction.tex"})
        EXPECT_TRUE(fs::is_regular_file(package / file)) << file;
    for (const char* where : {"statements/english", "statement-sections/english"}) {
        EXPECT_EQ(read_file(package / where / "example.01"), read_file(package / "tests" / "01"));
        EXPECT_EQ(read_file(package / where / "example.01.a"), read_file(package / "tests" / "01.a"));
    }
    const ProcessResult properties = run_process(
        {"/usr/bin/env", "python3", "-c",
         "import json, sys\n"
         "p = json.load(open(sys.argv[1]))\n"
         "print(sorted(k for k in ('legend', 'input', 'output', 'interaction', 'notes', 'tutorial', 'sampleTests') "
         "if k not in p))\n"
         "print(p['name'], p['timeLimit'], p['memoryLimit'], len(p['sampleTests']))\n"
         "s = p['sampleTests'][0]\n"
         "print(s['inputFile'], s['outputFile'], s['input'] == open(sys.argv[2]).read(), "
         "s['output'] == open(sys.argv[3]).read())\n"
         "print('texttt{2 $k$}' in p['interaction'], 'hidden integer value' in p['legend'], "
         "'begin{tabular}' in p['notes'])\n",
         (package / "statements" / "english" / "problem-properties.json").string(), (package / "tests" / "01").string(),
         (package / "tests" / "01.a").string()},
        "");
    EXPECT_EQ(properties.out, "[]\nDistinct values by comparison " + std::to_string(legacy.time_limit_s * 1000) +
                                  " 268435456 " + std::to_string(legacy.samples) +
                                  "\nexample.01 example.01.a True True\nTrue True True\n")
        << properties.err;

    const ProcessResult zip = run_process(
        {"/usr/bin/env", "python3", "-c",
         "import sys, zipfile\n"
         "names = zipfile.ZipFile(sys.argv[1]).namelist()\n"
         "print(all(n in names for n in ('problem.xml', 'tests/01', 'files/interactor.cpp', 'files/check.cpp', "
         "'statements/english/problem-properties.json')), len([n for n in names if n.startswith('tests/') and not n.endswith('/')]))\n",
         package.string() + ".zip"},
        "");
    EXPECT_EQ(zip.out, "True " + std::to_string(2 * n) + "\n") << zip.err;
}

// Whether an ELF program names an interpreter (the dynamic loader): a static one does not.
bool names_an_interpreter(const fs::path& program)
{
    const std::string image = read_file(program);
    Elf64_Ehdr header;
    if (image.size() < sizeof header)
        return true;
    std::memcpy(&header, image.data(), sizeof header);
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        const std::size_t at = header.e_phoff + (std::size_t)i * header.e_phentsize;
        if (at + sizeof segment > image.size())
            return true;
        std::memcpy(&segment, image.data() + at, sizeof segment);
        if (segment.p_type == PT_INTERP)
            return true;
    }
    return false;
}

// What CMS's importer reads from the task folder: task.yaml (a Communication task on standard
// streams, the limits, the tests, the samples public), the tests as the legacy package's cases
// in order, the manager built and static with its source beside it (rebuilt by CMS's command
// without a warning), sol/, and the attachments; no other format's marker beside task.yaml.
TEST(CmsTask, HoldsWhatItsImporterReads)
{
    const fs::path task = CMS_PACKAGE_DIR;
    const LegacyFacts legacy = legacy_facts();
    const std::size_t n = legacy.cases.size();
    std::string publics;
    for (std::size_t i = 0; i < legacy.samples; ++i)
        publics += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(read_file(task / "task.yaml"), "name: sortprobe\ntitle: Distinct values by comparison\nn_input: " +
                                                 std::to_string(n) + "\ntime_limit: " +
                                                 std::to_string(legacy.time_limit_s) +
                                                 "\nmemory_limit: 256\nnum_processes: 1\nuser_io: std_io\n"
                                                 "public_testcases: " +
                                                 publics + "\ntoken_mode: disabled\nprimary_language: en\n");
    for (std::size_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        EXPECT_EQ(read_file(task / "input" / ("input" + k + ".txt")), read_file(legacy.cases[i])) << k;
        EXPECT_EQ(read_file(task / "output" / ("output" + k + ".txt")), read_file(answer_of(legacy.cases[i]))) << k;
    }
    EXPECT_FALSE(fs::exists(task / "input" / ("input" + std::to_string(n) + ".txt")));
    const fs::path manager = task / "check" / "manager";
    EXPECT_EQ(access(manager.c_str(), X_OK), 0);
    EXPECT_FALSE(names_an_interpreter(manager)) << "a static program runs in any sandbox";
    EXPECT_TRUE(fs::is_directory(task / "sol"));
    EXPECT_FALSE(fs::exists(task / "sol" / "stub.cpp")) << "a stub would make it another kind of task";
    EXPECT_TRUE(fs::is_regular_file(task / "att" / "testing_tool.py"));
    EXPECT_TRUE(fs::is_regular_file(task / "att" / "sortprobe.html"));
    for (const char* other : {"problem.json", "problem.xml", "problem.yaml"})
        EXPECT_FALSE(fs::exists(task / other)) << other;
    TempDir work;
    const std::string rebuilt =
        build_alone(task / "check" / "manager.cpp", "g++ -DEVAL -std=gnu++17 -O2 -pipe -static -s", work.path());
    EXPECT_FALSE(names_an_interpreter(rebuilt));
}

// Polygon and Codeforces build the interactor and the checker on Windows: each packaged source
// includes the standard library's headers and nothing else.
TEST(PolygonPackage, ItsProgramsAreStandardCpp)
{
    for (const char* file : {"interactor.cpp", "check.cpp"}) {
        std::istringstream source(read_file(fs::path(POLYGON_PACKAGE_DIR) / "files" / file));
        int includes = 0;
        for (std::string line; std::getline(source, line);) {
            std::smatch include;
            if (!std::regex_match(line, include, std::regex("\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"].*")))
                continue;
            ++includes;
            EXPECT_EQ(include[1], "<") << file << ": " << line;
            EXPECT_EQ(include[2].str().find_first_of("./"), std::string::npos) << file << ": " << line;
        }
        EXPECT_GT(includes, 5) << file;
    }
}

}  // namespace

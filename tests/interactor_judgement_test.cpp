// The interactor as a black box judging answers by what the replies prove: solutions that are
// right by luck are refused, sortprobe never is, the adversary finds a quicksort's worst case
// and repeats itself for a seed, and stress mode runs the same whatever the number of jobs.
#include <gtest/gtest.h>

#include "process.hpp"
#include "query_bound.hpp"

namespace {

// Puts the options before "--" and the solution's command after it, so that words such as
// "no-queries" or "quicksort" go to the solution and are never read as interactor options. Only
// the out field of the result is returned: callers judge a run by the wording of its verdict
// alone.
std::string verdict_of(const std::vector<std::string>& options, const std::vector<std::string>& command)
{
    std::vector<std::string> argv = {INTERACTOR_PATH};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("--");
    argv.insert(argv.end(), command.begin(), command.end());
    return run_process(argv, "", {}, 60000).out;
}

TEST(InteractorJudgement, GuessersAreRefusedEvenWhenRight)
{
    TempDir dir;
    struct Case {
        const char* values;
        const char* mode;
        const char* verdict;
    };
    // Each expected verdict stops at the opening parenthesis, because the run's figures follow it
    // and they change from run to run. In the first case the answer 1 is right for 7 7 7, but with
    // no queries nothing orders any two items, so 0 1 2 also fits and the answer is refused.
    const Case cases[] = {
        {"7 7 7", "no-queries",
         "WRONG: answered 1, but the replies allow 1 to 3 distinct values: no chain of replies orders items 1 and 2, "
         "and the values 0 1 2 fit every reply with 3 distinct (0 queries, exit status 0) ("},
        {"1 3 2", "neighbours-by-number",
         "WRONG: answered 3, but the replies allow 2 to 3 distinct values: no chain of replies orders items 1 and 3, "
         "and the values 0 1 0 fit every reply with 2 distinct (2 queries, exit status 0) ("},
        {"4 4 4 4", "neighbours-by-number", "OK: answered 1 with 3 queries ("},  // a chain of zeros proves it
        {"9", "no-queries", "OK: answered 1 with 0 queries ("},                   // one item needs no query
        {"", "no-queries", "OK: answered 0 with 0 queries ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " on " + c.values);
        write_file(dir.path() / "values", c.values);
        std::string out = verdict_of({"--values", (dir.path() / "values").string()}, {PLANTED_FAULT_PATH, c.mode});
        // rfind with position 0 is a starts-with test: it returns 0 only when the verdict begins
        // with the expected text.
        EXPECT_EQ(out.rfind(c.verdict, 0), 0u) << out;
    }
}

TEST(InteractorJudgement, SortprobeIsNeverRefused)
{
    TempDir dir;
    // The sets cover an empty set, one item, duplicates, sorted and reversed orders, and both ends
    // of the 64-bit range.
    const std::vector<std::string> sets = {"", "5", "5 5", "1 2", "2 1", "3 1 2", "7 7 7 7 7", "1 2 3 4 5 6 7 8",
                                           "8 7 6 5 4 3 2 1", "-9223372036854775808 9223372036854775807 0 0"};
    for (const std::string& values : sets) {
        write_file(dir.path() / "values", values);
        // The mode vector is taken by value because the --values pair is inserted at its front.
        // Each set is run once plainly and once against the adversary with seed 4.
        for (std::vector<std::string> mode : {std::vector<std::string>{}, {"--adversary", "--seed", "4"}}) {
            mode.insert(mode.begin(), {"--values", (dir.path() / "values").string()});
            std::string out = verdict_of(mode, {SORTPROBE_PATH});
            EXPECT_EQ(out.rfind("OK: ", 0), 0u) << values << ": " << out;
        }
    }
    // With 1009 items, the answer must equal the distinct count asked for, from all equal up to
    // all different.
    for (const char* distinct : {"1", "2", "17", "500", "1009"})
        for (const char* seed : {"1", "2"}) {
            std::string out = verdict_of({"--random", "1009", distinct, "--seed", seed, "--adversary"}, {SORTPROBE_PATH});
            EXPECT_EQ(out.rfind(std::string("OK: answered ") + distinct + " with ", 0), 0u) << out;
        }
}

TEST(InteractorJudgement, AdversaryPushesSortprobeToItsBound)
{
    std::string out = verdict_of({"--random", "1009", "1009", "--adversary"}, {SORTPROBE_PATH});
    long long bound = merge_sort_bound(1009) + 1008;  // the sort, then the counting pass
    // The bound is 10075, so merge_sort_bound(1009) must be 9067.
    EXPECT_EQ(bound, 10075);
    // The query count must equal the bound exactly, not just stay under it.
    EXPECT_EQ(out.rfind("OK: answered 1009 with " + std::to_string(bound) + " queries (", 0), 0u) << out;
}

TEST(InteractorJudgement, AdversaryFindsWhatRandomValuesHide)
{
    const std::vector<std::string> limit = {"--random", "1009", "1009", "--limit", "20000"};
    // Random values leave the quicksort within 20000 queries; adding --adversary to the same
    // options makes it go past that limit.
    std::string random = verdict_of(limit, {PLANTED_FAULT_PATH, "quicksort"});
    EXPECT_EQ(random.rfind("OK: answered 1009 with ", 0), 0u) << random;
    std::vector<std::string> adversary = limit;
    adversary.push_back("--adversary");
    std::string worst = verdict_of(adversary, {PLANTED_FAULT_PATH, "quicksort"});
    // The verdict names query 20001, the first query past the limit.
    EXPECT_EQ(worst.rfind("LIMIT: query 20001 exceeds the limit of 20000: ", 0), 0u) << worst;
}

TEST(InteractorJudgement, AdversaryRepeatsItselfForASeed)
{
    auto transcript = [](const char* seed) {
        std::string out = verdict_of({"--random", "40", "25", "--adversary", "--seed", seed, "--transcript", "-"},
                                     {SORTPROBE_PATH});
        // "--transcript -" writes the exchange to the output ahead of the verdict; cutting at the
        // last "OK: " keeps only the exchange, so transcripts can be compared.
        return out.substr(0, out.rfind("OK: "));
    };
    const std::string first = transcript("3");
    EXPECT_NE(first.find("> 40\n< 1 1 2\n"), std::string::npos) << first;
    // The same seed must give the same transcript byte for byte, and another seed must give a
    // different one.
    EXPECT_EQ(transcript("3"), first);
    EXPECT_NE(transcript("4"), first);
}

TEST(InteractorJudgement, RefusesTooManyItemsForTheAdversary)
{
    ProcessResult r = run_process({INTERACTOR_PATH, "--random", "10001", "3", "--adversary", "--", SORTPROBE_PATH}, "");
    // Status 2 comes with a usage message on standard error, and no solution is judged.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "interactor: --adversary takes at most 10000 items, not 10001\n");
    r = run_process({INTERACTOR_PATH, "--stress", "3", "--max-n", "10001", "--adversary", "--", SORTPROBE_PATH}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "interactor: --adversary takes at most 10000 items, so --max-n at most that, not 10001\n");
    // 10000 items are still accepted. With --limit 0 the run starts and fails at its first query,
    // which shows the size check let it through.
    std::string out =
        verdict_of({"--random", "10000", "10000", "--adversary", "--limit", "0"}, {PLANTED_FAULT_PATH, "quicksort"});
    EXPECT_EQ(out.rfind("LIMIT: query 1 exceeds the limit of 0", 0), 0u) << out;
}

// The report without its figures and times, which differ from run to run.
std::string without_figures(const std::string& report)
{
    std::string out;
    std::size_t at = 0;
    // Each " ms, CPU " marks one group of figures. The cut runs from the " (" before it through
    // the " MB)" after it, so "OK: answered 3 with 2 queries (12 ms, CPU 10 ms, 4 MB)" becomes
    // "OK: answered 3 with 2 queries".
    for (std::size_t open; (open = report.find(" ms, CPU ", at)) != std::string::npos;) {
        std::size_t start = report.rfind(" (", open), end = report.find(" MB)", open);
        out += report.substr(at, start - at);
        at = end + 4;
    }
    out += report.substr(at);
    // Only the first " runs (" is handled. The erase starts 5 bytes in, just past " runs", and
    // ends after " s)", so "in 12 runs (0.4 s)" becomes "in 12 runs".
    std::size_t shrink_time = out.find(" runs (");
    if (shrink_time != std::string::npos)
        out.erase(shrink_time + 5, out.find(" s)", shrink_time) + 3 - (shrink_time + 5));
    return out;
}

TEST(InteractorJudgement, StressShrinksAGuesserToTwoItems)
{
    TempDir dir;
    std::string save = (dir.path() / "case").string();
    ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "50", "--adversary", "--max-n", "30", "--save", save,
                                   "--", PLANTED_FAULT_PATH, "no-queries"},
                                  "", {}, 120000);
    // A failed stress run exits with status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" to n = 2, 1 distinct: WRONG: answered 1, but the replies allow 1 to 2 distinct values"),
              std::string::npos)
        << r.out;
    // The shrunk case is saved as the values alone: two equal items, which the guesser answers
    // without asking about them.
    EXPECT_EQ(read_file(save), "0 0\n");
    EXPECT_NE(r.out.find(" --adversary --seed "), std::string::npos) << "the replay names the run's adversary";
}

TEST(InteractorJudgement, StressOutcomeDoesNotDependOnTheJobs)
{
    struct Case {
        const char* mode;
        const char* seed;
        const char* max_n;
        const char* first_line;  // with the lowest failing run, found after many passing ones
    };
    const Case cases[] = {
        {"two-pairs", "2", "7", "FAILED: run 22 of 200 (seed 2, n = 7, 3 distinct): WRONG: "},
        {"skips-last-neighbour", "5", "60", "FAILED: run 8 of 200 (seed 5, n = 55, 43 distinct): WRONG: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        std::string reports[2], saved[2];
        // Each case is run with one job and then with two. After the figures are removed, the
        // report and the saved case must match.
        for (int jobs : {1, 2}) {
            std::string save = (dir.path() / "case").string();
            ProcessResult r = run_process({INTERACTOR_PATH, "--stress", "200", "--seed", c.seed, "--max-n", c.max_n,
                                           "--jobs", std::to_string(jobs), "--save", save, "--", PLANTED_FAULT_PATH, c.mode},
                                          "", {}, 120000);
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_EQ(r.out.rfind(c.first_line, 0), 0u) << r.out;
            // Index jobs - 1 puts the one-job run at 0 and the two-job run at 1.
            reports[jobs - 1] = without_figures(r.out);
            saved[jobs - 1] = read_file(save);
        }
        EXPECT_EQ(reports[0], reports[1]);
        EXPECT_EQ(saved[0], saved[1]);
    }
}

}  // namespace

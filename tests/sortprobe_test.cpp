// sortprobe as a black box: scripted replies for exact dialogues and refusals, and the local
// interactor for answers on many value sets, checked against an independent distinct count.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "process.hpp"
#include "query_bound.hpp"

namespace {

// Reference: the number of different values.
int distinct_count(const std::vector<long long>& values)
{
    // Counts with a std::set, independently of sortprobe; for example {2, 1, 2} gives 2.
    return (int)std::set<long long>(values.begin(), values.end()).size();
}

// Runs the sortprobe binary with `input` as its whole standard input and returns its stdout,
// stderr and exit status.
ProcessResult sortprobe(const std::string& input) { return run_process({SORTPROBE_PATH}, input); }

struct Dialogue {
    const char* name;
    const char* input;  // the count and every reply, as the interactor sends them
    const char* output;
};

// In the first dialogue the sort asks 1 2, 2 3 and 1 3, and then the counting pass asks 2 3 (reply
// -1, a new value) and 3 1 (reply 0, the same value), which gives the answer 2. Replies of 2, 100
// and -2147483648 lead to the same next query as a reply of 1. After a reply of 0 between items 1
// and 2, the pass asks "1 2 1", so item 2 comes first.
const Dialogue kDialogues[] = {
    {"values 2 1 2", "3\n1\n-1\n0\n-1\n0\n", "1 1 2\n1 2 3\n1 1 3\n1 2 3\n1 3 1\n2 2\n"},
    {"three equal values are reversed", "3\n0\n0\n0\n0\n", "1 1 2\n1 2 3\n1 3 2\n1 2 1\n2 1\n"},
    {"two items, smaller first", "2\n-1\n-1\n", "1 1 2\n1 1 2\n2 2\n"},
    {"two items, equal", "2\n0\n0\n", "1 1 2\n1 2 1\n2 1\n"},
    {"two items, greater first", "2\n1\n-1\n", "1 1 2\n1 2 1\n2 2\n"},
    {"reply 2 means greater", "2\n2\n-1\n", "1 1 2\n1 2 1\n2 2\n"},
    {"reply 100 means greater", "2\n100\n-1\n", "1 1 2\n1 2 1\n2 2\n"},
    {"the most negative reply means greater", "2\n-2147483648\n2147483647\n", "1 1 2\n1 2 1\n2 2\n"},
    {"whitespace before -1, replies on one line", "  2 \n\n \t -1 \r\n-1", "1 1 2\n1 1 2\n2 2\n"},
    {"signed and zero-padded numbers", "+02\n-01\n+0\n", "1 1 2\n1 1 2\n2 1\n"},
    {"one item asks nothing", "1\n", "2 1\n"},
    {"zero items have zero distinct values", "0\n", "2 0\n"},
};

// A complete dialogue must produce exactly the expected stdout, nothing on stderr, and exit status
// 0.
TEST(SortprobeDialogue, ExactLinesForScriptedReplies)
{
    for (const Dialogue& d : kDialogues) {
        SCOPED_TRACE(d.name);
        ProcessResult r = sortprobe(d.input);
        EXPECT_EQ(r.out, d.output);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

struct Refusal {
    const char* input;
    // Holds exactly the lines sortprobe writes before the fault; the tests compare stdout to it in
    // full.
    const char* output;  // the lines written before the fault
    const char* message;
};

void expect_refused(const Refusal& c)
{
    SCOPED_TRACE(c.input);
    ProcessResult r = sortprobe(c.input);
    EXPECT_EQ(r.out, c.output);
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
    // Every refusal exits with status 2 and writes its message on stderr followed by one newline.
    EXPECT_EQ(r.status, 2);
}

TEST(SortprobeRefusal, UnusableCountWritesNothing)
{
    // A number that does not fit in 32 bits fails with its own message before the range check:
    // 2147483647 gets the range message, while 2147483648 gets the 32-bit one.
    const Refusal cases[] = {
        {"", "", "sortprobe: cannot read the item count: end of input"},
        {" \n\t", "", "sortprobe: cannot read the item count: end of input"},
        {"abc", "", "sortprobe: cannot read the item count: not a decimal integer"},
        {"3x\n", "", "sortprobe: cannot read the item count: not a decimal integer"},
        {"-\n", "", "sortprobe: cannot read the item count: not a decimal integer"},
        {"3.0\n", "", "sortprobe: cannot read the item count: not a decimal integer"},
        {"-1\n", "", "sortprobe: item count -1 is outside 0..1009"},
        {"-2147483648\n", "", "sortprobe: item count -2147483648 is outside 0..1009"},
        {"1010\n", "", "sortprobe: item count 1010 is outside 0..1009"},
        {"2147483647\n", "", "sortprobe: item count 2147483647 is outside 0..1009"},
        {"2147483648\n", "", "sortprobe: cannot read the item count: outside the 32-bit range"},
        {"-2147483649\n", "", "sortprobe: cannot read the item count: outside the 32-bit range"},
        {"99999999999999999999999\n", "", "sortprobe: cannot read the item count: outside the 32-bit range"},
    };
    for (const Refusal& c : cases)
        expect_refused(c);
}

TEST(SortprobeRefusal, UnreadableReplyStopsAtOnce)
{
    const Refusal cases[] = {
        {"3\n", "1 1 2\n", "sortprobe: cannot read the reply to query 1 (1 1 2): end of input"},
        {"3\n1\n", "1 1 2\n1 2 3\n", "sortprobe: cannot read the reply to query 2 (1 2 3): end of input"},
        {"3\n1\n-1\n0\n-1\n", "1 1 2\n1 2 3\n1 1 3\n1 2 3\n1 3 1\n",
         "sortprobe: cannot read the reply to query 5 (1 3 1): end of input"},
        {"2\nyes\n", "1 1 2\n", "sortprobe: cannot read the reply to query 1 (1 1 2): not a decimal integer"},
        {"2\n-1x\n", "1 1 2\n", "sortprobe: cannot read the reply to query 1 (1 1 2): not a decimal integer"},
        {"2\n--1\n", "1 1 2\n", "sortprobe: cannot read the reply to query 1 (1 1 2): not a decimal integer"},
        {"2\n2147483648\n", "1 1 2\n", "sortprobe: cannot read the reply to query 1 (1 1 2): outside the 32-bit range"},
        {"2\n-2147483649\n", "1 1 2\n",
         "sortprobe: cannot read the reply to query 1 (1 1 2): outside the 32-bit range"},
    };
    for (const Refusal& c : cases)
        expect_refused(c);
}

TEST(SortprobeRefusal, VanishedInteractorEndsPromptlyWithFailure)
{
    // The interactor sends a count, closes its reading end and keeps our input open.
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps the pipes from leaking into the exec'd child except for the copies that dup2
    // makes onto 0, 1 and 2, which do not carry the flag.
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execl(SORTPROBE_PATH, SORTPROBE_PATH, (char*)nullptr);
        // _exit is used if exec fails, so the forked copy does not run the test process's exit
        // handlers.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // Closing the read end of sortprobe's stdout makes its first query write fail, while in[1]
    // stays open, so its input never reaches end of file.
    close(out[0]);
    close(err[1]);
    ASSERT_EQ(write(in[1], "500\n", 4), 4);
    int status = 0;
    bool ended = wait_bounded(pid, status, 10000);
    // in[1] is only closed after the wait, so sortprobe cannot have ended because its input ran
    // out.
    close(in[1]);
    // The parent's copy of err[1] is already closed, so this read ends once sortprobe's copy is
    // closed.
    std::string message = read_to_end(err[0]);
    ASSERT_TRUE(ended) << "sortprobe hung on a vanished interactor";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(message, "sortprobe: cannot write to the interactor: Broken pipe\n");
}

// One run against the local interactor, with the dialogue read back from its transcript.
struct Session {
    std::string verdict;
    std::vector<std::pair<int, int>> queries;
    // Stays -1 if the transcript has no answer line.
    long long answer = -1;
};

Session run_with_interactor(const std::vector<long long>& values)
{
    TempDir dir;
    std::ostringstream text;
    for (long long v : values)
        text << v << '\n';
    write_file(dir.path() / "values", text.str());
    // The interactor gets the values file and a transcript path, and runs sortprobe, given after
    // "--", as its solution; the interactor's own stdin is empty.
    ProcessResult r = run_process({INTERACTOR_PATH, "--values", (dir.path() / "values").string(), "--transcript",
                                   (dir.path() / "transcript").string(), "--", SORTPROBE_PATH},
                                  "");
    Session s;
    s.verdict = r.out;
    std::istringstream log(read_file(dir.path() / "transcript"));
    // Each transcript line is a mark and at least one token. Lines marked "<" come from sortprobe:
    // "1 x y" for a query and "2 k" for the answer. Any other line takes exactly two tokens, so
    // every reply and the count line must be a single number.
    for (std::string mark, kind; log >> mark >> kind;) {
        if (mark != "<")
            continue;
        if (kind == "1") {
            int x, y;
            log >> x >> y;
            s.queries.emplace_back(x, y);
        } else {
            log >> s.answer;
        }
    }
    return s;
}

// The answer is the distinct count, the query total is within the bound, and the counting
// pass walks one chain through every item in non-decreasing order of value.
void expect_sound_run(const std::vector<long long>& values)
{
    const long long n = (long long)values.size();
    Session s = run_with_interactor(values);
    ASSERT_EQ(s.verdict.rfind("OK: ", 0), 0u) << s.verdict;
    EXPECT_EQ(s.answer, n == 0 ? 0 : distinct_count(values));
    // The last n - 1 queries are the counting pass; every query before them belongs to the sort,
    // so the total may be at most merge_sort_bound(n) + n - 1.
    long long pass = std::max(n - 1, 0LL);
    ASSERT_LE((long long)s.queries.size(), merge_sort_bound(n) + pass);
    ASSERT_GE((long long)s.queries.size(), pass);
    std::vector<int> order;
    // Each pass query has to start at the item the previous one ended on. For the dialogue "1 2
    // 3", "1 3 1" this builds the order 2, 3, 1.
    for (std::size_t i = s.queries.size() - (std::size_t)pass; i < s.queries.size(); ++i) {
        if (!order.empty())
            ASSERT_EQ(order.back(), s.queries[i].first);
        else
            order.push_back(s.queries[i].first);
        order.push_back(s.queries[i].second);
    }
    // One item makes no pass queries, so it is added directly; with no items the order stays empty
    // and the checks below pass trivially.
    if (n == 1)
        order.push_back(1);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, the order must be exactly 1..n, so every item appears once.
    for (long long i = 0; i < (long long)sorted.size(); ++i)
        ASSERT_EQ(sorted[(std::size_t)i], i + 1) << "the counting pass is not over a permutation";
    // The values along the chain must never decrease; for values 2 1 2 and the order 2, 3, 1 they
    // are 1, 2, 2.
    for (std::size_t i = 1; i < order.size(); ++i)
        ASSERT_LE(values[(std::size_t)order[i - 1] - 1], values[(std::size_t)order[i] - 1]);
}

TEST(SortprobeAnswers, EveryValuePatternUpToFourItems)
{
    for (int n = 0; n <= 4; ++n) {
        // n items, each with a value from 0 to n-1, give n^n patterns: 256 for n = 4, and 1 (the
        // empty set) for n = 0.
        int patterns = 1;
        for (int i = 0; i < n; ++i)
            patterns *= n;
        for (int code = 0; code < patterns; ++code) {
            std::vector<long long> values;
            // Item i takes digit i of `code` written in base n.
            for (int i = 0, c = code; i < n; ++i, c /= n)
                values.push_back(c % n);
            SCOPED_TRACE(::testing::PrintToString(values));
            expect_sound_run(values);
        }
    }
}

TEST(SortprobeAnswers, SeededRandomSetsUpToCapacity)
{
    // A fixed seed makes the sets the same on every run. The sizes lie around 512 and reach 1009,
    // the largest count sortprobe accepts.
    std::mt19937_64 gen(20261211);
    const long long sizes[] = {5, 8, 17, 64, 100, 511, 512, 513, 1000, 1009};
    for (long long n : sizes) {
        for (long long spread : {1LL, 3LL, n / 2 + 1, n, 1'000'000'000'000LL}) {
            // The range runs from -spread/2 to spread - spread/2 - 1, which is exactly `spread`
            // values; a spread of 3 gives -1..1, and a spread of 1 makes every value 0.
            std::uniform_int_distribution<long long> pick(-spread / 2, spread - spread / 2 - 1);
            std::vector<long long> values((std::size_t)n);
            for (long long& v : values)
                v = pick(gen);
            SCOPED_TRACE("n=" + std::to_string(n) + " spread=" + std::to_string(spread));
            expect_sound_run(values);
        }
    }
}

TEST(SortprobeAnswers, QueryBoundIsReachedForDistinctValues)
{
    // Interleaved values make every merge ask a + b - 1 queries: the bound is tight.
    for (long long n : {2LL, 3LL, 8LL, 10LL}) {
        // Each run holds every other rank of its parent, so every merge alternates sides.
        std::vector<long long> rank((std::size_t)n);
        std::function<void(long long, long long, long long, long long)> assign =
            [&](long long l, long long r, long long first, long long step) {
                if (l == r) {
                    rank[(std::size_t)l] = first;
                    return;
                }
                long long mid = (l + r) / 2;
                assign(l, mid, first, step * 2);
                assign(mid + 1, r, first + step, step * 2);
            };
        assign(0, n - 1, 0, 1);
        Session s = run_with_interactor(rank);
        SCOPED_TRACE(n);
        // With n distinct ranks the expected total is the sort bound plus the n - 1 queries of the
        // pass, and the answer is n.
        EXPECT_EQ((long long)s.queries.size(), merge_sort_bound(n) + n - 1);
        EXPECT_EQ(s.answer, n);
    }
}

}  // namespace

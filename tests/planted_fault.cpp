// Distinct-count solutions with one planted fault each, for the interactor's stress mode, its
// rule that an answer must be proved by the replies, and the problem package's submissions.
// They speak the dialogue correctly, and end with status 0 when the referee stops talking to
// them (their input ends, or a write fails), so that a judge that reaps them before the referee
// still sees a wrong answer rather than a crash. Modes:
//   largest-repeats       counts by comparing each item with one item of each value seen, and
//                         answers one too many when there are five items or more and the largest
//                         value appears more than once (smallest failing case: 5 items, 1 value)
//   two-pairs             the same count, one too many when at least five items hold two
//                         values that each appear twice or more (smallest: 5 items, 2 values)
//   crash-at-four         the same count, but aborts once it has seen four different values
//                         (smallest: 4 items, 4 values)
//   every-third-run       the same count, one too many on every third run: a failure that
//                         comes and goes
//   no-queries            answers at once, 0 for no items and 1 otherwise: right by luck when
//                         every value is equal (smallest failing case: 2 items)
//   neighbours-by-number  asks about items 1 and 2, 2 and 3, ... and counts the changes: right
//                         by luck when equal values happen to stand together
//   skips-last-neighbour  sorts, but takes the last neighbouring pair as equal without asking
//   quicksort             right, but sorts with the first item as pivot: quadratic against an
//                         adversary
//   never-answers         reads the count and computes forever
//   spin-after-answer     right, then computes forever without closing its output
//   crash-after-answer    right, then aborts
// Compiled with PLANTED_MODE defined (a string), that is the mode, whatever the arguments:
// judges start a submission without any. With $PLANTED_ARGS set, every argument is written to
// that file, each ended by a NUL byte, so that a test can see them arrive intact; with
// $PLANTED_FAULT_STATE set, the runs are counted in that file.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static int ask(int x, int y)
{
    std::printf("1 %d %d\n", x, y);
    std::fflush(stdout);
    int reply;
    if (std::scanf("%d", &reply) != 1)
        std::exit(0);  // the referee has stopped talking to us
    return reply;
}

static void answer(long k)
{
    std::printf("2 %ld\n", k);
    std::fflush(stdout);
}

// The number of this run, kept in a file from run to run.
static long next_run()
{
    const char* path = std::getenv("PLANTED_FAULT_STATE");
    long runs = 0;
    if (std::FILE* f = path ? std::fopen(path, "r") : nullptr) {
        if (std::fscanf(f, "%ld", &runs) != 1)
            runs = 0;
        std::fclose(f);
    }
    if (std::FILE* f = path ? std::fopen(path, "w") : nullptr) {
        std::fprintf(f, "%ld\n", runs + 1);
        std::fclose(f);
    }
    return runs;
}

// Counts by comparing every item with one item of each value seen so far, then orders those
// items, so that the replies prove the count.
static long count_by_representatives(int n, bool is(const char*), bool crash_at_four, long run)
{
    std::vector<int> first, items;  // one item of each value seen, and how many items have it
    for (int i = 1; i <= n; ++i) {
        std::size_t j = 0;
        while (j < first.size() && ask(i, first[j]) != 0)
            ++j;
        if (j == first.size()) {
            first.push_back(i);
            items.push_back(0);
        }
        ++items[j];
        if (crash_at_four && first.size() == 4)
            std::abort();
    }
    std::size_t largest = 0;
    for (std::size_t j = 1; j < first.size(); ++j)
        if (ask(first[j], first[largest]) > 0)
            largest = j;
    long k = (long)first.size();
    long pairs = 0;
    for (int count : items)
        pairs += count >= 2;
    if (is("largest-repeats") && n >= 5 && items[largest] > 1)
        ++k;
    if (is("two-pairs") && n >= 5 && pairs >= 2)
        ++k;
    if (is("every-third-run") && run % 3 == 0)
        ++k;
    return k;
}

// Sorts items 1..n by their replies: top-down merge sort, or quicksort with the first item as
// pivot (three ways: smaller, equal, greater).
static void merge_sort(std::vector<int>& p, std::size_t lo, std::size_t hi)
{
    if (hi - lo < 2)
        return;
    std::size_t mid = (lo + hi + 1) / 2;
    merge_sort(p, lo, mid);
    merge_sort(p, mid, hi);
    std::vector<int> merged;
    std::size_t i = lo, j = mid;
    while (i < mid || j < hi)
        merged.push_back(j == hi || (i < mid && ask(p[i], p[j]) == -1) ? p[i++] : p[j++]);
    std::copy(merged.begin(), merged.end(), p.begin() + (long)lo);
}

static std::vector<int> quicksort(const std::vector<int>& items)
{
    if (items.size() < 2)
        return items;
    std::vector<int> smaller, equal{items[0]}, greater;
    for (std::size_t i = 1; i < items.size(); ++i) {
        int r = ask(items[i], items[0]);
        (r == -1 ? smaller : r == 0 ? equal : greater).push_back(items[i]);
    }
    std::vector<int> sorted = quicksort(smaller);
    sorted.insert(sorted.end(), equal.begin(), equal.end());
    std::vector<int> rest = quicksort(greater);
    sorted.insert(sorted.end(), rest.begin(), rest.end());
    return sorted;
}

[[noreturn]] static void spin()
{
    for (volatile unsigned long turn = 0;; turn = turn + 1) {
    }
}

static const char* mode;
static bool is(const char* name) { return std::strcmp(mode, name) == 0; }

int main(int argc, char** argv)
{
#ifdef PLANTED_MODE
    (void)argc;
    (void)argv;
    mode = PLANTED_MODE;
#else
    mode = argc > 1 ? argv[1] : "";
    if (std::FILE* f = std::getenv("PLANTED_ARGS") ? std::fopen(std::getenv("PLANTED_ARGS"), "w") : nullptr) {
        for (int i = 1; i < argc; ++i)
            std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
        std::fclose(f);
    }
#endif
    std::signal(SIGPIPE, SIG_IGN);  // a write to a referee that has gone fails, and the next read ends us
    const long run = next_run();
    int n;
    if (std::scanf("%d", &n) != 1)
        return 0;
    if (is("never-answers"))
        spin();
    if (is("no-queries")) {
        answer(n > 0 ? 1 : 0);
        return 0;
    }
    std::vector<int> order;
    for (int i = 1; i <= n; ++i)
        order.push_back(i);
    if (is("quicksort"))
        order = quicksort(order);
    else if (is("skips-last-neighbour") || is("spin-after-answer") || is("crash-after-answer"))
        merge_sort(order, 0, order.size());
    else if (!is("neighbours-by-number")) {
        answer(count_by_representatives(n, is, is("crash-at-four"), run));
        return 0;
    }
    long k = n > 0 ? 1 : 0;
    for (int i = 0; i + 1 < n; ++i)
        if (!(is("skips-last-neighbour") && i + 2 == n))
            k += ask(order[(std::size_t)i], order[(std::size_t)i + 1]) != 0;
    answer(k);
    if (is("spin-after-answer"))
        spin();
    if (is("crash-after-answer"))
        std::abort();
    return 0;
}

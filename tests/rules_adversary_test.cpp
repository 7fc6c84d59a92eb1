// The adversary on its own: its replies always fit one order of the value classes, it pushes
// top-down merge sort to exactly its worst case and a first-pivot quicksort to n(n - 1) / 2,
// and the same seed gives the same dialogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <random>

#include "adversary.hpp"
#include "query_bound.hpp"

namespace {

using Ask = std::function<int(long long, long long)>;

// Reference sorts counting their queries: sortprobe's top-down merge sort over inclusive bounds
// (left run longer by one), and quicksort with the first item as pivot.
long long merge_sort(std::vector<long long>& p, long long l, long long r, const Ask& ask)
{
    // A run of one item needs no query; the recursion only ever calls this with l <= r, since each
    // split leaves both halves non-empty.
    if (l >= r)
        return 0;
    // Rounding down gives the left run the extra item on odd lengths: for l = 1, r = 3, mid = 2,
    // so the runs are [1, 2] and [3].
    long long mid = (l + r) / 2;
    // Both halves are sorted first, and their query counts are added to those made by this merge.
    long long asked = merge_sort(p, l, mid, ask) + merge_sort(p, mid + 1, r, ask);
    std::vector<long long> c;
    for (long long i = l, j = mid + 1; i <= mid || j <= r;) {
        // The comma expression counts a query only when both runs still have items. Once one run
        // is empty, the rest of the other is copied without asking. A reply of -1 takes the left
        // item, and 0 or 1 takes the right one.
        if (j > r || (i <= mid && (++asked, ask(p[(std::size_t)i], p[(std::size_t)j]) == -1)))
            c.push_back(p[(std::size_t)i++]);
        else
            c.push_back(p[(std::size_t)j++]);
    }
    // The merged run holds r - l + 1 items and is written back over positions l to r.
    std::copy(c.begin(), c.end(), p.begin() + l);
    return asked;
}

// Each call compares every other item once with the pivot items[0], which is size - 1 queries. A
// reply below zero sends the item to `smaller`, and 0 or 1 sends it to `greater`.
long long quicksort(const std::vector<long long>& items, const Ask& ask)
{
    if (items.size() < 2)
        return 0;
    std::vector<long long> smaller, greater;
    for (std::size_t i = 1; i < items.size(); ++i)
        (ask(items[i], items[0]) < 0 ? smaller : greater).push_back(items[i]);
    // When the pivot is always the least, 3 items cost 2 + 1 + 0 = 3 queries, which is every one
    // of the 3 pairs.
    return (long long)items.size() - 1 + quicksort(smaller, ask) + quicksort(greater, ask);
}

// Item numbers start at 1, so callers ask for n + 1 values and leave slot 0 unused.
std::vector<long long> all_different(long long n)
{
    std::vector<long long> v((std::size_t)n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

struct Asked {
    long long x, y;
    int reply;
};

// Whether some order of the value classes fits every reply: equal values stay equal, different
// ones get different ranks (brute force over the orders).
bool some_class_order_fits(const std::vector<long long>& values, const std::vector<Asked>& asked)
{
    // `classes` are the distinct values in ascending order, and `rank` gives each class a rank.
    // next_permutation walks every order from the identity onward. With values drawn from four
    // classes, that is at most 24 orders.
    std::vector<long long> classes(values);
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    std::vector<long long> rank(classes.size());
    std::iota(rank.begin(), rank.end(), 0);
    do {
        auto rank_of = [&](long long item) {
            // An item number is 1-based; its value is found among `classes` by binary search to
            // get its class index.
            auto at = std::lower_bound(classes.begin(), classes.end(), values[(std::size_t)item - 1]);
            return rank[(std::size_t)(at - classes.begin())];
        };
        bool all = true;
        for (const Asked& a : asked) {
            long long d = rank_of(a.x) - rank_of(a.y);
            // The sign of the rank difference must equal the reply. Items of one class share a
            // rank, so they can only fit a reply of 0.
            all = all && ((d > 0) - (d < 0)) == a.reply;
        }
        if (all)
            return true;
    } while (std::next_permutation(rank.begin(), rank.end()));
    return false;
}

TEST(RefereeAdversary, RepliesFitOneOrderOfTheValueClasses)
{
    std::mt19937_64 gen(11);
    for (int round = 0; round < 300; ++round) {
        // Between 1 and 7 items, each with one of four values from -1500 to 1500, so repeats are
        // common. Queries may repeat a pair or ask an item against itself.
        long long n = 1 + (long long)(gen() % 7);
        std::vector<long long> values((std::size_t)n);
        for (long long& v : values)
            v = (long long)(gen() % 4) * 1000 - 1500;
        Adversary adversary(values, gen());
        std::vector<Asked> asked;
        for (int q = 0; q < 25; ++q) {
            long long x = 1 + (long long)(gen() % (unsigned long long)n), y = 1 + (long long)(gen() % (unsigned long long)n);
            int r = adversary.reply(x, y);
            asked.push_back({x, y, r});
            EXPECT_EQ(r == 0, values[(std::size_t)x - 1] == values[(std::size_t)y - 1]) << "equal values stay one class";
        }
        ASSERT_TRUE(some_class_order_fits(values, asked)) << ::testing::PrintToString(values);
    }
}

TEST(RefereeAdversary, LargeDialoguesStayConsistentWithTheOrderTheySort)
{
    for (long long n : {200LL, 1009LL}) {
        std::mt19937_64 gen((unsigned long long)n);
        std::vector<long long> values((std::size_t)n);
        for (long long& v : values)
            v = (long long)(gen() % (unsigned long long)(n / 3));
        Adversary adversary(values, 7);
        std::vector<Asked> asked;
        Ask ask = [&](long long x, long long y) {
            int r = adversary.reply(x, y);
            asked.push_back({x, y, r});
            return r;
        };
        for (int q = 0; q < 3000; ++q)
            ask(1 + (long long)(gen() % (unsigned long long)n), 1 + (long long)(gen() % (unsigned long long)n));
        // Only positions 1 to n are sorted; slot 0 keeps item 0, which is never asked about.
        std::vector<long long> p = all_different(n + 1);
        merge_sort(p, 1, n, ask);
        // Every reply, the random ones before the sort included, agrees with the sorted order.
        std::vector<long long> position((std::size_t)n + 1);
        for (long long i = 1; i <= n; ++i)
            position[(std::size_t)p[(std::size_t)i]] = i;
        for (long long i = 1; i < n; ++i) {
            // These checks go through `ask`, so they are also logged and compared with the final
            // order below.
            int r = ask(p[(std::size_t)i], p[(std::size_t)i + 1]);
            ASSERT_LE(r, 0) << "the sorted order is not ascending at " << i;
        }
        for (const Asked& a : asked) {
            // Equal items may sit in either order, so only replies of -1 and 1 constrain their
            // positions.
            if (a.reply == 0)
                continue;
            bool x_first = position[(std::size_t)a.x] < position[(std::size_t)a.y];
            ASSERT_EQ(x_first, a.reply < 0) << a.x << " " << a.y;
        }
    }
}

TEST(RefereeAdversary, PushesMergeSortToItsWorstCase)
{
    std::vector<long long> sizes(64);
    std::iota(sizes.begin(), sizes.end(), 1);
    // Every size from 1 to 64, plus sizes around 256 and a few larger ones. Each count must equal
    // merge_sort_bound(n).
    sizes.insert(sizes.end(), {100, 255, 256, 257, 1000, 1009});
    for (long long n : sizes) {
        Adversary adversary(all_different(n), 3);
        std::vector<long long> p = all_different(n + 1);
        long long asked = merge_sort(p, 1, n, [&](long long x, long long y) { return adversary.reply(x, y); });
        EXPECT_EQ(asked, merge_sort_bound(n)) << "n = " << n;
    }
}

TEST(RefereeAdversary, PushesFirstPivotQuicksortToEveryPair)
{
    for (long long n : {1LL, 2LL, 3LL, 10LL, 41LL, 200LL}) {
        Adversary adversary(all_different(n), 9);
        std::vector<long long> items = all_different(n + 1);
        // Dropping 0 leaves the items 1 to n.
        items.erase(items.begin());
        // Every pair compared once: for n = 10 that is 45 queries, and for n = 1 none.
        EXPECT_EQ(quicksort(items, [&](long long x, long long y) { return adversary.reply(x, y); }), n * (n - 1) / 2)
            << "n = " << n;
    }
}

TEST(RefereeAdversary, SameSeedSameDialogue)
{
    // Twelve values with two repeated, so some replies are fixed at 0 by the values themselves.
    const std::vector<long long> values = {5, 1, 5, 9, 2, 2, 7, 3, 8, 0, 4, 6};
    auto dialogue = [&](unsigned long long seed) {
        Adversary adversary(values, seed);
        // The queries come from a fixed seed, so only the adversary's seed differs between
        // dialogues.
        std::mt19937_64 queries(1);
        std::vector<int> replies;
        for (int q = 0; q < 60; ++q)
            replies.push_back(adversary.reply(1 + (long long)(queries() % 12), 1 + (long long)(queries() % 12)));
        return replies;
    };
    EXPECT_EQ(dialogue(4), dialogue(4));
    // At least one of the 60 replies must differ between seeds 4 and 5.
    EXPECT_NE(dialogue(4), dialogue(5)) << "the seed breaks ties";
}

}  // namespace

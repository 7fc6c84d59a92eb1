// The rule that an answer must be proved by the replies, on its own: the counts that the value
// sets fitting a dialogue's replies can have, against brute force over every value set.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

#include "proof.hpp"

namespace {

struct Reply {
    long long x, y;
    int reply;  // -1: x smaller, 0 equal, 1 greater
};

// Maps a difference to -1, 0 or 1, the same encoding the replies use.
int sign(long long v) { return (v > 0) - (v < 0); }

bool fits(const std::vector<long long>& values, const std::vector<Reply>& replies)
{
    // Item numbers are 1-based. A set fits only when every reply matches the sign of its two
    // values' difference, including repeated queries and an item asked against itself.
    for (const Reply& r : replies)
        if (sign(values[(std::size_t)r.x - 1] - values[(std::size_t)r.y - 1]) != r.reply)
            return false;
    return true;
}

long long naive_distinct(const std::vector<long long>& values)
{
    // The number of distinct values, which is the count that prove() bounds.
    return (long long)std::set<long long>(values.begin(), values.end()).size();
}

// The next value set in {0..n-1}^n after v, counting like an odometer; false after the last.
bool next_value_set(std::vector<long long>& v, long long n)
{
    // The first item is the lowest digit: for n = 2 the sets go {0,0}, {1,0}, {0,1}, {1,1}, then
    // false. With n = 0 the vector is empty and it returns false at once, so the do-while still
    // checks the single empty set.
    for (long long& digit : v) {
        if (++digit < n)
            return true;
        digit = 0;
    }
    return false;
}

// Reference: every value set in {0..n-1}^n, and what those that fit every reply allow.
struct Allowed {
    // The extremes start out of range, so the first fitting set sets both.
    long long least = LLONG_MAX, most = -1;
    bool order[2] = {false, false};  // for items a and b: a fitting set with a < b, one with a > b
};

// Values up to n - 1 suffice, because n items have at most n distinct values and any fitting set
// can be renumbered by rank. An `a` of 0 means no pair is checked.
Allowed naive_allowed(long long n, const std::vector<Reply>& replies, long long a = 0, long long b = 0)
{
    Allowed allowed;
    std::vector<long long> v((std::size_t)n, 0);
    do {
        if (fits(v, replies)) {
            allowed.least = std::min(allowed.least, naive_distinct(v));
            allowed.most = std::max(allowed.most, naive_distinct(v));
            // Records whether some fitting set puts a below b, and whether some puts it above.
            if (a > 0) {
                allowed.order[0] = allowed.order[0] || v[(std::size_t)a - 1] < v[(std::size_t)b - 1];
                allowed.order[1] = allowed.order[1] || v[(std::size_t)a - 1] > v[(std::size_t)b - 1];
            }
        }
    } while (next_value_set(v, n));
    return allowed;
}

ReplyLog log_of(const std::vector<Reply>& replies)
{
    ReplyLog log;
    for (const Reply& r : replies)
        log.add(r.x, r.y, r.reply);
    return log;
}

// What prove() says of the replies holds for every value set, checked one by one.
void expect_agrees_with_brute_force(long long n, const std::vector<Reply>& replies)
{
    // The pair that prove() names as unordered is passed on, so brute force can confirm both
    // orders are possible.
    Proof p = prove(n, log_of(replies));
    Allowed allowed = naive_allowed(n, replies, p.unordered_x, p.unordered_y);
    EXPECT_EQ(p.least, allowed.least);
    EXPECT_EQ(p.most, allowed.most);
    EXPECT_TRUE(fits(p.by_level, replies));
    EXPECT_TRUE(fits(p.by_position, replies));
    EXPECT_EQ(naive_distinct(p.by_level), p.least);
    EXPECT_EQ(naive_distinct(p.by_position), p.most);
    if (!p.determined()) {
        // Undetermined means some pair may go either way; brute force must find a fitting set for
        // each order.
        EXPECT_TRUE(allowed.order[0] && allowed.order[1])
            << "items " << p.unordered_x << " and " << p.unordered_y << " are ordered by some chain";
        EXPECT_NE(p.unordered_x, p.unordered_y);
        EXPECT_GE(std::min(p.unordered_x, p.unordered_y), 1);
        EXPECT_LE(std::max(p.unordered_x, p.unordered_y), n);
    }
}

TEST(RefereeProof, HandPickedDialogues)
{
    struct Case {
        const char* what;
        long long n;
        std::vector<Reply> replies;
        long long least, most;
        long long unordered_x, unordered_y;  // when not determined
    };
    // For example, "neighbours by number on 1 3 2" has item 2 above both others. Items 1 and 3 may
    // be equal (2 values) or different (3 values), so 1 and 3 are left unordered.
    const Case cases[] = {
        {"no items", 0, {}, 0, 0, 0, 0},
        {"one item, nothing asked", 1, {}, 1, 1, 0, 0},
        {"a guess on three equal items: nothing asked", 3, {}, 1, 3, 1, 2},
        {"all equal, by a chain of zeros", 3, {{1, 2, 0}, {3, 2, 0}}, 1, 1, 0, 0},
        {"neighbours by number on 1 3 2", 3, {{1, 2, -1}, {2, 3, 1}}, 2, 3, 1, 3},
        {"a sorted chain", 3, {{1, 2, -1}, {2, 3, -1}}, 3, 3, 0, 0},
        {"the same chain, asked the other way round", 3, {{2, 1, 1}, {3, 2, 1}}, 3, 3, 0, 0},
        {"two above one: unordered above", 3, {{1, 2, -1}, {1, 3, -1}}, 2, 3, 2, 3},
        {"an equal pair below a third", 3, {{1, 2, 0}, {3, 1, -1}}, 2, 2, 0, 0},
        {"a chain with an item never asked", 4, {{1, 2, -1}, {2, 3, -1}}, 3, 4, 1, 4},
        {"two chains of equal pairs", 4, {{1, 2, 0}, {3, 4, 0}}, 1, 2, 1, 3},
        {"a repeated query counts once", 2, {{1, 2, -1}, {2, 1, 1}, {1, 2, -1}}, 2, 2, 0, 0},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's description.
        SCOPED_TRACE(c.what);
        Proof p = prove(c.n, log_of(c.replies));
        EXPECT_EQ(p.least, c.least);
        EXPECT_EQ(p.most, c.most);
        // The answer counts as determined exactly when the least and most counts agree.
        EXPECT_EQ(p.determined(), c.least == c.most);
        if (!p.determined()) {
            EXPECT_EQ(p.unordered_x, c.unordered_x);
            EXPECT_EQ(p.unordered_y, c.unordered_y);
        }
        expect_agrees_with_brute_force(c.n, c.replies);
    }
}

// Every hidden value set over up to four items, and every set of pairs asked about it.
TEST(RefereeProof, EveryDialogueOfUpToFourItemsAgreesWithBruteForce)
{
    // Up to n = 4 there are 6 pairs, so 64 choices of pairs asked for each of the 256 hidden sets.
    for (long long n = 0; n <= 4; ++n) {
        std::vector<std::pair<long long, long long>> pairs;
        for (long long x = 1; x <= n; ++x)
            for (long long y = x + 1; y <= n; ++y)
                pairs.push_back({x, y});
        std::vector<long long> truth((std::size_t)n, 0);
        do {
            // Bit i of `asked` says whether pair i was asked. Replies come from `truth`, so at
            // least that set always fits.
            for (unsigned asked = 0; asked < (1U << pairs.size()); ++asked) {
                std::vector<Reply> replies;
                for (std::size_t i = 0; i < pairs.size(); ++i)
                    if (asked >> i & 1) {
                        auto [x, y] = pairs[i];
                        replies.push_back({x, y, sign(truth[(std::size_t)x - 1] - truth[(std::size_t)y - 1])});
                    }
                SCOPED_TRACE(::testing::PrintToString(truth) + " asked " + std::to_string(asked));
                expect_agrees_with_brute_force(n, replies);
                // Stops at the first failing dialogue so the output names just one.
                if (HasFailure())
                    return;
            }
        } while (next_value_set(truth, n));
    }
}

TEST(RefereeProof, SeededDialoguesOfFiveItemsAgreeWithBruteForce)
{
    std::mt19937_64 gen(5);
    for (int round = 0; round < 400; ++round) {
        std::vector<long long> truth(5);
        for (long long& v : truth)
            v = (long long)(gen() % 5);
        std::vector<Reply> replies;
        // Up to 11 random queries, with repeats and self-pairs allowed. Brute force covers 5^5 =
        // 3125 sets each round.
        for (int q = (int)(gen() % 12); q > 0; --q) {
            long long x = (long long)(gen() % 5) + 1, y = (long long)(gen() % 5) + 1;
            replies.push_back({x, y, sign(truth[(std::size_t)x - 1] - truth[(std::size_t)y - 1])});
        }
        SCOPED_TRACE(::testing::PrintToString(truth));
        expect_agrees_with_brute_force(5, replies);
        if (HasFailure())
            return;
    }
}

TEST(RefereeProof, ReplyLogKeepsDistinctPairsInSixteenBytesEach)
{
    ReplyLog log(300);
    const std::size_t first_table = log.capacity();
    // The first table's capacity is 16 per item it was sized for: 4800 for 300.
    EXPECT_EQ(first_table, 16u * 300);
    for (long long x = 1; x <= 300; ++x)
        for (long long y = 1; y <= 300; ++y) {
            log.add(x, y, sign(x - y));
            if (log.capacity() > first_table) {
                // Once the table has grown, its capacity must stay at most twice the number of
                // pairs.
                ASSERT_LE(log.capacity() * 8, 16 * log.pairs()) << "after pair " << x << " " << y;
            }
        }
    // Both orders of each pair and the 300 self-pairs: 300 * 301 / 2 = 45150 distinct pairs.
    EXPECT_EQ(log.pairs(), 300u * 301 / 2) << "(x, y) and (y, x) are one pair";
    std::size_t seen = 0;
    // Each stored pair is reported once, smaller item first, with the reply as seen from that
    // item.
    log.each([&](long long x, long long y, int reply) {
        ++seen;
        EXPECT_LE(x, y);
        EXPECT_EQ(reply, sign(x - y));
    });
    EXPECT_EQ(seen, log.pairs());
}

// The log grows before it is three quarters full, so that a search meets few taken slots on
// its way; and a pair asked again takes no room.
TEST(RefereeProof, ReplyLogGrowsBeforeItIsNearlyFull)
{
    ReplyLog log(100);
    std::size_t grown = 0, capacity = log.capacity();
    for (long long x = 1; x <= 400; ++x)
        for (long long y = x + 1; y <= 400; ++y) {
            // Each pair is added in both orientations, but only the first takes a slot.
            log.add(x, y, -1);
            log.add(y, x, 1);
            // Pairs may fill at most three quarters of the capacity after every single add.
            ASSERT_LE(4 * log.pairs(), 3 * log.capacity()) << "after pair " << x << " " << y;
            grown += log.capacity() != capacity;
            capacity = log.capacity();
        }
    EXPECT_EQ(log.pairs(), 400u * 399 / 2);
    EXPECT_GE(grown, 5u) << "through several growths";
}

TEST(RefereeProof, ReplyLogSearchesOnPastItsLastSlot)
{
    ReplyLog log;
    const std::size_t last = log.capacity() - 1;
    std::vector<std::pair<long long, long long>> at_end;
    // Three pairs whose home is the last slot. The second and third cannot take it and must be
    // placed by searching on past it.
    for (long long y = 2; at_end.size() < 3; ++y)
        if (log.home(1, y) == last)
            at_end.push_back({1, y});
    for (auto [x, y] : at_end)
        log.add(x, y, -1);
    // Asking reversed must find the stored entries: the count stays 3 and the stored reply stays
    // -1.
    for (auto [x, y] : at_end)
        log.add(y, x, 1);  // the same pairs again, found past the end
    EXPECT_EQ(log.pairs(), 3u);
    std::size_t seen = 0;
    log.each([&](long long x, long long y, int reply) {
        seen += std::find(at_end.begin(), at_end.end(), std::pair<long long, long long>{x, y}) != at_end.end();
        EXPECT_EQ(reply, -1);
    });
    EXPECT_EQ(seen, 3u);
}

TEST(RefereeProof, ReplyLogHoldsItemsUpToThe31BitLimit)
{
    // 2^31 - 1, the largest item number tested.
    const long long top = 2147483647;
    ReplyLog log;
    // Given larger item first, it comes back as (1, top) with the reply flipped to -1.
    log.add(top, 1, 1);
    log.add(top - 1, top, 0);
    std::vector<Reply> got;
    log.each([&](long long x, long long y, int reply) { got.push_back({x, y, reply}); });
    ASSERT_EQ(got.size(), 2u);
    // The order in which `each` reports pairs is not relied on, so they are sorted by x first.
    std::sort(got.begin(), got.end(), [](const Reply& a, const Reply& b) { return a.x < b.x; });
    EXPECT_EQ(got[0].x, 1);
    EXPECT_EQ(got[0].y, top);
    EXPECT_EQ(got[0].reply, -1);
    EXPECT_EQ(got[1].x, top - 1);
    EXPECT_EQ(got[1].y, top);
    EXPECT_EQ(got[1].reply, 0);
}

}  // namespace

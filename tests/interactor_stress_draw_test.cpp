// Stress mode's drawing and shrinking on their own, without processes: every shape and size band
// the README names is drawn, each value set has the shape it claims, and shrinking ends in a
// case that no single step makes smaller while it keeps failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "stress.hpp"

namespace {

long long distinct(const std::vector<long long>& v) { return (long long)std::set<long long>(v.begin(), v.end()).size(); }

// The lengths of the maximal runs of equal neighbours.
std::vector<std::size_t> run_lengths(const std::vector<long long>& v)
{
    std::vector<std::size_t> runs;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (i == 0 || v[i] != v[i - 1])
            runs.push_back(1);
        else
            ++runs.back();
    return runs;
}

// Reference: whether a value set has the shape it was drawn as.
bool has_shape(Shape shape, const std::vector<long long>& v)
{
    const long long n = (long long)v.size();
    switch (shape) {
    case Shape::kAllEqual: return distinct(v) <= 1;
    case Shape::kAllDifferent: return distinct(v) == n;
    case Shape::kFewValues:
        return std::all_of(v.begin(), v.end(), [](long long x) { return x >= 0 && x <= 2; });
    case Shape::kSorted: return std::is_sorted(v.begin(), v.end());
    case Shape::kReversed: return std::is_sorted(v.rbegin(), v.rend());
    case Shape::kRuns: {
        std::vector<std::size_t> runs = run_lengths(v);
        bool short_runs = std::all_of(runs.begin(), runs.end(), [](std::size_t r) { return r <= 8; });
        bool some_repeat = n < 24 || std::any_of(runs.begin(), runs.end(), [](std::size_t r) { return r > 1; });
        return short_runs && some_repeat && (n < 24 || (long long)runs.size() < n * 3 / 4);
    }
    case Shape::kRandom:
        return std::all_of(v.begin(), v.end(), [n](long long x) { return x >= -(n / 2) && x <= n / 2; });
    }
    return false;
}

TEST(StressDraw, EveryShapeAndSizeBandAppearsAndEachSetHasItsShape)
{
    const long long max_n = 1009, draws = 2000;
    std::map<Shape, int> shapes;
    int empty = 0, full = 0, small = 0, large = 0;
    for (long long i = 0; i < draws; ++i) {
        DrawnCase c = draw_case(7, i, max_n);
        const long long n = (long long)c.values.size();
        ASSERT_LE(n, max_n);
        ASSERT_TRUE(has_shape(c.shape, c.values)) << "run " << i << " shape " << (int)c.shape;
        ++shapes[c.shape];
        empty += n == 0;
        full += n == max_n;
        small += n >= 1 && n <= 8;
        large += n > 64;
    }
    for (int s = 0; s < kShapes; ++s)
        EXPECT_GT(shapes[(Shape)s], draws / kShapes / 2) << "shape " << s;
    // The boundary sizes about one run in twenty; small and large sizes about as often as each other.
    EXPECT_GT(empty, draws / 60);
    EXPECT_GT(full, draws / 60);
    EXPECT_LT(empty + full, draws / 10);
    EXPECT_GT(small, draws / 4);
    EXPECT_GT(large, draws / 4);
    EXPECT_LT(std::abs(small - large), draws / 10);
}

// Small runs have up to 8 items and middling ones up to 64: a size just past a band's end is
// drawn only by the bands above it, far less often than the band's last size.
TEST(StressDraw, SizeBandsEndWhereTheySay)
{
    std::map<long long, int> sizes;
    for (long long i = 0; i < 20000; ++i)
        ++sizes[(long long)draw_case(5, i, 1009).values.size()];
    for (long long end : {8, 64}) {
        EXPECT_GT(sizes[end], 3 * sizes[end + 1]) << "sizes " << end << " and " << end + 1;
        EXPECT_GT(sizes[end + 1], 0) << "a band above draws it";
    }
}

TEST(StressDraw, ShapesHoldAtTheirSizesEdgesAndForSmallMaxima)
{
    for (long long max_n : {0LL, 1LL, 2LL, 9LL})
        for (long long i = 0; i < 300; ++i) {
            DrawnCase c = draw_case(3, i, max_n);
            ASSERT_LE((long long)c.values.size(), max_n);
            ASSERT_TRUE(has_shape(c.shape, c.values)) << "max_n " << max_n << ", run " << i;
        }
}

TEST(StressDraw, SameSeedAndRunSameCase)
{
    for (long long i = 0; i < 50; ++i) {
        DrawnCase a = draw_case(11, i, 300), b = draw_case(11, i, 300);
        EXPECT_EQ(a.values, b.values);
        EXPECT_EQ(a.shape, b.shape);
    }
    int differ = 0;
    for (long long i = 0; i < 50; ++i)
        differ += draw_case(11, i, 300).values != draw_case(12, i, 300).values;
    EXPECT_GT(differ, 40) << "another seed, other cases";
    EXPECT_EQ(run_seed(5, 3), run_seed(5, 3));
    EXPECT_NE(run_seed(5, 3), run_seed(5, 4));
    EXPECT_LE(run_seed(~0ULL, 9), 9223372036854775807ULL) << "a replay can name it with --seed";
}

struct Fault {
    const char* what;
    std::function<bool(const std::vector<long long>&)> fails;
    std::size_t items;     // of the smallest failing case
    long long distinct;
};

long long count_of(const std::vector<long long>& v, long long x) { return std::count(v.begin(), v.end(), x); }

// Faults whose smallest case takes several rounds of dropping and merging to reach.
const std::vector<Fault>& faults()
{
    static const std::vector<Fault> all = {
        {"at least five items and two values that each repeat",
         [](const std::vector<long long>& v) {
             std::map<long long, int> count;
             for (long long x : v)
                 ++count[x];
             int pairs = 0;
             for (auto& [x, c] : count)
                 pairs += c >= 2;
             return v.size() >= 5 && pairs >= 2;
         },
         5, 2},
        {"the largest value three times, beside another",
         [](const std::vector<long long>& v) {
             if (v.empty())
                 return false;
             long long top = *std::max_element(v.begin(), v.end());
             return count_of(v, top) >= 3 && distinct(v) >= 2;
         },
         4, 2},
        {"four different values in a descending run",
         [](const std::vector<long long>& v) {
             for (std::size_t i = 0; i + 3 < v.size(); ++i)
                 if (v[i] > v[i + 1] && v[i + 1] > v[i + 2] && v[i + 2] > v[i + 3])
                     return true;
             return false;
         },
         4, 4},
    };
    return all;
}

// 1-minimal: no single item dropped and no two neighbouring values merged keeps it failing.
void expect_one_minimal(const std::vector<long long>& v, const std::function<bool(const std::vector<long long>&)>& fails)
{
    ASSERT_TRUE(fails(v));
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::vector<long long> fewer = v;
        fewer.erase(fewer.begin() + (long)i);
        EXPECT_FALSE(fails(fewer)) << "item " << i << " can go";
    }
    std::set<long long> levels(v.begin(), v.end());
    std::vector<long long> level(levels.begin(), levels.end());
    for (std::size_t i = 1; i < level.size(); ++i) {
        std::vector<long long> merged = v;
        std::replace(merged.begin(), merged.end(), level[i], level[i - 1]);
        EXPECT_FALSE(fails(merged)) << "values " << level[i - 1] << " and " << level[i] << " can merge";
    }
}

// Failures that hold for any values of the same order end on the ranks 0, 1, 2, ...
void expect_ranks(const std::vector<long long>& v)
{
    std::set<long long> levels(v.begin(), v.end());
    long long rank = 0;
    for (long long level : levels)
        EXPECT_EQ(level, rank++) << "values are ranks";
}

TEST(StressShrink, EndsOneMinimalWithTheSmallestCase)
{
    std::mt19937_64 gen(4);
    for (const Fault& f : faults()) {
        SCOPED_TRACE(f.what);
        for (int round = 0; round < 20; ++round) {
            std::vector<long long> start;
            while (!f.fails(start)) {
                start.resize(5 + gen() % 60);
                for (long long& x : start)
                    x = (long long)(gen() % 1000) - 500;
            }
            long long tries = 0;
            std::vector<long long> shrunk = shrink(start, [&](const std::vector<long long>& v) {
                ++tries;
                return f.fails(v) ? Trial::kFails : Trial::kPasses;
            });
            expect_one_minimal(shrunk, f.fails);
            expect_ranks(shrunk);
            EXPECT_EQ(shrunk.size(), f.items) << ::testing::PrintToString(shrunk);
            EXPECT_EQ(distinct(shrunk), f.distinct) << ::testing::PrintToString(shrunk);
            EXPECT_LT(tries, 2000);
            if (HasFailure())
                return;
        }
    }
}

// Whatever a solution's failures look like, no single step keeps the shrunk case failing: here
// failures are arbitrary sets of value sets, drawn by hashing.
TEST(StressShrink, EndsOneMinimalForAnyFailure)
{
    std::mt19937_64 gen(9);
    for (int round = 0; round < 2000; ++round) {
        const unsigned long long salt = gen();
        auto fails = [salt](const std::vector<long long>& v) {
            unsigned long long h = salt;
            for (long long x : v)
                h = (h ^ (unsigned long long)x) * 0x100000001b3ULL;
            return !v.empty() && (h >> 59) % 4 == 0;
        };
        std::vector<long long> start(1 + gen() % 16);
        for (long long& x : start)
            x = (long long)(gen() % 8);
        if (!fails(start))
            continue;
        std::vector<long long> shrunk =
            shrink(start, [&](const std::vector<long long>& v) { return fails(v) ? Trial::kFails : Trial::kPasses; });
        SCOPED_TRACE(::testing::PrintToString(start) + " -> " + ::testing::PrintToString(shrunk));
        expect_one_minimal(shrunk, fails);
        if (HasFailure())
            return;
    }
}

TEST(StressShrink, DropsHalvesFirst)
{
    std::vector<std::size_t> tried;
    shrink({1, 2, 3, 4, 5, 6, 7, 8}, [&](const std::vector<long long>& v) {
        tried.push_back(v.size());
        return Trial::kPasses;
    });
    // Halves, then quarters, then single items, each from the front; then a merge for each
    // neighbouring pair of values, and the ranking.
    const std::vector<std::size_t> expected = {4, 4, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8};
    EXPECT_EQ(tried, expected);
}

// Below four items there are no halves to drop: each single item is tried once, in order;
// then each neighbouring pair of values merged, and the ranking.
TEST(StressShrink, SmallCasesTryEachItemOnceInOrder)
{
    using Values = std::vector<long long>;
    const std::pair<Values, std::vector<Values>> cases[] = {
        {{10}, {{}, {0}}},
        {{10, 20}, {{20}, {10}, {10, 10}, {0, 1}}},
        {{10, 20, 30}, {{20, 30}, {10, 30}, {10, 20}, {10, 10, 30}, {10, 20, 20}, {0, 1, 2}}},
    };
    for (const auto& [start, expected] : cases) {
        std::vector<Values> tried;
        shrink(start, [&](const Values& v) {
            tried.push_back(v);
            return Trial::kPasses;
        });
        EXPECT_EQ(tried, expected) << ::testing::PrintToString(start);
    }
}

TEST(StressShrink, StopsWhereItIsToldAndKeepsTheLastFailure)
{
    const Fault& f = faults()[0];
    std::vector<long long> start = {9, 9, 4, 4, 7, 1, 3, 8, 8, 2, 6};
    for (int budget : {0, 1, 3, 10}) {
        int tries = 0;
        std::vector<long long> shrunk = shrink(start, [&](const std::vector<long long>& v) {
            if (tries++ == budget)
                return Trial::kStop;
            return f.fails(v) ? Trial::kFails : Trial::kPasses;
        });
        EXPECT_EQ(tries, budget + 1) << "no trial after the stop";
        EXPECT_TRUE(f.fails(shrunk)) << "what it returns still fails";
        EXPECT_LE(shrunk.size(), start.size());
    }
    std::vector<long long> untouched = shrink(start, [](const std::vector<long long>&) { return Trial::kStop; });
    EXPECT_EQ(untouched, start);
}

}  // namespace

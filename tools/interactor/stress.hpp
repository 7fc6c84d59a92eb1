// --stress: many seeded runs against a solution, and the smallest failing case when one fails.
#pragma once

#include <functional>
#include <vector>

#include "launcher.hpp"
#include "options.hpp"

// The shapes of drawn value sets, each catching its own kind of sorting or counting fault.
enum class Shape { kAllEqual, kAllDifferent, kFewValues, kSorted, kReversed, kRuns, kRandom };
constexpr int kShapes = 7;

struct DrawnCase {
    Shape shape;
    std::vector<long long> values;
};

// The value set of run `index` (from 0): its size and shape depend on the seed and the index
// alone. About one run in twenty has a boundary size, 0 or max_n; the others are small (up to
// 8), middling (up to 64) or large (up to max_n), equally often.
DrawnCase draw_case(unsigned long long seed, long long index, long long max_n);

// The adversary's seed for run `index` of a stress run from `seed`.
unsigned long long run_seed(unsigned long long seed, long long index);

// One trial of a smaller case while shrinking.
enum class Trial { kFails, kPasses, kStop };  // kStop: out of budget, or interrupted

// Shrinks a failing value set while `fails` says it still fails: fewest items first (dropping
// halves, then quarters, down to single items), then fewest distinct values (each merged into
// its neighbour below), then the smallest values (ranks 0, 1, 2, ...), round after round until
// a round changes nothing. Unless stopped, the result is 1-minimal, whatever makes it fail:
// dropping any one item, merging any two neighbouring values or ranking the values makes it pass.
std::vector<long long> shrink(std::vector<long long> values,
                              const std::function<Trial(const std::vector<long long>&)>& fails);

// The exit status: 0 when every run is OK, 1 when one failed (its shrunk case saved), 2 when
// interrupted (nothing saved). Throws UsageError.
int stress(Launcher& launcher, const Options& o);

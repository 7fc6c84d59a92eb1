// The interactor's command line and the hidden values it names.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A command line or value set that cannot be used: the message, and exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bounds that keep the referee prompt and its memory small whatever it is given.
constexpr long long kMaxItems = 10'000'000;
constexpr long long kMaxValuesFileBytes = 256LL << 20;
// The adversary keeps two bit sets per value class: n^2 / 4 bytes, 25 MB at this bound.
constexpr long long kMaxAdversaryItems = 10'000;
constexpr long long kMaxJobs = 256;

// What shapes one run besides its values: the limits, and how replies are chosen.
struct RunRules {
    std::optional<long long> queries;            // --limit
    int timeout_ms = 2000;                       // --timeout: each wait for a line
    double time_limit_s = 10;                    // --time-limit: the whole run, start to exit
    long long memory_limit_mb = 0;               // --memory-limit: 0 for none
    std::optional<unsigned long long> adversary; // --adversary: the seed of its tie-breaks
};

struct Options {
    bool help = false;  // --help: the usage on stdout, and nothing else
    // The value set as named on the command line; load_values fills `values` from it.
    std::optional<std::string> values_path;
    std::optional<std::pair<long long, long long>> random;  // N and DISTINCT
    std::vector<long long> values;
    RunRules rules;
    std::string transcript;  // --transcript: a path, "-" for stdout, empty for none
    std::vector<std::string> command;
    // --stress RUNS and its own options
    long long stress_runs = 0;
    unsigned long long seed = 1;
    long long max_n = 1009;
    std::string save = "stress-case.txt";
    int jobs = 0;  // --jobs: runs at once; 0 until parsed, then at least 1
};

// The command line alone; nothing is read or generated yet. Throws UsageError.
Options parse_options(int argc, char** argv);

// Reads or generates the value set the options name. Throws UsageError.
void load_values(Options& o);

// Whitespace-separated integers, one hidden value per item.
std::vector<long long> read_values(const std::string& path);

// n values with exactly `distinct` different ones, spread wide and shuffled, from the seed.
std::vector<long long> random_values(long long n, long long distinct, unsigned long long seed);

// The options that shape a run, as they would stand on the command line.
std::string rule_options(const RunRules& rules);

// The usage and every option, with the bounds and defaults above: --help.
std::string usage();

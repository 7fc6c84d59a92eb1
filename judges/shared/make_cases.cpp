// Writes the problem packages' test data under the given folder: data/sample/ and data/secret/,
// each case as NAME.in (case_format.hpp, read only by the validators) and NAME.ans (the number
// of distinct values); data/testing_tool_test/, cases for the contestants' testing tool; and
// data/invalid_input/, inputs that the input validator must refuse. Every case is drawn
// deterministically from a named shape and size.
// Usage: make_cases DIR QUERY_LIMIT SCRATCH_DIR
// For the interactor to run each case on, SCRATCH_DIR gets NAME.values and a line of cases.txt,
// "NAME" or "NAME SEED" for a case the adversary answers.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// One generated test: name is the file stem, and shape becomes the comment line of the .in file.
// An adversary seed of 0 or more adds an "adversary" line to the .in file and the seed to the
// case's cases.txt line.
struct Case {
    std::string name, shape;
    std::vector<long long> values;
    long long adversary = -1;  // the adversary's seed, or -1 for fixed values
};

// One generator with a constant seed is shared by every shape. The values therefore depend on the
// order of the draws: inserting or reordering a random case changes every random case after it.
std::mt19937_64 gen(2026);

// Both ends are included.
long long pick(long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(gen); }

std::vector<long long> all_equal(long long n, long long v) { return std::vector<long long>((std::size_t)n, v); }

std::vector<long long> all_different(long long n)
{
    std::vector<long long> v((std::size_t)n);
    // Consecutive integers centred on zero, so all are different; for n = 8 they are -4 to 3
    // before the shuffle.
    std::iota(v.begin(), v.end(), -n / 2);
    std::shuffle(v.begin(), v.end(), gen);
    return v;
}

// n values drawn from k different ones spread wide; each of the k is used once n >= k.
std::vector<long long> random_values(long long n, long long k)
{
    std::vector<long long> pool;
    for (long long i = 0; i < k; ++i)
        pool.push_back(i * 1'000'003 - k * 500'000 + pick(0, 999'999));
    // The first min(n, k) pool values each appear once. With n >= k the case has exactly k
    // distinct values; with n < k all n values are different, as in sorted(1009, 1009).
    std::vector<long long> v(pool.begin(), pool.begin() + std::min(n, k));
    while ((long long)v.size() < n)
        v.push_back(pool[(std::size_t)pick(0, k - 1)]);
    // Without the shuffle, the first min(n, k) positions would hold the pool in increasing order.
    std::shuffle(v.begin(), v.end(), gen);
    return v;
}

std::vector<long long> sorted(long long n, long long k, bool reversed)
{
    std::vector<long long> v = random_values(n, k);
    // Ascending order, with ties adjacent; reversing it gives non-increasing order.
    std::sort(v.begin(), v.end());
    if (reversed)
        std::reverse(v.begin(), v.end());
    return v;
}

// Runs of 1 to 12 equal neighbours.
std::vector<long long> runs(long long n)
{
    std::vector<long long> v;
    while ((long long)v.size() < n) {
        // Each run draws a fresh value, but two neighbouring runs may draw the same one and merge
        // into a longer run.
        long long value = pick(-1'000'000, 1'000'000);
        // The size check cuts the last run short so that exactly n values are made.
        for (long long r = pick(1, 12); r > 0 && (long long)v.size() < n; --r)
            v.push_back(value);
    }
    return v;
}

// Values at both ends of the 64-bit range.
std::vector<long long> extremes(long long n)
{
    // All four ends are placed first, so each one appears and the case has exactly four distinct
    // values; a call with n below 4 still returns four.
    const long long ends[] = {LLONG_MIN, LLONG_MIN + 1, LLONG_MAX - 1, LLONG_MAX};
    std::vector<long long> v(ends, ends + 4);
    while ((long long)v.size() < n)
        v.push_back(ends[pick(0, 3)]);
    std::shuffle(v.begin(), v.end(), gen);
    return v;
}

std::vector<Case> secret_cases()
{
    // Built before the list: every value is 42 except the single 43 at index 617, so the answer is
    // 2.
    std::vector<long long> odd_one = all_equal(1009, 42);
    odd_one[617] = 43;
    // The elements are evaluated in order, so the draws from gen follow this list from top to
    // bottom.
    return {
        {"01-no-items", "n = 0", {}},
        {"02-one-item", "n = 1", {5}},
        {"03-two-equal", "n = 2, all equal", {7, 7}},
        {"04-two-different", "n = 2, all different", {9, -9}},
        {"05-three-mixed", "n = 3, two values, the odd one last", {1, 1, 2}},
        {"06-small-all-equal", "all equal, n = 8", all_equal(8, -3)},
        {"07-small-all-different", "all different, n = 8", all_different(8)},
        {"08-small-runs", "runs of equal values, n = 20", runs(20)},
        {"09-largest-repeated", "the largest value repeated, n = 6", {1, 9, 2, 9, 3, 9}},
        {"10-two-pairs", "two values repeated, n = 5", {4, 6, 1, 6, 4}},
        {"11-all-equal", "all equal, n = 1009", all_equal(1009, 123456789)},
        {"12-all-different", "all different, n = 1009", all_different(1009)},
        {"13-two-values", "two values, n = 1009", random_values(1009, 2)},
        {"14-few-values", "three values, many ties, n = 1009", random_values(1009, 3)},
        {"15-sorted", "sorted with ties, 300 values, n = 1009", sorted(1009, 300, false)},
        {"16-reversed", "reversed with ties, 300 values, n = 1009", sorted(1009, 300, true)},
        {"17-sorted-all-different", "sorted, all different, n = 1009", sorted(1009, 1009, false)},
        {"18-runs", "runs of equal values, n = 1009", runs(1009)},
        {"19-random-300", "random, 300 values, n = 1009", random_values(1009, 300)},
        {"20-random-1000", "random, 1000 values, n = 1009", random_values(1009, 1000)},
        {"21-random-64", "random, 20 values, n = 64", random_values(64, 20)},
        {"22-random-100", "random, 50 values, n = 100", random_values(100, 50)},
        {"23-random-500", "random, 499 values, n = 500", random_values(500, 499)},
        {"24-extremes", "values at both 64-bit ends, n = 1009", extremes(1009)},
        {"25-extremes-small", "values at both 64-bit ends and 0, n = 5",
         {LLONG_MAX, LLONG_MIN, 0, LLONG_MAX - 1, LLONG_MIN + 1}},
        {"26-one-odd-out", "all equal but one, n = 1009", odd_one},
        {"27-adversary-all-different", "adversary, all different, n = 1009", all_different(1009), 1},
        {"28-adversary-all-different-1000", "adversary, all different, n = 1000", all_different(1000), 2},
        {"29-adversary-few-values", "adversary, three values, n = 1009", random_values(1009, 3), 3},
        {"30-adversary-random-300", "adversary, 300 values, n = 1009", random_values(1009, 300), 4},
        {"31-adversary-two-items", "adversary, all different, n = 2", {1, 2}, 5},
        {"32-adversary-all-equal", "adversary, all equal, n = 1009", all_equal(1009, 0), 6},
        {"33-adversary-small", "adversary, all different, n = 8", all_different(8), 7},
        {"34-adversary-runs", "adversary, runs of equal values, n = 1009", runs(1009), 8},
    };
}

// Cases for the contestants' testing tool: fixed values (it answers as if they were), the
// largest size among them.
std::vector<Case> testing_tool_cases()
{
    // Drawn after secret_cases, so these values also depend on every random draw made before them.
    return {
        {"1-small", "n = 5, three values", {3, 1, 3, 2, 1}},
        {"2-all-different", "all different, n = 1009", all_different(1009)},
        {"3-few-values", "three values, many ties, n = 1009", random_values(1009, 3)},
    };
}

// What a careless case writer makes, each named: the input validator must refuse every one.
std::vector<std::pair<std::string, std::string>> invalid_inputs()
{
    // A well-formed start, so each entry below breaks only the rule its name gives.
    const std::string head = "# a case\nlimit 100\n";
    return {
        {"a-value-missing", head + "values 3\n1 2\n"},
        {"one-too-many", head + "values 3\n1 2 3 4\n"},
        {"n-above-1009", head + "values 1010\n"},
        {"not-an-integer", head + "values 3\n1 x 3\n"},
        {"past-64-bits", head + "values 2\n1 9223372036854775808\n"},
        {"below-64-bits", head + "values 1\n-9223372036854775809\n"},
        {"negative-limit", "limit -1\nvalues 0\n"},
        {"unknown-line", head + "seed 4\nvalues 0\n"},
        {"limit-twice", head + "limit 100\nvalues 0\n"},
        {"adversary-twice", head + "adversary 1\nadversary 1\nvalues 0\n"},
        {"no-limit", "values 1\n5\n"},
        {"no-values", head},
        {"comment-after-values", head + "values 1\n5\n# late\n"},
        {"doubled-space", head + "values 2\n1  2\n"},
        {"leading-zero", head + "values 1\n05\n"},
        {"plus-sign", head + "values 1\n+5\n"},
        {"carriage-return", head + "values 1\n5\r\n"},
        {"no-final-newline", head + "values 1\n5"},
        {"value-of-5000-digits", head + "values 1\n" + std::string(5000, '1') + "\n"},
        {"limit-of-5000-digits", "limit " + std::string(5000, '9') + "\nvalues 0\n"},
        {"trailing-space", head + "values 2\n1 2 \n"},
        {"crlf-line-ends", "# a case\r\nlimit 100\r\nvalues 2\r\n1 2\r\n"},
        {"empty", ""},
    };
}

// Writes the .in and .ans files under dir, writes the values one per line into the matching
// scratch folder, and appends the case's line to scratch/cases.txt.
void write_case(const std::filesystem::path& dir, const Case& c, long long limit, const std::filesystem::path& scratch)
{
    std::ofstream in(dir / (c.name + ".in"));
    in << "# " << c.shape << '\n' << "limit " << limit << '\n';
    if (c.adversary >= 0)
        in << "adversary " << c.adversary << '\n';
    in << "values " << c.values.size() << '\n';
    // Sixteen values per line, with a newline after the last one. With no values, the file ends at
    // "values 0".
    for (std::size_t i = 0; i < c.values.size(); ++i)
        in << c.values[i] << (i % 16 == 15 || i + 1 == c.values.size() ? '\n' : ' ');
    std::ofstream ans(dir / (c.name + ".ans"));
    // The answer is the number of distinct values; for {2, 1, 2} the set holds 1 and 2, giving 2.
    ans << std::set<long long>(c.values.begin(), c.values.end()).size() << '\n';
    // dir's last component picks the scratch subfolder, for example data/secret maps to
    // SCRATCH_DIR/secret, which main must create before this call.
    std::ofstream values(scratch / dir.filename() / (c.name + ".values"));
    for (long long v : c.values)
        values << v << '\n';
    // Opened for appending for each case, so the lines build up in the order the cases are
    // written.
    std::ofstream list(scratch / "cases.txt", std::ios::app);
    list << (dir.filename() / c.name).string();
    if (c.adversary >= 0)
        list << ' ' << c.adversary;
    list << '\n';
    // A stream's failure state stays set, so this one check catches a file that failed to open as
    // well as a failed write.
    if (!in || !ans || !values || !list)
        throw std::runtime_error("cannot write " + (dir / c.name).string());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_cases DIR QUERY_LIMIT SCRATCH_DIR\n");
        return 2;
    }
    const std::filesystem::path data = std::filesystem::path(argv[1]) / "data";
    const long long limit = std::atoll(argv[2]);
    try {
        std::filesystem::create_directories(data / "sample");
        std::filesystem::create_directories(data / "secret");
        const std::filesystem::path scratch = argv[3];
        // The scratch subfolders mirror the data folders, because write_case writes .values files
        // into them.
        std::filesystem::create_directories(scratch / "sample");
        std::filesystem::create_directories(scratch / "secret");
        // The sample's values are fixed, so it draws nothing from gen.
        write_case(data / "sample", {"1", "n = 3, two values", {2, 1, 2}}, limit, scratch);
        for (const Case& c : secret_cases())
            write_case(data / "secret", c, limit, scratch);
        for (const char* folder : {"testing_tool_test", "invalid_input"}) {
            std::filesystem::create_directories(data / folder);
            std::filesystem::create_directories(scratch / folder);
        }
        for (const Case& c : testing_tool_cases())
            write_case(data / "testing_tool_test", c, limit, scratch);
        // Invalid inputs are written in binary mode, so carriage returns and missing final
        // newlines reach the file exactly as given. They get no .ans file and no cases.txt line.
        for (const auto& [name, text] : invalid_inputs())
            if (!(std::ofstream(data / "invalid_input" / (name + ".in"), std::ios::binary) << text))
                throw std::runtime_error("cannot write " + name);
    } catch (const std::exception& e) {
        // Filesystem errors and the write failures thrown above all end here, with status 2.
        std::fprintf(stderr, "make_cases: %s\n", e.what());
        return 2;
    }
    return 0;
}

// The problem package's test case, NAME.in, as both of its validators read it: the input
// validator checks that a case is well formed, the output validator judges a submission on it.
// Read only by them; contestants never see it.
//
//     # a comment line (only before the values line)
//     limit Q                 at most Q queries, 0 <= Q < 2^63
//     adversary SEED          optional: replies chosen as the queries come, 0 <= SEED < 2^63
//     values N                0 <= N <= 1009, then exactly N 64-bit integers, nothing after
//
// Numbers are canonical decimals (no sign but '-', no leading zeros); words are separated by
// single spaces, every line ends with a newline, and each line but a comment appears once.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The most items a case may hold: sortprobe's capacity.
constexpr long long kMaxCaseItems = 1009;

struct TestCase {
    long long limit = 0;
    std::optional<unsigned long long> adversary;
    std::vector<long long> values;
};

// The case the text holds, or why it is not one ("line 3: ...").
struct CaseReading {
    std::optional<TestCase> test_case;
    std::string error;
};
CaseReading read_test_case(const std::string& text);

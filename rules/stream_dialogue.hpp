// The whole dialogue as a judge's program holds it: over the solution's two streams alone, with
// no sight of its process. Every judge's front-end runs this, each with its own way of reading
// and writing the streams.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "case_format.hpp"
#include "rules.hpp"

// The solution's two streams, as one front-end reaches them.
class SolutionStreams {
public:
    virtual ~SolutionStreams() = default;
    // Reads at most size bytes of the solution's output into at; 0 once that output has ended.
    virtual std::size_t read(char* at, std::size_t size) = 0;
    // Writes all of text (one line) to the solution; false once it no longer reads.
    virtual bool write(std::string_view text) = 0;
};

struct StreamJudgement {
    Verdict verdict;
    long long answer = -1;  // the answer line's count, when one came
};

// Plays the referee for the case over the streams, and judges what came. What a referee that
// sees the process would call a crash is here a dialogue broken off: nothing a stream shows
// tells that anything crashed.
StreamJudgement judge_streams(const TestCase& c, SolutionStreams& streams);

// Why a judge's answer file cannot be used with the case, or nothing: it may be empty (the
// case alone is the test), or hold the case's number of distinct values.
std::optional<std::string> answer_file_fault(const std::string& answer, const TestCase& c);

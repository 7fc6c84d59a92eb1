// What the interactor and the checker share under testlib's conventions: the exit statuses,
// the message's form, and the test and answer files read and checked alike.
#pragma once

#include <optional>
#include <string>

#include "case_format.hpp"
#include "rules.hpp"

namespace testlib {

enum Outcome { kOk = 0, kWrongAnswer = 1, kPresentationError = 2, kFail = 3 };

// The outcome of a verdict: wrong answers and broken limits are wrong answers; a dialogue of
// the wrong form or broken off is output of the wrong form.
Outcome outcome(Kind kind);

// Says the outcome and message as testlib does ("ok ...", "wrong answer ...", "wrong output
// format ...", "FAIL ..."), one line on stderr and in the result file when there is one; returns
// the exit status. A result file that cannot be written is the program's own failure, said
// instead.
int finish(Outcome outcome, const std::string& message, const char* result_path);

// The whole of a file, or nothing when it cannot be read.
std::optional<std::string> file_text(const char* path);

struct Test {
    std::optional<TestCase> test_case;
    std::string fault;  // why the test cannot be used, when it cannot
};
// The test in input_path, checked against the answer file when there is one.
Test read_test(const char* input_path, const char* answer_path);

}  // namespace testlib

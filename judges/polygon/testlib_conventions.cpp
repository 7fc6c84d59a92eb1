/*
 * Shares the testlib-style plumbing between the interactor and the checker. read_test loads the
 * test with file_text, parses it with read_test_case and, when an answer path is given, checks
 * that file with answer_file_fault; it stops at the first fault and leaves test_case empty.
 * outcome maps a dialogue verdict kind to an exit status. finish writes the single message line,
 * to the result file first when one is named and then to stderr, and returns the status the caller
 * exits with.
 */
#include "testlib_conventions.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "stream_dialogue.hpp"

namespace testlib {

Outcome outcome(Kind kind)
{
    switch (kind) {
    case Kind::kOk: return kOk;
    case Kind::kWrong:
    case Kind::kLimit: return kWrongAnswer;
    default: return kPresentationError;
    }
}

int finish(Outcome outcome, const std::string& message, const char* result_path)
{
    // Indexed by the Outcome value, so this order must match the enum's 0 to 3.
    static const char* const words[] = {"ok", "wrong answer", "wrong output format", "FAIL"};
    const std::string line = std::string(words[outcome]) + " " + message + "\n";
    if (result_path) {
        std::ofstream result(result_path, std::ios::binary);
        result << line;
        result.close();
        // A result file that cannot be written replaces the verdict: stderr gets only the FAIL
        // line, and the exit status is kFail.
        if (!result) {
            std::fprintf(stderr, "FAIL cannot write %s\n", result_path);
            return kFail;
        }
    }
    std::fputs(line.c_str(), stderr);
    return outcome;
}

std::optional<std::string> file_text(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();  // an empty file fails the copy, and is no fault
    if (in.bad())
        return std::nullopt;
    return text.str();
}

Test read_test(const char* input_path, const char* answer_path)
{
    Test test;
    const std::optional<std::string> input = file_text(input_path);
    if (!input) {
        test.fault = std::string("cannot read ") + input_path;
        return test;
    }
    CaseReading reading = read_test_case(*input);
    if (!reading.test_case) {
        test.fault = std::string(input_path) + ": " + reading.error;
        return test;
    }
    if (answer_path) {
        const std::optional<std::string> answer = file_text(answer_path);
        if (!answer) {
            test.fault = std::string("cannot read ") + answer_path;
            return test;
        }
        if (auto fault = answer_file_fault(*answer, *reading.test_case)) {
            test.fault = std::string(answer_path) + ": " + *fault;
            return test;
        }
    }
    // test_case is set only once every check has passed, so a caller that finds fault empty may
    // dereference it.
    test.test_case = std::move(reading.test_case);
    return test;
}

}  // namespace testlib

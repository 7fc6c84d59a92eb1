// checker: sortprobe's checker for Polygon and the judges that follow testlib's conventions.
// Invoked as
//     checker INPUT OUTPUT ANSWER
// once the interactor has exited 0, with the count of the answer line it accepted in OUTPUT. It
// gives the final verdict: the count must be the test's number of distinct values, which ANSWER
// holds too (or ANSWER is empty). Exit 0: accepted; 1: a wrong count; 2: OUTPUT not of the form
// the interactor writes; 3: its own failure. The message goes to stderr as testlib writes it.
//
// Standard C++ only: the judges build and run it on Windows too.
#include <string>

#include "case_format.hpp"
#include "rules.hpp"
#include "testlib_conventions.hpp"

int main(int argc, char** argv)
{
    if (argc != 4)
        return testlib::finish(testlib::kFail, "usage: checker INPUT OUTPUT ANSWER", nullptr);
    const testlib::Test test = testlib::read_test(argv[1], argv[3]);
    if (!test.fault.empty())
        return testlib::finish(testlib::kFail, test.fault, nullptr);
    const std::optional<std::string> output = testlib::file_text(argv[2]);
    if (!output)
        return testlib::finish(testlib::kFail, std::string("cannot read ") + argv[2], nullptr);
    // The interactor writes "K\n" for an answer it accepted, and nothing otherwise.
    const std::string text = *output;
    const std::optional<long long> count =
        !text.empty() && text.back() == '\n' ? canonical_int(std::string_view(text).substr(0, text.size() - 1))
                                             : std::nullopt;
    if (!count)
        return testlib::finish(testlib::kPresentationError,
                               "the interactor accepted no answer line (its output begins " + quoted(text.substr(0, kMaxLine)) + ")", nullptr);
    const long long distinct = distinct_count(test.test_case->values);
    if (*count != distinct)
        return testlib::finish(testlib::kWrongAnswer,
                               "answered " + std::to_string(*count) + ", expected " + std::to_string(distinct), nullptr);
    return testlib::finish(testlib::kOk, "answered " + std::to_string(*count), nullptr);
}

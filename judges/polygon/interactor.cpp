// interactor: sortprobe's interactor for Polygon and the judges that follow testlib's
// conventions, without testlib. Invoked as
//     interactor INPUT OUTPUT [ANSWER [RESULT]]
// with the participant's output on stdin and its input on stdout. It plays the judge on the test
// INPUT (case_format.hpp) by the rules every judge of the task applies, and writes to OUTPUT, for
// the checker, the count of an answer line it accepted (nothing otherwise). ANSWER, when given,
// is empty or holds the test's number of distinct values. Exit 0: the dialogue is right; 1: a
// wrong answer; 2: output of the wrong form; 3: its own failure. The message goes to stderr as
// testlib writes it ("ok ...", "wrong answer ...", "wrong output format ...", "FAIL ..."), and to
// RESULT when given.
//
// Standard C++ only: the judges build and run it on Windows too.
#include <csignal>
#include <cstdio>
#include <string>

#include "case_format.hpp"
#include "rules.hpp"
#include "stream_dialogue.hpp"
#include "testlib_conventions.hpp"

namespace {

// The participant's streams through the C library: a read returns at a line's end, so that it
// never waits for more than the participant has written.
class StdioStreams : public SolutionStreams {
public:
    std::size_t read(char* at, std::size_t size) override
    {
        std::size_t got = 0;
        for (int c; got < size && (c = std::getchar()) != EOF;) {
            at[got++] = (char)c;
            if (c == '\n')
                break;
        }
        return got;
    }
    bool write(std::string_view text) override
    {
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    }
};

}  // namespace

int main(int argc, char** argv)
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);  // a participant that stops reading is judged, not our death
#endif
    if (argc < 3 || argc > 5)
        return testlib::finish(testlib::kFail, "usage: interactor INPUT OUTPUT [ANSWER [RESULT]]", nullptr);
    const char* result = argc == 5 ? argv[4] : nullptr;
    const testlib::Test test = testlib::read_test(argv[1], argc >= 4 ? argv[3] : nullptr);
    if (!test.fault.empty())
        return testlib::finish(testlib::kFail, test.fault, result);
    // OUTPUT is made before the dialogue, so that the checker always finds it.
    std::FILE* output = std::fopen(argv[2], "wb");
    if (!output)
        return testlib::finish(testlib::kFail, std::string("cannot write ") + argv[2], result);
    StdioStreams streams;
    const StreamJudgement judged = judge_streams(*test.test_case, streams);
    if (judged.verdict.kind == Kind::kOk)
        std::fprintf(output, "%lld\n", judged.answer);
    if (std::fclose(output) != 0)
        return testlib::finish(testlib::kFail, std::string("cannot write ") + argv[2], result);
    return testlib::finish(testlib::outcome(judged.verdict.kind),
                           std::string(kind_name(judged.verdict.kind)) + ": " + judged.verdict.detail, result);
}

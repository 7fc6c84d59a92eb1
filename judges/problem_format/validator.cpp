// referee: the output validator of sortprobe's problem package, for judges that run the legacy
// problem package format. Invoked as
//     referee INPUT_FILE ANSWER_FILE FEEDBACK_DIR [flags...]
// with the submission's output on stdin and its input on stdout. It sends the count, answers
// every query by the same rules as the interactor, and judges the answer line by what its
// replies prove. Exit 42: accepted; 43: rejected, with the reason in FEEDBACK_DIR/judgemessage.txt;
// 2, with one line on stderr, for its own failures (an unusable input, answer or feedback
// folder), so that a judge never takes them for a verdict. Flags are ignored: a judge that
// passes none gets the full judgement.
//
// It sees only the submission's two streams, never the process: its messages say what those
// showed. INPUT_FILE is a test case (case_format.hpp); ANSWER_FILE is empty or holds its number
// of distinct values.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "case_format.hpp"
#include "pipe_streams.hpp"
#include "rules.hpp"
#include "stream_dialogue.hpp"

namespace {

constexpr int kAccepted = 42, kRejected = 43, kOwnFailure = 2;

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "referee: %s\n", message.c_str());
    std::exit(kOwnFailure);
}

std::string file_text(const char* path)
{
    std::string text;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    for (char chunk[1 << 16]; fd >= 0;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0 && close(fd) == 0)
                return text;
            break;
        }
        text.append(chunk, (std::size_t)got);
    }
    fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
}

// Where the reason for the verdict goes: FEEDBACK_DIR, with or without its trailing separator,
// opened before the dialogue so that a folder it cannot write fails before any judging.
class Feedback {
public:
    explicit Feedback(std::string dir)
    {
        if (!dir.empty() && dir.back() != '/')
            dir += '/';
        path_ = dir + "judgemessage.txt";
        out_.open(path_);
        if (!out_)
            fail("cannot write " + path_);
    }
    [[noreturn]] void judge(const Verdict& verdict)
    {
        out_ << kind_name(verdict.kind) << ": " << verdict.detail << '\n';
        out_.close();
        if (!out_)
            fail("cannot write " + path_);
        std::exit(verdict.kind == Kind::kOk ? kAccepted : kRejected);
    }

private:
    std::string path_;
    std::ofstream out_;
};

}  // namespace

int main(int argc, char** argv)
{
    // A judge hands us all three standard descriptors; should one be closed, /dev/null takes its
    // place, so that no file opened later lands there to be read or written as a stream.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd)
            return kOwnFailure;
    signal(SIGPIPE, SIG_IGN);  // a submission that stops reading is judged, not our death
    if (argc < 4)
        fail("usage: referee INPUT_FILE ANSWER_FILE FEEDBACK_DIR [flags...]");
    const CaseReading reading = read_test_case(file_text(argv[1]));
    if (!reading.test_case)
        fail(std::string(argv[1]) + ": " + reading.error);
    const TestCase& c = *reading.test_case;
    if (auto fault = answer_file_fault(file_text(argv[2]), c))
        fail(std::string(argv[2]) + ": " + *fault);
    Feedback feedback(argv[3]);
    PipeStreams streams(0, 1);
    feedback.judge(judge_streams(c, streams).verdict);
}

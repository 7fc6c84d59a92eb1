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
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "case_format.hpp"
#include "rules.hpp"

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
        // What the interactor, seeing the process, calls a crash is here a dialogue broken off:
        // replies left unread. Nothing this validator sees tells that anything crashed.
        const Kind label = verdict.kind == Kind::kCrashed ? Kind::kProtocol : verdict.kind;
        out_ << kind_name(label) << ": " << verdict.detail << '\n';
        out_.close();
        if (!out_)
            fail("cannot write " + path_);
        std::exit(verdict.kind == Kind::kOk ? kAccepted : kRejected);
    }

private:
    std::string path_;
    std::ofstream out_;
};

// The submission's output, a line at a time, within a fixed buffer: whatever it writes, no more
// than the longest line judged is kept. At its end, and on a line too long, `line` is what came
// after the last newline.
class Lines {
public:
    enum Result { kLine, kTooLong, kEnd };
    Result next(std::string_view& line)
    {
        for (;;) {
            switch (buffer_.next(line)) {
            case Buffer::kLine: return kLine;
            case Buffer::kTooLong:
                if (line.empty())
                    line = buffer_.partial();
                return kTooLong;
            case Buffer::kMore: break;
            }
            Buffer::Room room = buffer_.room();
            ssize_t got = read(0, room.at, room.size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                line = buffer_.partial();
                return kEnd;
            }
            buffer_.filled((std::size_t)got);
        }
    }

private:
    using Buffer = LineBuffer<1 << 16>;
    Buffer buffer_;
};

// Writes all of text; false once the submission no longer reads. A write waits for room only
// while the submission's output is open: once that has ended and it does not read, it never
// will, and what it wrote is judged at once. Text is at most a line, so a write that poll says
// has room takes it whole.
bool send(std::string_view text)
{
    while (!text.empty()) {
        pollfd ends[2] = {{1, POLLOUT, 0}, {0, 0, 0}};  // POLLHUP on its output needs no asking
        if (poll(ends, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!(ends[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            if (ends[1].revents & (POLLHUP | POLLERR | POLLNVAL))
                return false;
            continue;
        }
        ssize_t n = write(1, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix((std::size_t)n);
    }
    return true;
}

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
    // The answer file may be empty (the newer format's interactive cases): the case is the .in.
    // A count in it is checked against the values.
    const std::string answer = file_text(argv[2]);
    long long expected = -1;
    if (answer.find_first_not_of(" \t\r\n") != std::string::npos) {
        if (!(std::istringstream(answer) >> expected))
            fail(std::string("no count in ") + argv[2]);
        if (expected != distinct_count(c.values))
            fail(std::string(argv[2]) + " says " + std::to_string(expected) + ", but the values have " +
                 std::to_string(distinct_count(c.values)) + " distinct");
    }
    Feedback feedback(argv[3]);

    Dialogue dialogue(c.values, c.limit, c.adversary);
    send(dialogue.count_line() + "\n");  // whether it is read shows in what follows
    long long undelivered = 0;
    Lines lines;
    std::string_view line;
    for (;;) {
        Lines::Result r = lines.next(line);
        if (r == Lines::kTooLong)
            feedback.judge(line_too_long(line));
        if (r == Lines::kEnd) {
            if (!line.empty())
                feedback.judge(no_newline_at_end(line, dialogue.queries()));
            feedback.judge({Kind::kProtocol, "its output ended before its answer line after " +
                                                 std::to_string(dialogue.queries()) + " queries"});
        }
        Dialogue::Step step = dialogue.take(line);
        if (step.what == Dialogue::Step::kVerdict)
            feedback.judge(*step.verdict);
        if (step.what == Dialogue::Step::kAnswer) {
            // Nothing may follow the answer line: read to the end before accepting.
            std::string_view extra;
            if (lines.next(extra) != Lines::kEnd || !extra.empty())
                feedback.judge(output_after_answer(extra));
            Conduct conduct;
            conduct.undelivered = undelivered;  // how its process ended is the judge's to see
            feedback.judge(judge_answer(step.answer, dialogue.proof(), dialogue.queries(), conduct));
        }
        if (!send(step.reply))
            ++undelivered;  // it stopped reading: judged by what follows, and never accepted
    }
}

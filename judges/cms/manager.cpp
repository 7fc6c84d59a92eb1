// manager: sortprobe's manager for CMS, as a Communication task with one user process on
// standard streams. Invoked as
//     manager FIFO_FROM_USER FIFO_TO_USER
// with the test (case_format.hpp) on stdin. It opens the FIFO towards the user first, as the
// user's side does, plays the judge by the rules every judge of the task applies, and writes the
// outcome as the first line of stdout (1.0 accepted, 0.0 rejected) and the message for the
// contestant as the first line of stderr. Whatever the user did, a run it judged exits 0: a
// non-zero exit fails CMS's evaluation, and is kept for its own failures (an unusable test or
// FIFO), with "manager: " before the message. It writes no file, and holds at most a line of
// the user's output at a time.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "case_format.hpp"
#include "pipe_streams.hpp"
#include "rules.hpp"
#include "stream_dialogue.hpp"

namespace {

constexpr int kOwnFailure = 2;

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "manager: %s\n", message.c_str());
    std::exit(kOwnFailure);
}

// The test, read from stdin; a test is a few kilobytes, and nothing more is taken.
std::string test_text()
{
    std::string text;
    for (char chunk[1 << 16];;) {
        const ssize_t got = read(0, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(std::string("cannot read the test: ") + std::strerror(errno));
        if (got == 0)
            return text;
        text.append(chunk, (std::size_t)got);
        if (text.size() > (1u << 20))
            fail("the test on stdin is larger than any test");
    }
}

int open_fifo(const char* path, int flags)
{
    int fd;
    while ((fd = open(path, flags | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (fd < 0)
        fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
    return fd;
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);  // a user that stops reading is judged, not our death
    if (argc != 3)
        fail("usage: manager FIFO_FROM_USER FIFO_TO_USER");
    const CaseReading reading = read_test_case(test_text());
    if (!reading.test_case)
        fail("the test on stdin: " + reading.error);
    const int to_user = open_fifo(argv[2], O_WRONLY);
    const int from_user = open_fifo(argv[1], O_RDONLY);
    PipeStreams streams(from_user, to_user);
    const Verdict verdict = judge_streams(*reading.test_case, streams).verdict;
    // The message is the verdict's line, plain ASCII as every verdict of the rules is.
    std::printf("%s\n", verdict.kind == Kind::kOk ? "1.0" : "0.0");
    std::fprintf(stderr, "%s: %s\n", kind_name(verdict.kind), verdict.detail.c_str());
    return std::fflush(stdout) == 0 ? 0 : kOwnFailure;
}

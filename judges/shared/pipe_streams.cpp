#include "pipe_streams.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

std::size_t PipeStreams::read(char* at, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(from_, at, size);
        if (got < 0 && errno == EINTR)
            continue;
        return got > 0 ? (std::size_t)got : 0;
    }
}

bool PipeStreams::write(std::string_view text)
{
    // Text is at most a line, so a write that poll says has room takes it whole.
    while (!text.empty()) {
        pollfd ends[2] = {{to_, POLLOUT, 0}, {from_, 0, 0}};  // POLLHUP on its output needs no asking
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
        const ssize_t n = ::write(to_, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix((std::size_t)n);
    }
    return true;
}

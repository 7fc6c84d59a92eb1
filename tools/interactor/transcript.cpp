/*
 * Opens the transcript destination (a file, stdout or none), writes each line after its mark and a
 * newline, and turns any failure to open, write or flush into a TranscriptError naming the path
 * and the errno text. With no destination, file_ stays null, so writing and finish do nothing.
 */
#include "transcript.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Transcript::Transcript(const std::string& path) : path_(path)
{
    if (path.empty())
        return;
    if (path == "-") {
        file_ = stdout;
    } else {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || !(file_ = fdopen(fd, "w"))) {
            // Saved first, because close can overwrite errno.
            int e = errno;
            if (fd >= 0)
                close(fd);
            throw TranscriptError("cannot write the transcript " + path + ": " + std::strerror(e));
        }
    }
    // A line at a time, so that a run that hangs shows how far it came.
    setvbuf(file_, nullptr, _IOLBF, 0);
}

Transcript::~Transcript()
{
    // stdout is shared, so only a file this object opened is closed.
    if (file_ && file_ != stdout)
        std::fclose(file_);
}

void Transcript::put(const char* mark, std::string_view line)
{
    if (file_ && (std::fputs(mark, file_) < 0 || std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
                  std::fputc('\n', file_) < 0))
        fail();
}

void Transcript::finish()
{
    // ferror also reports an earlier failed write that a successful flush would hide.
    if (file_ && (std::fflush(file_) != 0 || std::ferror(file_)))
        fail();
}

void Transcript::fail()
{
    // Relies on errno still holding the failing stdio call's error.
    std::string why = std::strerror(errno);
    throw TranscriptError("cannot write the transcript " + (path_ == "-" ? std::string("to stdout") : path_) + ": " + why);
}

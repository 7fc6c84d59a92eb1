// Preloaded into a program by a test: closing a file closes it as usual but reports an
// input/output error, as a file system that fails its final write-back does. It fails the
// standard output's stream (fclose(stdout)), and any descriptor of a file whose name holds
// "unclosable".
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using Close = int (*)(int);
using Fclose = int (*)(FILE*);
Close real_close;
Fclose real_fclose;

// Looked up at load time: a close in a child forked from threads must not take dlsym's lock.
__attribute__((constructor)) void look_up()
{
    real_close = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    real_fclose = reinterpret_cast<Fclose>(dlsym(RTLD_NEXT, "fclose"));
}

// Whether fd names a file whose name holds "unclosable"; async-signal-safe.
bool unclosable(int fd)
{
    char link[32] = "/proc/self/fd/", digits[12];
    int d = 0;
    for (unsigned v = (unsigned)fd; d == 0 || v > 0; v /= 10)
        digits[d++] = (char)('0' + v % 10);
    std::size_t at = std::strlen(link);
    while (d > 0)
        link[at++] = digits[--d];
    link[at] = '\0';
    char target[4096];
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return std::strstr(target, "unclosable") != nullptr;
}

}  // namespace

extern "C" int close(int fd)
{
    const bool fail = fd >= 0 && unclosable(fd);
    int status = real_close(fd);
    if (!fail || status != 0)
        return status;
    errno = EIO;
    return -1;
}

extern "C" int fclose(FILE* stream)
{
    const bool fail = stream == stdout;
    int status = real_fclose(stream);
    if (!fail)
        return status;
    errno = EIO;
    return EOF;
}

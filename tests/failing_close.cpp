// Preloaded into a program by a test: closing the standard output closes the file as usual but
// reports an input/output error, as a file system that fails its final write-back does.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>

extern "C" int fclose(FILE* stream)
{
    using Close = int (*)(FILE*);
    static Close real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "fclose"));
    bool is_stdout = stream == stdout;
    int status = real(stream);
    if (!is_stdout)
        return status;
    errno = EIO;
    return EOF;
}

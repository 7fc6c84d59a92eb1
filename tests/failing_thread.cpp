// Preloaded into the interactor by a test: from the Nth thread a process starts on
// ($FAILING_THREAD_FROM), starting a thread fails with EAGAIN, as it does when the user's
// processes fill the process table.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
Create real_create;
long fail_from;
std::atomic<long> started{0};

__attribute__((constructor)) void look_up()
{
    real_create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const char* from = std::getenv("FAILING_THREAD_FROM");
    fail_from = from ? std::atol(from) : 0;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*run)(void*), void* arg)
{
    if (fail_from > 0 && ++started >= fail_from)
        return EAGAIN;
    return real_create(thread, attr, run, arg);
}

// The wrapper the link puts in place of pthread_create (-Wl,--wrap=pthread_create): it counts
// every thread start of the program, the module's platform layer's among them.
#include "ThreadStartCount.h"

#include <pthread.h>

#include <atomic>

namespace {
std::atomic<int64_t> gThreadStarts{0};
}

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                     void* (*start)(void*), void* argument);

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                     void* (*start)(void*), void* argument)
{
    gThreadStarts.fetch_add(1);
    return __real_pthread_create(thread, attributes, start, argument);
}

int64_t ThreadStartCount()
{
    return gThreadStarts.load();
}

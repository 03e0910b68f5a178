// POSIX side of the scheduler's platform layer: events under one mutex, each with a condition
// variable of its own, pthreads with an explicit stack size, the processor count from the
// process's affinity.
#include "render/ThreadPlatform.h"

#include <climits>
#include <new>
#include <pthread.h>
#include <sched.h>

// All events share one lock, so that one wait can watch any set of them. A wait for one event
// sleeps on that event's condition and a wait for any on the shared one, so that setting an
// event wakes its own waiter and the watcher of the set, not every worker waiting for its word.
static pthread_mutex_t gEventLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t gAnyEventSignal = PTHREAD_COND_INITIALIZER;

struct ThreadEvent {
    bool signalled;
    pthread_cond_t signal;
};

struct WorkerThread {
    pthread_t thread;
    WorkerThreadProc proc;
    void* argument;
};

ThreadEvent* ThreadEventCreate()
{
    ThreadEvent* event = new (std::nothrow) ThreadEvent;
    if (!event)
        return nullptr;
    event->signalled = false;
    if (pthread_cond_init(&event->signal, nullptr) != 0) {
        delete event;
        return nullptr;
    }
    return event;
}

void ThreadEventClose(ThreadEvent* event)
{
    if (!event)
        return;
    pthread_cond_destroy(&event->signal);
    delete event;
}

void ThreadEventSet(ThreadEvent* event)
{
    pthread_mutex_lock(&gEventLock);
    event->signalled = true;
    pthread_cond_signal(&event->signal);
    pthread_cond_broadcast(&gAnyEventSignal);
    pthread_mutex_unlock(&gEventLock);
}

void ThreadEventReset(ThreadEvent* event)
{
    pthread_mutex_lock(&gEventLock);
    event->signalled = false;
    pthread_mutex_unlock(&gEventLock);
}

void ThreadEventWait(ThreadEvent* event)
{
    pthread_mutex_lock(&gEventLock);
    while (!event->signalled)
        pthread_cond_wait(&event->signal, &gEventLock);
    event->signalled = false;
    pthread_mutex_unlock(&gEventLock);
}

int32_t ThreadEventWaitAny(ThreadEvent* const* events, int32_t count)
{
    pthread_mutex_lock(&gEventLock);
    for (;;) {
        for (int32_t i = 0; i < count; ++i) {
            if (events[i] && events[i]->signalled) {
                events[i]->signalled = false;
                pthread_mutex_unlock(&gEventLock);
                return i;
            }
        }
        pthread_cond_wait(&gAnyEventSignal, &gEventLock);
    }
}

static void* WorkerThreadMain(void* argument)
{
    WorkerThread* thread = static_cast<WorkerThread*>(argument);
    thread->proc(thread->argument);
    return nullptr;
}

WorkerThread* WorkerThreadStart(WorkerThreadProc proc, void* argument, int32_t stackBytes)
{
    WorkerThread* thread = new (std::nothrow) WorkerThread;
    if (!thread)
        return nullptr;
    thread->proc = proc;
    thread->argument = argument;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete thread;
        return nullptr;
    }
    // The system's minimum may exceed the requested stack.
    size_t stack = size_t(stackBytes);
    if (stack < size_t(PTHREAD_STACK_MIN))
        stack = size_t(PTHREAD_STACK_MIN);
    int failed = pthread_attr_setstacksize(&attributes, stack);
    if (failed == 0)
        failed = pthread_create(&thread->thread, &attributes, WorkerThreadMain, thread);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        delete thread;
        return nullptr;
    }
    return thread;
}

void WorkerThreadJoin(WorkerThread* thread)
{
    if (!thread)
        return;
    pthread_join(thread->thread, nullptr);
    delete thread;
}

int32_t ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    int count = CPU_COUNT(&set);
    return count < 1 ? 1 : int32_t(count);
}

// The thin platform layer under the job scheduler: auto-reset events, a wait for the first of
// several events, worker threads with a given stack size, and the processor count.
#pragma once

#include <cstdint>

// An unnamed auto-reset event, unsignalled at creation.
struct ThreadEvent;
// A started worker thread, released by joining it.
struct WorkerThread;

typedef void (*WorkerThreadProc)(void* argument);

// Null when the event cannot be made.
ThreadEvent* ThreadEventCreate();
void ThreadEventClose(ThreadEvent* event);
void ThreadEventSet(ThreadEvent* event);
void ThreadEventReset(ThreadEvent* event);
// Waits without time limit until the event is signalled, and unsignals it.
void ThreadEventWait(ThreadEvent* event);
// Waits without time limit until any of the events is signalled; unsignals the lowest signalled
// one and returns its index. Any number of events.
int32_t ThreadEventWaitAny(ThreadEvent* const* events, int32_t count);

// Null when the thread cannot be started.
WorkerThread* WorkerThreadStart(WorkerThreadProc proc, void* argument, int32_t stackBytes);
// Waits until the thread has ended and releases it.
void WorkerThreadJoin(WorkerThread* thread);

// The processors this process may run on, at least 1.
int32_t ProcessorCount();

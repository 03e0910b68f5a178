// Win32 side of the scheduler's platform layer: kernel events, threads with an explicit stack
// size, the processor count of the system information.
#include "render/ThreadPlatform.h"

#include <new>
#include <process.h>
#include <windows.h>

// Set after any event is set; a wait for the first of many events sleeps on it and then looks
// which events are signalled, so the number of events is not bound by the 64 handles that one
// WaitForMultipleObjects takes. Manual-reset, so several waiters never steal it from each other.
static HANDLE gAnyEventSet = nullptr;
static INIT_ONCE gAnyEventOnce = INIT_ONCE_STATIC_INIT;

struct ThreadEvent {
    HANDLE handle;
};

struct WorkerThread {
    HANDLE handle;
    WorkerThreadProc proc;
    void* argument;
};

static BOOL CALLBACK CreateAnyEvent(PINIT_ONCE, PVOID, PVOID*)
{
    gAnyEventSet = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return gAnyEventSet != nullptr;
}

ThreadEvent* ThreadEventCreate()
{
    if (!InitOnceExecuteOnce(&gAnyEventOnce, CreateAnyEvent, nullptr, nullptr))
        return nullptr;
    ThreadEvent* event = new (std::nothrow) ThreadEvent;
    if (!event)
        return nullptr;
    event->handle = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!event->handle) {
        delete event;
        return nullptr;
    }
    return event;
}

void ThreadEventClose(ThreadEvent* event)
{
    if (!event)
        return;
    CloseHandle(event->handle);
    delete event;
}

void ThreadEventSet(ThreadEvent* event)
{
    SetEvent(event->handle);
    SetEvent(gAnyEventSet);
}

void ThreadEventReset(ThreadEvent* event)
{
    ResetEvent(event->handle);
}

void ThreadEventWait(ThreadEvent* event)
{
    WaitForSingleObject(event->handle, INFINITE);
}

int32_t ThreadEventWaitAny(ThreadEvent* const* events, int32_t count)
{
    for (;;) {
        // Reset before looking: an event set after the look also sets the shared event again.
        ResetEvent(gAnyEventSet);
        for (int32_t i = 0; i < count; ++i) {
            if (events[i] && WaitForSingleObject(events[i]->handle, 0) == WAIT_OBJECT_0)
                return i;
        }
        WaitForSingleObject(gAnyEventSet, INFINITE);
    }
}

static unsigned __stdcall WorkerThreadMain(void* argument)
{
    WorkerThread* thread = static_cast<WorkerThread*>(argument);
    thread->proc(thread->argument);
    return 0;
}

WorkerThread* WorkerThreadStart(WorkerThreadProc proc, void* argument, int32_t stackBytes)
{
    WorkerThread* thread = new (std::nothrow) WorkerThread;
    if (!thread)
        return nullptr;
    thread->proc = proc;
    thread->argument = argument;
    uintptr_t handle = _beginthreadex(nullptr, unsigned(stackBytes), WorkerThreadMain, thread, 0,
                                      nullptr);
    if (handle == 0) {
        delete thread;
        return nullptr;
    }
    thread->handle = reinterpret_cast<HANDLE>(handle);
    return thread;
}

void WorkerThreadJoin(WorkerThread* thread)
{
    if (!thread)
        return;
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    delete thread;
}

int32_t ProcessorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors < 1 ? 1 : int32_t(info.dwNumberOfProcessors);
}

// The platform layer of the 32-bit module, which starts no threads: no event is made and no
// worker started. Its entry runs every job on the calling thread (RunJobsInline), so the
// scheduler never asks for them there; a job that did would stop for want of its slots.
#include "render/ThreadPlatform.h"

ThreadEvent* ThreadEventCreate()
{
    return nullptr;
}

void ThreadEventClose(ThreadEvent*) {}

void ThreadEventSet(ThreadEvent*) {}

void ThreadEventReset(ThreadEvent*) {}

void ThreadEventWait(ThreadEvent*) {}

int32_t ThreadEventWaitAny(ThreadEvent* const*, int32_t)
{
    return 0;
}

WorkerThread* WorkerThreadStart(WorkerThreadProc, void*, int32_t)
{
    return nullptr;
}

void WorkerThreadJoin(WorkerThread*) {}

int32_t ProcessorCount()
{
    return 1;
}

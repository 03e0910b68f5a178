// Without moveable memory, a zero-filled heap block serves.
#include "host/Platform.h"

#include <unistd.h>

#include <cstdlib>

void* PlatformMoveableAlloc(int32_t size)
{
    return size > 0 ? std::calloc(size_t(size), 1) : nullptr;
}

void PlatformMoveableFree(void* pointer)
{
    std::free(pointer);
}

void* PlatformModuleInstance()
{
    return nullptr;
}

bool PlatformFileSync(std::FILE* stream)
{
    return fsync(fileno(stream)) == 0;
}

// Moveable global memory and the module instance on Windows.
#include "host/Platform.h"

#include <io.h>
#include <windows.h>

static HINSTANCE gModuleInstance = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        gModuleInstance = instance;
    return TRUE;
}

void* PlatformMoveableAlloc(int32_t size)
{
    if (size <= 0)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size));
    return block ? GlobalLock(block) : nullptr;
}

void PlatformMoveableFree(void* pointer)
{
    if (!pointer)
        return;
    HGLOBAL block = GlobalHandle(pointer);
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

void* PlatformModuleInstance()
{
    return gModuleInstance;
}

bool PlatformFileSync(std::FILE* stream)
{
    return _commit(_fileno(stream)) == 0;
}

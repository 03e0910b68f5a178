// The one door to the host: the globals of the current call, accessors of the host's record,
// the image-mode tests, the host's procedures, and the rectangle and descriptor helpers that
// choose between the host's 16-bit and 32-bit fields.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

// Globals of the current PluginMain call.
extern FilterRecord* gFilterRecord;  // the AboutRecord during the about selector
extern intptr_t* gDataHandle;
extern int16_t* gResult;
extern SPBasicSuite* gSPBasic;
extern void* gModuleHandle;

// The result word of the current call; writing it is how every operation reports failure.
int16_t HostGetResult();
void HostSetResult(int16_t code);

BufferProcs* HostGetBufferProcs();
ColorServicesProc HostGetColorServices();
DisplayPixelsProc HostGetDisplayPixels();
PIDescriptorParameters* HostGetDescriptorParameters();
ReadDescriptorProcs* HostGetReadDescriptorProcs();
WriteDescriptorProcs* HostGetWriteDescriptorProcs();
PlatformData* HostGetPlatformData();
FourCC HostGetHostSig();
void* HostGetInData();
void* HostGetOutData();
void* HostGetMaskData();
int32_t HostGetInRowBytes();
int32_t HostGetOutRowBytes();
int32_t HostGetMaskRowBytes();
uint8_t HostGetHaveMask();
int16_t HostGetPlanes();
int16_t HostGetInLoPlane();
int16_t HostGetInHiPlane();
int16_t HostGetInLayerPlanes();
Handle HostGetICCprofileData();
int32_t HostGetICCprofileSize();
void HostSetBufferSpace(int32_t bytes);

bool HostHasAdvanceState();
bool HostLacksPreviewProcs();
bool HostIsGrayscale();
bool HostIs8BitImage();
bool HostIs16BitImage();
bool HostIs32BitImage();
bool HostIsEditableTransparency();
int32_t ImageModeTo8Bit(int16_t imageMode);

void HostReportProgress(int32_t done, int32_t total);
void HostAdvanceState();
bool HostTestAbort();

// Rectangles of the host's record: the 32-bit big-document fields when the host offers them,
// else the 16-bit ones. The 32-bit module works with the 16-bit fields only.
void HostUseOnly16BitRects(bool only);
bool HostUsesBigDocument();
VRect HostGetFilterRect();
VRect HostGetInRect();
VRect HostGetOutRect();
VRect HostGetMaskRect();
void HostSetInRect(const VRect& rect);
void HostSetOutRect(const VRect& rect);
void HostSetMaskRect(const VRect& rect);

// The host's handles.
Handle HostNewHandle(int32_t size);
Ptr HostLockHandle(Handle handle, bool moveHigh);
void HostUnlockHandle(Handle handle);
void HostDisposeHandle(Handle handle);

// Descriptor procedure checks and closing, as the host's scripting expects them.
bool HostReadDescriptorProcsAvailable();
bool HostWriteDescriptorProcsAvailable();
// Closes a read descriptor, disposes of the host's descriptor handle and clears it.
OSErr HostCloseReadDescriptor(PIReadDescriptor token);
// Closes a write descriptor and hands the new descriptor to the host.
OSErr HostCloseWriteDescriptor(PIWriteDescriptor token);

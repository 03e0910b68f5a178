// Accessors of the host's record and the host's procedures.
#include "host/HostAccess.h"

#include "host/SettingsRecord.h"
#include "host/WorkState.h"

// The host's record of the current call. The accessors below read it without a null check, so they
// may be called only while it is set.
FilterRecord* gFilterRecord = nullptr;
intptr_t* gDataHandle = nullptr;
int16_t* gResult = nullptr;
SPBasicSuite* gSPBasic = nullptr;
void* gModuleHandle = nullptr;

// Reads 0 when no result word is set, and HostSetResult then drops the code, so either may be
// called before the call's globals are in place.
int16_t HostGetResult()
{
    return gResult ? *gResult : int16_t(0);
}

void HostSetResult(int16_t code)
{
    if (gResult)
        *gResult = code;
}

BufferProcs* HostGetBufferProcs() { return gFilterRecord->bufferProcs; }
ColorServicesProc HostGetColorServices() { return gFilterRecord->colorServices; }
DisplayPixelsProc HostGetDisplayPixels() { return gFilterRecord->displayPixels; }
PIDescriptorParameters* HostGetDescriptorParameters() { return gFilterRecord->descriptorParameters; }

// Null when the host's record carries no descriptor parameters; the write accessor below behaves
// the same way.
ReadDescriptorProcs* HostGetReadDescriptorProcs()
{
    PIDescriptorParameters* params = gFilterRecord->descriptorParameters;
    return params ? params->readDescriptorProcs : nullptr;
}

WriteDescriptorProcs* HostGetWriteDescriptorProcs()
{
    PIDescriptorParameters* params = gFilterRecord->descriptorParameters;
    return params ? params->writeDescriptorProcs : nullptr;
}

PlatformData* HostGetPlatformData() { return gFilterRecord->platformData; }
FourCC HostGetHostSig() { return gFilterRecord->hostSig; }
void* HostGetInData() { return gFilterRecord->inData; }
void* HostGetOutData() { return gFilterRecord->outData; }
void* HostGetMaskData() { return gFilterRecord->maskData; }
int32_t HostGetInRowBytes() { return gFilterRecord->inRowBytes; }
int32_t HostGetOutRowBytes() { return gFilterRecord->outRowBytes; }
int32_t HostGetMaskRowBytes() { return gFilterRecord->maskRowBytes; }
uint8_t HostGetHaveMask() { return gFilterRecord->haveMask; }
int16_t HostGetPlanes() { return gFilterRecord->planes; }
int16_t HostGetInLoPlane() { return gFilterRecord->inLoPlane; }
int16_t HostGetInHiPlane() { return gFilterRecord->inHiPlane; }
int16_t HostGetInLayerPlanes() { return gFilterRecord->inLayerPlanes; }
Handle HostGetICCprofileData() { return gFilterRecord->iCCprofileData; }
int32_t HostGetICCprofileSize() { return gFilterRecord->iCCprofileSize; }
void HostSetBufferSpace(int32_t bytes) { gFilterRecord->bufferSpace = bytes; }

bool HostHasAdvanceState()
{
    return gFilterRecord->advanceState != nullptr;
}

// A preview needs all three of advanceState, displayPixels and a nonzero samplingSupport, so any
// one of them missing makes this true.
bool HostLacksPreviewProcs()
{
    return gFilterRecord->advanceState == nullptr || gFilterRecord->displayPixels == nullptr ||
           gFilterRecord->samplingSupport == 0;
}

// One or two planes count as grayscale; three or more count as colour.
bool HostIsGrayscale()
{
    return gFilterRecord->planes < 3;
}

// Grayscale or RGB at a depth of 8 or less. Other modes, such as Lab or CMYK, read false here.
bool HostIs8BitImage()
{
    const int16_t mode = gFilterRecord->imageMode;
    return (mode == kModeGrayScale || mode == kModeRGBColor) && gFilterRecord->depth < 9;
}

// Both the mode and a depth of exactly 16 must match. For example, kModeRGB48 at depth 16 is true,
// while kModeLab48 at depth 16 is false.
bool HostIs16BitImage()
{
    const int16_t mode = gFilterRecord->imageMode;
    return (mode == kModeGray16 || mode == kModeRGB48) && gFilterRecord->depth == 16;
}

// Unlike the two tests above, either condition is enough: a 32-bit gray or RGB mode, or a depth of
// 32 in any mode.
bool HostIs32BitImage()
{
    const int16_t mode = gFilterRecord->imageMode;
    return mode == kModeRGB96 || mode == kModeGray32 || gFilterRecord->depth == 32;
}

bool HostIsEditableTransparency()
{
    const int16_t filterCase = gFilterRecord->filterCase;
    return filterCase == kFilterCaseEditableTransparencyNoSelection ||
           filterCase == kFilterCaseEditableTransparencyWithSelection;
}

// Maps each deep mode to its 8-bit counterpart, for example kModeRGB96 to kModeRGBColor and
// kModeCMYK64 to kModeCMYKColor. Any other mode, including the 8-bit ones, is returned unchanged.
int32_t ImageModeTo8Bit(int16_t imageMode)
{
    switch (imageMode) {
    case kModeGray16:
    case kModeGray32:
        return kModeGrayScale;
    case kModeRGB48:
    case kModeRGB96:
        return kModeRGBColor;
    case kModeLab48:
        return kModeLabColor;
    case kModeCMYK64:
        return kModeCMYKColor;
    case kModeDeepMultichannel:
        return kModeMultichannel;
    case kModeDuotone16:
        return kModeDuotone;
    default:
        return imageMode;
    }
}

// Counts from one for the host. For example, with done 0 of total 10 the host is told 1/10, and
// with the last piece, done 9, it is told 10/10. Without a progress procedure nothing is reported.
void HostReportProgress(int32_t done, int32_t total)
{
    if (gFilterRecord->progressProc)
        gFilterRecord->progressProc(done + 1, total);
}

// Calls advanceState without checking it, so HostHasAdvanceState must be true first. Its return
// replaces the result word, so a success (0) also overwrites any code set earlier.
void HostAdvanceState()
{
    HostSetResult(gFilterRecord->advanceState());
}

bool HostTestAbort()
{
    // A host without an abort procedure is never seen to abort.
    return gFilterRecord->abortProc && gFilterRecord->abortProc();
}

// ---- Rectangles -------------------------------------------------------------------------------

static bool gOnly16BitRects = false;

// Once set, every rectangle getter and setter below uses the 16-bit fields, even when the host
// offers bigDocumentData.
void HostUseOnly16BitRects(bool only)
{
    gOnly16BitRects = only;
}

bool HostUsesBigDocument()
{
    return !gOnly16BitRects && gFilterRecord->bigDocumentData != nullptr;
}

static bool UsesBigDocument()
{
    return HostUsesBigDocument();
}

// VRect and Rect list their sides in the same order (top, left, bottom, right), so the copy is
// field by field.
static VRect FromRect16(const Rect& r)
{
    return VRect{r.top, r.left, r.bottom, r.right};
}

static Rect ToRect16(const VRect& r)
{
    return Rect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

// The getters and setters make the same choice between fields, so a rectangle that is set and then
// read back goes through the same fields.
VRect HostGetFilterRect()
{
    return UsesBigDocument() ? gFilterRecord->bigDocumentData->filterRect32
                             : FromRect16(gFilterRecord->filterRect);
}

VRect HostGetInRect()
{
    return UsesBigDocument() ? gFilterRecord->bigDocumentData->inRect32 : FromRect16(gFilterRecord->inRect);
}

VRect HostGetOutRect()
{
    return UsesBigDocument() ? gFilterRecord->bigDocumentData->outRect32 : FromRect16(gFilterRecord->outRect);
}

VRect HostGetMaskRect()
{
    return UsesBigDocument() ? gFilterRecord->bigDocumentData->maskRect32 : FromRect16(gFilterRecord->maskRect);
}

// The module reads and writes the 32-bit fields whenever the host offers them, and says so.
void HostSetInRect(const VRect& rect)
{
    if (UsesBigDocument()) {
        gFilterRecord->bigDocumentData->PluginUsing32BitCoordinates = 1;
        gFilterRecord->bigDocumentData->inRect32 = rect;
    } else {
        gFilterRecord->inRect = ToRect16(rect);
    }
}

void HostSetOutRect(const VRect& rect)
{
    if (UsesBigDocument()) {
        gFilterRecord->bigDocumentData->PluginUsing32BitCoordinates = 1;
        gFilterRecord->bigDocumentData->outRect32 = rect;
    } else {
        gFilterRecord->outRect = ToRect16(rect);
    }
}

void HostSetMaskRect(const VRect& rect)
{
    if (UsesBigDocument()) {
        gFilterRecord->bigDocumentData->PluginUsing32BitCoordinates = 1;
        gFilterRecord->bigDocumentData->maskRect32 = rect;
    } else {
        gFilterRecord->maskRect = ToRect16(rect);
    }
}

// ---- Handles ----------------------------------------------------------------------------------

Handle HostNewHandle(int32_t size)
{
    // Each handle wrapper checks both the procedure table and the entry it needs. When either is
    // missing, it returns null or does nothing. Lock, unlock and dispose also ignore a null
    // handle.
    HandleProcs* procs = gFilterRecord->handleProcs;
    return procs && procs->newProc ? procs->newProc(size) : nullptr;
}

Ptr HostLockHandle(Handle handle, bool moveHigh)
{
    HandleProcs* procs = gFilterRecord->handleProcs;
    return procs && procs->lockProc && handle ? procs->lockProc(handle, moveHigh) : nullptr;
}

void HostUnlockHandle(Handle handle)
{
    HandleProcs* procs = gFilterRecord->handleProcs;
    if (procs && procs->unlockProc && handle)
        procs->unlockProc(handle);
}

void HostDisposeHandle(Handle handle)
{
    HandleProcs* procs = gFilterRecord->handleProcs;
    if (procs && procs->disposeProc && handle)
        procs->disposeProc(handle);
}

// ---- Descriptors ------------------------------------------------------------------------------

bool HostReadDescriptorProcsAvailable()
{
    // The version must match exactly, and the table must hold at least as many procedures as the
    // module uses. The open, close and getKey procedures must also be present. A table of any
    // other version reads as unavailable.
    const PIDescriptorParameters* params = gFilterRecord->descriptorParameters;
    if (!params || params->descriptorParametersVersion != kDescriptorParametersVersion ||
        !params->readDescriptorProcs)
        return false;
    const ReadDescriptorProcs* procs = params->readDescriptorProcs;
    return procs->readDescriptorProcsVersion == kReadDescriptorProcsVersion &&
           procs->numReadDescriptorProcs >= kReadDescriptorProcsCount && procs->openReadDescriptorProc &&
           procs->closeReadDescriptorProc && procs->getKeyProc;
}

bool HostWriteDescriptorProcsAvailable()
{
    const PIDescriptorParameters* params = gFilterRecord->descriptorParameters;
    if (!params || params->descriptorParametersVersion != kDescriptorParametersVersion ||
        !params->writeDescriptorProcs)
        return false;
    const WriteDescriptorProcs* procs = params->writeDescriptorProcs;
    // Writing needs only the open and close procedures, not a key procedure.
    return procs->writeDescriptorProcsVersion == kWriteDescriptorProcsVersion &&
           procs->numWriteDescriptorProcs >= kWriteDescriptorProcsCount && procs->openWriteDescriptorProc &&
           procs->closeWriteDescriptorProc;
}

OSErr HostCloseReadDescriptor(PIReadDescriptor token)
{
    PIDescriptorParameters* params = gFilterRecord->descriptorParameters;
    // Calls the close procedure without checking it, so HostReadDescriptorProcsAvailable must be
    // true and the token must come from an open. The descriptor handle is disposed after the close
    // and cleared, so a later close does not dispose it again.
    const OSErr err = params->readDescriptorProcs->closeReadDescriptorProc(token);
    if (params->descriptor) {
        HostDisposeHandle(params->descriptor);
        params->descriptor = nullptr;
    }
    return err;
}

OSErr HostCloseWriteDescriptor(PIWriteDescriptor token)
{
    PIDescriptorParameters* params = gFilterRecord->descriptorParameters;
    // The old handle is disposed before the close, because the close hands back a new handle that
    // replaces it. When the close produces none, the descriptor is left null and the error is
    // still returned.
    if (params->descriptor) {
        HostDisposeHandle(params->descriptor);
        params->descriptor = nullptr;
    }
    Handle created = nullptr;
    const OSErr err = params->writeDescriptorProcs->closeWriteDescriptorProc(token, &created);
    params->descriptor = created;
    params->recordInfo = 0;
    return err;
}

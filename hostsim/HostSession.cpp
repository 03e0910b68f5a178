// The stand-in host's session: the records it hands to the module, the selector sequence, and
// the plain procedure entries that lead to the active session.
#include "hostsim/HostSession.h"

#include <algorithm>
#include <utility>

namespace {

// The session that the context-free thunks reach. Activate sets it, and the destructor clears it
// only when it is still this session, so destroying another session leaves the active one
// reachable.
HostSession* gHostSession = nullptr;

// Typed results for the conditional expressions below.
constexpr OSErr kBadCall = kFilterBadParameters;
// kNoMemory is what a call that threw is answered with, and what a failed HandleSetSize or
// BufferAllocate answers without a session.
constexpr OSErr kNoMemory = kMemFullErr;

// Saturates instead of wrapping: 40000 becomes 32767, and -40000 becomes -32768.
int16_t Clamp16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Each edge is clamped separately, so a rectangle that reaches past 32767 is cut short at that
// edge.
Rect ToRect16(const VRect& r)
{
    return Rect{Clamp16(r.top), Clamp16(r.left), Clamp16(r.bottom), Clamp16(r.right)};
}

// Widening to 32 bits, so no clamping is needed.
VRect FromRect16(const Rect& r)
{
    return VRect{r.top, r.left, r.bottom, r.right};
}

// Zero or negative extent counts as empty. The all-zero rectangle a module leaves to ask for
// nothing is empty.
bool RectEmpty(const VRect& r)
{
    return r.bottom <= r.top || r.right <= r.left;
}

// A host's failure may not unwind through the module, whose plain code would leave its workers
// running on memory freed on the way: whatever a session's answer throws (memory it cannot get,
// above all) is answered as the protocol answers a failure.
template <typename Result, typename Call>
Result Answered(Result failure, Call call)
{
    // Catches anything at all, not only bad_alloc, so that nothing thrown leaves a thunk.
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

// The protocol's procedures carry no context: each entry forwards to the active session.
Handle ThunkHandleNew(int32_t size)
{
    // Without an active session, the thunks answer the protocol's failure value for their type, or
    // do nothing.
    return gHostSession ? Answered<Handle>(nullptr, [&] { return gHostSession->HandleNew(size); }) : nullptr;
}

void ThunkHandleDispose(Handle h)
{
    if (gHostSession)
        gHostSession->HandleDispose(h);
}

int32_t ThunkHandleGetSize(Handle h)
{
    // HandleGetSize, the locks, the unlocks and the disposes are not wrapped in Answered.
    return gHostSession ? gHostSession->HandleGetSize(h) : 0;
}

OSErr ThunkHandleSetSize(Handle h, int32_t size)
{
    return gHostSession ? Answered(kNoMemory, [&] { return gHostSession->HandleSetSize(h, size); }) : kNoMemory;
}

Ptr ThunkHandleLock(Handle h, Boolean)
{
    return gHostSession ? gHostSession->HandleLock(h) : nullptr;
}

void ThunkHandleUnlock(Handle h)
{
    if (gHostSession)
        gHostSession->HandleUnlock(h);
}

// Memory is not purgeable here: there is nothing to recover.
void ThunkRecoverSpace(int32_t) {}

// The host answers no property: a module must cope with that.
OSErr ThunkGetProperty(FourCC, FourCC, int32_t, intptr_t*, Handle*)
{
    return kPropertyUndefinedErr;
}

OSErr ThunkSetProperty(FourCC, FourCC, int32_t, intptr_t, Handle)
{
    return kPropertyUndefinedErr;
}

OSErr ThunkBufferAllocate(int32_t size, BufferID* id)
{
    return gHostSession ? Answered(kNoMemory, [&] { return gHostSession->BufferAllocate(size, id); }) : kNoMemory;
}

Ptr ThunkBufferLock(BufferID id, Boolean)
{
    return gHostSession ? gHostSession->BufferLock(id) : nullptr;
}

void ThunkBufferUnlock(BufferID id)
{
    if (gHostSession)
        gHostSession->BufferUnlock(id);
}

void ThunkBufferFree(BufferID id)
{
    if (gHostSession)
        gHostSession->BufferFree(id);
}

int32_t ThunkBufferSpace()
{
    return gHostSession ? gHostSession->BufferSpace() : 0;
}

OSErr ThunkAdvanceState()
{
    // No session answers kBadCall. A session that throws answers kNoMemory instead.
    return gHostSession ? Answered(kNoMemory, [&] { return gHostSession->AdvanceState(); }) : kBadCall;
}

Boolean ThunkTestAbort()
{
    return gHostSession ? gHostSession->TestAbort() : 0;
}

void ThunkProgress(int32_t done, int32_t total)
{
    if (gHostSession)
        gHostSession->Progress(done, total);
}

OSErr ThunkDisplayPixels(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                         void* platformContext)
{
    // The pixel copy in DisplayPixels allocates, which is why this call is wrapped.
    return gHostSession ? Answered(kNoMemory,
                                   [&] {
                                       return gHostSession->DisplayPixels(source, srcRect, dstRow, dstCol,
                                                                          platformContext);
                                   })
                        : kBadCall;
}

OSErr ThunkColorServices(ColorServicesInfo* info)
{
    return gHostSession ? Answered(kNoMemory, [&] { return gHostSession->ColorServices(info); }) : kBadCall;
}

PIReadDescriptor ThunkReadOpen(Handle descriptor, FourCC* keyList)
{
    return gHostSession
               ? Answered<PIReadDescriptor>(nullptr, [&] { return gHostSession->ReadOpen(descriptor, keyList); })
               : nullptr;
}

OSErr ThunkReadClose(PIReadDescriptor token)
{
    // ReadClose is not wrapped in Answered.
    return gHostSession ? gHostSession->ReadClose(token) : kBadCall;
}

Boolean ThunkReadKey(PIReadDescriptor token, FourCC* key, FourCC* type, int32_t* flags)
{
    return gHostSession ? gHostSession->ReadKey(token, key, type, flags) : 0;
}

// Shared lookup for the getters: both a missing session and an unknown token give nullptr, which
// the getters answer with kBadCall.
DescriptorReadToken* ReadToken(PIReadDescriptor token)
{
    return gHostSession ? gHostSession->FindReadToken(token) : nullptr;
}

OSErr ThunkGetInteger(PIReadDescriptor token, int32_t* value)
{
    const DescriptorReadToken* t = ReadToken(token);
    return t ? DescriptorTokenGetInteger(*t, value) : kBadCall;
}

OSErr ThunkGetFloat(PIReadDescriptor token, double* value)
{
    const DescriptorReadToken* t = ReadToken(token);
    return t ? DescriptorTokenGetFloat(*t, value) : kBadCall;
}

OSErr ThunkGetBoolean(PIReadDescriptor token, Boolean* value)
{
    const DescriptorReadToken* t = ReadToken(token);
    return t ? DescriptorTokenGetBoolean(*t, value) : kBadCall;
}

OSErr ThunkGetEnumerated(PIReadDescriptor token, FourCC* value)
{
    const DescriptorReadToken* t = ReadToken(token);
    return t ? DescriptorTokenGetEnumerated(*t, value) : kBadCall;
}

OSErr ThunkGetText(PIReadDescriptor token, Handle* value)
{
    const DescriptorReadToken* t = ReadToken(token);
    // Text can be read only from a current item whose type is text. gHostSession is non-null past
    // this point, because ReadToken already needed it.
    if (!t || !t->haveCurrent || t->items[t->current].type != kTypeText)
        return kFilterBadParameters;
    const std::string& text = t->items[t->current].text;
    *value = Answered<Handle>(nullptr,
                              [&] { return gHostSession->MakeHandle(std::vector<uint8_t>(text.begin(), text.end())); });
    // A handle that could not be made answers kNoMemory.
    return *value ? OSErr(kNoErr) : kNoMemory;
}

PIWriteDescriptor ThunkWriteOpen()
{
    return gHostSession ? Answered<PIWriteDescriptor>(nullptr, [&] { return gHostSession->WriteOpen(); }) : nullptr;
}

OSErr ThunkWriteClose(PIWriteDescriptor token, Handle* newDescriptor)
{
    return gHostSession ? Answered(kNoMemory, [&] { return gHostSession->WriteClose(token, newDescriptor); })
                        : kBadCall;
}

// An unknown token answers kFilterBadParameters. A push_back that throws is answered with
// kNoMemory, and the items already put stay.
OSErr PutItem(PIWriteDescriptor token, const DescriptorItem& item)
{
    DescriptorWriteToken* t = gHostSession ? gHostSession->FindWriteToken(token) : nullptr;
    if (!t)
        return kFilterBadParameters;
    return Answered(kNoMemory, [&] {
        t->items.push_back(item);
        return OSErr(kNoErr);
    });
}

OSErr ThunkPutInteger(PIWriteDescriptor token, FourCC key, int32_t value)
{
    return PutItem(token, DescriptorItemInteger(key, value));
}

OSErr ThunkPutFloat(PIWriteDescriptor token, FourCC key, const double* value)
{
    // A null pointer to the value answers kBadCall, and nothing is put.
    return value ? PutItem(token, DescriptorItemFloat(key, *value)) : kBadCall;
}

OSErr ThunkPutBoolean(PIWriteDescriptor token, FourCC key, Boolean value)
{
    // Any non-zero Boolean is stored as true.
    return PutItem(token, DescriptorItemBoolean(key, value != 0));
}

OSErr ThunkPutEnumerated(PIWriteDescriptor token, FourCC key, FourCC type, FourCC value)
{
    return PutItem(token, DescriptorItemEnumerated(key, type, value));
}

OSErr ThunkPutText(PIWriteDescriptor token, FourCC key, Handle value)
{
    // All of it is wrapped, because copying the handle's bytes and building the string can throw.
    // An unknown handle answers kFilterBadParameters, and nothing is put.
    return Answered(kNoMemory, [&] {
        std::vector<uint8_t> bytes;
        if (!gHostSession || !gHostSession->HandleBytes(value, &bytes))
            return OSErr(kFilterBadParameters);
        return PutItem(token, DescriptorItemText(key, std::string(bytes.begin(), bytes.end())));
    });
}

}  // namespace

// The record points into the session's own members, which is why copying is deleted. Activating at
// construction makes the newest session the one the thunks reach.
HostSession::HostSession(PluginMainProc entry, HostDocument document, const HostConfig& config)
    : entry_(entry), document_(std::move(document)), config_(config)
{
    BuildRecord();
    Activate();
}

HostSession::~HostSession()
{
    if (gHostSession == this)
        gHostSession = nullptr;
}

void HostSession::Activate()
{
    // Every entry point the host calls activates first, so with several sessions alive the thunks
    // reach the one in use.
    gHostSession = this;
}

// A monitor as a host reports an sRGB display: gamma 2.2, the sRGB primaries, white D65.
constexpr Fixed FixedFrom(double v)
{
    // Converts to 16.16 fixed point, rounding half up for positive values. For 2.2: 2.2 * 65536 +
    // 0.5 = 144179.7, which becomes 144179.
    return Fixed(v * 65536.0 + 0.5);
}

constexpr PlugInMonitor kSrgbMonitor = {FixedFrom(2.2),   FixedFrom(0.64), FixedFrom(0.33),
                                         FixedFrom(0.30),  FixedFrom(0.60), FixedFrom(0.15),
                                         FixedFrom(0.06),  FixedFrom(0.3127), FixedFrom(0.3290),
                                         FixedFrom(1.0)};

// The tiles the host suggests working in.
constexpr int16_t kHostTileSide = 256;

// Fills every record the module sees from the document and the config. The procedure tables and
// their thunks stay fixed for the session.
void HostSession::BuildRecord()
{
    // Kept for later use, apart from the copy in the record.
    filterRect_ = HostDocumentFilterRect(document_);
    const VRect filter = filterRect_;
    const int16_t planes = int16_t(HostDocumentPlanes(document_));
    const bool hasMask = !document_.mask.empty();

    handleProcs_ = HandleProcs{};
    handleProcs_.handleProcsVersion = kHandleProcsVersion;
    handleProcs_.numHandleProcs = kHandleProcsCount;
    handleProcs_.newProc = ThunkHandleNew;
    handleProcs_.disposeProc = ThunkHandleDispose;
    handleProcs_.getSizeProc = ThunkHandleGetSize;
    handleProcs_.setSizeProc = ThunkHandleSetSize;
    handleProcs_.lockProc = ThunkHandleLock;
    handleProcs_.unlockProc = ThunkHandleUnlock;
    handleProcs_.recoverSpaceProc = ThunkRecoverSpace;
    // Regular handles go to the same dispose as the host's own handles.
    handleProcs_.disposeRegularHandleProc = ThunkHandleDispose;

    bufferProcs_ = BufferProcs{};
    bufferProcs_.bufferProcsVersion = kBufferProcsVersion;
    bufferProcs_.numBufferProcs = kBufferProcsCount;
    bufferProcs_.allocateProc = ThunkBufferAllocate;
    bufferProcs_.lockProc = ThunkBufferLock;
    bufferProcs_.unlockProc = ThunkBufferUnlock;
    bufferProcs_.freeProc = ThunkBufferFree;
    bufferProcs_.spaceProc = ThunkBufferSpace;

    propertyProcs_ = PropertyProcs{};
    propertyProcs_.propertyProcsVersion = kPropertyProcsVersion;
    propertyProcs_.numPropertyProcs = kPropertyProcsCount;
    propertyProcs_.getPropertyProc = ThunkGetProperty;
    propertyProcs_.setPropertyProc = ThunkSetProperty;

    readProcs_ = ReadDescriptorProcs{};
    readProcs_.readDescriptorProcsVersion = kReadDescriptorProcsVersion;
    readProcs_.numReadDescriptorProcs = kReadDescriptorProcsCount;
    readProcs_.openReadDescriptorProc = ThunkReadOpen;
    readProcs_.closeReadDescriptorProc = ThunkReadClose;
    readProcs_.getKeyProc = ThunkReadKey;
    readProcs_.getIntegerProc = ThunkGetInteger;
    readProcs_.getFloatProc = ThunkGetFloat;
    readProcs_.getBooleanProc = ThunkGetBoolean;
    readProcs_.getTextProc = ThunkGetText;
    readProcs_.getEnumeratedProc = ThunkGetEnumerated;

    writeProcs_ = WriteDescriptorProcs{};
    writeProcs_.writeDescriptorProcsVersion = kWriteDescriptorProcsVersion;
    writeProcs_.numWriteDescriptorProcs = kWriteDescriptorProcsCount;
    writeProcs_.openWriteDescriptorProc = ThunkWriteOpen;
    writeProcs_.closeWriteDescriptorProc = ThunkWriteClose;
    writeProcs_.putIntegerProc = ThunkPutInteger;
    writeProcs_.putFloatProc = ThunkPutFloat;
    writeProcs_.putBooleanProc = ThunkPutBoolean;
    writeProcs_.putTextProc = ThunkPutText;
    writeProcs_.putEnumeratedProc = ThunkPutEnumerated;

    // The descriptor starts out null. SetDescriptor gives it a handle before a run that plays back
    // parameters.
    descriptorParameters_ = PIDescriptorParameters{kDescriptorParametersVersion, config_.playInfo, 0, nullptr,
                                                   &writeProcs_, &readProcs_};
    platform_.hwnd = 0;
    errorString_[0] = 0;

    bigDocument_ = BigDocumentData{};
    // VPoint holds v before h, so height comes first.
    bigDocument_.imageSize32 = VPoint{document_.height, document_.width};
    bigDocument_.filterRect32 = filter;
    bigDocument_.floatCoord32 = VPoint{filter.top, filter.left};
    bigDocument_.wholeSize32 = VPoint{document_.height, document_.width};

    FilterRecord& r = record_;
    r = FilterRecord{};
    r.abortProc = ThunkTestAbort;
    r.progressProc = ThunkProgress;
    // The 16-bit fields clamp. A 70000-wide image reads 32767 here, and its true width is only in
    // bigDocument_.
    r.imageSize = Point16{Clamp16(document_.height), Clamp16(document_.width)};
    r.planes = planes;
    r.filterRect = ToRect16(filter);
    r.background = RGBColor{65535, 65535, 65535};
    r.foreground = RGBColor{0, 0, 0};
    r.maxSpace = config_.maxSpace;
    r.inLoPlane = r.outLoPlane = 0;
    // The planes are 0-based and inclusive: 4 planes (RGB with transparency) run from 0 to 3.
    r.inHiPlane = r.outHiPlane = int16_t(planes - 1);
    r.haveMask = hasMask ? 1 : 0;
    r.autoMask = hasMask ? 1 : 0;
    // White behind, black in front, as bytes of the document's colour planes.
    for (int i = 0; i < 4; ++i) {
        r.backColor[i] = 255;
        r.foreColor[i] = 0;
    }
    r.hostSig = config_.hostSig;
    r.imageMode = config_.imageMode >= 0 ? config_.imageMode : HostDocumentImageMode(document_);
    // 72 dpi in 16.16 fixed point.
    r.imageHRes = r.imageVRes = 72 << 16;
    r.floatCoord = Point16{Clamp16(filter.top), Clamp16(filter.left)};
    r.wholeSize = Point16{Clamp16(document_.height), Clamp16(document_.width)};
    r.monitor = kSrgbMonitor;
    r.platformData = &platform_;
    // A suite switched off in the config is handed over as null, which lets tests play a module
    // against a host that lacks that suite.
    r.bufferProcs = config_.bufferProcs ? &bufferProcs_ : nullptr;
    r.displayPixels = config_.displayPixels ? ThunkDisplayPixels : nullptr;
    r.handleProcs = config_.handleProcs ? &handleProcs_ : nullptr;
    r.supportsDummyChannels = 0;
    r.supportsAlternateLayouts = 0;
    // The case follows from transparency and selection: each pair of those gives one of the four
    // cases.
    if (document_.hasAlpha)
        r.filterCase = hasMask ? kFilterCaseEditableTransparencyWithSelection
                               : kFilterCaseEditableTransparencyNoSelection;
    else
        r.filterCase = hasMask ? kFilterCaseFlatImageWithSelection : kFilterCaseFlatImageNoSelection;
    r.dummyPlaneValue = -1;
    r.advanceState = config_.advanceState ? ThunkAdvanceState : nullptr;
    r.getPropertyObsolete = ThunkGetProperty;
    r.supportsPadding = 1;
    r.inputPadding = r.outputPadding = r.maskPadding = kPaddingErrorOutside;
    r.samplingSupport = config_.samplingSupport ? 1 : 0;
    // A rate of 1 << 16 is 1.0 in 16.16, so one sample per pixel.
    r.inputRate = r.maskRate = 1 << 16;
    r.colorServices = config_.colorServices ? ThunkColorServices : nullptr;
    r.inLayerPlanes = r.outLayerPlanes = r.absLayerPlanes = document_.colorPlanes;
    r.inTransparencyMask = r.outTransparencyMask = r.absTransparencyMask = document_.hasAlpha ? 1 : 0;
    r.propertyProcs = &propertyProcs_;
    r.inTileHeight = r.inTileWidth = r.absTileHeight = r.absTileWidth = kHostTileSide;
    r.outTileHeight = r.outTileWidth = r.maskTileHeight = r.maskTileWidth = kHostTileSide;
    r.descriptorParameters = config_.descriptorProcs ? &descriptorParameters_ : nullptr;
    r.errorString = &errorString_;
    r.depth = document_.depth;
    r.bigDocumentData = config_.bigDocument ? &bigDocument_ : nullptr;
    // The same budget is given in the 64-bit field as in the 32-bit one.
    r.maxSpace64 = config_.maxSpace;

    about_ = AboutRecord{};
    about_.platformData = &platform_;
}

// Each call first re-activates this session, so that the thunks the module calls during it reach
// this session.
OSErr HostSession::CallSelector(int16_t selector)
{
    Activate();
    int16_t result = 0;
    if (selector == kSelectorAbout) {
        // About gets its own record. Nothing is served or stored around it.
        entry_(selector, &about_, &dataSlot_, &result);
        return result;
    }
    if (selector == kSelectorContinue) {
        // The host delivers the rectangles the module asked for before it continues.
        AdvanceRequest served{};
        // If serving fails, the module is not called and the error is returned.
        const OSErr err = ServeRequest(&served);
        if (err != kNoErr)
            return err;
    }
    // At finish the output is stored before the module runs, as well as after each start and
    // continue.
    if (selector == kSelectorFinish)
        StoreOutput();
    if (selector == kSelectorStart) {
        // Drops a previous run's copy, so that an error in this run cannot restore older pixels.
        runSource_.clear();
        runSourceKept_ = false;
    }
    entry_(selector, &record_, &dataSlot_, &result);
    if (selector == kSelectorStart || selector == kSelectorContinue) {
        // The output is stored even when the module failed, and the document is then put back from
        // the kept copy if there is one.
        StoreOutput();
        // An editor undoes a filter that ends in an error, a cancel above all: the document is
        // put back as the run found it (a module may have drawn its preview into the output).
        if (result != kNoErr && runSourceKept_)
            document_.pixels = runSource_;
    }
    if (selector == kSelectorFinish) {
        // A fresh store is assigned rather than clearing the old one, so the copy's memory is
        // released.
        runSource_ = HostPixelStore();
        runSourceKept_ = false;
    }
    return result;
}

// which selects the rectangle: 0 for in, 1 for out, anything else for the mask. The 32-bit fields
// are used only when the module says it uses them.
VRect HostSession::RequestedRect(int which) const
{
    const bool big = record_.bigDocumentData && record_.bigDocumentData->PluginUsing32BitCoordinates;
    switch (which) {
    case 0:
        return big ? record_.bigDocumentData->inRect32 : FromRect16(record_.inRect);
    case 1:
        return big ? record_.bigDocumentData->outRect32 : FromRect16(record_.outRect);
    default:
        return big ? record_.bigDocumentData->maskRect32 : FromRect16(record_.maskRect);
    }
}

bool HostSession::RequestPending() const
{
    // The module keeps the run going by leaving any one of the three rectangles non-empty.
    return !RectEmpty(RequestedRect(0)) || !RectEmpty(RequestedRect(1)) || !RectEmpty(RequestedRect(2));
}

OSErr HostSession::Play(bool withAbout)
{
    if (withAbout) {
        const OSErr err = CallSelector(kSelectorAbout);
        if (err != kNoErr)
            return err;
    }
    // Parameters, prepare and start are called in that fixed order, and the first error stops the
    // run.
    for (int16_t selector : {kSelectorParameters, kSelectorPrepare, kSelectorStart}) {
        const OSErr err = CallSelector(selector);
        if (err != kNoErr)
            return err;
    }
    // The loop is bounded by the continue calls. With maxContinueCalls 3, three continues run; if
    // a fourth is still requested, the run answers kFilterBadParameters and finish is never
    // called.
    for (int32_t calls = 0; RequestPending(); ++calls) {
        if (calls >= config_.maxContinueCalls)
            return kFilterBadParameters;
        const OSErr err = CallSelector(kSelectorContinue);
        if (err != kNoErr)
            return err;
    }
    // Finish is reached only once no rectangle is requested.
    return CallSelector(kSelectorFinish);
}

void HostSession::SetDescriptor(const std::vector<DescriptorItem>& items)
{
    Activate();
    // The previous handle is disposed, so that replacing the descriptor leaves no handle alive.
    if (descriptorParameters_.descriptor)
        HandleDispose(descriptorParameters_.descriptor);
    descriptorParameters_.descriptor = MakeHandle(DescriptorEncode(items));
}

bool HostSession::GetDescriptor(std::vector<DescriptorItem>* items) const
{
    std::vector<uint8_t> bytes;
    // Answers false when there is no descriptor, when its handle is unknown, or when its bytes do
    // not decode.
    if (!descriptorParameters_.descriptor || !HandleBytes(descriptorParameters_.descriptor, &bytes))
        return false;
    return DescriptorDecode(bytes.data(), bytes.size(), items);
}

// The stand-in host: plays a filter module over an in-memory document the way an image editor
// does, serves every host procedure the module may call, and records what the module asked for
// so that tests can check it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/HostDescriptor.h"
#include "hostsim/HostDocument.h"
#include "protocol/FilterProtocol.h"

// What the host offers and how it answers. The switches and the record's fields (signature,
// image mode, memory budget, play information) are applied when the session is made; the
// answers and failure points are read at every call.
struct HostConfig {
    bool advanceState = true;
    bool displayPixels = true;
    bool bufferProcs = true;
    bool handleProcs = true;
    bool descriptorProcs = true;
    bool colorServices = true;
    bool samplingSupport = true;  // integral input and mask rates
    bool bigDocument = true;      // offer the 32-bit rectangles
    FourCC hostSig = MakeFourCC('8', 'B', 'I', 'M');
    int16_t imageMode = -1;  // -1: the document's own mode
    int32_t maxSpace = 256 << 20;
    int32_t bufferSpace = 1 << 30;  // the buffer memory the host lends at once
    int16_t playInfo = kPlayDontDisplay;

    int32_t abortFromCall = -1;  // abortProc answers true from this call on (0-based); -1 never
    // The n-th call (0-based) and every later one fails; -1 never.
    int32_t failHandleNewFrom = -1;
    int32_t failHandleLockFrom = -1;
    int32_t failBufferAllocateFrom = -1;
    int32_t failBufferLockFrom = -1;
    int32_t failAdvanceFrom = -1;  // advanceState answers advanceFailure and serves nothing
    OSErr advanceFailure = -36;    // an input/output error of the host
    OSErr readCloseResult = kNoErr;  // non-zero: closeReadDescriptorProc answers this instead
    OSErr colorServicesResult = kNoErr;
    RGBColor colorServicesAnswer = {65535, 0, 0};
    int32_t maxContinueCalls = 1000000;
    // New buffers are filled with a non-zero pattern, so that a module that relies on zeroed
    // memory shows it. Off, they are left as the system gives them, as an image editor leaves
    // them: a large one is then touched only where the module writes.
    bool markFreshBuffers = true;
    // The input and mask are handed over where they lie in the document (row bytes the
    // document's) whenever a request asks for whole pixels inside it at full rate, as a host hands
    // its own tiles; otherwise, and when this is off, they are copied into buffers of their own.
    bool lendDocument = true;
    // Serve the input of a run from the document as the run started, however much of its output
    // is already stored (off: from the document as it is, without the copy).
    bool keepRunSource = true;
};

struct HostCounters {
    int32_t handlesMade = 0;
    int32_t handlesDisposed = 0;
    int32_t handleLocks = 0;
    int32_t handleUnlocks = 0;
    int32_t handleNewCalls = 0;
    int32_t buffersAllocated = 0;
    int32_t buffersFreed = 0;
    int32_t bufferLocks = 0;
    int32_t bufferUnlocks = 0;
    int32_t bufferAllocateCalls = 0;
    int32_t badCalls = 0;  // unknown handles or buffers, unlocks without a lock
    int32_t abortCalls = 0;
    int32_t readDescriptorsOpened = 0;
    int32_t readDescriptorsClosed = 0;
    int32_t writeDescriptorsOpened = 0;
    int32_t writeDescriptorsClosed = 0;
    int32_t colorServicesCalls = 0;
    int32_t advanceStateCalls = 0;
};

// One advanceState call as the module asked it (rectangles from the fields in use).
struct AdvanceRequest {
    VRect inRect;
    VRect outRect;
    VRect maskRect;
    int16_t inLoPlane, inHiPlane, outLoPlane, outHiPlane;
    Fixed inputRate, maskRate;
    int16_t inputPadding, outputPadding, maskPadding;
    bool used32Bit;
    OSErr result;
};

struct ProgressReport {
    int32_t done;
    int32_t total;
};

// One displayPixels call: the map and rectangle as given, and the shown pixels copied out
// (rows of srcRect, planes interleaved; the last call's only).
struct DisplayCall {
    PSPixelMap map;
    VRect srcRect;
    int32_t dstRow, dstCol;
    void* platformContext;
    int32_t planes;
    std::vector<uint8_t> pixels;
};

// A handle's or buffer's memory and how often it is locked.
struct HostHandleRecord {
    std::vector<uint8_t> bytes;
    int32_t locks = 0;
};

struct HostBufferRecord {
    HostPixelStore bytes;  // grows without being written
    int32_t locks = 0;
};

// The host's view of one request: where the served planes lie in document coordinates, and
// their memory: the buffer, or the document's own where it is lent.
struct HostServedPlanes {
    VRect rect = {0, 0, 0, 0};
    int16_t loPlane = 0;
    int16_t hiPlane = -1;
    int32_t rowBytes = 0;
    uint8_t* data = nullptr;  // null when nothing is served
    HostPixelStore buffer;    // every byte written at each request, the slack zeroed
};

// Hears the session store the module's output into the document: Storing before the bytes are
// copied, Stored after, with the rectangle stored (inside the filter rectangle). Both are called
// on the thread that plays the module.
class HostStoreListener {
public:
    virtual void Storing() = 0;
    virtual void Stored(const VRect& rect) = 0;

protected:
    ~HostStoreListener() = default;
};

class HostSession {
public:
    // The session keeps its own document: a caller that has no more use for its document hands
    // it over (std::move) instead of having it copied.
    HostSession(PluginMainProc entry, HostDocument document, const HostConfig& config = HostConfig());
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The whole run: parameters, prepare, start, continue while the module asks for data,
    // finish; about first when asked. Stops at the first non-zero result and returns it.
    OSErr Play(bool withAbout = false);
    // One selector as a host calls it; returns the result word. Before continue the host serves
    // the requested rectangles; after start and continue it stores the module's output.
    OSErr CallSelector(int16_t selector);
    // True while any of inRect, outRect and maskRect is not empty.
    bool RequestPending() const;

    FilterRecord& Record() { return record_; }
    AboutRecord& About() { return about_; }
    HostDocument& Document() { return document_; }
    HostConfig& Config() { return config_; }
    intptr_t& DataSlot() { return dataSlot_; }
    const HostCounters& Counters() const { return counters_; }

    // Handles: how many exist, their locks, their bytes.
    int32_t LiveHandleCount() const;
    int32_t LockedHandleCount() const;
    int32_t HandleLockCount(Handle handle) const;  // -1 for an unknown handle
    bool HandleBytes(Handle handle, std::vector<uint8_t>* bytes) const;
    Handle MakeHandle(const std::vector<uint8_t>& bytes);
    // Buffers still allocated and still locked.
    int32_t LiveBufferCount() const;
    int32_t LockedBufferCount() const;
    int32_t OpenReadTokenCount() const { return int32_t(readTokens_.size()); }

    // The descriptor the module plays back (replacing any), and the one it left at finish.
    void SetDescriptor(const std::vector<DescriptorItem>& items);
    bool GetDescriptor(std::vector<DescriptorItem>* items) const;

    // Who hears the stores of output into the document (null: nobody).
    void SetStoreListener(HostStoreListener* listener) { storeListener_ = listener; }

    const std::vector<AdvanceRequest>& AdvanceLog() const { return advanceLog_; }
    const std::vector<ProgressReport>& ProgressLog() const { return progressLog_; }
    const std::vector<DisplayCall>& DisplayLog() const { return displayLog_; }

    // Host procedures; the protocol's plain function pointers reach them through the session
    // that is active (the one made or called last).
    Handle HandleNew(int32_t size);
    void HandleDispose(Handle handle);
    int32_t HandleGetSize(Handle handle);
    OSErr HandleSetSize(Handle handle, int32_t size);
    Ptr HandleLock(Handle handle);
    void HandleUnlock(Handle handle);
    OSErr BufferAllocate(int32_t size, BufferID* id);
    Ptr BufferLock(BufferID id);
    void BufferUnlock(BufferID id);
    void BufferFree(BufferID id);
    int32_t BufferSpace();
    OSErr AdvanceState();
    Boolean TestAbort();
    void Progress(int32_t done, int32_t total);
    OSErr DisplayPixels(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                        void* platformContext);
    OSErr ColorServices(ColorServicesInfo* info);
    PIReadDescriptor ReadOpen(Handle descriptor, FourCC* keyList);
    OSErr ReadClose(PIReadDescriptor token);
    Boolean ReadKey(PIReadDescriptor token, FourCC* key, FourCC* type, int32_t* flags);
    DescriptorReadToken* FindReadToken(PIReadDescriptor token);
    PIWriteDescriptor WriteOpen();
    OSErr WriteClose(PIWriteDescriptor token, Handle* newDescriptor);
    DescriptorWriteToken* FindWriteToken(PIWriteDescriptor token);

private:
    void BuildRecord();
    void Activate();
    VRect RequestedRect(int which) const;
    OSErr ServeRequest(AdvanceRequest* logEntry);
    void StoreOutput();
    OSErr ServePlanes(HostServedPlanes* served, const VRect& rect, int16_t loPlane, int16_t hiPlane, Fixed rate,
                      int16_t padding, bool mask, bool mayLend);
    HostHandleRecord* FindHandle(Handle handle) const;
    HostBufferRecord* FindBuffer(BufferID id) const;

    PluginMainProc entry_;
    HostDocument document_;
    HostConfig config_;
    FilterRecord record_{};
    AboutRecord about_{};
    BigDocumentData bigDocument_{};
    PlatformData platform_{};
    HandleProcs handleProcs_{};
    BufferProcs bufferProcs_{};
    PropertyProcs propertyProcs_{};
    Str255 errorString_{};
    PIDescriptorParameters descriptorParameters_{};
    ReadDescriptorProcs readProcs_{};
    WriteDescriptorProcs writeProcs_{};
    VRect filterRect_{};
    intptr_t dataSlot_ = 0;
    HostCounters counters_;
    int32_t handleLockCalls_ = 0;
    int32_t bufferLockCalls_ = 0;
    int64_t lentBufferBytes_ = 0;
    bool outputPending_ = false;
    HostStoreListener* storeListener_ = nullptr;
    HostPixelStore runSource_;  // the document's pixels as the run started, once it is written
    bool runSourceKept_ = false;

    std::map<Handle, std::unique_ptr<HostHandleRecord>> handles_;
    std::map<BufferID, std::unique_ptr<HostBufferRecord>> buffers_;
    std::map<PIReadDescriptor, std::unique_ptr<DescriptorReadToken>> readTokens_;
    std::map<PIWriteDescriptor, std::unique_ptr<DescriptorWriteToken>> writeTokens_;
    HostServedPlanes inServed_, outServed_, maskServed_;
    std::vector<AdvanceRequest> advanceLog_;
    std::vector<ProgressReport> progressLog_;
    std::vector<DisplayCall> displayLog_;
};

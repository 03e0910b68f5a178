// The stand-in host's small services: abort, progress, pixel display, colour picking and the
// opening and closing of scripting descriptors.
#include <algorithm>

#include "hostsim/HostPlatform.h"
#include "hostsim/HostSession.h"

// The most keys read from a module's keyList: a list that lacks its terminating zero stops being
// read after 4096 entries.
constexpr size_t kMaxKeyListLength = 4096;

// abortProc's answer. The counter rises on every call, and the call's 0-based index is compared
// with abortFromCall. With abortFromCall 2, calls 0 and 1 answer 0, and call 2 and every later
// call answer 1. With -1 the answer is never 1.
Boolean HostSession::TestAbort()
{
    const int32_t call = counters_.abortCalls++;
    return config_.abortFromCall >= 0 && call >= config_.abortFromCall ? 1 : 0;
}

// Every report is kept as given, in call order: done is not checked against total, and a repeated
// report is logged again.
void HostSession::Progress(int32_t done, int32_t total)
{
    progressLog_.push_back(ProgressReport{done, total});
}

// Checks the map and rectangle, copies the shown pixels out as interleaved bytes, draws them, and
// logs the call.
OSErr HostSession::DisplayPixels(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                                 void* platformContext)
{
    // Without a map, a rectangle or pixel memory, nothing is drawn or logged.
    if (!source || !srcRect || !source->baseAddr)
        return kFilterBadParameters;
    const VRect& b = source->bounds;
    const VRect& r = *srcRect;
    // The rectangle must lie within the map's bounds and must not be inverted. An empty rectangle
    // (bottom equal to top) passes, and it copies and draws zero rows.
    if (r.top < b.top || r.left < b.left || r.bottom > b.bottom || r.right > b.right || r.bottom < r.top ||
        r.right < r.left)
        return kFilterBadParameters;
    DisplayCall call;
    call.map = *source;
    call.srcRect = r;
    call.dstRow = dstRow;
    call.dstCol = dstCol;
    call.platformContext = platformContext;
    // Only an RGB map is read as three planes. Any other mode reads the first plane alone.
    call.planes = source->imageMode == kModeRGBColor ? 3 : 1;
    const size_t width = size_t(r.right - r.left);
    call.pixels.resize(size_t(r.bottom - r.top) * width * size_t(call.planes));
    const uint8_t* base = static_cast<const uint8_t*>(source->baseAddr);
    size_t out = 0;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            // The byte of pixel (y, x) is reached by its offsets from the bounds' corner. With
            // bounds top 10 and left 0, rowBytes 300, colBytes 3 and planeBytes 1, pixel (12, 5)
            // lies at 2*300 + 5*3 = 615, and its three planes at 615, 616 and 617.
            const uint8_t* pixel = base + ptrdiff_t(y - b.top) * source->rowBytes +
                                   ptrdiff_t(x - b.left) * source->colBytes;
            for (int32_t p = 0; p < call.planes; ++p)
                call.pixels[out++] = pixel[ptrdiff_t(p) * source->planeBytes];
        }
    }
    // The column comes before the row in HostDisplayDraw's arguments, which is the other order
    // from DisplayPixels' own.
    HostDisplayDraw(call.pixels.data(), int32_t(width), r.bottom - r.top, call.planes, dstCol, dstRow,
                    platformContext);
    // A dialog shows its preview on every repaint: only the last call keeps its pixels.
    if (!displayLog_.empty())
        displayLog_.back().pixels = std::vector<uint8_t>();
    // The call is moved into the log, so its pixel copy is not duplicated.
    displayLog_.push_back(std::move(call));
    return kNoErr;
}

// A stand-in picker: answers the configured colour (RGB components 0..255) or result.
OSErr HostSession::ColorServices(ColorServicesInfo* info)
{
    // The call is counted before any check, so calls that fail are counted too.
    ++counters_.colorServicesCalls;
    if (!info)
        return kFilterBadParameters;
    // A configured failure is answered whatever the selector, and info is left as it was.
    if (config_.colorServicesResult != kNoErr)
        return config_.colorServicesResult;
    // Only the choose-colour selector fills in an answer. Any other selector gets kNoErr with info
    // untouched.
    if (info->selector == kColorServicesChooseColor) {
        info->resultSpace = kColorSpaceRGB;
        // The 16-bit components are shifted down to bytes: 65535 >> 8 = 255, so the default answer
        // {65535, 0, 0} comes back as (255, 0, 0).
        info->colorComponents[0] = int16_t(config_.colorServicesAnswer.red >> 8);
        info->colorComponents[1] = int16_t(config_.colorServicesAnswer.green >> 8);
        info->colorComponents[2] = int16_t(config_.colorServicesAnswer.blue >> 8);
        info->colorComponents[3] = 0;
    }
    return kNoErr;
}

// A failure at any step answers nullptr and registers nothing.
PIReadDescriptor HostSession::ReadOpen(Handle descriptor, FourCC* keyList)
{
    std::vector<uint8_t> bytes;
    if (!descriptor || !HandleBytes(descriptor, &bytes))
        return nullptr;
    auto token = std::make_unique<DescriptorReadToken>();
    // If decoding fails, the token is freed when the unique_ptr goes out of scope.
    if (!DescriptorDecode(bytes.data(), bytes.size(), &token->items))
        return nullptr;
    // keyList may be null. The keys wanted are copied, so the module's array is not read again
    // after this.
    for (size_t i = 0; keyList && i < kMaxKeyListLength && keyList[i] != 0; ++i)
        token->wanted.push_back(keyList[i]);
    // The token's own address is its id. The map owns the token until ReadClose, so the id stays
    // valid until then.
    const PIReadDescriptor id = reinterpret_cast<PIReadDescriptor>(token.get());
    readTokens_[id] = std::move(token);
    ++counters_.readDescriptorsOpened;
    return id;
}

OSErr HostSession::ReadClose(PIReadDescriptor token)
{
    const auto found = readTokens_.find(token);
    if (found == readTokens_.end()) {
        ++counters_.badCalls;
        return kFilterBadParameters;
    }
    // A configured result replaces the token's own close result. The token is still erased and
    // counted as closed either way.
    const OSErr result = config_.readCloseResult != kNoErr ? config_.readCloseResult
                                                           : DescriptorTokenCloseResult(*found->second);
    readTokens_.erase(found);
    ++counters_.readDescriptorsClosed;
    return result;
}

// flags is always answered as 0. Any of the out pointers may be null, and those are skipped.
Boolean HostSession::ReadKey(PIReadDescriptor token, FourCC* key, FourCC* type, int32_t* flags)
{
    DescriptorReadToken* t = FindReadToken(token);
    FourCC k = 0, ty = 0;
    if (!t || !DescriptorTokenNextKey(t, &k, &ty))
        return 0;
    if (key)
        *key = k;
    if (type)
        *type = ty;
    if (flags)
        *flags = 0;
    return 1;
}

// Answers nullptr for an id that was never opened or is already closed.
DescriptorReadToken* HostSession::FindReadToken(PIReadDescriptor token)
{
    const auto found = readTokens_.find(token);
    return found == readTokens_.end() ? nullptr : found->second.get();
}

// The write token's address becomes its id, as in ReadOpen.
PIWriteDescriptor HostSession::WriteOpen()
{
    auto token = std::make_unique<DescriptorWriteToken>();
    const PIWriteDescriptor id = reinterpret_cast<PIWriteDescriptor>(token.get());
    writeTokens_[id] = std::move(token);
    ++counters_.writeDescriptorsOpened;
    return id;
}

OSErr HostSession::WriteClose(PIWriteDescriptor token, Handle* newDescriptor)
{
    const auto found = writeTokens_.find(token);
    // With a null newDescriptor, the call counts as bad and the token stays open, so a later call
    // can still close it.
    if (found == writeTokens_.end() || !newDescriptor) {
        ++counters_.badCalls;
        return kFilterBadParameters;
    }
    *newDescriptor = MakeHandle(DescriptorEncode(found->second->items));
    // The token is erased only after its items are encoded into the new handle.
    writeTokens_.erase(found);
    ++counters_.writeDescriptorsClosed;
    return kNoErr;
}

DescriptorWriteToken* HostSession::FindWriteToken(PIWriteDescriptor token)
{
    const auto found = writeTokens_.find(token);
    return found == writeTokens_.end() ? nullptr : found->second.get();
}

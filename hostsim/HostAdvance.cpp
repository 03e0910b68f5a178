// advanceState of the stand-in host: fills the in, out and mask buffers for the rectangles the
// module requested (with its planes, rates and paddings) and stores the module's out buffer back
// into the document when the module moves on.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "hostsim/HostSession.h"

namespace {

constexpr Fixed kRateOne = 1 << 16;
constexpr int64_t kMaxServedBytes = int64_t(1) << 31;

bool RectEmpty(const VRect& r)
{
    return r.bottom <= r.top || r.right <= r.left;
}

// Document coordinate of coordinate v of a request at the given 16.16 rate (floor).
int64_t ScaledToDocument(int64_t v, Fixed rate)
{
    const int64_t product = v * int64_t(rate);
    return product >= 0 ? product >> 16 : -((-product + 0xFFFF) >> 16);
}

// Where request coordinate v reads from: a document index, or -1 when it lies outside and is
// not replicated from the edge.
void MapAxis(int32_t first, int32_t count, Fixed rate, int32_t size, bool replicate, std::vector<int32_t>* map,
             bool* anyOutside)
{
    map->resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        int64_t d = ScaledToDocument(int64_t(first) + i, rate);
        if (d < 0 || d >= size) {
            *anyOutside = true;
            d = replicate ? std::clamp<int64_t>(d, 0, size - 1) : -1;
        }
        (*map)[size_t(i)] = int32_t(d);
    }
}

// One sample of the pad value in the served depth.
void PadSample(int16_t padding, int32_t sampleBytes, uint8_t* out)
{
    switch (sampleBytes) {
    case 2: {
        const uint16_t v = uint16_t((uint32_t(padding) * uint32_t(kHostFull16) + 127u) / 255u);
        std::memcpy(out, &v, 2);
        break;
    }
    case 4: {
        const float v = float(padding) / 255.0f;
        std::memcpy(out, &v, 4);
        break;
    }
    default:
        out[0] = uint8_t(padding);
        break;
    }
}

}  // namespace

OSErr HostSession::AdvanceState()
{
    Activate();
    const int32_t call = counters_.advanceStateCalls++;
    AdvanceRequest entry{};
    if (config_.failAdvanceFrom >= 0 && call >= config_.failAdvanceFrom)
        entry.result = config_.advanceFailure;
    else
        entry.result = ServeRequest(&entry);
    advanceLog_.push_back(entry);
    return entry.result;
}

OSErr HostSession::ServeRequest(AdvanceRequest* log)
{
    StoreOutput();
    FilterRecord& r = record_;
    log->inRect = RequestedRect(0);
    log->outRect = RequestedRect(1);
    log->maskRect = RequestedRect(2);
    log->used32Bit = r.bigDocumentData && r.bigDocumentData->PluginUsing32BitCoordinates;
    log->inLoPlane = r.inLoPlane;
    log->inHiPlane = r.inHiPlane;
    log->outLoPlane = r.outLoPlane;
    log->outHiPlane = r.outHiPlane;
    log->inputRate = r.inputRate;
    log->maskRate = r.maskRate;
    log->inputPadding = r.inputPadding;
    log->outputPadding = r.outputPadding;
    log->maskPadding = r.maskPadding;

    // A host without sampling support delivers every pixel whatever rate is asked.
    const Fixed inRate = r.samplingSupport ? r.inputRate : kRateOne;
    const Fixed maskRate = r.samplingSupport ? r.maskRate : kRateOne;
    // The module writes only the output: the input and the mask may be the document's own memory.
    const bool lend = config_.lendDocument;
    OSErr err =
        ServePlanes(&inServed_, log->inRect, r.inLoPlane, r.inHiPlane, inRate, r.inputPadding, false, lend);
    if (err == kNoErr)
        err = ServePlanes(&outServed_, log->outRect, r.outLoPlane, r.outHiPlane, kRateOne, r.outputPadding, false,
                          false);
    if (err == kNoErr)
        err = r.haveMask ? ServePlanes(&maskServed_, log->maskRect, 0, 0, maskRate, r.maskPadding, true, lend)
                         : ServePlanes(&maskServed_, VRect{0, 0, 0, 0}, 0, 0, kRateOne, kPaddingNone, true, false);
    if (err != kNoErr) {
        for (HostServedPlanes* served : {&inServed_, &outServed_, &maskServed_}) {
            served->buffer.clear();
            served->data = nullptr;
            served->rowBytes = 0;
        }
    }
    const int32_t sampleBytes = HostDocumentSampleBytes(document_);
    r.inData = inServed_.data;
    r.inRowBytes = inServed_.rowBytes;
    r.inColumnBytes = inServed_.data ? (inServed_.hiPlane - inServed_.loPlane + 1) * sampleBytes : 0;
    r.inPlaneBytes = sampleBytes;
    r.outData = outServed_.data;
    r.outRowBytes = outServed_.rowBytes;
    r.outColumnBytes = outServed_.data ? (outServed_.hiPlane - outServed_.loPlane + 1) * sampleBytes : 0;
    r.outPlaneBytes = sampleBytes;
    r.maskData = maskServed_.data;
    r.maskRowBytes = maskServed_.rowBytes;
    outputPending_ = outServed_.data != nullptr;
    return err;
}

// The rows of a buffer of the host's own are not packed (each has some slack at its end), so that
// a module must honour the row bytes it is given.
OSErr HostSession::ServePlanes(HostServedPlanes* served, const VRect& rect, int16_t loPlane, int16_t hiPlane,
                               Fixed rate, int16_t padding, bool mask, bool mayLend)
{
    served->rect = rect;
    served->loPlane = loPlane;
    served->hiPlane = hiPlane;
    served->buffer.clear();
    served->data = nullptr;
    served->rowBytes = 0;
    if (RectEmpty(rect) || hiPlane < loPlane)
        return kNoErr;
    const int32_t docPlanes = mask ? 1 : HostDocumentPlanes(document_);
    if (loPlane < 0 || hiPlane >= docPlanes || rate <= 0)
        return kFilterBadParameters;
    if (padding < kPaddingErrorOutside || padding > 255)
        return kFilterBadParameters;
    if (mask && document_.mask.empty())
        return kNoErr;

    const int32_t sampleBytes = mask ? 1 : HostDocumentSampleBytes(document_);
    const int64_t width = int64_t(rect.right) - rect.left;
    const int64_t height = int64_t(rect.bottom) - rect.top;
    const int64_t pixelBytes = int64_t(hiPlane - loPlane + 1) * sampleBytes;
    const size_t docPixelBytes = size_t(docPlanes) * size_t(sampleBytes);
    const size_t docRowBytes = size_t(document_.width) * docPixelBytes;
    // Input comes from the document as the run started once the run has stored output.
    const bool input = served == &inServed_;
    uint8_t* docBase = mask ? document_.mask.data()
                            : (input && runSourceKept_ ? runSource_.data() : document_.pixels.data());

    if (mayLend && rate == kRateOne && size_t(pixelBytes) == docPixelBytes && rect.top >= 0 && rect.left >= 0 &&
        rect.bottom <= document_.height && rect.right <= document_.width && docRowBytes <= size_t(INT32_MAX)) {
        served->rowBytes = int32_t(docRowBytes);
        served->data = docBase + size_t(rect.top) * docRowBytes + size_t(rect.left) * docPixelBytes;
        return kNoErr;
    }
    const int64_t rowBytes = (width * pixelBytes + 15) / 16 * 16 + 16;
    if (rowBytes > INT32_MAX || rowBytes * height > kMaxServedBytes)
        return kMemFullErr;

    std::vector<int32_t> rows, cols;
    bool outside = false;
    const bool replicate = padding == kPaddingEdgeReplication;
    MapAxis(rect.top, int32_t(height), rate, document_.height, replicate, &rows, &outside);
    MapAxis(rect.left, int32_t(width), rate, document_.width, replicate, &cols, &outside);
    if (outside && padding == kPaddingErrorOutside)
        return kFilterBadParameters;

    served->rowBytes = int32_t(rowBytes);
    // Each byte is written below once: the pixels, zero where nothing is served, the slack.
    served->buffer.resize(size_t(rowBytes * height));
    served->data = served->buffer.data();
    uint8_t pad[16];  // at most four planes of four bytes
    const bool padded = padding >= 0;
    if (padded)
        for (int32_t p = 0; p < hiPlane - loPlane + 1; ++p)
            PadSample(padding, sampleBytes, pad + p * sampleBytes);

    const size_t planeOffset = size_t(loPlane) * size_t(sampleBytes);
    const bool wholePixels = size_t(pixelBytes) == docPixelBytes;
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* dst = served->buffer.data() + size_t(y) * size_t(rowBytes);
        std::memset(dst + width * pixelBytes, 0, size_t(rowBytes - width * pixelBytes));
        const int32_t docY = rows[size_t(y)];
        if (docY < 0) {
            if (padded)
                for (int64_t x = 0; x < width; ++x)
                    std::memcpy(dst + x * pixelBytes, pad, size_t(pixelBytes));
            else
                std::memset(dst, 0, size_t(width * pixelBytes));
            continue;
        }
        const uint8_t* docRow = docBase + size_t(docY) * docRowBytes + planeOffset;
        int64_t x = 0;
        while (x < width) {
            const int32_t docX = cols[size_t(x)];
            if (docX < 0) {
                if (padded)
                    std::memcpy(dst + x * pixelBytes, pad, size_t(pixelBytes));
                else
                    std::memset(dst + x * pixelBytes, 0, size_t(pixelBytes));
                ++x;
                continue;
            }
            // A run of consecutive document pixels copies in one go when the whole pixel is asked.
            int64_t run = 1;
            if (wholePixels)
                while (x + run < width && cols[size_t(x + run)] == docX + run)
                    ++run;
            if (run > 1) {
                std::memcpy(dst + x * pixelBytes, docRow + size_t(docX) * docPixelBytes, size_t(run * pixelBytes));
            } else {
                std::memcpy(dst + x * pixelBytes, docRow + size_t(docX) * docPixelBytes, size_t(pixelBytes));
            }
            x += run;
        }
    }
    return kNoErr;
}

// The module's output reaches the document only inside the filter rectangle.
void HostSession::StoreOutput()
{
    if (!outputPending_)
        return;
    outputPending_ = false;
    const HostServedPlanes& out = outServed_;
    if (!out.data)
        return;
    const VRect& filter = filterRect_;
    const int32_t top = std::max(out.rect.top, filter.top);
    const int32_t bottom = std::min(out.rect.bottom, filter.bottom);
    const int32_t left = std::max(out.rect.left, filter.left);
    const int32_t right = std::min(out.rect.right, filter.right);
    if (bottom <= top || right <= left)
        return;
    const size_t sampleBytes = size_t(HostDocumentSampleBytes(document_));
    const size_t docPixelBytes = size_t(HostDocumentPlanes(document_)) * sampleBytes;
    const size_t pixelBytes = size_t(out.hiPlane - out.loPlane + 1) * sampleBytes;
    const size_t planeOffset = size_t(out.loPlane) * sampleBytes;
    // The input of the run stays what it was when the run started, as an editor's does: a
    // module may ask for pixels it has already written (a preview drawn into the output buffer)
    // and must be served the unfiltered ones.
    if (config_.keepRunSource && !runSourceKept_) {
        runSource_ = document_.pixels;
        runSourceKept_ = true;
    }
    if (storeListener_)
        storeListener_->Storing();
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* src = out.data + size_t(y - out.rect.top) * size_t(out.rowBytes) +
                             size_t(left - out.rect.left) * pixelBytes;
        uint8_t* dst = document_.pixels.data() + size_t(y) * HostDocumentRowBytes(document_) +
                       size_t(left) * docPixelBytes + planeOffset;
        if (pixelBytes == docPixelBytes) {
            std::memcpy(dst, src, size_t(right - left) * pixelBytes);
            continue;
        }
        for (int32_t x = left; x < right; ++x, src += pixelBytes, dst += docPixelBytes)
            std::memcpy(dst, src, pixelBytes);
    }
    if (storeListener_)
        storeListener_->Stored(VRect{top, left, bottom, right});
}

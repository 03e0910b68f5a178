// Memory blocks with and without the host's buffers; render, pass and request rectangles.
#include "HostFixture.h"

#include <cstring>
#include <map>

#include "host/MemoryBlocks.h"
#include "host/RectColor.h"
#include "host/RenderRects.h"
#include "render/HostPixelOutput.h"

namespace {

// Host buffers whose allocation or lock can be made to fail, with a live count.
struct FakeBuffers {
    // The fields are static so that the plain function pointers in gFakeBufferProcs can reach
    // them. MemoryTest::SetUp resets them, since they persist from one test to the next.
    static inline bool failAllocate = false;
    static inline bool failLock = false;
    static inline int live = 0;
    static inline int locked = 0;
    // A BufferID is the address of a fresh char array, which Lock hands back as the block's
    // pointer. Each successful allocation raises live.
    static OSErr Allocate(int32_t size, BufferID* id)
    {
        if (failAllocate)
            return kMemFullErr;
        *id = reinterpret_cast<BufferID>(new char[size_t(size)]);
        ++live;
        return 0;
    }
    // The Boolean argument is ignored. With failLock set, Lock returns null without counting a
    // lock.
    static Ptr Lock(BufferID id, Boolean)
    {
        if (failLock)
            return nullptr;
        ++locked;
        return reinterpret_cast<Ptr>(id);
    }
    // locked is a net count, so the tests expect it back at zero after every free.
    static void Unlock(BufferID) { --locked; }
    static void Free(BufferID id)
    {
        delete[] reinterpret_cast<char*>(id);
        --live;
    }
    static int32_t Space() { return 1 << 30; }
};

// The table is put into record.bufferProcs only in the cases that offer host buffers.
BufferProcs gFakeBufferProcs = {1, 5, FakeBuffers::Allocate, FakeBuffers::Lock, FakeBuffers::Unlock,
                                FakeBuffers::Free, FakeBuffers::Space};

// Each test starts with allocation and locking allowed and both counters at zero.
class MemoryTest : public BareHostTest {
protected:
    void SetUp() override
    {
        BareHostTest::SetUp();
        FakeBuffers::failAllocate = FakeBuffers::failLock = false;
        FakeBuffers::live = FakeBuffers::locked = 0;
    }
};

using RectsTest = BareHostTest;

OSErr AdvanceOk() { return 0; }
OSErr DisplayNothing(const PSPixelMap*, const VRect*, int32_t, int32_t, void*) { return 0; }

}  // namespace

// With a null third argument, BlockAlloc sets the token to -1. BlockFree nulls the slot and sets
// the token to -1 even when the slot was already empty.
TEST_F(MemoryTest, BlocksAndTheirSlots)
{
    intptr_t token = 55;
    void* slot = nullptr;
    BlockFree(&slot, &token, nullptr);
    EXPECT_EQ(token, -1);  // an empty slot only resets the token

    token = 0;
    slot = BlockAlloc(1000, &token, nullptr);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(token, -1);
    BlockFree(&slot, &token, nullptr);
    EXPECT_EQ(slot, nullptr);
    BlockFree(&slot, &token, nullptr);  // a second release is harmless
}

// Blocks of 1 MB (an 8-bit tile) share 2 MB pages two by two; each half is its own block, a freed
// half is taken again, and blocks of other sizes are not pooled.
TEST_F(MemoryTest, HalfPageBlocksShareTheirPages)
{
    // kHalf is 1 MiB. On Linux the two blocks are the halves of one page aligned to 2 MiB, the
    // second starting right after the first.
    constexpr int32_t kHalf = 1 << 20;
    intptr_t tokens[3] = {};
    uint8_t* blocks[3] = {};
    for (int i = 0; i < 2; ++i) {
        blocks[i] = static_cast<uint8_t*>(BlockAlloc(kHalf, &tokens[i], nullptr));
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(tokens[i], -1);
    }
#if defined(__linux__)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % (2 << 20), 0u);
    EXPECT_EQ(blocks[1], blocks[0] + kHalf);
#endif
    // The freed half is taken again; the next block takes a page of its own.
    void* first = blocks[0];
    // Freeing the first half nulls only the local copy, so blocks[0] still holds the address to
    // compare with on reuse.
    BlockFree(&first, &tokens[0], nullptr);
    EXPECT_EQ(first, nullptr);
    // On Linux the next 1 MiB block is the freed half at the same address.
    uint8_t* again = static_cast<uint8_t*>(BlockAlloc(kHalf, &tokens[0], nullptr));
    ASSERT_NE(again, nullptr);
#if defined(__linux__)
    EXPECT_EQ(again, blocks[0]);
#endif
    blocks[0] = again;
    blocks[2] = static_cast<uint8_t*>(BlockAlloc(kHalf, &tokens[2], nullptr));
    ASSERT_NE(blocks[2], nullptr);
    // Each block is filled with its own value and checked at both ends, so any overlap between
    // blocks would show as a wrong byte.
    for (int i = 0; i < 3; ++i)
        std::memset(blocks[i], i + 1, kHalf);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(blocks[i][0] == i + 1 && blocks[i][kHalf - 1] == i + 1) << "block " << i;

    intptr_t otherToken = 0;
    // At kHalf + 16 bytes the size is off the pooled size. It is written in full and freed while
    // the pooled blocks are still live.
    void* other = BlockAlloc(kHalf + 16, &otherToken, nullptr);
    ASSERT_NE(other, nullptr);
    std::memset(other, 9, kHalf + 16);
    BlockFree(&other, &otherToken, nullptr);
    for (int i = 0; i < 3; ++i) {
        void* block = blocks[i];
        BlockFree(&block, &tokens[i], nullptr);
        EXPECT_EQ(block, nullptr);
    }
}

// Blocks of whole 2 MB pages (16-bit and float tiles) start on a page boundary and are each
// their own block; heap blocks freed between them are untouched by their release.
TEST_F(MemoryTest, HugePageBlocksAreAlignedAndFreedWhole)
{
    // The sizes are 2 MiB, 4 MiB, a 1000-byte heap block and 2 MiB again. Only the whole multiples
    // of 2 MiB are checked for alignment.
    const int32_t sizes[] = {2 << 20, 4 << 20, 1000, 2 << 20};
    intptr_t tokens[4] = {};
    uint8_t* blocks[4] = {};
    for (int i = 0; i < 4; ++i) {
        blocks[i] = static_cast<uint8_t*>(BlockAlloc(sizes[i], &tokens[i], nullptr));
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(tokens[i], -1);
        std::memset(blocks[i], i + 1, size_t(sizes[i]));
#if defined(__linux__)
        if (sizes[i] % (2 << 20) == 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % (2 << 20), 0u) << i;
        }
#endif
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(blocks[i][0] == i + 1 && blocks[i][sizes[i] - 1] == i + 1) << "block " << i;
    // Blocks are freed middle ones first (1, 2, 0, 3). After each release, the last byte of every
    // block still live must keep its fill value.
    for (int i : {1, 2, 0, 3}) {
        void* block = blocks[i];
        BlockFree(&block, &tokens[i], nullptr);
        EXPECT_EQ(block, nullptr);
        for (int j = 0; j < 4; ++j)
            if (blocks[j] && j != i) {
                EXPECT_EQ(blocks[j][sizes[j] - 1], j + 1) << "block " << j << " after freeing " << i;
            }
        blocks[i] = nullptr;
    }
}

// The token starts at 77. A host buffer leaves it nonzero with one live buffer. Any fallback to
// global memory sets it to 0 and returns zeroed memory. In the last case the allocated but
// unlockable buffer must already be freed, since live reads 0 right after the allocation.
TEST_F(MemoryTest, HostBuffersFallBackToGlobalMemory)
{
    struct Case {
        bool offerProcs, failAllocate, failLock;
        bool expectHostBuffer;
    } cases[] = {
        {true, false, false, true},
        {false, false, false, false},
        {true, true, false, false},
        {true, false, true, false},  // allocated but not lockable: given back, not leaked
    };
    for (const Case& c : cases) {
        record.bufferProcs = c.offerProcs ? &gFakeBufferProcs : nullptr;
        FakeBuffers::failAllocate = c.failAllocate;
        FakeBuffers::failLock = c.failLock;
        intptr_t token = 77;
        void* p = HostBufferAlloc(4096, &token);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(token != 0, c.expectHostBuffer);
        EXPECT_EQ(FakeBuffers::live, c.expectHostBuffer ? 1 : 0);
        if (!c.expectHostBuffer) {
            const uint8_t* bytes = static_cast<uint8_t*>(p);
            EXPECT_EQ(bytes[0] | bytes[4095], 0);  // global memory comes zero-filled
        }
        // Whichever path was taken, freeing nulls the pointer and token and leaves no buffer live
        // or locked.
        HostBufferFree(&p, &token);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(token, 0);
        EXPECT_EQ(FakeBuffers::live, 0);
        EXPECT_EQ(FakeBuffers::locked, 0);
    }
}

// For filter rectangles of 2000 by 3000, 50 by 100 and 4000 by 10, rowCells is 11184, 2484 and
// 8008.
TEST_F(RectsTest, FilterRectangleRowPlanAndBufferSpace)
{
    struct Case {
        int16_t height, width;
        int32_t rowCells;
    } cases[] = {{2000, 3000, 11184}, {50, 100, 2484}, {4000, 10, 8008}};
    for (const Case& c : cases) {
        SetFilterRect(0, 0, c.height, c.width);
        // The record is seeded with 123 so the check shows RequestBufferSpace replaces the value
        // instead of adding to it.
        record.bufferSpace = 123;
        InitFilterRect(workState.get());
        RequestBufferSpace(workState.get());
        EXPECT_EQ(workState->rowCells, c.rowCells);
        // For the 50 by 100 case this is 2484 × 160 + 1032 = 398472. rowPlan[1] holds the same
        // product without the 1032.
        EXPECT_EQ(record.bufferSpace, c.rowCells * 160 + 1032);
        EXPECT_EQ(workState->rowPlan[1], c.rowCells * 160);
        EXPECT_EQ(workState->renderWidth, c.width);
        // pixelBounds holds inclusive last indices, so a height of 2000 gives 1999.
        EXPECT_EQ(workState->pixelBounds[1], c.height - 1);
        EXPECT_EQ(workState->pixelBounds[3], c.width - 1);
        EXPECT_EQ(settings->zoomDivisor, 1);
    }
}

// With preview procedures present, the pass is the 200 by 300 preview frame at a zoom divisor of
// 4.
TEST_F(RectsTest, PassRectangleAndFitScale)
{
    record.advanceState = AdvanceOk;
    record.displayPixels = DisplayNothing;
    record.samplingSupport = 1;
    SetFilterRect(0, 0, 1000, 1500);
    workState->previewFrame = VRect{0, 0, 200, 300};
    ComputePassRect(workState.get(), 4);
    EXPECT_TRUE(VRectEqual(workState->passRect, VRect{0, 0, 200, 300}));
    EXPECT_EQ(settings->zoomDivisor, 4);
    // 200 × 300 gives a plane of 60000. requestRows[3] is the frame's last row, 199.
    EXPECT_EQ(workState->planarPlaneSize, 60000);
    EXPECT_EQ(workState->requestRows[3], 199);

    // In these cases the divisor is the least whole number that brings both sides inside the
    // frame. For 800 by 1000 in 300 by 400, a divisor of 2 gives 400 by 500, which is too big,
    // while 3 gives 266 by 333. The frame's right edge becomes image.right / divisor, which is
    // 333.
    struct FitCase {
        VRect image, frame;
        int32_t divisor;
    } fits[] = {
        {{0, 0, 800, 1000}, {0, 0, 300, 400}, 3},
        {{0, 0, 200, 300}, {0, 0, 300, 400}, 1},
        {{0, 0, 100, 1000}, {0, 0, 300, 400}, 3},
    };
    for (const FitCase& c : fits) {
        VRect frame = c.frame;
        int32_t d = 0;
        ComputeFitScale(c.image, &frame, &d);
        EXPECT_EQ(d, c.divisor);
        EXPECT_EQ(workState->fitDivisor, c.divisor);
        EXPECT_EQ(frame.right, c.image.right / c.divisor);
    }

    // Without preview procedures the pass is always full size.
    record.displayPixels = nullptr;
    ComputePassRect(workState.get(), 4);
    EXPECT_EQ(settings->zoomDivisor, 1);
    VRect frame{0, 0, 300, 400};
    int32_t d = 0;
    ComputeFitScale(VRect{0, 0, 800, 1000}, &frame, &d);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(workState->fitDivisor, 3);
}

// The render rectangle is the top half of the 100 by 200 filter rectangle. In and out rectangles
// both equal it, and the mask rectangle does too only when the host has a mask and the run wants
// one.
TEST_F(RectsTest, ScaledSourceRequestAndMinimalMask)
{
    record.planes = 4;
    SetFilterRect(10, 20, 110, 220);
    for (const bool haveMask : {false, true}) {
        for (const bool wantMask : {false, true}) {
            record.haveMask = haveMask;
            workState->wantMask = wantMask;
            gRenderRect = VRect{10, 20, 60, 120};
            HostRequestScaledSource(workState.get(), 2);
            EXPECT_TRUE(VRectEqual(HostGetInRect(), gRenderRect));
            EXPECT_TRUE(VRectEqual(HostGetOutRect(), gRenderRect));
            // Otherwise the mask request shrinks to the single pixel at the filter rectangle's
            // top-left corner.
            const VRect expectedMask = haveMask && wantMask ? gRenderRect : VRect{10, 20, 11, 21};
            EXPECT_TRUE(VRectEqual(HostGetMaskRect(), expectedMask)) << haveMask << wantMask;
            // 2 × 65536 is a rate of 2 in 16.16 fixed point, matching the scale passed in.
            EXPECT_EQ(record.inputRate, 2 * 65536);
            EXPECT_EQ(record.maskRate, 2 * 65536);
            // With four planes, the highest plane index is 3.
            EXPECT_EQ(record.inHiPlane, 3);
            EXPECT_EQ(record.outHiPlane, 3);
            EXPECT_EQ(record.inputPadding, -1);
            // 49 is one less than the render rectangle's 50 rows.
            EXPECT_EQ(workState->requestRows[3], 49);
        }
    }
}

// Without big-document fields the request is placed by the host's 16-bit floatCoord, which
// need not be the filter rectangle's corner, and asks for no dummy planes.
TEST_F(RectsTest, RequestFollowsTheSixteenBitFloatCoord)
{
    record.planes = 3;
    SetFilterRect(10, 20, 110, 220);
    record.floatCoord = Point16{3, 4};
    record.inPreDummyPlanes = record.inPostDummyPlanes = 1;
    record.outPreDummyPlanes = record.outPostDummyPlanes = 2;
    settings->zoomDivisor = 1;
    // The request {0,0,5,6} is shifted by floatCoord (3,4) to {3,4,8,10}, not by the filter
    // rectangle's corner at (10,20).
    RequestHostRects(VRect{0, 0, 5, 6});
    EXPECT_TRUE(VRectEqual(HostGetInRect(), VRect{3, 4, 8, 10}));
    EXPECT_TRUE(VRectEqual(HostGetOutRect(), VRect{3, 4, 8, 10}));
    // Both dummy-plane counts on each side are cleared, and autoMask is turned off.
    EXPECT_EQ(record.inPreDummyPlanes | record.inPostDummyPlanes, 0);
    EXPECT_EQ(record.outPreDummyPlanes | record.outPostDummyPlanes, 0);
    EXPECT_EQ(record.autoMask, 0);
}

// The request rectangles, zoom divisor, scroll, run mode and request base are saved. They are then
// cleared or changed, and must all come back exactly on restore.
TEST_F(RectsTest, RequestStateRoundTrip)
{
    SetFilterRect(0, 0, 100, 100);
    record.inRect = Rect{1, 2, 3, 4};
    record.outRect = Rect{5, 6, 7, 8};
    record.maskRect = Rect{9, 10, 11, 12};
    settings->zoomDivisor = 3;
    settings->scrollX = 17;
    settings->runMode = 0;
    workState->requestBase = 42;
    HostRequestState saved{};
    SaveHostRequestState(&saved, workState.get());

    HostClearRequestRects(workState.get());
    settings->zoomDivisor = 1;
    settings->scrollX = 0;
    settings->runMode = 2;
    workState->requestBase = 0;
    RestoreHostRequestState(&saved, workState.get());
    EXPECT_EQ(record.inRect.bottom, 3);
    EXPECT_EQ(record.outRect.right, 8);
    EXPECT_EQ(record.maskRect.top, 9);
    EXPECT_EQ(settings->zoomDivisor, 3);
    EXPECT_EQ(settings->scrollX, 17);
    EXPECT_EQ(settings->runMode, 0);
    EXPECT_EQ(workState->requestBase, 42);

    VRect old{};
    gRenderRect = VRect{0, 0, 5, 5};
    // SwapRenderRect writes the current render rectangle into its first argument and installs the
    // new one.
    SwapRenderRect(&old, VRect{1, 1, 2, 2});
    EXPECT_EQ(old.bottom, 5);
    EXPECT_EQ(GetRenderRect().bottom, 2);

    VRect clipped{};
    // The 10 by 10 rectangle comes out moved by 2 on both axes, as 2 to 12, which still lies
    // inside the 50 by 50 bound.
    RectInsetAndClip(&clipped, VRect{0, 0, 10, 10}, VRect{0, 0, 50, 50});
    EXPECT_TRUE(VRectEqual(clipped, VRect{2, 2, 12, 12}));
}

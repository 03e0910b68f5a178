// The stand-in host's session: the selector sequence, handles and buffers with their counters,
// the switches, the descriptor store and the recorded services.
#include <gtest/gtest.h>

#include <cstring>

#include "ScriptedModule.h"
#include "hostsim/HostKeys.h"

namespace {

// Each test starts from the same small document of four columns, three rows, three colour planes,
// no alpha and 8-bit samples; the tests that need another shape build their own.
class HostSessionTest : public ::testing::Test {
protected:
    // The scripts capture the test's locals by reference, so the global is cleared after each test
    // and no later session can call a lambda whose captures are gone.
    void TearDown() override { gModuleScript = nullptr; }
    HostDocument doc_ = PatternDocument(4, 3, 3, false, 8);
};

// The expected lists give the call order: about (0) comes first only when asked for, and a failing
// selector is the last one called, so finish (5) never follows a failure at prepare, start or
// continue.
TEST_F(HostSessionTest, PlayRunsTheSelectorsInOrderAndStopsAtAnError)
{
    const struct {
        const char* name;
        int16_t failing;
        bool about;
        std::vector<int16_t> expected;
    } cases[] = {
        {"success", -1, false, {1, 2, 3, 4, 5}},
        {"with about", -1, true, {0, 1, 2, 3, 4, 5}},
        {"start fails", kSelectorStart, false, {1, 2, 3}},
        {"prepare fails", kSelectorPrepare, false, {1, 2}},
        {"continue fails", kSelectorContinue, false, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> called;
        gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
            called.push_back(selector);
            // A one-pixel input area at start makes the host call continue; continue then empties
            // the area, which ends the loop after exactly one continue call.
            if (selector == kSelectorStart)
                SetRect16(&r->inRect, 0, 0, 1, 1);
            if (selector == kSelectorContinue)
                SetRect16(&r->inRect, 0, 0, 0, 0);
            // Any nonzero result works here; 3 is what Play is expected to hand back unchanged.
            if (selector == c.failing)
                *result = 3;
        };
        HostSession session(ScriptedPluginMain, doc_);
        // Play answers with the first nonzero selector result, or kNoErr when every call
        // succeeded.
        EXPECT_EQ(session.Play(c.about), c.failing < 0 ? kNoErr : 3);
        EXPECT_EQ(called, c.expected);
    }
}

// A filter that ends in an error is undone, as an editor undoes it: what its earlier calls stored
// into the document (a preview drawn into the output, rows already rendered) is taken back.
TEST_F(HostSessionTest, AFilterEndingInAnErrorLeavesTheDocumentAsItWas)
{
    const struct {
        const char* name;
        int32_t failingCall;  // the continue call (0-based) that ends with -128; -1 none
        bool changed;
    } cases[] = {
        {"every call succeeds", -1, true},
        {"the first call is cancelled", 0, false},
        {"the second call is cancelled after the first stored its row", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the continue calls, so failingCall picks which one reports the cancel.
        int32_t calls = 0;
        // Each call blackens the row it was given and asks for the next; two rows in all.
        gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
            // SetRect16 takes top, left, bottom, right: start asks for row 0 across all four
            // columns.
            if (selector == kSelectorStart)
                SetRect16(&r->outRect, 0, 0, 1, 4);
            if (selector != kSelectorContinue)
                return;
            // One row of the four-pixel-wide, three-plane, 8-bit document is 4 × 3 = 12 bytes, all
            // set to zero.
            std::memset(r->outData, 0, 4 * 3);
            // After row 0 the next request is row 1; after row 1 next is 2, so the area is emptied
            // and the loop ends with the third document row untouched.
            const int16_t next = int16_t(r->outRect.top + 1);
            if (next < 2)
                SetRect16(&r->outRect, next, 0, int16_t(next + 1), 4);
            else
                SetRect16(&r->outRect, 0, 0, 0, 0);
            // The post-increment compares the old count, so failingCall 1 fails the second call,
            // after the first has already stored its row.
            if (calls++ == c.failingCall)
                *result = -128;
        };
        HostSession session(ScriptedPluginMain, doc_);
        EXPECT_EQ(session.Play(), c.failingCall < 0 ? kNoErr : -128);
        // The session's document differs from the fixture's original only when no call failed; a
        // failure restores every stored row.
        EXPECT_EQ(session.Document().pixels != doc_.pixels, c.changed);
    }
}

TEST_F(HostSessionTest, KeepsTheDataSlotAndParametersBetweenCalls)
{
    gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t* data, int16_t*) {
        HandleProcs* procs = r->handleProcs;
        if (selector == kSelectorParameters) {
            // Both handles are made only at the parameters selector; every later call finds them
            // again through the record and the data slot, which is what this test checks.
            r->parameters = procs->newProc(8);
            *data = reinterpret_cast<intptr_t>(procs->newProc(16));
        }
        Ptr settings = procs->lockProc(r->parameters, 1);
        Ptr state = procs->lockProc(reinterpret_cast<Handle>(*data), 1);
        // New handle bytes start at 0xA5, so the first call writes 'A' and the four calls leave
        // 'A', 'B', 'A', 'B'.
        settings[0] = char(settings[0] == 'A' ? 'B' : 'A');
        // Each call overwrites the state byte with its own selector, so the byte left behind names
        // the last call made.
        state[0] = char(selector);
        procs->unlockProc(r->parameters);
        procs->unlockProc(reinterpret_cast<Handle>(*data));
    };
    HostSession session(ScriptedPluginMain, doc_);
    ASSERT_EQ(session.Play(), kNoErr);
    // The parameters handle and the data-slot handle both outlive Play; the host does not dispose
    // of them.
    EXPECT_EQ(session.LiveHandleCount(), 2);
    EXPECT_EQ(session.LockedHandleCount(), 0);
    EXPECT_EQ(session.Counters().handleLocks, session.Counters().handleUnlocks);
    EXPECT_EQ(session.Counters().badCalls, 0);
    std::vector<uint8_t> settings, state;
    // HandleBytes copies a live handle's contents out; it fails for a handle the session does not
    // hold.
    ASSERT_TRUE(session.HandleBytes(session.Record().parameters, &settings));
    ASSERT_TRUE(session.HandleBytes(reinterpret_cast<Handle>(session.DataSlot()), &state));
    EXPECT_EQ(settings.size(), 8u);
    EXPECT_EQ(settings[0], 'B');  // flipped four times: parameters, prepare, start, finish
    EXPECT_EQ(settings[1], 0xA5);  // new handles are not zeroed
    EXPECT_EQ(state[0], kSelectorFinish);
}

TEST_F(HostSessionTest, CountsHandlesAndRefusesMisuse)
{
    HostSession session(ScriptedPluginMain, doc_);
    Handle h = session.HandleNew(4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(session.HandleGetSize(h), 4);
    ASSERT_NE(session.HandleLock(h), nullptr);
    EXPECT_EQ(session.HandleLockCount(h), 1);
    // A locked handle cannot be resized, so the call fails with kMemFullErr and the size stays 4.
    EXPECT_EQ(session.HandleSetSize(h, 10), kMemFullErr);  // a locked handle does not move
    session.HandleUnlock(h);
    EXPECT_EQ(session.HandleSetSize(h, 10), kNoErr);
    EXPECT_EQ(session.HandleGetSize(h), 10);
    // This unlock and the second dispose are the two misuses counted as bad calls; neither changes
    // the handle counters.
    session.HandleUnlock(h);  // not locked
    session.HandleDispose(h);
    session.HandleDispose(h);  // no longer exists
    // A handle that no longer exists reports -1 instead of a lock count.
    EXPECT_EQ(session.HandleLockCount(h), -1);
    EXPECT_EQ(session.Counters().badCalls, 2);
    EXPECT_EQ(session.LiveHandleCount(), 0);
    EXPECT_EQ(session.Counters().handlesMade, 1);
    EXPECT_EQ(session.Counters().handlesDisposed, 1);
}

TEST_F(HostSessionTest, FailurePointsOfHandlesAndBuffers)
{
    HostConfig config;
    // Each failure point is a zero-based call count from which that kind of call fails: 1 lets the
    // first call succeed, and 2 lets two allocations succeed before the third fails.
    config.failHandleNewFrom = 1;
    config.failHandleLockFrom = 1;
    config.failBufferAllocateFrom = 2;
    config.failBufferLockFrom = 1;
    HostSession session(ScriptedPluginMain, doc_, config);
    Handle h = session.HandleNew(4);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(session.HandleNew(4), nullptr);
    EXPECT_NE(session.HandleLock(h), nullptr);
    // The second lock fails even on a handle that exists, because the failure point counts calls,
    // not handles.
    EXPECT_EQ(session.HandleLock(h), nullptr);
    BufferID a = nullptr, b = nullptr, c = nullptr;
    EXPECT_EQ(session.BufferAllocate(10, &a), kNoErr);
    EXPECT_EQ(session.BufferAllocate(10, &b), kNoErr);
    EXPECT_EQ(session.BufferAllocate(10, &c), kMemFullErr);
    // A failed allocation leaves the out-parameter null.
    EXPECT_EQ(c, nullptr);
    const Ptr bytes = session.BufferLock(a);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(uint8_t(bytes[9]), 0xA5);  // new buffers are not zeroed
    // Buffer locks fail from the second call on, so only a is locked and the locked count is one.
    EXPECT_EQ(session.BufferLock(b), nullptr);
    EXPECT_EQ(session.LiveBufferCount(), 2);
    EXPECT_EQ(session.LockedBufferCount(), 1);
}

TEST_F(HostSessionTest, BuffersThroughTheProceduresBalanceAndRespectTheSpace)
{
    HostConfig config;
    // The space procedure reports what is left of this budget: 1000 at first, then 1000 − 600 =
    // 400, too little for a second 600-byte buffer.
    config.bufferSpace = 1000;
    gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
        if (selector != kSelectorStart)
            return;
        BufferProcs* procs = r->bufferProcs;
        BufferID small = nullptr, large = nullptr;
        // Any answer that is not the expected one makes the module report 1, so the kNoErr
        // expectation below catches it.
        if (procs->spaceProc() != 1000 || procs->allocateProc(600, &small) != kNoErr ||
            procs->spaceProc() != 400 || procs->allocateProc(600, &large) != kMemFullErr) {
            *result = 1;
            return;
        }
        Ptr p = procs->lockProc(small, 1);
        std::memset(p, 1, 600);
        procs->unlockProc(small);
        procs->freeProc(small);
    };
    HostSession session(ScriptedPluginMain, doc_, config);
    // CallSelector calls one selector on its own, without Play's sequence.
    EXPECT_EQ(session.CallSelector(kSelectorStart), kNoErr);
    EXPECT_EQ(session.LiveBufferCount(), 0);
    EXPECT_EQ(session.Counters().buffersAllocated, 1);
    EXPECT_EQ(session.Counters().buffersFreed, 1);
    EXPECT_EQ(session.Counters().bufferLocks, session.Counters().bufferUnlocks);
    // Freeing the only buffer gives its 600 bytes back, so the space is the full 1000 again.
    EXPECT_EQ(session.BufferSpace(), 1000);
}

TEST_F(HostSessionTest, SwitchesTakeProceduresAwayAndSetTheRecord)
{
    HostConfig config;
    config.advanceState = false;
    config.displayPixels = false;
    config.bufferProcs = false;
    config.handleProcs = false;
    config.descriptorProcs = false;
    config.colorServices = false;
    config.bigDocument = false;
    config.hostSig = MakeFourCC('P', 'S', 'P', '8');
    config.imageMode = kModeMultichannel;
    config.maxSpace = 12345;
    // Each disabled switch leaves its procedure or suite pointer null in the record, while
    // hostSig, imageMode and maxSpace are copied in as given.
    HostSession session(ScriptedPluginMain, doc_, config);
    const FilterRecord& r = session.Record();
    EXPECT_EQ(r.advanceState, nullptr);
    EXPECT_EQ(r.displayPixels, nullptr);
    EXPECT_EQ(r.bufferProcs, nullptr);
    EXPECT_EQ(r.handleProcs, nullptr);
    EXPECT_EQ(r.descriptorParameters, nullptr);
    EXPECT_EQ(r.colorServices, nullptr);
    EXPECT_EQ(r.bigDocumentData, nullptr);
    EXPECT_EQ(r.hostSig, MakeFourCC('P', 'S', 'P', '8'));
    EXPECT_EQ(r.imageMode, kModeMultichannel);
    EXPECT_EQ(r.maxSpace, 12345);
}

// The record carries what a real host fills: the suites with their published versions and
// counts, the selection's place, the monitor, paddings and rates, the error string.
TEST_F(HostSessionTest, TheRecordCarriesWhatARealHostFills)
{
    HostDocument doc = PatternDocument(40, 30, 3, false, 8);
    // VRect is top, left, bottom, right: the selection starts at row 5, column 7, which floatCoord
    // reports as v and h.
    HostDocumentSelectRect(&doc, VRect{5, 7, 25, 37});
    HostSession session(ScriptedPluginMain, doc);
    const FilterRecord& r = session.Record();
    EXPECT_EQ(r.floatCoord.v, 5);
    EXPECT_EQ(r.floatCoord.h, 7);
    EXPECT_EQ(r.wholeSize.v, 30);
    EXPECT_EQ(r.wholeSize.h, 40);
    EXPECT_EQ(r.imageSize.v, 30);
    // The monitor values are 16.16 fixed point rounded to nearest: 2.2 × 65536 = 144179.2, plus
    // 0.5, truncates to 144179.
    EXPECT_EQ(r.monitor.gamma, Fixed(2.2 * 65536 + 0.5));
    EXPECT_EQ(r.monitor.whiteX, Fixed(0.3127 * 65536 + 0.5));
    EXPECT_EQ(r.backColor[0], 255);
    EXPECT_EQ(r.foreColor[0], 0);
    // 1 << 16 is 1.0 in 16.16 fixed point, an input rate of one.
    EXPECT_EQ(r.inputRate, 1 << 16);
    EXPECT_EQ(r.inputPadding, kPaddingErrorOutside);
    EXPECT_EQ(r.supportsPadding, 1);
    EXPECT_EQ(r.dummyPlaneValue, -1);
    EXPECT_EQ(r.maxSpace64, r.maxSpace);
    ASSERT_NE(r.errorString, nullptr);
    // The error string is present but its first byte is zero, so the string starts empty.
    EXPECT_EQ((*r.errorString)[0], 0);
    EXPECT_EQ(r.inTileHeight, 256);

    ASSERT_NE(r.handleProcs, nullptr);
    EXPECT_EQ(r.handleProcs->handleProcsVersion, 1);
    EXPECT_EQ(r.handleProcs->numHandleProcs, 8);
    EXPECT_NE(r.handleProcs->recoverSpaceProc, nullptr);
    EXPECT_NE(r.handleProcs->disposeRegularHandleProc, nullptr);
    ASSERT_NE(r.bufferProcs, nullptr);
    EXPECT_EQ(r.bufferProcs->bufferProcsVersion, 2);
    EXPECT_EQ(r.bufferProcs->numBufferProcs, 5);
    ASSERT_NE(r.propertyProcs, nullptr);
    EXPECT_EQ(r.propertyProcs->numPropertyProcs, 2);
    intptr_t simple = 0;
    Handle complex = nullptr;
    // The property procedure answers kPropertyUndefinedErr for a key the host does not define,
    // rather than failing some other way.
    EXPECT_EQ(r.propertyProcs->getPropertyProc(MakeFourCC('8', 'B', 'I', 'M'), MakeFourCC('n', 'u', 'c', 'h'), 0,
                                               &simple, &complex),
              kPropertyUndefinedErr);
    // The older record field points to the same getter as the property suite.
    EXPECT_EQ(r.getPropertyObsolete, r.propertyProcs->getPropertyProc);

    ASSERT_NE(r.descriptorParameters, nullptr);
    EXPECT_EQ(r.descriptorParameters->descriptorParametersVersion, 0);
    EXPECT_EQ(r.descriptorParameters->readDescriptorProcs->readDescriptorProcsVersion, 0);
    // The read suite reports 18 procedures and the write suite 16, each at version 0.
    EXPECT_EQ(r.descriptorParameters->readDescriptorProcs->numReadDescriptorProcs, 18);
    EXPECT_EQ(r.descriptorParameters->writeDescriptorProcs->writeDescriptorProcsVersion, 0);
    EXPECT_EQ(r.descriptorParameters->writeDescriptorProcs->numWriteDescriptorProcs, 16);

    // The about record shares the filter record's platform data and has no basic suite pointer.
    EXPECT_EQ(session.About().platformData, r.platformData);
    EXPECT_EQ(session.About().sSPBasic, nullptr);
}

TEST_F(HostSessionTest, ImageModesAndFilterCasesFollowTheDocument)
{
    const struct {
        int16_t colorPlanes;
        bool alpha;
        int32_t depth;
        bool select;
        int16_t mode;
        int16_t filterCase;
        // Planes count the colour planes plus one for alpha; alpha selects the
        // editable-transparency cases, and a selection selects the with-selection cases.
        int16_t planes;
    } cases[] = {
        {1, false, 8, false, kModeGrayScale, kFilterCaseFlatImageNoSelection, 1},
        {3, false, 8, true, kModeRGBColor, kFilterCaseFlatImageWithSelection, 3},
        {1, true, 16, false, kModeGray16, kFilterCaseEditableTransparencyNoSelection, 2},
        {3, true, 32, true, kModeRGB96, kFilterCaseEditableTransparencyWithSelection, 4},
        {1, false, 32, false, kModeGray32, kFilterCaseFlatImageNoSelection, 1},
        {3, false, 16, false, kModeRGB48, kFilterCaseFlatImageNoSelection, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        HostDocument doc = PatternDocument(3, 3, c.colorPlanes, c.alpha, c.depth);
        if (c.select)
            HostDocumentSelectRect(&doc, VRect{0, 0, 1, 1});
        HostSession session(ScriptedPluginMain, doc);
        EXPECT_EQ(session.Record().imageMode, c.mode);
        EXPECT_EQ(session.Record().filterCase, c.filterCase);
        EXPECT_EQ(session.Record().planes, c.planes);
        EXPECT_EQ(session.Record().depth, c.depth);
    }
}

TEST_F(HostSessionTest, ModuleReadsTheDescriptorTheHostHoldsWithTypeConversions)
{
    int32_t integer = 0, fromBoolean = 0;
    double number = 0, fromInteger = 0;
    Boolean flag = 0;
    FourCC enumerated = 0;
    std::string text;
    OSErr closeResult = 1;
    OSErr mismatch = 0;
    std::vector<FourCC> keys;
    gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
        if (selector != kSelectorStart)
            return;
        PIDescriptorParameters* params = r->descriptorParameters;
        ReadDescriptorProcs* procs = params->readDescriptorProcs;
        // The key list is zero-terminated; MISS is not in the descriptor, which makes closing
        // report a missing parameter.
        FourCC keyList[] = {MakeFourCC('0', '0', '0', '8'), MakeFourCC('M', 'I', 'S', 'S'), 0};
        PIReadDescriptor token = procs->openReadDescriptorProc(params->descriptor, keyList);
        FourCC key, type;
        int32_t flags;
        while (procs->getKeyProc(token, &key, &type, &flags)) {
            keys.push_back(key);
            switch (key) {
            case MakeFourCC('0', '0', '0', '8'):
                procs->getIntegerProc(token, &integer);
                // The same key is read twice: an integer can also be read as a float, giving
                // -30.0.
                procs->getFloatProc(token, &fromInteger);
                break;
            case MakeFourCC('0', '0', '3', '4'):
                procs->getFloatProc(token, &number);
                // A float cannot be read as an enumeration; the error is kept, and enumerated
                // stays unset until Tiky is read.
                mismatch = procs->getEnumeratedProc(token, &enumerated);
                break;
            case MakeFourCC('0', '0', '1', '1'):
                procs->getBooleanProc(token, &flag);
                // A boolean read as an integer gives 1.
                procs->getIntegerProc(token, &fromBoolean);
                break;
            case MakeFourCC('T', 'i', 'k', 'y'):
                procs->getEnumeratedProc(token, &enumerated);
                break;
            // Of the five keys only name reaches here; the text handle belongs to the module,
            // which locks it, copies getSizeProc bytes, unlocks it and disposes of it.
            default: {
                Handle h = nullptr;
                procs->getTextProc(token, &h);
                Ptr p = r->handleProcs->lockProc(h, 0);
                text.assign(p, size_t(r->handleProcs->getSizeProc(h)));
                r->handleProcs->unlockProc(h);
                r->handleProcs->disposeProc(h);
            }
            }
        }
        closeResult = procs->closeReadDescriptorProc(token);
        // The module disposes of the descriptor it was given and clears the pointer, so no handle
        // is left live after the call.
        r->handleProcs->disposeProc(params->descriptor);
        params->descriptor = nullptr;
    };
    HostSession session(ScriptedPluginMain, doc_);
    session.SetDescriptor({DescriptorItemInteger(MakeFourCC('0', '0', '0', '8'), -30),
                           DescriptorItemFloat(MakeFourCC('0', '0', '3', '4'), 12.25),
                           DescriptorItemBoolean(MakeFourCC('0', '0', '1', '1'), true),
                           DescriptorItemEnumerated(MakeFourCC('T', 'i', 'k', 'y'), MakeFourCC('T', 'i', 't', 'y'),
                                                    MakeFourCC('T', 'i', '0', '3')),
                           DescriptorItemText(MakeFourCC('n', 'a', 'm', 'e'), "Tarvola")});
    session.CallSelector(kSelectorStart);
    EXPECT_EQ(keys.size(), 5u);
    EXPECT_EQ(integer, -30);
    EXPECT_EQ(fromInteger, -30.0);
    EXPECT_EQ(number, 12.25);
    EXPECT_NE(mismatch, kNoErr);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(fromBoolean, 1);
    EXPECT_EQ(enumerated, MakeFourCC('T', 'i', '0', '3'));
    EXPECT_EQ(text, "Tarvola");
    EXPECT_EQ(closeResult, kMissingParameterErr);  // MISS was asked for and absent
    EXPECT_EQ(session.LiveHandleCount(), 0);
    // Closing the token removes it, so no read tokens are left open.
    EXPECT_EQ(session.OpenReadTokenCount(), 0);
    EXPECT_EQ(session.Counters().badCalls, 0);
}

TEST_F(HostSessionTest, ReadCloseAnswersAllFoundOrTheConfiguredResult)
{
    // When every key in the list was found, close answers with the configured result, whether
    // kNoErr or -20.
    for (const OSErr configured : {OSErr(kNoErr), OSErr(-20)}) {
        OSErr closeResult = 1;
        gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
            if (selector != kSelectorStart)
                return;
            ReadDescriptorProcs* procs = r->descriptorParameters->readDescriptorProcs;
            FourCC keyList[] = {MakeFourCC('V', 'e', 'r', 's'), 0};
            PIReadDescriptor token = procs->openReadDescriptorProc(r->descriptorParameters->descriptor, keyList);
            FourCC key, type;
            // The flags pointer may be null; the loop only drains the keys so that close has seen
            // all of them.
            while (procs->getKeyProc(token, &key, &type, nullptr)) {
            }
            closeResult = procs->closeReadDescriptorProc(token);
        };
        HostConfig config;
        config.readCloseResult = configured;
        HostSession session(ScriptedPluginMain, doc_, config);
        session.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47)});
        session.CallSelector(kSelectorStart);
        EXPECT_EQ(closeResult, configured);
    }
}

TEST_F(HostSessionTest, WhatTheModuleWritesBecomesTheNewDescriptor)
{
    gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
        if (selector != kSelectorFinish)
            return;
        PIDescriptorParameters* params = r->descriptorParameters;
        WriteDescriptorProcs* procs = params->writeDescriptorProcs;
        PIWriteDescriptor token = procs->openWriteDescriptorProc();
        const double angle = -12.5;
        procs->putIntegerProc(token, MakeFourCC('V', 'e', 'r', 's'), 47);
        procs->putFloatProc(token, MakeFourCC('0', '0', '3', '4'), &angle);
        procs->putBooleanProc(token, MakeFourCC('0', '0', '1', '1'), 1);
        procs->putEnumeratedProc(token, MakeFourCC('G', 'L', 'U', 'E'), MakeFourCC('G', 'L', 't', 'y'),
                                 MakeFourCC('G', 'L', '0', '2'));
        Handle previous = params->descriptor;
        // SetDescriptor({}) gives the module a descriptor handle, which it must dispose of before
        // close replaces it; the guard covers a null one.
        if (previous)
            r->handleProcs->disposeProc(previous);
        // Closing the write token stores a new handle into the record, and that new handle is the
        // descriptor GetDescriptor reads back.
        procs->closeWriteDescriptorProc(token, &params->descriptor);
        params->recordInfo = 0;
    };
    HostSession session(ScriptedPluginMain, doc_);
    session.SetDescriptor({});
    ASSERT_EQ(session.CallSelector(kSelectorFinish), kNoErr);
    std::vector<DescriptorItem> items;
    ASSERT_TRUE(session.GetDescriptor(&items));
    ASSERT_EQ(items.size(), 4u);
    std::vector<std::string> lines;
    for (const DescriptorItem& item : items)
        lines.push_back(HostKeyFormatItem(item));
    // Items come back in the order they were put; a boolean prints as true, and an enumeration
    // prints only its value.
    EXPECT_EQ(lines, (std::vector<std::string>{"Vers=47", "0034=-12.5", "0011=true", "GLUE=GL02"}));
    EXPECT_EQ(items[3].enumType, MakeFourCC('G', 'L', 't', 'y'));
    // The one live handle is the descriptor that close created.
    EXPECT_EQ(session.LiveHandleCount(), 1);
    EXPECT_EQ(session.Counters().writeDescriptorsClosed, 1);
}

TEST_F(HostSessionTest, DescriptorBytesRoundTripAndRejectDamage)
{
    const std::vector<DescriptorItem> items = {
        DescriptorItemInteger(1, INT32_MIN), DescriptorItemFloat(2, 1.0 / 3.0), DescriptorItemBoolean(3, false),
        DescriptorItemEnumerated(4, 5, 6), DescriptorItemText(7, std::string("a\0b", 3))};
    const std::vector<uint8_t> bytes = DescriptorEncode(items);
    std::vector<DescriptorItem> back;
    ASSERT_TRUE(DescriptorDecode(bytes.data(), bytes.size(), &back));
    ASSERT_EQ(back.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(back[i].key, items[i].key);
        EXPECT_EQ(back[i].type, items[i].type);
        EXPECT_EQ(back[i].integer, items[i].integer);
        EXPECT_EQ(back[i].number, items[i].number);
        EXPECT_EQ(back[i].enumType, items[i].enumType);
        EXPECT_EQ(back[i].enumValue, items[i].enumValue);
        EXPECT_EQ(back[i].text, items[i].text);
    }
    // Every strict prefix of the encoding, including the empty one, must be rejected, so a cut at
    // any byte is detected.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(DescriptorDecode(bytes.data(), cut, &back)) << cut;
}

TEST_F(HostSessionTest, KeyTextsParseByTheKeyTable)
{
    const struct {
        const char* text;
        bool ok;
        const char* formatted;
    } cases[] = {
        {"0008=-45", true, "0008=-45"},     {"0034=12.5", true, "0034=12.5"},
        {"0011=1", true, "0011=true"},      {"hqpr=false", true, "hqpr=false"},
        {"Toky=To05", true, "Toky=To05"},   {"Tiky=0x54693031", true, "Tiky=Ti01"},
        {"0008=1.5", false, ""},            {"0008=", false, ""},
        {"0008=99999999999", false, ""},    {"0011=yes", false, ""},
        {"0034=nan", false, ""},            {"Toky=longname", false, ""},
        {"0015=1", false, ""},              {"ABCD=1", false, ""},
        {"0008", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DescriptorItem item;
        std::string error;
        ASSERT_EQ(HostKeyParseSetting(c.text, &item, &error), c.ok) << error;
        if (c.ok)
            EXPECT_EQ(HostKeyFormatItem(item), c.formatted);
        else
            EXPECT_FALSE(error.empty());
    }
    DescriptorItem item;
    std::string error;
    // The enumeration type is not in the text; it comes from the key table's entry for GLUE.
    ASSERT_TRUE(HostKeyParseSetting("GLUE=GL07", &item, &error));
    EXPECT_EQ(item.enumType, MakeFourCC('G', 'L', 't', 'y'));
}

TEST_F(HostSessionTest, RecordsProgressAbortDisplayAndColour)
{
    uint8_t pixels[2][3][3];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int p = 0; p < 3; ++p)
                pixels[y][x][p] = uint8_t(y * 100 + x * 10 + p);
    std::vector<Boolean> aborts;
    ColorServicesInfo info{};
    gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
        if (selector != kSelectorStart)
            return;
        r->progressProc(1, 4);
        r->progressProc(4, 4);
        for (int i = 0; i < 3; ++i)
            aborts.push_back(r->abortProc());
        PSPixelMap map{};
        // The map covers rows 10–11 and columns 20–22; rowBytes 9 is three columns of three
        // one-byte planes.
        map.bounds = VRect{10, 20, 12, 23};
        map.imageMode = kModeRGBColor;
        map.rowBytes = 9;
        map.colBytes = 3;
        map.planeBytes = 1;
        map.baseAddr = pixels;
        // The shown area is row 11, columns 21–22: map row 1, columns 1 and 2, which hold the
        // samples 110–112 and 120–122 that the display log records.
        const VRect shown{11, 21, 12, 23};
        r->displayPixels(&map, &shown, 5, 6, nullptr);
        info.infoSize = sizeof info;
        info.selector = kColorServicesChooseColor;
        r->colorServices(&info);
    };
    HostConfig config;
    // The abort procedure answers false for calls 0 and 1 and true from call 2 on, giving 0, 0, 1
    // for three calls.
    config.abortFromCall = 2;
    // The 16-bit answer reaches the module as 8-bit components, 0x1200 becoming 0x12 and 0x5600
    // becoming 0x56.
    config.colorServicesAnswer = RGBColor{0x1200, 0x3400, 0x5600};
    HostSession session(ScriptedPluginMain, doc_, config);
    session.CallSelector(kSelectorStart);
    ASSERT_EQ(session.ProgressLog().size(), 2u);
    EXPECT_EQ(session.ProgressLog()[0].done, 1);
    EXPECT_EQ(session.ProgressLog()[1].total, 4);
    EXPECT_EQ(aborts, (std::vector<Boolean>{0, 0, 1}));
    ASSERT_EQ(session.DisplayLog().size(), 1u);
    const DisplayCall& shown = session.DisplayLog()[0];
    EXPECT_EQ(shown.dstRow, 5);
    EXPECT_EQ(shown.dstCol, 6);
    EXPECT_EQ(shown.planes, 3);
    EXPECT_EQ(shown.pixels, (std::vector<uint8_t>{110, 111, 112, 120, 121, 122}));
    EXPECT_EQ(info.colorComponents[0], 0x12);
    EXPECT_EQ(info.colorComponents[2], 0x56);
    // Only the one colour-services call is counted; the progress, abort and display calls above
    // are not part of this count.
    EXPECT_EQ(session.Counters().colorServicesCalls, 1);
}

}  // namespace

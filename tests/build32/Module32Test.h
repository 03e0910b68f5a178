// What the 32-bit module's entry sets for the whole process (its file names, 16-bit rectangles,
// row-by-row renders, jobs on the calling thread, run buffers from the host, the hole filling of
// float images, outputs 1 to 295), put back to the 64-bit module's choices, so that a 64-bit
// render in the same test, or the next test, runs as in its own module.
#pragma once

#include "TempFolderTest.h"
#include "host/HostAccess.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "projection/ProjectionNames.h"
#include "render/ImageCopy.h"
#include "render/JobScheduler.h"
#include "render/RenderEntry.h"

inline void RestoreModule64Choices()
{
    gTempStoreNames = &kTempStoreNames64;
    HostUseOnly16BitRects(false);
    SetRowRenderRoutines(nullptr);
    RunJobsInline(false);
    gRunBufferPlan = &kRunBuffers64;
    UseFloatHoleTaps32(false);
    UseOutputListCount(kOutputListCount64);
}

class Module32Test : public TempFolderTest {
protected:
    void TearDown() override
    {
        RestoreModule64Choices();
        TempFolderTest::TearDown();
    }
};

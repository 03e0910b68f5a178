// What the 32-bit module's entry sets for the whole process (its file names, 16-bit rectangles,
// row-by-row renders, jobs on the calling thread, run buffers from the host, the hole filling of
// float images, outputs 1 to 295), put back to the 64-bit module's choices, so that a 64-bit
// render in the same test, or the next test, runs as in its own module.
#pragma once

#include <cmath>

#include "ExportsAgainstOk.h"
#include "TempFolderTest.h"
#include "build32/ModuleEntry.h"
#include "host/HostAccess.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "plugin/PluginEntry.h"
#include "hostsim/HostDocument.h"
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

// Locks the 32-bit module's records between the host's calls, where its entry finds them: the
// settings behind the show-dialog word of the parameter handle.
inline bool LockModule32Handles()
{
    if (!LockPluginHandles())
        return false;
    gSettings = &reinterpret_cast<ParameterBlock32*>(gSettings)->settings;
    return true;
}

// A document of smooth waves, each plane its own phase, on the full scale of its depth.
inline HostDocument WaveDocument(int32_t width, int32_t height, int16_t planes = 3, int32_t depth = 8)
{
    HostDocument doc;
    HostDocumentCreate(&doc, width, height, planes, false, depth);
    const double full = depth == 8 ? 255.0 : depth == 16 ? 32768.0 : 1.0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                const double v = 0.5 + 0.45 * std::sin(0.21 * x + 0.37 * y + 1.3 * p);
                HostDocumentSetSample(&doc, x, y, p, depth == 32 ? v : std::floor(v * full));
            }
    return doc;
}

class Module32Test : public TempFolderTest {
protected:
    void TearDown() override
    {
        RestoreModule64Choices();
        TempFolderTest::TearDown();
    }
};

// The 32-bit module starts no thread over a whole run: its source's levels built, the six faces
// of a cube cross cut out and their levels built, an export of the solid with its texture, and
// the rows of the document. The same run of the 64-bit module starts its workers, which shows
// that the count sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Module32Test.h"
#include "ThreadStartCount.h"
#include "build32/ModuleEntry.h"
#include "export/ExportRoad.h"
#include "host/EnumCodes.h"
#include "host/HostAccess.h"
#include "host/WorkState.h"
#include "hostsim/HostSession.h"
#include "plugin/PluginEntry.h"
#include "projection/ProjectionCodes.h"

namespace {

// Plays a run of the module at `entry`: the cross drawn as a cube's net, and from the dialog's
// place in the run (the records locked after start) the cube exported as OBJ with its texture.
// Returns the number of threads the run started.
int64_t ThreadsOfARun(PluginMainProc entry, const std::filesystem::path& folder)
{
    const int64_t before = ThreadStartCount();
    // A horizontal cube cross of 24-pixel faces.
    HostSession host(entry, WaveDocument(96, 72));
    FourCC input = 0;
    FourCC output = 0;
    EnumIndexToCode(kInputHorizontalCross, kEnumInputType, &input);
    EnumIndexToCode(kOutputCube, kEnumOutputType, &output);
    host.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
                        DescriptorItemEnumerated(MakeFourCC('T', 'i', 'k', 'y'), kEnumInputType, input),
                        DescriptorItemEnumerated(MakeFourCC('T', 'o', 'k', 'y'), kEnumOutputType, output)});
    EXPECT_EQ(host.CallSelector(kSelectorParameters), 0);
    EXPECT_EQ(host.CallSelector(kSelectorPrepare), 0);
    EXPECT_EQ(host.CallSelector(kSelectorStart), 0);

    int16_t result = 0;
    gFilterRecord = &host.Record();
    gDataHandle = &host.DataSlot();
    gResult = &result;
    EXPECT_TRUE(entry == ModuleEntryDispatch ? LockModule32Handles() : LockPluginHandles());
    const std::string obj = (folder / "cube.obj").string();
    EXPECT_EQ(ExportToPath(gWorkState, kExportActionObjBundle, obj.c_str(), nullptr), 0);
    HostUnlockHandle(reinterpret_cast<Handle>(host.DataSlot()));
    HostUnlockHandle(host.Record().parameters);

    while (host.RequestPending())
        EXPECT_EQ(host.CallSelector(kSelectorContinue), 0);
    EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
    EXPECT_EQ(host.LiveBufferCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "cube.obj"));
    EXPECT_TRUE(std::filesystem::exists(folder / "cube.jpg"));
    return ThreadStartCount() - before;
}

class ThreadlessRunTest : public Module32Test {};

TEST_F(ThreadlessRunTest, TheModuleStartsNoThreadWhereThe64BitModuleStartsItsWorkers)
{
    EXPECT_EQ(ThreadsOfARun(ModuleEntryDispatch, folder), 0);
    RestoreModule64Choices();
    EXPECT_GT(ThreadsOfARun(PluginDispatch, folder), 0);
}

}  // namespace

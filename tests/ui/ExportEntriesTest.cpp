// The dialog's exports through the save dialog: the file chosen is written, the export folder
// follows the choice, and a cancelled dialog writes nothing.
#include <filesystem>
#include <fstream>

#include "DialogRunFixture.h"
#include "export/ExportRoad.h"
#include "host/DialogServices.h"
#include "ui/ExportEntries.h"

using ExportEntries = DialogRunFixture;

namespace {

std::string FileStart(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char start[4] = {};
    in.read(start, 4);
    return std::string(start, size_t(in.gcount()));
}

}  // namespace

TEST_F(ExportEntries, ChosenFileIsWrittenAndItsFolderKept)
{
    OpenDialog();
    const std::filesystem::path sub = folder / "pictures";
    std::filesystem::create_directories(sub);
    AnswerNextFileDialog((sub / "view.psd").string().c_str());
    EXPECT_EQ(ExportResultPsd(gWorkState), kExportDone);
    EXPECT_EQ(FileStart(sub / "view.psd"), "8BPS");
    EXPECT_EQ(std::string(gSettings->exportFolder), (sub / "").string());
}

TEST_F(ExportEntries, CancelledSaveDialogWritesNothing)
{
    OpenDialog();
    const std::filesystem::path exports = folder / "exports";
    std::filesystem::create_directories(exports);
    StrCopy(gSettings->exportFolder, (exports / "").string().c_str(), kPathChars);
    gSettings->spherePlan = 1;
    struct Case {
        const char* name;
        int16_t (*entry)(WorkState*);
    };
    const Case cases[] = {{"result", ExportResultPsd}, {"cube map", ExportCubeMapPsd},
                          {"chosen faces", ExportChosenFaces}, {"brick set", ExportBrickSphereSet},
                          {"memory-dots page", ExportMemoryDotsPageFromDialog},
                          {"presets page", ExportPresetsPageFromDialog}};
    for (const Case& c : cases) {
        AnswerNextFileDialog("");
        EXPECT_EQ(c.entry(gWorkState), kExportCancelled) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(exports)) << c.name;
        EXPECT_EQ(std::string(gSettings->exportFolder), (exports / "").string()) << c.name;
    }
}

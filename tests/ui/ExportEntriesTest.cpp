// The dialog's exports through the save dialog: the file chosen is written, the export folder
// follows the choice, a cancelled dialog writes nothing, and a failure is told in a message.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "DialogRunFixture.h"
#include "export/ExportRoad.h"
#include "host/DialogServices.h"
#include "ui/ExportEntries.h"
#include "ui/HeadlessDialog.h"
#include "ui/MessageText.h"

using ExportEntries = DialogRunFixture;

namespace {

// Reads up to the first four bytes. A missing or shorter file yields fewer, since gcount counts
// only the bytes actually read.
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
    // Queues the path that the next save dialog will return.
    AnswerNextFileDialog((sub / "view.psd").string().c_str());
    EXPECT_EQ(ExportResultPsd(gWorkState), kExportDone);
    // "8BPS" is the PSD file signature.
    EXPECT_EQ(FileStart(sub / "view.psd"), "8BPS");
    // Appending an empty name gives the folder with a trailing separator, the form in which the
    // export folder is kept.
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
        // An empty answer acts as a cancelled save dialog.
        AnswerNextFileDialog("");
        EXPECT_EQ(c.entry(gWorkState), kExportCancelled) << c.name;
        // Checks that no export left any file in the folder and that the export folder is
        // unchanged.
        EXPECT_TRUE(std::filesystem::is_empty(exports)) << c.name;
        EXPECT_EQ(std::string(gSettings->exportFolder), (exports / "").string()) << c.name;
    }
}

// An export that cannot write its file says so in the export-failure message: the file, the
// system's own sentence for why, and the files written before it; a cancel or a success says
// nothing.
TEST_F(ExportEntries, AFailedExportTellsTheFileAndWhy)
{
    OpenDialog();
    gSettings->cubeSide = 16;
    gSettings->brickLayers = 6;
    gSettings->spherePlan = 0;
    gSettings->sphereStats = 0;
    gSettings->ldrawFile = 1;
    struct Case {
        const char* name;
        int16_t (*entry)(WorkState*);
        std::string chosen;
        std::string failed;
    };
    // This folder is never created, so every write inside it fails with ENOENT.
    const std::string missing = (folder / "missing").string();
    const Case cases[] = {
        {"result", ExportResultPsd, missing + "/view.psd", missing + "/view.psd"},
        {"cube map", ExportCubeMapPsd, missing + "/sky.psd", missing + "/sky_d.psd"},
        {"brick set", ExportBrickSphereSet, missing + "/model.ldr", missing + "/model.ldr"},
        {"memory-dots page", ExportMemoryDotsPageFromDialog, missing + "/dots.html",
         missing + "/web_images/"},
    };
    for (const Case& c : cases) {
        // Each failure is tagged with the export's name.
        SCOPED_TRACE(c.name);
        gHeadlessMessages.clear();
        AnswerNextFileDialog(c.chosen.c_str());
        EXPECT_NE(c.entry(gWorkState), kExportDone);
        ASSERT_EQ(gHeadlessMessages, std::vector<std::string>{"EXPORTFAILED"});
        EXPECT_EQ(std::string(MessageParam(0)), c.failed);
        EXPECT_EQ(std::string(MessageParam(1)), std::strerror(ENOENT));
        // Each export fails on its first write, so the third parameter says no file was written.
        EXPECT_EQ(std::string(MessageParam(2)), "No file was written.");
    }
    gHeadlessMessages.clear();
    AnswerNextFileDialog((folder / "fine.psd").string().c_str());
    EXPECT_EQ(ExportResultPsd(gWorkState), kExportDone);
    AnswerNextFileDialog("");
    EXPECT_EQ(ExportCubeMapPsd(gWorkState), kExportCancelled);
    // After a success and a cancel, the message list is still empty.
    EXPECT_TRUE(gHeadlessMessages.empty());
}

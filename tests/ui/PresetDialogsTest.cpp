// Presets through the file dialogs, and the batch refresh of a folder of presets.
#include <filesystem>
#include <fstream>
#include <map>

#include "DialogRunFixture.h"
#include "host/DialogServices.h"
#include "host/PresetFiles.h"
#include "host/SettingsStream.h"
#include "host/StringUtils.h"
#include "ui/ControlTable.h"
#include "ui/DialogServices.h"
#include "ui/PresetRefresh.h"

using PresetDialogs = DialogRunFixture;

namespace {

// Writes the current settings with only the latitude replaced, then puts the latitude back, so the
// dialog's settings are unchanged.
void WritePreset(const std::filesystem::path& path, float latitude)
{
    const float kept = gSettings->latitude;
    gSettings->latitude = latitude;
    PathRecord record;
    PathRecordFromBuffer(&record, path.string().c_str(), int32_t(path.string().size()));
    ASSERT_EQ(WriteSettingsFile(gWorkState, &record), 0);
    gSettings->latitude = kept;
}

void WriteText(const std::filesystem::path& path, const char* text)
{
    // Binary mode writes the text byte for byte, and the temporary stream closes at the end of the
    // statement, so the file is complete before anything reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// A time 400 days back: any rewrite during the test gives a different last-write time.
std::filesystem::file_time_type Old()
{
    return std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
}

}  // namespace

TEST_F(PresetDialogs, SavedPresetOpensAgain)
{
    OpenDialog();
    Type(kIdLatitudeField, "12.5");
    ChooseItem(kIdOutputList, 7);
    Tick();
    const std::filesystem::path file = folder / "Sky view.r2u";
    AnswerNextFileDialog(file.string().c_str());
    Click(kIdSave);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Appending an empty name gives the folder with a trailing separator, which is how
    // settingsFolder is expected to hold it.
    EXPECT_EQ(std::string(gSettings->settingsFolder), (folder / "").string());

    // The reset and output item 1 move the settings away from the saved ones, so the load's effect
    // shows.
    Click(kIdReset);
    ChooseItem(kIdOutputList, 1);
    AnswerNextFileDialog(file.string().c_str());
    Click(kIdLoad);
    EXPECT_EQ(gSettings->latitude, 12.5f);
    EXPECT_EQ(gSettings->outputProjection, 7);
    // Output projection 7 appears as list selection 6, one less.
    EXPECT_EQ(dialog.items[kIdOutputList].selection, 6);
}

// A choice that is no settings stream keeps the settings; a stream is read whatever its name.
TEST_F(PresetDialogs, OpenKeepsTheSettingsOfABadChoice)
{
    OpenDialog();
    Type(kIdLatitudeField, "33");
    Tick();
    // One file has a preset's extension but no stream; the next has a stream under another
    // extension.
    WriteText(folder / "broken.r2u", "not a settings stream at all");
    WritePreset(folder / "good.txt", 77.0f);
    struct Choice {
        const char* name;
        int32_t opened;
        float latitude;
    };
    // Until the good file opens, the latitude stays at the typed 33.
    const Choice choices[] = {{"broken.r2u", 0, 33.0f}, {"missing.r2u", 0, 33.0f}, {"good.txt", 1, 77.0f}};
    for (const Choice& c : choices) {
        AnswerNextFileDialog((folder / c.name).string().c_str());
        EXPECT_EQ(OpenSettingsFileDialog(gWorkState), c.opened) << c.name;
        EXPECT_EQ(gSettings->latitude, c.latitude) << c.name;
    }
    // An empty answer stands for a cancelled dialog; the latitude stays at 77 from the last
    // successful open.
    AnswerNextFileDialog("");
    EXPECT_EQ(OpenSettingsFileDialog(gWorkState), 0) << "cancelled";
    EXPECT_EQ(gSettings->latitude, 77.0f) << "cancelled";
}

TEST_F(PresetDialogs, BatchRefreshTouchesExactlyThePresets)
{
    OpenDialog();
    const std::filesystem::path presets = folder / "presets";
    // A folder whose name contains q9q must be left as a folder, not handled as a preset.
    std::filesystem::create_directories(presets / "Sub q9q");
    WritePreset(presets / "Sky.q9q", 10.0f);
    WritePreset(presets / "Sea.q5q", 20.0f);
    WritePreset(presets / "Keep.r2u", 30.0f);
    WritePreset(presets / "Locked.q9q", 40.0f);
    WritePreset(presets / "Clash.q9q", 50.0f);
    WritePreset(presets / "Clash.q5q", 60.0f);
    WriteText(presets / "notes q5q.txt", "a note, no preset");
    // Without write permission the rewrite of Locked.q9q cannot succeed, so its time must stay
    // old.
    std::filesystem::permissions(presets / "Locked.q9q", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::map<std::string, std::filesystem::file_time_type> times;
    // Every entry, the subfolder included, is set to the old time and recorded by name, so any
    // write shows as a changed time.
    for (const auto& entry : std::filesystem::directory_iterator(presets)) {
        std::filesystem::last_write_time(entry.path(), Old());
        times[entry.path().filename().string()] = std::filesystem::last_write_time(entry.path());
    }
    // The dialog's own latitude is -7 before the refresh, so its return can be checked afterwards.
    Type(kIdLatitudeField, "-7");
    Tick();

    // The answered file lies in the presets folder the refresh is expected to walk.
    AnswerNextFileDialog((presets / "Keep.r2u").string().c_str());
    gWorkState->dialogFlags[1] = 1;  // the control key on the memory-dot preview
    Click(kIdDotPreview);
    gWorkState->dialogFlags[1] = 0;

    auto touched = [&](const char* name) {
        // Sky.q5q did not exist before; it is the renamed Sky.q9q, so it is compared with that
        // file's recorded time.
        const std::string before = std::string(name) == "Sky.q5q" ? "Sky.q9q" : name;
        return std::filesystem::last_write_time(presets / name) != times[before];
    };
    EXPECT_FALSE(std::filesystem::exists(presets / "Sky.q9q"));
    ASSERT_TRUE(std::filesystem::exists(presets / "Sky.q5q"));
    EXPECT_TRUE(touched("Sky.q5q"));
    EXPECT_TRUE(touched("Sea.q5q"));
    EXPECT_FALSE(touched("Keep.r2u"));
    // The read-only file, the text file whose name only contains q5q, and the folder are all left
    // alone.
    EXPECT_FALSE(touched("Locked.q9q"));
    EXPECT_FALSE(touched("notes q5q.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(presets / "Sub q9q"));
    // A rewritten file that would be renamed over an existing one keeps its name.
    EXPECT_TRUE(std::filesystem::exists(presets / "Clash.q9q"));
    PathRecord clash;
    const std::string clashPath = (presets / "Clash.q5q").string();
    PathRecordFromBuffer(&clash, clashPath.c_str(), int32_t(clashPath.size()));
    const float kept = gSettings->latitude;
    // Reading Clash.q5q directly shows whose settings it holds: 60 is its own, 50 would be
    // Clash.q9q's.
    ReadSettingsFile(gWorkState, &clash);
    EXPECT_EQ(gSettings->latitude, 60.0f) << "the existing Clash.q5q is not overwritten";
    gSettings->latitude = kept;
    // The dialog's own settings come back, in the settings and in the controls.
    EXPECT_EQ(kept, -7.0f);
    EXPECT_EQ(dialog.items[kIdLatitudeField].text, "-7");
    // The busy flag is back at 0 once the refresh ends.
    EXPECT_EQ(gPresetRefreshBusy, 0);
    // Write permission is given back to the locked file.
    std::filesystem::permissions(presets / "Locked.q9q", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

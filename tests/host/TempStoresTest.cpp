// The stores of the temporary folder: cached settings, memory dots and their map, undo
// snapshots and their files, and the preset files behind the preset commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "TempFolderTest.h"
#include "host/PresetFiles.h"
#include "host/SettingsStream.h"
#include "host/TempStores.h"
#include "hostsim/HostSession.h"
#include "plugin/PluginEntry.h"

namespace {

class TempStoresTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        buffer_ = std::make_unique<WorkBuffer>();
        State()->workBuffer = buffer_.get();
    }
    std::unique_ptr<WorkBuffer> buffer_;
};

TEST_F(TempStoresTest, FileNamesInTheTemporaryFolder)
{
    PathRecord path;
    MakeMemoryDotPath(&path, 7);
    EXPECT_EQ(std::string(path.path), temp_.File("Tarvola 2 A memory dot 7.r2u"));
    MakeTempPath(&path, nullptr);
    EXPECT_EQ(std::string(path.path), temp_.Path() + "/");
    EXPECT_EQ(MakeTempPath(nullptr, "x"), 1);
    MakeTempPath(&path, std::string(300, 'n').c_str());
    EXPECT_STREQ(path.path, "");
}

TEST_F(TempStoresTest, CachedSettingsBringTheLastRunBack)
{
    Settings().outputProjection = 45;
    Settings().latitude = 12.5f;
    ASSERT_EQ(SaveCachedSettings(State()), kNoErr);
    EXPECT_TRUE(std::filesystem::exists(temp_.File("Tarvola 2 cached settings D")));
    SetDefaultSettings(State());
    ASSERT_EQ(LoadCachedSettings(State()), kNoErr);
    EXPECT_EQ(Settings().outputProjection, 45);
    EXPECT_EQ(Settings().latitude, 12.5f);
}

TEST_F(TempStoresTest, MissingCacheKeepsTheDefaults)
{
    const SettingsRecord before = Settings();
    EXPECT_EQ(LoadCachedSettings(State()), kFileOpenErr);
    EXPECT_EQ(std::memcmp(&before, &Settings(), sizeof before), 0);
}

TEST_F(TempStoresTest, MemoryDotMapRoundTrip)
{
    std::memset(gMemoryDotMap, 0, sizeof gMemoryDotMap);
    LoadMemoryDotMap();  // no map file: all dots stay empty
    for (int32_t entry : gMemoryDotMap)
        EXPECT_EQ(entry, 0);
    gMemoryDotMap[0] = 1;
    gMemoryDotMap[24] = 1;
    SaveMemoryDotMap();
    const std::vector<uint8_t> bytes = ReadWholeFile(temp_.File("Tarvola 2 memdot map 2"));
    ASSERT_EQ(bytes.size(), 104u);
    EXPECT_EQ(bytes[3], 47);
    EXPECT_EQ(bytes[7], 1);
    EXPECT_EQ(bytes[103], 1);
    std::memset(gMemoryDotMap, 0, sizeof gMemoryDotMap);
    LoadMemoryDotMap();
    EXPECT_EQ(gMemoryDotMap[0], 1);
    EXPECT_EQ(gMemoryDotMap[1], 0);
    EXPECT_EQ(gMemoryDotMap[24], 1);
}

// The map's entries come back as the file holds them, whatever the writer put there (a dot is
// filled where its entry is not 0); a file cut short leaves the entries it lacks as they were.
TEST_F(TempStoresTest, MemoryDotMapReadsItsWordsAsStored)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // after the version word
        int32_t entry0;
        int32_t entry1;
        int32_t entry24;
    };
    // Entry 0 holds 2, entry 1 holds -1, entry 24 holds 1.
    std::vector<uint8_t> whole(100, 0);
    whole[3] = 2;
    whole[4] = whole[5] = whole[6] = whole[7] = 0xFF;
    whole[99] = 1;
    const Case cases[] = {
        {"whole", whole, 2, -1, 1},
        {"cut after the second entry", std::vector<uint8_t>(whole.begin(), whole.begin() + 8), 2, -1, 5},
        {"cut inside the first entry", std::vector<uint8_t>(whole.begin(), whole.begin() + 3), 5, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = {0, 0, 0, 47};
        file.insert(file.end(), c.bytes.begin(), c.bytes.end());
        WriteWholeFile(temp_.File("Tarvola 2 memdot map 2"), file);
        for (int32_t& entry : gMemoryDotMap)
            entry = 5;
        LoadMemoryDotMap();
        EXPECT_EQ(gMemoryDotMap[0], c.entry0);
        EXPECT_EQ(gMemoryDotMap[1], c.entry1);
        EXPECT_EQ(gMemoryDotMap[24], c.entry24);
    }
}

TEST_F(TempStoresTest, MemoryDotsRoundTrip)
{
    Settings().glueMode = 9;
    ASSERT_EQ(SaveMemoryDot(State(), 7), kNoErr);
    Settings().glueMode = 1;
    ASSERT_EQ(LoadMemoryDot(State(), 7), kNoErr);
    EXPECT_EQ(Settings().glueMode, 9);
}

// Another user may plant links in the shared temporary folder under the names the stores use,
// and under the name the old writer wrote beside them: a save never writes through one (the
// link's target keeps its bytes, a dangling link's target is not made, the name becomes our own
// file), and a load reads no link.
TEST_F(TempStoresTest, PlantedLinksAreNeitherFollowedNorRead)
{
    namespace fs = std::filesystem;
    const fs::path elsewhere = fs::path(temp_.Path()) / "elsewhere";
    fs::create_directory(elsewhere);
    const std::vector<uint8_t> precious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
    struct Store {
        const char* name;
        std::function<void()> save;
        std::function<bool()> load;  // true when the saved value came back
    };
    const Store stores[] = {
        {"Tarvola 2 cached settings D", [&] { SaveCachedSettings(State()); },
         [&] { return LoadCachedSettings(State()) == kNoErr && Settings().outputProjection == 45; }},
        {"Tarvola 2 A memory dot 7.r2u", [&] { SaveMemoryDot(State(), 7); },
         [&] { return LoadMemoryDot(State(), 7) == kNoErr && Settings().outputProjection == 45; }},
        {"Tarvola 2 memdot map 2",
         [&] {
             std::memset(gMemoryDotMap, 0, sizeof gMemoryDotMap);
             gMemoryDotMap[3] = 1;
             SaveMemoryDotMap();
         },
         [&] {
             std::memset(gMemoryDotMap, 0, sizeof gMemoryDotMap);
             LoadMemoryDotMap();
             return gMemoryDotMap[3] == 1;
         }},
        {"Tarvola 2 undo 1", [&] { SaveUndoSnapshot(State(), true); }, nullptr},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.name);
        const fs::path name = fs::path(temp_.Path()) / store.name;
        const fs::path target = elsewhere / (std::string(store.name) + " target");
        const fs::path never = elsewhere / (std::string(store.name) + " never made");
        WriteWholeFile(target.string(), precious);
        fs::create_symlink(target, name);
        fs::create_symlink(never, name.string() + "~");

        SetDefaultSettings(State());
        Settings().outputProjection = 45;
        store.save();
        EXPECT_EQ(ReadWholeFile(target.string()), precious);
        EXPECT_FALSE(fs::exists(never));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(name.string() + "~")));
        if (!store.load)
            continue;
        SetDefaultSettings(State());
        EXPECT_TRUE(store.load());

        // The same file behind a link is not read.
        const fs::path moved = elsewhere / (std::string(store.name) + " moved");
        fs::rename(name, moved);
        fs::create_symlink(moved, name);
        SetDefaultSettings(State());
        EXPECT_FALSE(store.load());
        EXPECT_EQ(Settings().outputProjection, 1);
    }
}

// What another user may plant in a shared temporary folder under a store's name besides a link:
// a pipe (whose open for reading would wait for a writer for ever), a folder and a device (here
// the one that reads endless zeros). Every store goes on without its file at once: a load reads
// nothing and changes nothing, a save writes nothing and leaves the thing planted as it is, and a
// whole run of the module, which loads and saves them, ends normally.
TEST_F(TempStoresTest, PlantedPipesFoldersAndDevicesAreNeitherWaitedOnNorRead)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names = {"Tarvola 2 cached settings D", "Tarvola 2 memdot map 2", "Tarvola 2 undo 0",
                                      "Tarvola 2 undo 1"};
    for (int32_t dot = 0; dot <= kScratchMemoryDot; ++dot)
        names.push_back("Tarvola 2 A memory dot " + std::to_string(dot) + ".r2u");
    struct Planting {
        const char* what;
        std::function<int(const char*)> plant;
        bool (*isIt)(fs::file_status);
    };
    const Planting plantings[] = {
        {"a pipe", [](const char* path) { return ::mkfifo(path, 0600); }, [](fs::file_status s) { return fs::is_fifo(s); }},
        {"a folder", [](const char* path) { return ::mkdir(path, 0700); }, [](fs::file_status s) { return fs::is_directory(s); }},
        {"a device", [](const char* path) { return ::mknod(path, S_IFCHR | 0600, makedev(1, 5)); },
         [](fs::file_status s) { return fs::is_character_file(s); }},
    };
    for (const Planting& planting : plantings) {
        SCOPED_TRACE(planting.what);
        for (const std::string& name : names)
            fs::remove_all(temp_.File(name));
        if (planting.plant(temp_.File(names[0]).c_str()) != 0) {
            ASSERT_EQ(errno, EPERM) << "cannot plant " << planting.what;
            std::printf("note: %s cannot be made here (no privilege to make devices)\n", planting.what);
            continue;
        }
        for (size_t i = 1; i < names.size(); ++i)
            ASSERT_EQ(planting.plant(temp_.File(names[i]).c_str()), 0) << names[i];

        // Should a store open a pipe and wait, this opens every pipe for writing after a while,
        // so that the open returns and the test fails instead of waiting for ever.
        std::atomic<bool> done = false;
        std::atomic<bool> waited = false;
        std::thread watchdog([&] {
            for (int i = 0; i < 3000 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const std::string& name : names) {
                const int fd = ::open(temp_.File(name).c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    waited = waited || !done;
                    ::close(fd);
                }
            }
        });

        SetDefaultSettings(State());
        Settings().outputProjection = 45;
        const SettingsRecord before = Settings();
        std::memset(gMemoryDotMap, 0, sizeof gMemoryDotMap);
        gMemoryDotMap[3] = 1;
        EXPECT_EQ(LoadCachedSettings(State()), kFileOpenErr);
        for (int32_t dot = 0; dot <= kScratchMemoryDot; ++dot)
            EXPECT_EQ(LoadMemoryDot(State(), dot), kFileOpenErr) << dot;
        LoadMemoryDotMap();
        EXPECT_EQ(gMemoryDotMap[3], 1);
        SaveUndoSnapshot(State(), false);
        SaveUndoSnapshot(State(), false);
        for (UndoSnapshot& snapshot : buffer_->undoSnapshots)
            UndoSnapshotSetHasFile(&snapshot, true);
        RestoreUndoSnapshot(State());
        EXPECT_EQ(std::memcmp(&before, &Settings(), sizeof before), 0);
        // The dialog's previews of the dots read their pictures so too, links followed.
        PathRecord dot;
        MakeMemoryDotPath(&dot, 7);
        uint8_t found = 0;
        EXPECT_EQ(ReadSettingsFileEx(State(), &dot, kReadThumbnailOnly, &found), kFileOpenErr);

        EXPECT_EQ(SaveCachedSettings(State()), kFileOpenErr);
        EXPECT_EQ(SaveMemoryDot(State(), 7), kFileOpenErr);
        SaveMemoryDotMap();
        SaveUndoSnapshot(State(), true);
        EXPECT_FALSE(UndoSnapshotHasFile(buffer_->undoSnapshots[State()->undoSlot]));

        // The module's whole run: the cached settings read (no descriptor), the dialog asked for
        // (its undo file), then the settings, the map and the cache saved.
        HostConfig config;
        config.descriptorProcs = false;
        config.playInfo = kPlayDisplay;
        HostDocument doc;
        ASSERT_TRUE(HostDocumentCreate(&doc, 16, 8, 3, false, 8));
        {
            HostSession host(PluginDispatch, doc, config);
            EXPECT_EQ(host.Play(), kNoErr);
        }
        gSettings = settings_.get();
        gWorkState = workState_.get();

        done = true;
        watchdog.join();
        EXPECT_FALSE(waited) << "a store waited on a pipe";
        for (const std::string& name : names)
            EXPECT_TRUE(planting.isIt(fs::symlink_status(temp_.File(name)))) << name;
        EXPECT_FALSE(LeftBeside(temp_.Path(), "Tarvola 2"));
    }
}

TEST_F(TempStoresTest, UndoBringsBackTheEarlierSettings)
{
    RestoreUndoSnapshot(State());  // both snapshots invalid after start-up
    EXPECT_EQ(Settings().outputProjection, 1);
    EXPECT_EQ(State()->undoSlot, 0);

    for (bool toFile : {true, false}) {
        SCOPED_TRACE(toFile);
        SetDefaultSettings(State());
        Settings().outputProjection = 10;
        SaveUndoSnapshot(State(), toFile);
        Settings().outputProjection = 20;
        SaveUndoSnapshot(State(), toFile);
        Settings().outputProjection = 30;
        RestoreUndoSnapshot(State());
        EXPECT_EQ(Settings().outputProjection, 10);
        RestoreUndoSnapshot(State());
        EXPECT_EQ(Settings().outputProjection, 20);
    }
    EXPECT_TRUE(std::filesystem::exists(temp_.File("Tarvola 2 undo 0")));
    EXPECT_TRUE(std::filesystem::exists(temp_.File("Tarvola 2 undo 1")));
}

TEST_F(TempStoresTest, UndoFileBringsBackWhatTheSnapshotLacks)
{
    Settings().brickLayers = 33;
    Settings().exportKind = 3;
    SaveUndoSnapshot(State(), true);
    SaveUndoSnapshot(State(), true);
    Settings().brickLayers = 44;
    Settings().exportKind = 5;
    RestoreUndoSnapshot(State());
    EXPECT_EQ(Settings().brickLayers, 33);
    EXPECT_EQ(Settings().exportKind, 5);  // run state, not a setting to undo
}

TEST_F(TempStoresTest, PresetThatIsNoStreamLeavesTheSettings)
{
    Settings().outputProjection = 45;
    PathRecord path;
    StrCopy(path.path, temp_.File("junk.r2u").c_str(), kPathChars);
    WriteWholeFile(path.path, {0, 0, 0, 0});
    EXPECT_EQ(LoadPresetFile(State(), &path), kReadErr);
    StrCopy(path.path, temp_.File("missing.r2u").c_str(), kPathChars);
    EXPECT_EQ(LoadPresetFile(State(), &path), kFileOpenErr);
    EXPECT_EQ(Settings().outputProjection, 45);
}

TEST_F(TempStoresTest, BatchRefreshTouchesOnlyMarkedStreams)
{
    const std::string folder = temp_.Path();
    PathRecord path;
    for (const char* name : {"Sky.q9q", "Sea.Q5Q", "Sun.r2u"}) {
        StrCopy(path.path, temp_.File(name).c_str(), kPathChars);
        ASSERT_EQ(WriteSettingsFile(State(), &path), kNoErr);
    }
    WriteWholeFile(temp_.File("Notes q9q.txt"), {'h', 'i', 0, 0});
    std::filesystem::create_directory(temp_.File("dir q9q"));

    EXPECT_TRUE(PresetRefreshWantsFile(folder.c_str(), "Sky.q9q"));
    EXPECT_TRUE(PresetRefreshWantsFile(folder.c_str(), "Sea.Q5Q"));
    EXPECT_FALSE(PresetRefreshWantsFile(folder.c_str(), "Sun.r2u"));
    EXPECT_FALSE(PresetRefreshWantsFile(folder.c_str(), "Notes q9q.txt"));
    EXPECT_FALSE(PresetRefreshWantsFile(folder.c_str(), "dir q9q"));

    Settings().glueMode = 1;
    ASSERT_EQ(PresetRefreshLoad(State(), folder.c_str(), "Sky.q9q"), kNoErr);
    EXPECT_STREQ(Settings().settingsName, "Sky.q9q");
    Settings().glueMode = 12;
    EXPECT_EQ(PresetRefreshRewrite(State(), folder.c_str(), "Sky.q9q"), kNoErr);
    EXPECT_FALSE(std::filesystem::exists(temp_.File("Sky.q9q")));
    ASSERT_TRUE(std::filesystem::exists(temp_.File("Sky.q5q")));
    EXPECT_EQ(PresetRefreshRewrite(State(), folder.c_str(), "Sea.Q5Q"), kNoErr);
    EXPECT_TRUE(std::filesystem::exists(temp_.File("Sea.Q5Q")));

    Settings().glueMode = 1;
    ASSERT_EQ(PresetRefreshLoad(State(), folder.c_str(), "Sky.q5q"), kNoErr);
    EXPECT_EQ(Settings().glueMode, 12);
}

}  // namespace

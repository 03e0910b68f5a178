// tarvola-host against files changed under it while it runs: an input swapped for a pipe between
// a look at it and its reading, a file put in the place of the one being written, the output's
// folder renamed, the current folder moved by the module, and a record on a full file system.
// Every run ends with its whole output or with one line of error and nothing replaced, never
// waiting, and nothing outside the folders it writes in changes.
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/pidfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <thread>

#include "HostCliFixture.h"
#include "hostsim/HostOutputFile.h"

namespace {

class RacingFiles : public TarvolaHostCli {
protected:
    void SetUp() override
    {
        TarvolaHostCli::SetUp();
        fs::create_directory(dir_ / "elsewhere");
        victim_ = Path("elsewhere/victim");
        std::ofstream(victim_) << "precious";
    }

    // A run stopped (SIGSTOP) the moment a file whose name begins with prefix is made in folder:
    // the run and the file's name, or no run when it had gone past the file by then (it has ended
    // and is reaped; try again).
    struct Stopped {
        pid_t child = 0;
        std::string name;
    };
    Stopped StartAndStopAt(const std::vector<std::string>& args, const fs::path& folder, const std::string& prefix) const
    {
        const CreationWatch watch(folder);
        const pid_t child = Start(args, "stopped");
        const std::string name = watch.Await(prefix, child);
        ::kill(child, SIGSTOP);
        int status = 0;
        const bool stopped = ::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status);
        if (stopped && !name.empty() && fs::exists(fs::symlink_status(folder / name)))
            return {child, name};
        if (stopped) {
            ::kill(child, SIGCONT);
            Finish(child, "stopped");
        }
        return {};
    }

    // A document large enough that the module takes a while over it.
    std::string BigInput() const
    {
        const std::string big = Path("big.ppm");
        std::string error;
        EXPECT_TRUE(HostImageWrite(NoiseDocument(4000, 2000, false, 8), big, big, &error)) << error;
        return big;
    }

    // How a run ended, waited for as long as any loaded machine runs it; a run found waiting on the
    // FIFO (opened by the name `opened`) instead fails the test and is ended, and so does one that
    // has not ended after kMostSeconds, whatever the signs say. While it runs its state is looked at
    // again every few milliseconds.
    RunResult FinishUnlessItWaitsOn(pid_t child, const fs::path& fifo, const std::string& opened,
                                    const std::string& tag) const
    {
        // A run over an image of a few pixels takes well under a second, and several on a machine
        // loaded by every other test; this is far beyond that.
        constexpr double kMostSeconds = 120.0;
        const auto start = std::chrono::steady_clock::now();
        const int ended = ::pidfd_open(child, 0);
        EXPECT_GE(ended, 0) << std::strerror(errno);
        for (pollfd end{ended, POLLIN, 0}; ended >= 0 && ::poll(&end, 1, 5) == 0;) {
            const bool waits = WaitsOnFifo(child, fifo, opened);
            const bool late = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
                              kMostSeconds;
            if (waits || late) {
                ADD_FAILURE() << (waits ? "the run waits on the pipe" : "the run has not ended");
                ::kill(child, SIGKILL);
                break;
            }
        }
        if (ended >= 0)
            ::close(ended);
        return Finish(child, tag);
    }

    std::string victim_;  // a file outside the folders written in

private:
    // Whether a run waits on the FIFO: a thread of it asleep opening a FIFO, which waits for a
    // writer (where the kernel tells where a thread sleeps, its wait_for_partner; elsewhere its
    // call, an open of the name `opened`, read from the run's memory), or all of them asleep while
    // the run holds the FIFO open (a poll or a read waiting for its bytes). A run that looks at the
    // FIFO and refuses it holds it only while it runs.
    static bool WaitsOnFifo(pid_t child, const fs::path& fifo, const std::string& opened)
    {
        struct stat wanted {};
        if (::stat(fifo.c_str(), &wanted) != 0)
            return false;
        const fs::path process = "/proc/" + std::to_string(child);
        std::error_code ignored;
        bool allAsleep = true;
        for (const auto& task : fs::directory_iterator(process / "task", ignored)) {
            // The state follows the command's name, which is in brackets.
            const std::string facts = FileBytes((task.path() / "stat").string());
            const size_t name = facts.rfind(')');
            const bool asleep = name != std::string::npos && facts.compare(name, 4, ") S ") == 0;
            if (FileBytes((task.path() / "wchan").string()) == "wait_for_partner" ||
                (asleep && AsleepOpening(child, task.path(), opened)))
                return true;
            allAsleep = allAsleep && asleep;
        }
        if (!allAsleep)
            return false;
        for (const auto& held : fs::directory_iterator(process / "fd", ignored)) {
            struct stat file {};
            if (::stat(held.path().c_str(), &file) == 0 && file.st_dev == wanted.st_dev && file.st_ino == wanted.st_ino)
                return true;
        }
        return false;
    }

    // Whether a thread of the child is in a call that opens the name `opened` (openat, or open),
    // as its syscall file in /proc tells with the address of the name, read from its memory.
    static bool AsleepOpening(pid_t child, const fs::path& task, const std::string& opened)
    {
        std::istringstream call(FileBytes((task / "syscall").string()));
        long number = -1;
        std::string first, second;
        if (!(call >> number >> first >> second))
            return false;
        const bool at = number == SYS_openat;
#if defined(SYS_open)
        if (!at && number != SYS_open)
            return false;
#else
        if (!at)
            return false;
#endif
        const uintptr_t address = std::stoull(at ? second : first, nullptr, 16);
        char name[4096] = {};
        iovec local{name, sizeof name - 1};
        iovec remote{reinterpret_cast<void*>(address), sizeof name - 1};
        if (::process_vm_readv(child, &local, 1, &remote, 1, 0) <= 0)
            return false;
        return fs::path(name).filename() == fs::path(opened).filename();
    }
};

// The names in a folder that a writer left beside target (target's name, "~" and more).
std::vector<std::string> LeftBesideIn(const fs::path& folder, const std::string& target)
{
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(target + "~", 0) == 0)
            left.push_back(entry.path().filename().string());
    return left;
}

// An input swapped between a PNG and a pipe while runs read it, by a loop of links and renames:
// each run opens it once and reads what it opened, the PNG, or a pipe that it refuses at once;
// none waits on the pipe for a writer that never comes (a run found asleep on it fails the test, by
// where the kernel says it sleeps or by the call it sleeps in, and so does one that runs for
// minutes).
TEST_F(RacingFiles, AnInputSwappedForAPipeNeverHangsARun)
{
    const std::string png = Path("picture.png");
    std::string error;
    ASSERT_TRUE(HostImageWrite(PatternDocument(8, 4, 3, false, 8), png, png, &error)) << error;
    const std::string pipe = Path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string input = Path("in.png");
    const std::string swapping = Path("swapping");
    ASSERT_EQ(::link(png.c_str(), input.c_str()), 0);
    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        for (unsigned i = 0; !stop; ++i) {
            ::link((i % 2 != 0 ? png : pipe).c_str(), swapping.c_str());
            ::rename(swapping.c_str(), input.c_str());
        }
    });
    int read = 0;
    int refused = 0;
    for (int run = 0; run < 100; ++run) {
        SCOPED_TRACE(run);
        const pid_t child = Start({"--module", TARVOLA_MODULE_PATH, input, Path("out.ppm")}, "swapped");
        const RunResult result = FinishUnlessItWaitsOn(child, pipe, input, "swapped");
        if (result.exitCode == 0) {
            ++read;
        } else {
            EXPECT_EQ(result.exitCode, 1) << result.errors;
            EXPECT_NE(result.errors.find("not a regular file"), std::string::npos) << result.errors;
            ++refused;
        }
        fs::remove(Path("out.ppm"));
    }
    stop = true;
    swapper.join();
    // The runs met both.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

// The file being written beside its target takes the target's place only while it is the file
// at its name and its folder is at the target's path: a link or a file put at its name, or the
// folder renamed or replaced by another, fails the commit with the reason. The target and what
// was put there stay as they are, the link's target keeps its bytes, and the half-written file
// is gone from the folder it was made in, wherever that is now.
TEST_F(RacingFiles, OnlyTheFileWrittenTakesTheTargetsPlace)
{
    using Meddle = void (*)(const fs::path& folder, const fs::path& written, const std::string& victim);
    const struct {
        const char* name;
        Meddle meddle;
        const char* mentions;
    } cases[] = {
        {"a link put at its name",
         [](const fs::path& folder, const fs::path& written, const std::string& victim) {
             fs::create_symlink(victim, folder / "planted");
             fs::rename(folder / "planted", written);
         },
         "another file was put in the place of"},
        {"a file put at its name",
         [](const fs::path& folder, const fs::path& written, const std::string&) {
             std::ofstream(folder / "planted") << "planted";
             fs::rename(folder / "planted", written);
         },
         "another file was put in the place of"},
        {"its folder renamed",
         [](const fs::path& folder, const fs::path&, const std::string&) {
             fs::rename(folder, folder.parent_path() / "moved");
         },
         "its folder was moved or replaced"},
        {"its folder replaced by another",
         [](const fs::path& folder, const fs::path&, const std::string&) {
             fs::rename(folder, folder.parent_path() / "moved");
             fs::create_directory(folder);
         },
         "its folder was moved or replaced"},
    };
    const fs::path folder = dir_ / "out";
    const fs::path moved = dir_ / "moved";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directory(folder);
        std::ofstream(folder / "out.txt") << "the old output";
        std::string error;
        {
            HostOutputFile file;
            ASSERT_TRUE(file.Create((folder / "out.txt").string(), &error)) << error;
            ASSERT_EQ(std::fputs("the new output", file.Stream()), 1);
            const std::vector<std::string> made = LeftBesideIn(folder, "out.txt");
            ASSERT_EQ(made.size(), 1u);
            c.meddle(folder, folder / made[0], victim_);
            EXPECT_FALSE(file.Commit(&error));
            EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        }
        const fs::path holder = fs::exists(moved) ? moved : folder;
        EXPECT_EQ(FileBytes((holder / "out.txt").string()), "the old output");
        EXPECT_TRUE(LeftBesideIn(holder, "out.txt").empty());
        EXPECT_EQ(std::distance(fs::directory_iterator(holder), fs::directory_iterator()), 1);
        EXPECT_EQ(FileBytes(victim_), "precious");
        fs::remove_all(folder);
        fs::remove_all(moved);
    }
}

// A link put in the place of the output being written, while the run is stopped, never becomes
// the output: the run fails and says so, the old output stays, and the link's target keeps its
// bytes.
TEST_F(RacingFiles, ALinkPutInThePlaceOfTheOutputFailsTheRun)
{
    const std::string big = BigInput();
    const std::string output = Path("out.ppm");
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::ofstream(output) << "the old output";
        const Stopped stopped = StartAndStopAt({"--module", TARVOLA_MODULE_PATH, big, output}, dir_, "out.ppm~");
        if (stopped.child == 0)
            continue;
        fs::create_symlink(victim_, Path("planted"));
        fs::rename(Path("planted"), dir_ / stopped.name);
        ::kill(stopped.child, SIGCONT);
        const RunResult run = Finish(stopped.child, "stopped");
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_NE(run.errors.find("another file was put in the place of"), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(FileBytes(output), "the old output");
        EXPECT_EQ(FileBytes(victim_), "precious");
        EXPECT_TRUE(LeftBeside().empty());
        return;
    }
    FAIL() << "no run could be stopped while it wrote its output";
}

// The output's folder renamed while the run writes into it: the run fails, as the output's path
// leads nowhere now, or an interrupt ends it; either way the half-written file is removed from
// the folder under its new name.
TEST_F(RacingFiles, AFolderRenamedDuringARunKeepsNoPartialFile)
{
    const std::string big = BigInput();
    const struct {
        const char* name;
        int signal;  // sent after the rename, or none
        int exitCode;
        const char* mentions;
    } cases[] = {
        {"the run goes on", 0, 1, "its folder was moved or replaced"},
        {"the run is interrupted", SIGTERM, -SIGTERM, ""},
    };
    const fs::path folder = dir_ / "d";
    const fs::path renamed = dir_ / "d2";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool met = false;
        for (int attempt = 0; attempt < 5 && !met; ++attempt) {
            fs::remove_all(folder);
            fs::remove_all(renamed);
            fs::create_directory(folder);
            const Stopped stopped = StartAndStopAt({"--module", TARVOLA_MODULE_PATH, big, (folder / "out.ppm").string()},
                                                   folder, "out.ppm~");
            if (stopped.child == 0)
                continue;
            met = true;
            fs::rename(folder, renamed);
            if (c.signal != 0)
                ::kill(stopped.child, c.signal);
            ::kill(stopped.child, SIGCONT);
            const RunResult run = Finish(stopped.child, "stopped");
            EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
            EXPECT_NE(run.errors.find(c.mentions), std::string::npos) << run.errors;
            EXPECT_TRUE(fs::is_empty(renamed));
            EXPECT_FALSE(fs::exists(folder));
        }
        EXPECT_TRUE(met) << "no run could be stopped while it wrote its output";
    }
}

// A module that moves the current folder while it runs, as a file dialog does, moves none of the
// run's files: each named relative to the folder the run started in is read or written there.
// The output (a Netpbm image written as the module stores it, a PNG written after the run, one in
// a folder of its own) and the record are those of a run whose current folder stays, with the
// same mask, and nothing is written in the folder moved to, which holds a folder of the output's
// folder's name too.
TEST_F(RacingFiles, AModuleThatMovesTheCurrentFolderMovesNoFile)
{
    HostDocument mask;
    HostDocumentCreate(&mask, 6, 4, 1, false, 8);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 3; x < 6; ++x)
            HostDocumentSetSample(&mask, x, y, 0, 255);
    std::string error;
    ASSERT_TRUE(HostImageWrite(mask, Path("mask.pgm"), "mask.pgm", &error)) << error;
    const fs::path elsewhere = dir_ / "moved-to";
    fs::create_directories(elsewhere / "sub");
    fs::create_directory(dir_ / "sub");
    const std::vector<std::string> settings = {"--set", "Toky=Mollweide", "--set", "0035=40"};
    // The runs start in the test's folder, and their module moves elsewhere.
    struct Started {
        fs::path before = fs::current_path();
        Started(const fs::path& folder, const fs::path& moveTo)
        {
            fs::current_path(folder);
            ::setenv("TARVOLA_TEST_MODULE", TARVOLA_MODULE_PATH, 1);
            ::setenv("TARVOLA_TEST_MOVE_TO", moveTo.c_str(), 1);
        }
        ~Started()
        {
            fs::current_path(before);
            ::unsetenv("TARVOLA_TEST_MODULE");
            ::unsetenv("TARVOLA_TEST_MOVE_TO");
        }
    };
    for (const std::string output : {"out.ppm", "out.png", "sub/out.ppm"}) {
        SCOPED_TRACE(output);
        const std::string reference = Path("reference" + fs::path(output).extension().string());
        std::vector<std::string> args = {"--module", TARVOLA_MODULE_PATH, "--mask", Path("mask.pgm"),
                                         "--record", Path("reference.txt")};
        args.insert(args.end(), settings.begin(), settings.end());
        args.insert(args.end(), {input_, reference});
        const RunResult stayed = Run(args, "stayed");
        ASSERT_EQ(stayed.exitCode, 0) << stayed.errors;

        args = {"--module", TARVOLA_MOVING_MODULE_PATH, "--mask", "mask.pgm", "--record", "rec.txt"};
        args.insert(args.end(), settings.begin(), settings.end());
        args.insert(args.end(), {"in.ppm", output});
        RunResult moved{};
        {
            const Started started(dir_, elsewhere);
            moved = Run(args, "moved");
        }
        EXPECT_EQ(moved.exitCode, 0) << moved.errors;
        EXPECT_EQ(FileBytes(Path(output)), FileBytes(reference));
        EXPECT_FALSE(FileBytes(Path("rec.txt")).empty());
        EXPECT_EQ(FileBytes(Path("rec.txt")), FileBytes(Path("reference.txt")));
        EXPECT_TRUE(fs::is_empty(elsewhere / "sub"));
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
        EXPECT_TRUE(LeftBeside().empty());
        EXPECT_TRUE(LeftBesideIn(dir_ / "sub", "out.ppm").empty());
        for (const std::string& made : {Path(output), Path("rec.txt"), reference})
            fs::remove(made);
        for (const auto& entry : fs::directory_iterator(elsewhere))
            if (entry.path().filename() != "sub")
                fs::remove_all(entry.path());
    }
}

// A record on a full file system fails the run before the output replaces anything: the
// record's bytes are handed to the disk, where the lack of room shows, before the output is
// written. The file system, of 64 KB and filled to the brim, is mounted for the test, which
// needs root; elsewhere the test says so and is skipped.
TEST_F(RacingFiles, ARecordOnAFullFileSystemLeavesTheOutputAsItWas)
{
    const fs::path full = dir_ / "full";
    fs::create_directory(full);
    if (::mount("tarvola-full", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no file system of 64 KB can be mounted here (" << std::strerror(errno)
                     << "; not root?): the case of a record on a full file system is left out";
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{full};
    const int filler = ::open((full / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    for (size_t size = block.size(); size > 0; size /= 2)
        while (::write(filler, block.data(), size) == ssize_t(size)) {
        }
    ::close(filler);
    const std::string output = Path("out.png");
    std::ofstream(output) << "the old output";
    const RunResult run =
        Run({"--module", TARVOLA_MODULE_PATH, "--record", (full / "rec.txt").string(), input_, output});
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
    EXPECT_EQ(FileBytes(output), "the old output");
    EXPECT_EQ(std::distance(fs::directory_iterator(full), fs::directory_iterator()), 1);
    EXPECT_TRUE(LeftBeside().empty());
}

}  // namespace

// tarvola-host settles where its output and its record go before the module loads: a name that
// cannot be written (a descriptor the program was not started with, one pipe named twice, a
// format it does not write, a name too long, a missing folder) is refused with one line and
// nothing changed, and a link to a descriptor is never replaced, /proc or not. A regular file
// reached through a descriptor is handed to the disk like every other file, and the bytes of a
// target written in place that the temporary folder cannot hold are blamed on that folder. The
// runs are made by bash with only the standard descriptors open, whatever this process holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HostCliFixture.h"

namespace {

class TargetsSettled : public TarvolaHostCli {
protected:
    // Runs a bash script in the test's folder, which is also its temporary folder, with nothing
    // open but its standard descriptors, `run` a run of the program over the module with its
    // arguments ("run --record r.txt in.ppm out.ppm", in the scripts it starts too), and the
    // environment's NAME=VALUE words added. Its exit code.
    int Bash(const std::string& script, const std::vector<std::string>& environment = {}) const
    {
        const std::string whole = "run() { \"$HOST\" --module \"$MODULE\" --set Toky=Mollweide \"$@\"; }\n"
                                  "export -f run\n" +
                                  script;
        std::vector<std::string> words = {"TMPDIR=" + dir_.string(), "HOST=" + std::string(TARVOLA_HOST_PATH),
                                          "MODULE=" + std::string(TARVOLA_MODULE_PATH)};
        words.insert(words.end(), environment.begin(), environment.end());
        const pid_t child = ::fork();
        if (child == 0) {
            ::close_range(3, ~0U, 0);
            if (::chdir(dir_.c_str()) != 0)
                ::_exit(126);
            for (std::string& word : words)
                ::putenv(word.data());
            ::execl("/bin/bash", "bash", "-c", whole.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What a run's script kept in the file of that name, and the code it ended with.
    std::string Kept(const std::string& name) const { return FileBytes(Path(name)); }

    // What a run with regular files writes: the output and the record.
    std::pair<std::string, std::string> Reference(const std::string& input = "in.ppm") const
    {
        EXPECT_EQ(Bash("run --record reference.txt " + input + " reference.ppm"), 0);
        return {Kept("reference.ppm"), Kept("reference.txt")};
    }

    // The run that the script kept as run.code and run.err was refused with one line holding
    // `told`, before the module loaded, and left the old output and record as they were.
    void ExpectRefusedBeforeTheModule(const std::string& code, const std::string& told) const
    {
        EXPECT_EQ(Kept("run.code"), code + "\n") << Kept("run.err");
        EXPECT_EQ(Lines(Kept("run.err")), 1u) << Kept("run.err");
        EXPECT_NE(Kept("run.err").find(told), std::string::npos) << Kept("run.err");
        EXPECT_EQ(Kept("out.ppm"), "the old output");
        EXPECT_EQ(Kept("rec.txt"), "the old record");
        EXPECT_EQ(ModuleStores(), std::vector<std::string>()) << "the module ran";
        EXPECT_EQ(LeftBeside(), std::vector<std::string>());
    }

    void OldFiles() const
    {
        std::ofstream(Path("out.ppm")) << "the old output";
        std::ofstream(Path("rec.txt")) << "the old record";
    }
};

// /dev/fd/N names only a descriptor the program was started with: 3, 9 and 50 are not open, nor is
// 1 with stdout closed (the output a link to /dev/stdout), whatever the program opened itself
// meanwhile. Each is refused before the module loads, and a FIFO output with a reader gets nothing.
TEST_F(TargetsSettled, DescriptorsNotOpenAtTheStartAreRefusedBeforeTheModuleLoads)
{
    ASSERT_EQ(::mkfifo(Path("fifo.ppm").c_str(), 0600), 0);
    fs::create_symlink("/dev/stdout", Path("stdout.ppm"));
    const struct {
        const char* name;
        const char* command;
        const char* told;
    } cases[] = {
        {"/dev/fd/3", "run --record /dev/fd/3 in.ppm out.ppm", "/dev/fd/3: descriptor 3 is not open"},
        {"/dev/fd/9", "run --record /dev/fd/9 in.ppm out.ppm", "/dev/fd/9: descriptor 9 is not open"},
        {"/dev/fd/50", "run --record /dev/fd/50 in.ppm out.ppm", "/dev/fd/50: descriptor 50 is not open"},
        {"/dev/fd/9, the output a FIFO", "run --record /dev/fd/9 in.ppm fifo.ppm",
         "/dev/fd/9: descriptor 9 is not open"},
        {"stdout closed", "run --record rec.txt in.ppm stdout.ppm >&-", "stdout.ppm: descriptor 1 is not open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OldFiles();
        // The FIFO's reader is there before the run, and reads what it wrote after.
        const int reader = ::open(Path("fifo.ppm").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(Bash(std::string(c.command) + " 2>run.err; echo $? >run.code"), 0);
        char byte = 0;
        EXPECT_LE(::read(reader, &byte, 1), 0) << "the FIFO was written";
        ::close(reader);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Path("fifo.ppm"))));
        ExpectRefusedBeforeTheModule("1", c.told);
    }
}

// An output and a record that lead to one pipe, or to one regular file through two descriptors,
// are refused before the render as one file named twice is: the pipe and the file get nothing.
// /dev/null takes both.
TEST_F(TargetsSettled, OnePipeOrFileNamedTwiceIsRefusedAndANullDeviceTakesBoth)
{
    fs::create_symlink("/dev/stdout", Path("stdout.ppm"));
    fs::create_symlink("/dev/fd/4", Path("fd4.ppm"));
    const struct {
        const char* name;
        const char* script;
    } refused[] = {
        {"/dev/stdout twice, stdout a pipe",
         "{ run --record /dev/stdout in.ppm stdout.ppm 2>run.err; echo $? >run.code; } | cat >got.txt"},
        {"/dev/stderr and /dev/stdout on one pipe",
         "{ run --record /dev/stderr in.ppm stdout.ppm 2>&1; echo $? >run.code; } | cat >got.txt"},
        {"one file through descriptors 3 and 4",
         "run --record /dev/fd/3 in.ppm fd4.ppm 3>got.txt 4>&3 2>run.err; echo $? >run.code"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        fs::remove(Path("run.err"));
        EXPECT_EQ(Bash(c.script), 0);
        EXPECT_EQ(Kept("run.code"), "2\n");
        // The line went where the program's errors go, which is the pipe itself in one case.
        const std::string line = Kept("run.err").empty() ? Kept("got.txt") : Kept("run.err");
        EXPECT_EQ(Lines(line), 1u) << line;
        EXPECT_NE(line.find("is the output image"), std::string::npos) << line;
        EXPECT_EQ(Kept("got.txt").find("P6"), std::string::npos);
        EXPECT_EQ(Kept("got.txt").find("Toky="), std::string::npos);
        EXPECT_EQ(ModuleStores(), std::vector<std::string>()) << "the module ran";
    }
    fs::create_symlink("/dev/null", Path("null.ppm"));
    EXPECT_EQ(Bash("run --record /dev/null in.ppm null.ppm 2>run.err; echo $? >run.code"), 0);
    EXPECT_EQ(Kept("run.code"), "0\n") << Kept("run.err");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("null.ppm"))));
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
}

// Where /proc is not mounted (an empty file system over it, in a mount namespace of the test's
// own with its own /dev, as in a sandbox), /dev/stdout, a link to /proc/self/fd/1, is still the
// program's output: the record named so and an output linked to it reach the pipe, and the links
// stay links.
TEST_F(TargetsSettled, WithoutProcALinkToADescriptorReachesItAndStaysALink)
{
    if (!OwnMountNamespaceAllowed())
        GTEST_SKIP() << "a mount namespace of the test's own needs root and unshare";
    const auto [referenceOutput, referenceRecord] = Reference();
    std::ofstream(Path("without-proc.sh")) << R"(
        mount -t tmpfs tmpfs /dev || exit 90
        mount -t tmpfs tmpfs /proc || exit 91
        ln -s /proc/self/fd/1 /dev/stdout
        ln -s /dev/stdout linked.ppm
        { run --record /dev/stdout in.ppm out.ppm 2>record.err; echo $? >record.code; } | cat >record.txt
        { run in.ppm linked.ppm 2>output.err; echo $? >output.code; } | cat >output.txt
        readlink /dev/stdout >link-after.txt
        exit 0
    )";
    ASSERT_EQ(Bash("unshare --mount --propagation private bash without-proc.sh"), 0)
        << "the namespace's own /dev and /proc could not be made";
    EXPECT_EQ(Kept("record.code"), "0\n") << Kept("record.err");
    EXPECT_EQ(Kept("record.txt"), referenceRecord);
    EXPECT_EQ(Kept("output.code"), "0\n") << Kept("output.err");
    EXPECT_TRUE(Kept("output.txt") == referenceOutput);
    EXPECT_EQ(Kept("link-after.txt"), "/proc/self/fd/1\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("linked.ppm"))));
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
}

// A name that cannot be written is refused before the module loads, with one line, and nothing
// changes: a format the program does not write (an extension of none, or /dev/stdout, which has
// none), a name longer than a file system takes, an output or a record in a folder that is not
// there.
TEST_F(TargetsSettled, NamesThatCannotBeWrittenAreRefusedBeforeTheModuleLoads)
{
    const struct {
        const char* name;
        std::string output, record;
        std::string told;
    } cases[] = {
        {"out.xyz", Path("out.xyz"), Path("rec.txt"), "out.xyz: not a type of image file"},
        {"the output /dev/stdout", "/dev/stdout", Path("rec.txt"), "/dev/stdout: not a type of image file"},
        {"a name of 256 bytes", Path(std::string(252, 'n') + ".ppm"), Path("rec.txt"), std::strerror(ENAMETOOLONG)},
        {"a missing output folder", Path("none/out.ppm"), Path("rec.txt"),
         "/none/out.ppm: " + std::string(std::strerror(ENOENT))},
        {"a missing record folder", Path("out.ppm"), Path("none/rec.txt"),
         "/none/rec.txt: " + std::string(std::strerror(ENOENT))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OldFiles();
        const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, "--record", c.record, input_, c.output});
        std::ofstream(Path("run.code")) << run.exitCode << "\n";
        std::ofstream(Path("run.err")) << run.errors;
        ExpectRefusedBeforeTheModule("1", c.told);
    }
}

// A regular file reached through a descriptor (--record /dev/fd/3 3>rec.txt) is handed to the disk
// like every file written: its sync happens, and its failure fails the run with one line.
TEST_F(TargetsSettled, ARegularFileReachedThroughADescriptorIsSynced)
{
    const std::string record = Reference().second;
    const std::string run = "run --record /dev/fd/3 in.ppm out.ppm 3>rec.txt 2>run.err; echo $? >run.code";
    EXPECT_EQ(Bash(run), 0);
    EXPECT_EQ(Kept("run.code"), "0\n") << Kept("run.err");
    EXPECT_EQ(Kept("rec.txt"), record);
    EXPECT_EQ(Bash(run, {std::string("LD_PRELOAD=") + TARVOLA_COMMIT_FAULTS_PATH, "TARVOLA_FAULT_CALL=fsync",
                         "TARVOLA_FAULT_FILE=rec.txt", "TARVOLA_FAULT=fail " + std::to_string(EIO)}),
              0);
    EXPECT_EQ(Kept("run.code"), "1\n");
    EXPECT_EQ(Lines(Kept("run.err")), 1u) << Kept("run.err");
    EXPECT_NE(Kept("run.err").find("/dev/fd/3: " + std::string(std::strerror(EIO))), std::string::npos)
        << Kept("run.err");
}

// The bytes of an output bound for a pipe wait in the temporary folder: one too small for them
// (100 KB, for 393 KB) fails the run with one line naming that folder, and the pipe gets nothing,
// where a regular output of the same run is written. A reader that goes away ends a run by its
// signal, as it ends other programs of a pipeline, and leaves nothing beside a target.
TEST_F(TargetsSettled, APipesBytesThatTheTemporaryFolderCannotHoldNameIt)
{
    if (!OwnMountNamespaceAllowed())
        GTEST_SKIP() << "a small file system of the test's own needs root and unshare";
    std::string error;
    ASSERT_TRUE(HostImageWrite(PatternDocument(362, 362, 3, false, 8), Path("big.ppm"), "big.ppm", &error)) << error;
    fs::create_symlink("/dev/stdout", Path("stdout.ppm"));
    fs::create_directory(Path("small"));
    std::ofstream(Path("small-temporary.sh")) << R"(
        mount -t tmpfs -o size=100k tmpfs small || exit 90
        { TMPDIR=$PWD/small run big.ppm stdout.ppm 2>run.err; echo $? >run.code; } | cat >got.txt
        TMPDIR=$PWD/small run big.ppm regular.ppm 2>regular.err; echo $? >regular.code
    )";
    ASSERT_EQ(Bash("unshare --mount --propagation private bash small-temporary.sh"), 0)
        << "the small file system could not be made";
    EXPECT_EQ(Kept("run.code"), "1\n");
    EXPECT_EQ(Lines(Kept("run.err")), 1u) << Kept("run.err");
    EXPECT_NE(Kept("run.err").find("stdout.ppm: its bytes could not be kept in the temporary folder"),
              std::string::npos)
        << Kept("run.err");
    EXPECT_NE(Kept("run.err").find("/small: " + std::string(std::strerror(ENOSPC))), std::string::npos)
        << Kept("run.err");
    EXPECT_EQ(Kept("got.txt"), "");
    EXPECT_EQ(Kept("regular.code"), "0\n") << Kept("regular.err");

    EXPECT_EQ(Bash("{ run big.ppm stdout.ppm; echo $? >run.code; } | true"), 0);
    EXPECT_EQ(Kept("run.code"), std::to_string(128 + SIGPIPE) + "\n");
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
}

}  // namespace

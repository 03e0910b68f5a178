// tarvola-host settles where its output and its record go before the module loads: a name that
// cannot be written (a descriptor the program was not started with, one pipe named twice, a
// format it does not write, a name too long, a missing folder) is refused with one line and
// nothing changed, and a link to a descriptor is never replaced, /proc or not. A regular file
// reached through a descriptor is handed to the disk like every other file, and the bytes of a
// target written in place that the temporary folder cannot hold are blamed on that folder. The
// runs are made by bash with only the standard descriptors open, whatever this process holds.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HostCliFixture.h"

namespace {

// In a child before it runs a program: closes every descriptor from `first` on, so that the
// program inherits none of this process's own (a descriptor "not open" would be open). Where the
// kernel has no close_range (before 5.9), one at a time, up to the highest one may have: `most`,
// found before the fork, since the child may allocate nothing.
void CloseFrom(int first, int most)
{
    if (::close_range(unsigned(first), ~0U, 0) == 0)
        return;
    for (int fd = first; fd < most; ++fd)
        ::close(fd);
}

// The descriptors a process may have: its hard limit of open files, within the kernel's bound.
int MostDescriptors()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max == RLIM_INFINITY || limit.rlim_max > (1u << 20))
        return 1 << 20;
    return int(limit.rlim_max);
}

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
        const int most = MostDescriptors();
        const pid_t child = ::fork();
        if (child == 0) {
            CloseFrom(3, most);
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
    // `told`, before the module loaded, and left the old output (by default out.ppm) and the old
    // record as they were.
    void ExpectRefusedBeforeTheModule(const std::string& code, const std::string& told,
                                      const std::string& output = "out.ppm") const
    {
        EXPECT_EQ(Kept("run.code"), code + "\n") << Kept("run.err");
        EXPECT_EQ(Lines(Kept("run.err")), 1u) << Kept("run.err");
        EXPECT_NE(Kept("run.err").find(told), std::string::npos) << Kept("run.err");
        EXPECT_EQ(Kept(output), "the old output");
        EXPECT_EQ(Kept("rec.txt"), "the old record");
        EXPECT_EQ(ModuleStores(), std::vector<std::string>()) << "the module ran";
        EXPECT_EQ(LeftBeside(), std::vector<std::string>());
    }

    // An old output and an old record, and none of the module's stores from runs before.
    void OldFiles(const std::string& output = "out.ppm") const
    {
        std::ofstream(Path(output)) << "the old output";
        std::ofstream(Path("rec.txt")) << "the old record";
        for (const std::string& store : ModuleStores())
            fs::remove(store);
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
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("stdout.ppm"))));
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

// Without /proc a link is followed by where it leads, not by how it is spelt: links into /proc
// by other spellings (//proc, /./proc, /dev/../proc, a relative ../../proc) reach the program's
// descriptor as the usual one does and stay links; one regular file reached through descriptors
// 3 and 4, which nothing else tells apart from two files here, is refused as one file named
// twice, and a record through a descriptor open on the input or the mask, told by the file itself,
// is refused as the input or the mask named as the record is; a descriptor above the soft limit of
// open files is still one the program was started with. The program finds its module and
// OpenImageIO's library by the path it was started by, and started through PATH it asks for
// --module in one line before the module loads.
TEST_F(TargetsSettled, WithoutProcALinkIsFollowedByWhereItLeadsAndTheProgramFindsItsFolder)
{
    if (!OwnMountNamespaceAllowed())
        GTEST_SKIP() << "a mount namespace of the test's own needs root and unshare";
    const auto [referenceOutput, referenceRecord] = Reference();
    std::string up = "../";
    for (const auto& part : fs::canonical(dir_).relative_path())
        up += part.empty() ? "" : "../";
    const std::string spellings[] = {"//proc/self/fd/1", "/./proc/self/fd/1", "/dev/../proc/self/fd/1",
                                     up + "proc/self/fd/1"};
    std::string links;
    for (size_t i = 0; i < std::size(spellings); ++i) {
        fs::create_symlink(spellings[i], Path("link" + std::to_string(i) + ".txt"));
        fs::create_symlink(spellings[i], Path("link" + std::to_string(i) + ".ppm"));
        links += " link" + std::to_string(i);
    }
    fs::create_symlink("/dev/fd/4", Path("fd4.ppm"));
    fs::create_symlink("/dev/fd/5", Path("fd5.txt"));
    std::string error;
    ASSERT_TRUE(HostImageWrite(PatternDocument(6, 4, 1, false, 8), Path("mask.pgm"), "mask.pgm", &error)) << error;
    const std::string input = Kept("in.ppm");
    const std::string mask = Kept("mask.pgm");
    const struct {
        const char* tag;
        const char* command;
        const char* told;
    } images[] = {
        {"input3", "run --record /dev/fd/3 in.ppm out.ppm 3<>in.ppm", "is the input image"},
        {"input1", "run --record /dev/stdout in.ppm out.ppm 1<>in.ppm", "is the input image"},
        {"input5", "run --record fd5.txt in.ppm out.ppm 5<>in.ppm", "is the input image"},
        {"mask3", "run --mask mask.pgm --record /dev/fd/3 in.ppm out.ppm 3<>mask.pgm", "is the mask image"},
    };
    // Run with a temporary folder of their own, which the module's stores would show it ran in.
    std::string imageRuns = "mkdir image-stores\nexport TMPDIR=$PWD/image-stores\n";
    for (const auto& image : images)
        imageRuns += std::string(image.command) + " 2>" + image.tag + ".err; echo $? >" + image.tag + ".code\n";
    imageRuns += "ls -A image-stores >image-stores.txt\nexport TMPDIR=$PWD\n";
    fs::create_directory(Path("fresh"));
    std::ofstream(Path("without-proc.sh")) << R"(
        mount -t tmpfs tmpfs /dev || exit 90
        mount -t tmpfs tmpfs /proc || exit 91
        ln -s /proc/self/fd /dev/fd
        ln -s /proc/self/fd/1 /dev/stdout
        for link in)" + links + R"(; do
            { run --record $link.txt in.ppm out.ppm 2>$link-record.err; echo $? >$link-record.code; } | cat >$link-record.got
            { run in.ppm $link.ppm 2>$link-output.err; echo $? >$link-output.code; } | cat >$link-output.got
        done
        run --record /dev/fd/3 in.ppm fd4.ppm 3>got34.txt 4>&3 2>meet.err; echo $? >meet.code
        ( exec 100>high.txt; ulimit -Sn 64; run --record /dev/fd/100 in.ppm out.ppm 2>high.err; echo $? >high.code )
)" + imageRuns + R"(
        TMPDIR=$PWD/fresh "$HOST" --set Toky=Mollweide in.ppm found.png 2>found.err; echo $? >found.code
        ls -A fresh >fresh-found.txt && rm -rf fresh/*
        export PATH=$(dirname "$HOST"):$PATH TMPDIR=$PWD/fresh
        tarvola-host --set Toky=Mollweide in.ppm path.ppm 2>path.err; echo $? >path.code
        tarvola-host --module "$MODULE" in.ppm path.png 2>path-png.err; echo $? >path-png.code
        ls -A fresh >fresh-path.txt
        exit 0
    )";
    ASSERT_EQ(Bash("unshare --mount --propagation private bash without-proc.sh"), 0)
        << "the namespace's own /dev and /proc could not be made";
    for (size_t i = 0; i < std::size(spellings); ++i) {
        const std::string link = "link" + std::to_string(i);
        SCOPED_TRACE(spellings[i]);
        EXPECT_EQ(Kept(link + "-record.code"), "0\n") << Kept(link + "-record.err");
        EXPECT_EQ(Kept(link + "-record.got"), referenceRecord);
        EXPECT_EQ(Kept(link + "-output.code"), "0\n") << Kept(link + "-output.err");
        EXPECT_TRUE(Kept(link + "-output.got") == referenceOutput);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path(link + ".txt"))));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path(link + ".ppm"))));
    }
    EXPECT_EQ(Kept("meet.code"), "2\n");
    EXPECT_EQ(Lines(Kept("meet.err")), 1u) << Kept("meet.err");
    EXPECT_NE(Kept("meet.err").find("is the output image"), std::string::npos) << Kept("meet.err");
    EXPECT_EQ(Kept("got34.txt"), "");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("fd4.ppm"))));
    EXPECT_EQ(Kept("high.code"), "0\n") << Kept("high.err");
    EXPECT_EQ(Kept("high.txt"), referenceRecord);
    for (const auto& image : images) {
        SCOPED_TRACE(image.command);
        const std::string tag = image.tag;
        EXPECT_EQ(Kept(tag + ".code"), "2\n");
        EXPECT_EQ(Lines(Kept(tag + ".err")), 1u) << Kept(tag + ".err");
        EXPECT_NE(Kept(tag + ".err").find(image.told), std::string::npos) << Kept(tag + ".err");
    }
    EXPECT_EQ(Kept("image-stores.txt"), "") << "the module ran";
    EXPECT_TRUE(Kept("in.ppm") == input);
    EXPECT_TRUE(Kept("mask.pgm") == mask);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("fd5.txt"))));

    EXPECT_EQ(Kept("found.code"), "0\n") << Kept("found.err");
    EXPECT_EQ(Kept("found.png").rfind("\x89PNG", 0), 0u);
    EXPECT_NE(Kept("fresh-found.txt"), "") << "the module did not run";
    EXPECT_EQ(Kept("path.code"), "1\n");
    EXPECT_EQ(Lines(Kept("path.err")), 1u) << Kept("path.err");
    EXPECT_NE(Kept("path.err").find("give --module"), std::string::npos) << Kept("path.err");
    EXPECT_EQ(Kept("path-png.code"), "1\n");
    EXPECT_EQ(Lines(Kept("path-png.err")), 1u) << Kept("path-png.err");
    EXPECT_NE(Kept("path-png.err").find("tarvola-host-images.so"), std::string::npos) << Kept("path-png.err");
    EXPECT_EQ(Kept("fresh-path.txt"), "") << "the module ran";
    EXPECT_FALSE(fs::exists(Path("path.ppm")));
    EXPECT_FALSE(fs::exists(Path("path.png")));
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
}

// A name that cannot be written is refused before the module loads, with one line, and nothing
// changes: a format the program does not write (an extension of none, or /dev/stdout, which has
// none), a Netpbm format that cannot hold the document (its depth, its transparency, known from
// the input before the render), a name longer than a file system takes, an output or a record in
// a folder that is not there.
TEST_F(TargetsSettled, NamesThatCannotBeWrittenAreRefusedBeforeTheModuleLoads)
{
    std::string error;
    ASSERT_TRUE(HostImageWrite(PatternDocument(6, 4, 3, false, 32), Path("float.pfm"), "float.pfm", &error)) << error;
    ASSERT_TRUE(HostImageWrite(PatternDocument(6, 4, 3, true, 32), Path("alpha.exr"), "alpha.exr", &error)) << error;
    const struct {
        const char* name;
        std::string input, output, kept, record;
        std::string told;
    } cases[] = {
        {"out.xyz", input_, Path("out.xyz"), "out.xyz", Path("rec.txt"), "out.xyz: not a type of image file"},
        {"the output /dev/stdout", input_, "/dev/stdout", "out.ppm", Path("rec.txt"),
         "/dev/stdout: not a type of image file"},
        {"an 8-bit input to .pfm", input_, Path("out.pfm"), "out.pfm", Path("rec.txt"),
         "out.pfm: PFM holds float images only"},
        {"a float input to .ppm", Path("float.pfm"), Path("out.ppm"), "out.ppm", Path("rec.txt"),
         "out.ppm: a float image is written as .pfm"},
        {"a float input to .pam", Path("float.pfm"), Path("out.pam"), "out.pam", Path("rec.txt"),
         "out.pam: a float image is written as .pfm"},
        {"a float input with transparency to .pfm", Path("alpha.exr"), Path("out.pfm"), "out.pfm", Path("rec.txt"),
         "out.pfm: PFM holds no transparency"},
        {"a name of 256 bytes", input_, Path(std::string(252, 'n') + ".ppm"), "out.ppm", Path("rec.txt"),
         std::strerror(ENAMETOOLONG)},
        {"a missing output folder", input_, Path("none/out.ppm"), "out.ppm", Path("rec.txt"),
         "/none/out.ppm: " + std::string(std::strerror(ENOENT))},
        {"a missing record folder", input_, Path("out.ppm"), "out.ppm", Path("none/rec.txt"),
         "/none/rec.txt: " + std::string(std::strerror(ENOENT))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OldFiles(c.kept);
        const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, "--record", c.record, c.input, c.output});
        std::ofstream(Path("run.code")) << run.exitCode << "\n";
        std::ofstream(Path("run.err")) << run.errors;
        ExpectRefusedBeforeTheModule("1", c.told, c.kept);
    }
}

// On a read-only file system the output is refused before the module loads, as the folder of a
// user who may not write it is (as the user nobody: TargetsInPlace).
TEST_F(TargetsSettled, AnOutputOnAReadOnlyFileSystemIsRefusedBeforeTheModuleLoads)
{
    if (!OwnMountNamespaceAllowed())
        GTEST_SKIP() << "a read-only file system of the test's own needs root and unshare";
    OldFiles();
    std::ofstream(Path("read-only.sh")) << R"(
        mkdir ro && mount -t tmpfs tmpfs ro || exit 90
        printf 'the old output' >ro/out.ppm
        mount -o remount,ro ro || exit 91
        run --record rec.txt in.ppm ro/out.ppm 2>run.err; echo $? >run.code
        cat ro/out.ppm >out-kept.ppm
        ls -A ro >ro-listed.txt
    )";
    ASSERT_EQ(Bash("unshare --mount --propagation private bash read-only.sh"), 0)
        << "the read-only file system could not be made";
    ExpectRefusedBeforeTheModule("1", "ro/out.ppm: " + std::string(std::strerror(EROFS)), "out-kept.ppm");
    EXPECT_EQ(Kept("ro-listed.txt"), "out.ppm\n");
}

// Runs started together with one redirection, as xargs -P and GNU parallel start them, each write
// their records where the shared descriptor stands, and none cuts what another wrote after it:
// every record is whole in the file, once, every round. A descriptor that appends still appends,
// and one that stands at the start of a longer file keeps the file's tail.
TEST_F(TargetsSettled, RunsSharingOneOpenFileLoseNoneOfEachOthersBytes)
{
    std::vector<std::string> records;
    for (int i = 1; i <= 8; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(Bash("run --set 0034=" + n + " --record ref" + n + ".txt in.ppm ref" + n + ".ppm"), 0);
        records.push_back(Kept("ref" + n + ".txt"));
    }
    // Whether the bytes are the records given, each whole and once, in any order.
    auto wholeRecords = [&](const std::string& bytes, size_t count) {
        std::vector<bool> used(count, false);
        for (size_t at = 0; at < bytes.size();) {
            size_t found = count;
            for (size_t i = 0; i < count && found == count; ++i)
                if (!used[i] && bytes.compare(at, records[i].size(), records[i]) == 0)
                    found = i;
            if (found == count)
                return false;
            used[found] = true;
            at += records[found].size();
        }
        return std::count(used.begin(), used.end(), true) == std::ptrdiff_t(count);
    };
    const struct {
        const char* name;
        int rounds;
        size_t runs;
        const char* script;
    } cases[] = {
        {"two runs, /dev/stdout, one > all.txt", 12, 2,
         "( run --set 0034=1 --record /dev/stdout in.ppm o1.ppm & run --set 0034=2 --record /dev/stdout in.ppm o2.ppm & "
         "wait ) >all.txt"},
        {"two runs, /dev/fd/3, one 3> all.txt", 12, 2,
         "( run --set 0034=1 --record /dev/fd/3 in.ppm o1.ppm & run --set 0034=2 --record /dev/fd/3 in.ppm o2.ppm & "
         "wait ) 3>all.txt"},
        {"xargs -P 8, /dev/stdout, one > all.txt", 4, 8,
         "seq 8 | xargs -P 8 -I{} bash -c 'run --set 0034={} --record /dev/stdout in.ppm o{}.ppm' >all.txt"},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < c.rounds; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            EXPECT_EQ(Bash(std::string(c.script) + " 2>run.err"), 0);
            EXPECT_EQ(Kept("run.err"), "");
            EXPECT_TRUE(wholeRecords(Kept("all.txt"), c.runs)) << Kept("all.txt");
        }
    }
    std::ofstream(Path("log")) << "an earlier line\n";
    std::ofstream(Path("long.txt")) << std::string(2000, 'x');
    EXPECT_EQ(Bash("run --set 0034=1 --record /dev/fd/3 in.ppm out.ppm 3>>log && "
                   "run --set 0034=2 --record /dev/fd/3 in.ppm out.ppm 3<>long.txt"),
              0);
    EXPECT_EQ(Kept("log"), "an earlier line\n" + records[0]);
    EXPECT_EQ(Kept("long.txt"), records[1] + std::string(2000 - records[1].size(), 'x'));
}

// The program's own descriptors by their other names: /proc/thread-self/fd/N is /proc/self/fd/N,
// written where it stands and refused where it was not open at the start. A descriptor open only
// for reading is refused before the module loads, whatever it leads to, never opened again for
// writing through /proc: a file given to be read keeps its bytes (alone or shared by two runs),
// and a pipe's link in /proc reaches its reading end, the program's own, where the bytes would be
// lost, or a large image would wait for ever for a reader.
TEST_F(TargetsSettled, TheProgramsDescriptorsByOtherNamesAreTakenOrRefused)
{
    const std::string record = Reference().second;
    std::ofstream(Path("log")) << "an earlier line\n";
    EXPECT_EQ(Bash("run --record /proc/thread-self/fd/3 in.ppm out.ppm 3>>log 2>run.err; echo $? >run.code"), 0);
    EXPECT_EQ(Kept("run.code"), "0\n") << Kept("run.err");
    EXPECT_EQ(Kept("log"), "an earlier line\n" + record);

    std::string error;
    ASSERT_TRUE(HostImageWrite(PatternDocument(362, 362, 3, false, 8), Path("big.ppm"), "big.ppm", &error)) << error;
    fs::create_symlink("/dev/stdin", Path("stdin.ppm"));
    fs::create_symlink("/dev/fd/3", Path("fd3.ppm"));
    const std::string read = "a file given to be read, longer than a record: " + std::string(800, 'r');
    const struct {
        const char* name;
        const char* command;
        const char* told;
    } cases[] = {
        {"/proc/thread-self/fd/9 never opened", "run --record /proc/thread-self/fd/9 in.ppm out.ppm",
         "/proc/thread-self/fd/9: descriptor 9 is not open"},
        {"--record /dev/stdin, stdin a pipe", "echo input | run --record /dev/stdin in.ppm out.ppm",
         "/dev/stdin: descriptor 0 is open only for reading, on a pipe"},
        {"the output a link to /dev/stdin, stdin a pipe", "echo input | run --record rec.txt big.ppm stdin.ppm",
         "stdin.ppm: descriptor 0 is open only for reading, on a pipe"},
        {"--record /dev/fd/3, 3 open only for reading on a file", "run --record /dev/fd/3 in.ppm out.ppm 3<read.txt",
         "/dev/fd/3: descriptor 3 is open only for reading"},
        {"--record /dev/stdin, stdin a file", "run --record /dev/stdin in.ppm out.ppm <read.txt",
         "/dev/stdin: descriptor 0 is open only for reading"},
        {"the output a link to /dev/fd/3, 3 open only for reading on a file",
         "run --record rec.txt in.ppm fd3.ppm 3<read.txt", "fd3.ppm: descriptor 3 is open only for reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OldFiles();
        std::ofstream(Path("read.txt")) << read;
        EXPECT_EQ(Bash(std::string(c.command) + " 2>run.err; echo $? >run.code"), 0);
        ExpectRefusedBeforeTheModule("1", c.told);
        EXPECT_EQ(Kept("read.txt"), read);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("stdin.ppm"))));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("fd3.ppm"))));
    }
    // Two runs started together with one such descriptor: each is refused, and neither writes.
    OldFiles();
    EXPECT_EQ(Bash("( run --set 0034=1 --record /dev/fd/3 in.ppm out.ppm & first=$!\n"
                   "  run --set 0034=2 --record /dev/fd/3 in.ppm out.ppm & second=$!\n"
                   "  wait $first; a=$?; wait $second; echo $a $? >codes.txt ) 3<read.txt 2>run.err"),
              0);
    EXPECT_EQ(Kept("codes.txt"), "1 1\n") << Kept("run.err");
    EXPECT_EQ(Lines(Kept("run.err")), 2u) << Kept("run.err");
    EXPECT_EQ(Kept("read.txt"), read);
    EXPECT_EQ(Kept("out.ppm"), "the old output");
    EXPECT_EQ(ModuleStores(), std::vector<std::string>()) << "the module ran";
}

// A regular file reached through a descriptor (--record /dev/fd/3 3>rec.txt) is handed to the disk
// like every file written: its sync happens, and its failure fails the run with one line, the
// output it was committed with taken back. It gets its bytes as the output takes its place, the
// signals held: a signal sent as the output's name is exchanged ends the run after both, and the
// log holds the record after its earlier line. Where the output is reached through a descriptor
// too (a link ol.ppm to /dev/fd/4, 4<>out.ppm), it is written first and keeps its new bytes, which
// nothing takes back: the line names it too.
TEST_F(TargetsSettled, ARegularFileReachedThroughADescriptorIsSynced)
{
    const auto [output, record] = Reference();
    const std::string run = "run --record /dev/fd/3 in.ppm out.ppm 3>rec.txt 2>run.err; echo $? >run.code";
    EXPECT_EQ(Bash(run), 0);
    EXPECT_EQ(Kept("run.code"), "0\n") << Kept("run.err");
    EXPECT_EQ(Kept("rec.txt"), record);
    const std::vector<std::string> recordSyncFails = {std::string("LD_PRELOAD=") + TARVOLA_COMMIT_FAULTS_PATH,
                                                      "TARVOLA_FAULT_CALL=fsync", "TARVOLA_FAULT_FILE=rec.txt",
                                                      "TARVOLA_FAULT=fail " + std::to_string(EIO)};
    std::ofstream(Path("out.ppm")) << "the old output";
    EXPECT_EQ(Bash(run, recordSyncFails), 0);
    EXPECT_EQ(Kept("run.code"), "1\n");
    EXPECT_EQ(Lines(Kept("run.err")), 1u) << Kept("run.err");
    EXPECT_NE(Kept("run.err").find("/dev/fd/3: " + std::string(std::strerror(EIO))), std::string::npos)
        << Kept("run.err");
    EXPECT_EQ(Kept("run.err").find("out.ppm"), std::string::npos) << Kept("run.err");
    EXPECT_EQ(Kept("out.ppm"), "the old output") << "the output was not taken back";
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());

    fs::create_symlink("/dev/fd/4", Path("ol.ppm"));
    std::ofstream(Path("out.ppm")) << "the old output";
    EXPECT_EQ(Bash("run --record /dev/fd/3 in.ppm ol.ppm 4<>out.ppm 3>>rec.txt 2>run.err; echo $? >run.code",
                   recordSyncFails),
              0);
    EXPECT_EQ(Kept("run.code"), "1\n");
    EXPECT_EQ(Kept("run.err"), "tarvola-host: cannot write /dev/fd/3: " + std::string(std::strerror(EIO)) +
                                   "; the output ol.ppm was written before that and stays new\n");
    EXPECT_EQ(Kept("out.ppm"), output);

    std::ofstream(Path("out.ppm")) << "the old output";
    std::ofstream(Path("log")) << "an earlier line\n";
    EXPECT_EQ(Bash("run --record /dev/fd/3 in.ppm out.ppm 3>>log 2>run.err; echo $? >run.code",
                   {std::string("LD_PRELOAD=") + TARVOLA_COMMIT_FAULTS_PATH, "TARVOLA_FAULT_CALL=renameat",
                    "TARVOLA_FAULT_FILE=out.ppm~", "TARVOLA_FAULT=signal " + std::to_string(SIGTERM)}),
              0);
    EXPECT_EQ(Kept("run.code"), std::to_string(128 + SIGTERM) + "\n") << Kept("run.err");
    EXPECT_EQ(Kept("out.ppm").rfind("P6", 0), 0u) << "the fault was not met";
    EXPECT_EQ(Kept("log"), "an earlier line\n" + record);
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
}

// A Netpbm output, written as the module renders, is finished before the record is written: a run
// killed as its record is handed to the disk (SIGKILL, which leaves the files made beside the
// targets) has the output's every byte beside it already, where the last of them waited in the
// stream for the commit, after the record's write and sync.
TEST_F(TargetsSettled, ANetpbmOutputIsFinishedBeforeTheRecordIsWritten)
{
    const std::string output = Reference().first;
    EXPECT_EQ(Bash("run --record rec.txt in.ppm out.ppm 2>run.err; echo $? >run.code",
                   {std::string("LD_PRELOAD=") + TARVOLA_COMMIT_FAULTS_PATH, "TARVOLA_FAULT_CALL=fsync",
                    "TARVOLA_FAULT_FILE=rec.txt", "TARVOLA_FAULT=signal " + std::to_string(SIGKILL)}),
              0);
    EXPECT_EQ(Kept("run.code"), std::to_string(128 + SIGKILL) + "\n") << Kept("run.err");
    EXPECT_FALSE(fs::exists(Path("out.ppm")));
    std::vector<std::string> left = LeftBeside();
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].rfind("out.ppm~", 0), 0u) << left[0];
    EXPECT_EQ(left[1].rfind("rec.txt~", 0), 0u) << left[1];
    EXPECT_EQ(Kept(left[0]), output);
}

// The bytes of an output bound for a pipe wait in the temporary folder: one too small for them
// (100 KB, for 393 KB) fails the run with one line naming that folder, and the pipe gets nothing,
// where a regular output of the same run is written. An output (written as the module runs) and
// its record on a file system of 100 KB: the line names the output, which did not fit, and both
// stay as they were. A reader that goes away ends a run by its signal, as it ends other programs
// of a pipeline, and leaves nothing beside a target.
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
        mkdir full && mount -t tmpfs -o size=100k tmpfs full || exit 91
        printf 'the old output' >full/out.ppm
        printf 'the old record' >full/rec.txt
        run --record full/rec.txt big.ppm full/out.ppm 2>full.err; echo $? >full.code
        cat full/out.ppm >full-out.ppm
        cat full/rec.txt >full-rec.txt
        ls -A full >full-listed.txt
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
    EXPECT_EQ(Kept("full.code"), "1\n");
    EXPECT_EQ(Lines(Kept("full.err")), 1u) << Kept("full.err");
    EXPECT_NE(Kept("full.err").find("full/out.ppm: " + std::string(std::strerror(ENOSPC))), std::string::npos)
        << Kept("full.err");
    EXPECT_EQ(Kept("full-out.ppm"), "the old output");
    EXPECT_EQ(Kept("full-rec.txt"), "the old record");
    EXPECT_EQ(Kept("full-listed.txt"), "out.ppm\nrec.txt\n");

    EXPECT_EQ(Bash("{ run big.ppm stdout.ppm; echo $? >run.code; } | true"), 0);
    EXPECT_EQ(Kept("run.code"), std::to_string(128 + SIGPIPE) + "\n");
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
}

}  // namespace

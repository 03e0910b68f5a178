// tarvola-host writes a target that is a device or a pipe where it is, as a shell's > does: a
// character device, a FIFO, the program's own descriptors named as files (/dev/stdout, /dev/fd/N),
// each getting the bytes a regular file of that name would get and staying what it was. A block
// device or a socket is refused before the render, and so is a device the user may not write.
// Names as long as the file system takes are written. The nodes are made in the test's own folder
// (mknod needs root: without it those cases are skipped, saying so), a socket in a short one of its
// own; /dev/stdout is the one of a /dev of its own, in a mount namespace of the test's.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "HostCliFixture.h"
#include "TempFolderTest.h"
#include "hostsim/HostMessageText.h"

namespace {

// The user that the runs of another user are made as.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// In the child of a run, before the program starts: the user nobody, with no groups of root's.
void BecomeNobody()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)
        ::_exit(126);
}

// Whether the user nobody may make files in the folder, as a child that becomes nobody finds it;
// false with why in *why where it may not.
bool NobodyWrites(const fs::path& folder, std::string* why)
{
    const pid_t child = ::fork();
    if (child == 0) {
        BecomeNobody();
        ::_exit(::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        *why = "no child could be run as the user nobody";
        return false;
    }
    if (WEXITSTATUS(status) == 126)
        *why = "this test may not become the user nobody (it needs root)";
    else if (WEXITSTATUS(status) != 0)
        *why = "the user nobody cannot make files in " + folder.string();
    return WEXITSTATUS(status) == 0;
}

// Reads a FIFO from before a run starts until its writer closes it, on a thread of its own, so
// that the run's open of it for writing finds a reader. It never waits for a writer that does not
// come: once the run has ended, a FIFO that nobody wrote ends the reading.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        thread_ = std::thread([this] { Read(); });
    }
    ~FifoReader() { Bytes(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // What the FIFO's writer wrote, once the run has ended.
    const std::string& Bytes()
    {
        runEnded_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return bytes_;
    }

private:
    void Read()
    {
        char buffer[65536];
        while (fd_ >= 0) {
            // Before a writer has come, a FIFO shows nothing; after it, its bytes and its end.
            pollfd ready{fd_, POLLIN, 0};
            const int events = ::poll(&ready, 1, 100);
            if (events == 0 && runEnded_)
                return;
            if (events <= 0)
                continue;
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got > 0)
                bytes_.append(buffer, size_t(got));
            else if (got == 0 && (ready.revents & POLLHUP))
                return;
        }
    }

    int fd_;
    std::atomic<bool> runEnded_{false};
    std::string bytes_;
    std::thread thread_;
};

class TargetsInPlace : public TarvolaHostCli {
protected:
    // The arguments of a run over the input into the output, with its record.
    std::vector<std::string> Args(const std::string& output, const std::string& record) const
    {
        return {"--module", TARVOLA_MODULE_PATH, "--set", "Toky=Mollweide", "--record", record, input_, output};
    }

    // What a run with regular files writes: the output of that name's format, and the record.
    std::pair<std::string, std::string> Reference(const std::string& outputName)
    {
        fs::create_directories(dir_ / "reference");
        const std::string output = Path("reference/" + outputName);
        const std::string record = Path("reference/rec.txt");
        const RunResult run = Run(Args(output, record), "reference");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        return {FileBytes(output), FileBytes(record)};
    }

    // A device node in the test's folder; false, with why in *why, where this test may not make
    // one (not root) or its file system does not let it be opened (mounted nodev).
    bool MakeNode(const std::string& path, mode_t mode, dev_t device, std::string* why) const
    {
        if (::mknod(path.c_str(), mode, device) != 0) {
            *why = "mknod needs root (" + std::string(std::strerror(errno)) + ")";
            return false;
        }
        if (S_ISCHR(mode)) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                *why = "the test's folder lets no device be opened (" + std::string(std::strerror(errno)) + ")";
                return false;
            }
            ::close(fd);
        }
        return true;
    }

    // A run with the node as the record (or as the output), over an old output and an old record
    // in the test's folder, started with prepare in its child: it fails with one line naming the
    // node and saying why, before the render, and leaves the node, the old output and the old
    // record as they were.
    void ExpectRefusedBeforeTheRender(const std::string& node, bool asRecord, const std::string& told,
                                      void (*prepare)())
    {
        const fs::path nodePath(node);
        struct stat before {};
        ASSERT_EQ(::lstat(node.c_str(), &before), 0);
        std::ofstream(Path("out.ppm")) << "the old output";
        std::ofstream(Path("rec.txt")) << "the old record";
        const std::string output = asRecord ? Path("out.ppm") : node;
        const std::string record = asRecord ? node : Path("rec.txt");
        const RunResult run = Finish(Start(Args(output, record), "refused", prepare), "refused");
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
        EXPECT_EQ(run.errors.rfind("tarvola-host: cannot write ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find("/" + nodePath.filename().string() + ": " + told), std::string::npos) << run.errors;
        struct stat after {};
        ASSERT_EQ(::lstat(node.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(FileBytes(Path("out.ppm")), "the old output");
        EXPECT_EQ(FileBytes(Path("rec.txt")), "the old record");
        // A run that got as far as the render made the module's stores.
        EXPECT_EQ(ModuleStores(), std::vector<std::string>()) << "the module ran";
        EXPECT_EQ(LeftBeside(), std::vector<std::string>());
        EXPECT_FALSE(::LeftBeside(nodePath.parent_path(), nodePath.filename().string()));
    }

    // Lets every user into the test's folder, for runs as the user nobody. Where nobody still
    // cannot make files there (it lies in a folder only root may enter, as /root/tmp is), the test
    // moves to a folder of its own under /tmp, held by *moved, its input with it. False, with why
    // in *why, where nobody can write in neither.
    bool LetNobodyIn(std::optional<ShortFolder>* moved, std::string* why)
    {
        fs::permissions(dir_, fs::perms::all);
        if (NobodyWrites(dir_, why))
            return true;
        moved->emplace();
        if ((*moved)->Path().empty()) {
            *why += ", and no folder could be made under /tmp";
            return false;
        }
        const fs::path own = dir_;
        dir_ = (*moved)->Path();
        input_ = Path("in.ppm");
        fs::copy_file(own / "in.ppm", input_);
        fs::remove_all(own);
        fs::permissions(dir_, fs::perms::all);
        return NobodyWrites(dir_, why);
    }

    // Runs a script of the shell's with the test's folder as its temporary folder and its
    // current one, and HOST and MODULE naming the program and the module; its exit code.
    int Shell(const std::string& script) const
    {
        const std::string command = "cd " + ShellQuote(dir_.string()) + " && TMPDIR=" + ShellQuote(dir_.string()) +
                                    " HOST=" + ShellQuote(TARVOLA_HOST_PATH) + " MODULE=" +
                                    ShellQuote(TARVOLA_MODULE_PATH) + " sh -c " + ShellQuote(script);
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The null device, made in the test's folder, as the record or as the output: the run writes to
// it and it stays the same device.
TEST_F(TargetsInPlace, ACharacterDeviceStaysTheDevice)
{
    std::string why;
    if (!MakeNode(Path("null.ppm"), S_IFCHR | 0666, makedev(1, 3), &why))
        GTEST_SKIP() << why;
    const struct {
        const char* name;
        std::string output, record;
        std::string written;  // the regular file of the two, and what it holds
        const char* holds;
    } cases[] = {
        {"as the record", Path("out.ppm"), Path("null.ppm"), Path("out.ppm"), "P6"},
        {"as the output", Path("null.ppm"), Path("rec.txt"), Path("rec.txt"), "Toky="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = Run(Args(c.output, c.record));
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        struct stat facts {};
        ASSERT_EQ(::lstat(Path("null.ppm").c_str(), &facts), 0);
        EXPECT_TRUE(S_ISCHR(facts.st_mode));
        EXPECT_EQ(facts.st_rdev, makedev(1, 3));
        EXPECT_NE(FileBytes(c.written).find(c.holds), std::string::npos);
        EXPECT_EQ(LeftBeside(), std::vector<std::string>());
    }
}

// A device that cannot take the bytes (the full device, as the record) is written after the
// output has taken its place: the run fails with one line naming it, and the new output stays,
// which the line says.
TEST_F(TargetsInPlace, ADeviceThatFailsIsWrittenAfterTheOtherFileIsInItsPlace)
{
    std::string why;
    if (!MakeNode(Path("full"), S_IFCHR | 0666, makedev(1, 7), &why))
        GTEST_SKIP() << why;
    std::ofstream(Path("out.ppm")) << "the old output";
    const RunResult run = Run(Args(Path("out.ppm"), Path("full")));
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
    EXPECT_NE(run.errors.find("/full: " + std::string(std::strerror(ENOSPC)) + "; the output " +
                              HostMessageQuote(Path("out.ppm")) + " was written before that and stays new\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(FileBytes(Path("out.ppm")).rfind("P6", 0), 0u);
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
}

// A FIFO with a reader, as the record, as a PPM output (written while the module runs), as a PNG
// output, and two of them as both: each reader gets the bytes a regular file of that name gets,
// and each FIFO stays a FIFO.
TEST_F(TargetsInPlace, AFifoWithAReaderGetsTheBytesOfARegularFile)
{
    const struct {
        const char* name;
        const char* output;  // a FIFO where it names one
        bool outputFifo;
        bool recordFifo;
    } cases[] = {
        {"the record", "out.ppm", false, true},
        {"a PPM output", "out.ppm", true, false},
        {"a PNG output", "out.png", true, false},
        {"both", "out.ppm", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [referenceOutput, referenceRecord] = Reference(c.output);
        const std::string output = Path(std::string("fifo-") + c.output);
        const std::string record = Path("fifo-rec.txt");
        fs::remove(output);
        fs::remove(record);
        ASSERT_TRUE(!c.outputFifo || ::mkfifo(output.c_str(), 0600) == 0);
        ASSERT_TRUE(!c.recordFifo || ::mkfifo(record.c_str(), 0600) == 0);
        const auto outputReader = c.outputFifo ? std::make_unique<FifoReader>(output) : nullptr;
        const auto recordReader = c.recordFifo ? std::make_unique<FifoReader>(record) : nullptr;
        const RunResult run = Run(Args(output, record));
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        const std::string gotOutput = c.outputFifo ? outputReader->Bytes() : FileBytes(output);
        const std::string gotRecord = c.recordFifo ? recordReader->Bytes() : FileBytes(record);
        EXPECT_EQ(gotOutput.size(), referenceOutput.size());
        EXPECT_TRUE(gotOutput == referenceOutput);
        EXPECT_EQ(gotRecord, referenceRecord);
        EXPECT_EQ(fs::is_fifo(fs::symlink_status(output)), c.outputFifo);
        EXPECT_EQ(fs::is_fifo(fs::symlink_status(record)), c.recordFifo);
        EXPECT_EQ(LeftBeside(), std::vector<std::string>());
    }
}

// /dev/stdout as the record, with the program's output a regular file and a pipe: the record
// lands there, and /dev/stdout stays the link it was. The /dev is one of the test's own, a
// folder in memory mounted in a mount namespace of its own, as a container's is.
TEST_F(TargetsInPlace, DevStdoutAsTheRecordWritesToTheProgramsOutput)
{
    if (!OwnMountNamespaceAllowed())
        GTEST_SKIP() << "a mount namespace of the test's own needs root and unshare";
    const std::string reference = Reference("out.ppm").second;
    const int code = Shell(R"(unshare --mount --propagation private sh -c '
        mount -t tmpfs tmpfs /dev || exit 90
        ln -s /proc/self/fd /dev/fd
        ln -s /proc/self/fd/1 /dev/stdout
        mknod -m 666 /dev/null c 1 3
        "$HOST" --module "$MODULE" --set Toky=Mollweide --record /dev/stdout in.ppm a.ppm >to-file.txt 2>to-file.err
        echo $? >to-file.code
        { "$HOST" --module "$MODULE" --set Toky=Mollweide --record /dev/stdout in.ppm b.ppm 2>to-pipe.err
          echo $? >to-pipe.code; } | cat >to-pipe.txt
        readlink /dev/stdout >link-after.txt
        exit 0
    ')");
    ASSERT_EQ(code, 0) << "the namespace's own /dev could not be made";
    for (const std::string way : {"to-file", "to-pipe"}) {
        SCOPED_TRACE(way);
        EXPECT_EQ(FileBytes(Path(way + ".code")), "0\n") << FileBytes(Path(way + ".err"));
        EXPECT_EQ(FileBytes(Path(way + ".txt")), reference);
    }
    EXPECT_EQ(FileBytes(Path("link-after.txt")), "/proc/self/fd/1\n");
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
}

// A descriptor of a pipe named as /dev/fd/N, as a shell's process substitution names one: the
// pipe's reader gets the record.
TEST_F(TargetsInPlace, DevFdOfAPipeAsTheRecordFeedsThePipe)
{
    const std::string reference = Reference("out.ppm").second;
    const int code = Shell(R"(
        { "$HOST" --module "$MODULE" --set Toky=Mollweide --record /dev/fd/3 in.ppm out.ppm 3>&1 >/dev/null 2>run.err
          echo $? >run.code; } | cat >got.txt
    )");
    ASSERT_EQ(code, 0);
    EXPECT_EQ(FileBytes(Path("run.code")), "0\n") << FileBytes(Path("run.err"));
    EXPECT_EQ(FileBytes(Path("got.txt")), reference);
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
}

// Nodes that are not written are refused before the render, with one line: a block device and a
// socket, as the record and as the output. The node stays as it was, so does the old output, and
// the module made none of its stores.
TEST_F(TargetsInPlace, NodesThatAreNotWrittenAreRefusedBeforeTheRender)
{
    std::string why;
    if (!MakeNode(Path("block.ppm"), S_IFBLK | 0666, makedev(7, 0), &why))
        GTEST_SKIP() << why;
    // A socket's address holds 108 bytes, fewer than the test's folder may take: it is bound in a
    // short folder of its own.
    const ShortFolder socketFolder;
    ASSERT_FALSE(socketFolder.Path().empty()) << "no folder could be made under /tmp";
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (socketFolder.Path() / "socket.ppm").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(socket);
    const struct {
        const char* name;
        std::string node;
        bool asRecord;
        const char* told;
    } cases[] = {
        {"a block device as the record", Path("block.ppm"), true, "it is a block device"},
        {"a block device as the output", Path("block.ppm"), false, "it is a block device"},
        {"a socket as the record", socketPath, true, "it is a socket"},
        {"a socket as the output", socketPath, false, "it is a socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefusedBeforeTheRender(c.node, c.asRecord, c.told, nullptr);
    }
}

// To another user, a character device that only root may write, in a folder that user may write,
// is refused at once, before the render, as a block device is.
TEST_F(TargetsInPlace, ADeviceTheUserMayNotWriteFailsTheRunAtOnce)
{
    // The other user writes its errors, the module's stores and any file beside a target in the
    // test's folder.
    std::optional<ShortFolder> moved;
    std::string why;
    if (!LetNobodyIn(&moved, &why))
        GTEST_SKIP() << why;
    if (!MakeNode(Path("root-only.ppm"), S_IFCHR | 0600, makedev(1, 3), &why))
        GTEST_SKIP() << why;
    // Without arguments the program tells its usage and exits with 2, where it could be started.
    if (Finish(Start({}, "nobody", BecomeNobody), "nobody").exitCode != 2)
        GTEST_SKIP() << "the user nobody cannot run the program here";
    ExpectRefusedBeforeTheRender(Path("root-only.ppm"), true, std::strerror(EACCES), BecomeNobody);
}

// To another user, an output in a folder of root's that only root may write is refused before
// the render, with one line, and the old output there stays.
TEST_F(TargetsInPlace, AFolderTheUserMayNotWriteIsRefusedBeforeTheRender)
{
    std::optional<ShortFolder> moved;
    std::string why;
    if (!LetNobodyIn(&moved, &why))
        GTEST_SKIP() << why;
    if (Finish(Start({}, "nobody", BecomeNobody), "nobody").exitCode != 2)
        GTEST_SKIP() << "the user nobody cannot run the program here";
    fs::create_directory(Path("root-only"));
    fs::permissions(Path("root-only"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(Path("root-only/out.ppm")) << "the old output";
    ExpectRefusedBeforeTheRender(Path("root-only/out.ppm"), false, std::strerror(EACCES), BecomeNobody);
    EXPECT_EQ(FileBytes(Path("root-only/out.ppm")), "the old output");
}

// A folder is written as the program's effective user and groups may write it, which differ from
// its real ones in a program installed setuid or setgid (here set by setpriv): a group's folder
// taken through the effective group, and a user's through the effective user, are written, and one
// the real group alone may write is refused before the module loads. Another user's file in a
// sticky folder (as in /tmp) is refused before the module loads, as its rename would fail after
// the render, and stays; a folder of write and search only (0733), which cannot be opened to hand
// its new names to the disk, is written. Each run is as another user (65534), the program and the
// module reached through descriptors and run in the test's folder: a program whose effective and
// real IDs differ takes no TMPDIR, so it runs in a mount namespace of its own with a /tmp of its
// own, where the module's stores tell whether the module ran.
TEST_F(TargetsInPlace, FoldersAreWrittenAsTheProgramsEffectiveIdsMay)
{
    if (!OwnMountNamespaceAllowed() || std::system("setpriv --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "runs of other IDs in a mount namespace of the test's own need root, unshare and setpriv";
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(input_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    const struct {
        const char* name;
        uid_t folderUser;
        gid_t folderGroup;
        mode_t folderMode;
        bool rootsOutput;  // a file of root's at the output's name
        const char* ids;   // setpriv's options
        int code;
        const char* told;  // the end of the line where refused
    } cases[] = {
        {"a group's folder, the effective group", 0, 4242, 0775, false, "--reuid=65534 --rgid=65534 --egid=4242", 0,
         ""},
        {"a user's folder, the effective user", 4242, 0, 0755, false, "--ruid=65534 --euid=4242 --regid=65534", 0, ""},
        {"a group's folder, the real group alone", 0, 4242, 0775, false, "--reuid=65534 --rgid=4242 --egid=65534", 1,
         "box/out.ppm: Permission denied"},
        {"root's file in a sticky folder", 0, 0, 01777, true, "--reuid=65534 --regid=65534", 1,
         "box/out.ppm: Operation not permitted"},
        {"a folder of write and search only", 0, 0, 0733, false, "--reuid=65534 --regid=65534", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path box = dir_ / "box";
        fs::remove_all(box);
        fs::create_directory(box);
        if (c.rootsOutput)
            std::ofstream(box / "out.ppm") << "root's output";
        ASSERT_EQ(::chown(box.c_str(), c.folderUser, c.folderGroup), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(box.c_str(), c.folderMode), 0) << std::strerror(errno);
        const int code = Shell(std::string(R"(unshare --mount --propagation private sh -c '
            exec 7<"$HOST" 8<"$MODULE"
            mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 90
            setpriv )") + c.ids + R"( --clear-groups /proc/self/fd/7 --module /proc/self/fd/8 --set Toky=Mollweide \
                --record box/rec.txt in.ppm box/out.ppm 2>run.err
            echo $? >run.code
            ls -A /tmp >stores.txt
        ')");
        ASSERT_EQ(code, 0) << "the namespace's own /tmp could not be made";
        const std::string told = FileBytes(Path("run.err"));
        EXPECT_EQ(FileBytes(Path("run.code")), std::to_string(c.code) + "\n") << told;
        if (c.code == 0) {
            EXPECT_EQ(told, "");
            EXPECT_EQ(FileBytes((box / "out.ppm").string()).rfind("P6", 0), 0u);
            EXPECT_NE(FileBytes((box / "rec.txt").string()).find("Toky="), std::string::npos);
        } else {
            EXPECT_EQ(Lines(told), 1u) << told;
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
            EXPECT_EQ(FileBytes(Path("stores.txt")), "") << "the module ran";
            EXPECT_EQ(FileBytes((box / "out.ppm").string()), c.rootsOutput ? "root's output" : "");
            EXPECT_FALSE(fs::exists(box / "rec.txt"));
        }
        EXPECT_FALSE(::LeftBeside(box, "out.ppm"));
        EXPECT_FALSE(::LeftBeside(box, "rec.txt"));
    }
}

// An output and a record whose names are as long as a file system takes (255 bytes), the record's
// over an existing file, are written.
TEST_F(TargetsInPlace, NamesOf255BytesAreWritten)
{
    const std::string output = Path(std::string(251, 'o') + ".ppm");
    const std::string record = Path(std::string(251, 'r') + ".txt");
    std::ofstream(record) << "the old record";
    ASSERT_EQ(FileBytes(record), "the old record") << "the file system takes no name of 255 bytes";
    const RunResult run = Run(Args(output, record));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(FileBytes(output).rfind("P6", 0), 0u);
    EXPECT_NE(FileBytes(record).find("Toky="), std::string::npos);
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
}

}  // namespace

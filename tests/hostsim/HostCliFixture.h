// The tarvola-host program run as a user runs it: a folder of the test's own that is also the
// module's temporary folder, runs of the program that tell its exit code and what it said, and
// documents that no image format packs much.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/pidfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedModule.h"
#include "ShellQuote.h"
#include "hostsim/HostImageFile.h"

namespace fs = std::filesystem;

// A document of noise, which no image format can pack much.
inline HostDocument NoiseDocument(int32_t width, int32_t height, bool alpha, int32_t depth)
{
    HostDocument doc;
    HostDocumentCreate(&doc, width, height, 3, alpha, depth);
    const double full = depth == 8 ? 255.0 : depth == 16 ? double(kHostFull16) : 1.0;
    uint32_t state = 12345;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t p = 0; p < HostDocumentPlanes(doc); ++p) {
                state = state * 1664525u + 1013904223u;
                HostDocumentSetSample(&doc, x, y, p, std::round(double(state >> 24) / 255.0 * full));
            }
    return doc;
}

inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Whether a test may make a mount namespace of its own (root and unshare), where what it mounts
// over /dev, /proc or a folder of its own is seen by no other process.
inline bool OwnMountNamespaceAllowed()
{
    return ::geteuid() == 0 && std::system("unshare --mount --propagation private true 2>/dev/null") == 0;
}

// Watches a folder for the files made in it, from before a run starts.
class CreationWatch {
public:
    explicit CreationWatch(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC))
    {
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
    }
    ~CreationWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;

    // The name of the next file made whose name begins with prefix, waiting for it as long as the
    // run goes on, however slowly a busy machine runs it; empty when the run ends first.
    std::string Await(const std::string& prefix, pid_t run) const
    {
        const int ended = ::pidfd_open(run, 0);
        std::string name;
        alignas(inotify_event) char events[4096];
        while (fd_ >= 0 && name.empty()) {
            pollfd ready[2] = {{fd_, POLLIN, 0}, {ended, POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0)
                break;
            // The files made are read before the end is taken: a run that made its file and ended
            // at once made it.
            if (ready[0].revents & POLLIN) {
                const ssize_t got = ::read(fd_, events, sizeof events);
                for (ssize_t at = 0; at < got && name.empty();) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0 && std::string(event->name).rfind(prefix, 0) == 0)
                        name = event->name;
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            } else if (ready[1].revents & POLLIN) {
                break;
            }
        }
        if (ended >= 0)
            ::close(ended);
        return name;
    }

private:
    int fd_;
};

// The signals that end a program by default and that a program can catch, as the tests send them.
constexpr int kSentSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE};

// A run started with those signals as a shell starts a program, whatever this process was
// started with, and without core files (SIGQUIT makes one).
inline void StartAsAShellDoes()
{
    for (const int signal : kSentSignals)
        ::signal(signal, SIG_DFL);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

// The lines of what a run told: one for every failure.
inline size_t Lines(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

struct RunResult {
    int exitCode;
    std::string errors;
};

// The CRC of a PNG chunk: its type and data.
inline uint32_t PngCrc(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline std::string BigEndian32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A PNG chunk: its data's length, its type, the data and their CRC.
inline std::string PngChunk(const std::string& type, const std::string& data)
{
    return BigEndian32(uint32_t(data.size())) + type + data + BigEndian32(PngCrc(type + data));
}

class TarvolaHostCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("tarvola-host-cli-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        input_ = Path("in.ppm");
        std::string error;
        ASSERT_TRUE(HostImageWrite(PatternDocument(6, 4, 3, false, 8), input_, input_, &error)) << error;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs tarvola-host (or the program given) with the arguments (each quoted for the shell).
    RunResult Run(const std::vector<std::string>& args, const std::string& tag = "run",
                  const std::string& program = TARVOLA_HOST_PATH) const
    {
        // The module keeps its cached settings in the temporary folder: keep them in the test's.
        std::string command = "TMPDIR=" + ShellQuote(dir_.string()) + " " + ShellQuote(program);
        for (const std::string& arg : args)
            command += " " + ShellQuote(arg);
        const std::string errors = Path(tag + ".stderr");
        command += " 2>" + ShellQuote(errors);
        const int status = std::system(command.c_str());
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        return RunResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    }

    // Starts tarvola-host with the arguments in a child of its own, the test's folder its
    // temporary folder and its errors kept under the tag; prepare runs in the child first (limits
    // to set), and the environment's NAME=VALUE words are added to the child's. The child's pid.
    pid_t Start(const std::vector<std::string>& args, const std::string& tag, void (*prepare)() = nullptr,
                std::vector<std::string> environment = {}) const
    {
        const std::string errors = Path(tag + ".stderr");
        HostCommand command(args);
        const pid_t child = ::fork();
        if (child == 0) {
            if (prepare)
                prepare();
            ExecHost(&command, ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), &environment);
        }
        return child;
    }

    // How a child started by Start ended: its exit code, or minus the signal that ended it, and
    // what it said.
    RunResult Finish(pid_t child, const std::string& tag) const
    {
        int status = 0;
        ::waitpid(child, &status, 0);
        return RunResult{ExitCode(status), FileBytes(Path(tag + ".stderr"))};
    }

    // Runs tarvola-host with the arguments as a shell starts it under a file-size limit (ulimit -f),
    // SIGXFSZ left at its default or ignored by the caller; its errors come through a pipe, which
    // the limit does not reach. How it ended, as Finish tells.
    RunResult RunUnderFileSizeLimit(const std::vector<std::string>& args, rlim_t limit, bool sizeSignalIgnored) const
    {
        int errors[2];
        if (::pipe(errors) != 0)
            return RunResult{-1000, "no pipe"};
        HostCommand command(args);
        const pid_t child = ::fork();
        if (child == 0) {
            StartAsAShellDoes();
            ::signal(SIGXFSZ, sizeSignalIgnored ? SIG_IGN : SIG_DFL);
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::close(errors[0]);
            ExecHost(&command, errors[1], nullptr);
        }
        ::close(errors[1]);
        std::string told;
        char buffer[4096];
        for (ssize_t got; (got = ::read(errors[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, size_t(got));
        ::close(errors[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return RunResult{ExitCode(status), told};
    }

    // The names in the test's folder that a writer left beside their targets (a name, "~" and
    // more): none after any run, whatever ended it.
    std::vector<std::string> LeftBeside() const
    {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.find('~') != std::string::npos)
                left.push_back(name);
        }
        return left;
    }

    // The stores the module made in its temporary folder, the test's.
    std::vector<std::string> ModuleStores() const
    {
        std::vector<std::string> stores;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().rfind("Tarvola 2", 0) == 0)
                stores.push_back(entry.path().string());
        return stores;
    }

    fs::path dir_;
    std::string input_;

private:
    // What execv takes for a run of tarvola-host with the arguments, made before a fork so that
    // the child allocates nothing for it: the words and pointers to them, ending in null.
    struct HostCommand {
        explicit HostCommand(const std::vector<std::string>& args) : words{TARVOLA_HOST_PATH}
        {
            words.insert(words.end(), args.begin(), args.end());
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
        }
        HostCommand(const HostCommand&) = delete;
        HostCommand& operator=(const HostCommand&) = delete;

        std::vector<std::string> words;
        std::vector<char*> argv;
    };

    // In a child: the test's folder its temporary folder, the environment's words added and its
    // errors to the descriptor given, then tarvola-host in its place.
    [[noreturn]] void ExecHost(HostCommand* command, int errors, std::vector<std::string>* environment) const
    {
        ::setenv("TMPDIR", dir_.c_str(), 1);
        if (environment)
            for (std::string& word : *environment)
                ::putenv(word.data());
        ::dup2(errors, 2);
        ::execv(TARVOLA_HOST_PATH, command->argv.data());
        ::_exit(127);
    }

    // A wait status as the runs tell it: the exit code, or minus the signal that ended the child.
    static int ExitCode(int status)
    {
        return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
    }
};

// A temporary folder of its own for every test, made the module's temporary folder: the module
// keeps its cached settings, undo files and memory dots there.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <string>

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A parameterised test's name holds a slash ("Case/0"): one folder, not a folder in a
        // folder that the tear-down would leave behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder = std::filesystem::temp_directory_path() / ("tarvola-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (oldTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTmp.c_str(), 1);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::string oldTmp;
};

// A folder of its own under /tmp, whatever TMPDIR is, removed with the object: for a path that
// must stay short (a socket's address holds 108 bytes) or that another user may be let into. Its
// path is empty where none could be made.
class ShortFolder {
public:
    ShortFolder()
    {
        char name[] = "/tmp/tarvola-XXXXXX";
        if (::mkdtemp(name))
            path_ = name;
    }
    ~ShortFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ShortFolder(const ShortFolder&) = delete;
    ShortFolder& operator=(const ShortFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Whether a file written beside name, to take its place (its name, "~" and a name of its own),
// was left in the folder.
inline bool LeftBeside(const std::filesystem::path& folder, const std::string& name)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(name + "~"))
            return true;
    return false;
}

// A full disk for this process, which should be a child: no file may grow past `bytes`, and a
// write beyond fails with an error instead of the signal that would end the process.
inline void LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = bytes;
    limit.rlim_max = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

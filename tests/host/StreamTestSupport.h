// What the settings-file tests share: a private temporary folder, a settings record and work
// state in place of the host's handles, and a writer of raw big-endian words.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/SettingsRecord.h"
#include "host/WorkState.h"

// Points the temporary folder (TMPDIR) at a fresh folder for the life of the object.
class ScopedTempFolder {
public:
    ScopedTempFolder()
    {
        const char* old = std::getenv("TMPDIR");
        if (old)
            saved_ = old;
        hadOld_ = old != nullptr;
        std::string pattern = (std::filesystem::path(hadOld_ ? saved_ : "/tmp") / "tarvola-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        path_ = ::mkdtemp(buffer.data());
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~ScopedTempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (hadOld_)
            ::setenv("TMPDIR", saved_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

private:
    std::string path_;
    std::string saved_;
    bool hadOld_ = false;
};

// gSettings and gWorkState on records of the test's own, with the defaults set.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_ = std::make_unique<SettingsRecord>();
        workState_ = std::make_unique<WorkState>();
        gSettings = settings_.get();
        gWorkState = workState_.get();
        SetDefaultSettings(workState_.get());
    }
    void TearDown() override
    {
        gSettings = nullptr;
        gWorkState = nullptr;
    }
    SettingsRecord& Settings() { return *settings_; }
    WorkState* State() { return workState_.get(); }

    ScopedTempFolder temp_;
    std::unique_ptr<SettingsRecord> settings_;
    std::unique_ptr<WorkState> workState_;
};

inline void AppendWordBE(std::vector<uint8_t>* bytes, uint32_t word)
{
    bytes->push_back(uint8_t(word >> 24));
    bytes->push_back(uint8_t(word >> 16));
    bytes->push_back(uint8_t(word >> 8));
    bytes->push_back(uint8_t(word));
}

inline std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// tarvola-host puts its output and its record in their places together, both or neither, and
// leaves nothing in the temporary folder however a run ends. The faults are placed at fixed points
// of a run by a library put before the C library (libraries/CommitFaults.cpp): a folder moved
// while a file is synced, a signal sent as a file is synced or renamed, a rename that fails, a
// file system that cannot exchange two names; and a file-size limit of nothing. Every case for a
// PNG output, written after the run, and a Netpbm one, written while the module runs.
#include <signal.h>

#include <cerrno>
#include <cstring>

#include "HostCliFixture.h"

namespace {

constexpr const char* kOutputs[] = {"out.png", "out.ppm"};

class CommitTogether : public TarvolaHostCli {
protected:
    // A run over the input into o/<output>, its record in r/rec.txt, over an old output (unless
    // not asked for) and an old record, with the fault placed where the call (fsync, renameat)
    // meets a file whose name holds `file`, and the further words of the environment; how it
    // ended.
    RunResult RunWithFault(const std::string& output, const std::string& call, const std::string& file,
                           const std::string& fault, const std::vector<std::string>& further = {},
                           bool oldOutput = true)
    {
        Renew();
        if (!oldOutput)
            fs::remove(dir_ / "o" / output);
        std::vector<std::string> environment = {std::string("LD_PRELOAD=") + TARVOLA_COMMIT_FAULTS_PATH,
                                                "TARVOLA_FAULT_CALL=" + call, "TARVOLA_FAULT_FILE=" + file,
                                                "TARVOLA_FAULT=" + fault};
        environment.insert(environment.end(), further.begin(), further.end());
        const pid_t child = Start({"--module", TARVOLA_MODULE_PATH, "--record", Path("r/rec.txt"), input_,
                                   Path("o/" + output)},
                                  "fault", StartAsAShellDoes, environment);
        return Finish(child, "fault");
    }

    // The folders o and r afresh with an old output and an old record, and no store of the
    // module's in the temporary folder.
    void Renew()
    {
        for (const char* folder : {"o", "r", "o-moved", "r-moved"})
            fs::remove_all(dir_ / folder);
        fs::create_directory(dir_ / "o");
        fs::create_directory(dir_ / "r");
        for (const char* output : kOutputs)
            std::ofstream(dir_ / "o" / output) << "the old output";
        std::ofstream(dir_ / "r" / "rec.txt") << "the old record";
        for (const std::string& store : ModuleStores())
            fs::remove(store);
    }

    // A file of the folder, or of the folder it was moved to.
    std::string Now(const std::string& folder, const std::string& name) const
    {
        const fs::path moved = dir_ / (folder + "-moved");
        return FileBytes(((fs::exists(moved) ? moved : dir_ / folder) / name).string());
    }

    // Every name written beside its target, in any folder of the test's (the temporary folder
    // among them).
    std::vector<std::string> LeftAnywhere() const
    {
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            if (entry.path().filename().string().find('~') != std::string::npos)
                left.push_back(entry.path().string());
        return left;
    }
};

bool IsNewOutput(const std::string& bytes, const std::string& output)
{
    return bytes.rfind(output == "out.png" ? "\x89PNG" : "P6", 0) == 0;
}

bool IsNewRecord(const std::string& bytes)
{
    return bytes.find("Toky=") != std::string::npos;
}

// One file's folder moved while the other is synced: everything that can fail for either is
// checked before either takes its place, so the run fails naming the file whose folder moved,
// both stay as they were, and neither file written is left. (The output, written after the
// record, already met the moved folder before either was committed.)
TEST_F(CommitTogether, AFolderMovedWhileTheOtherFileIsSyncedLeavesBoth)
{
    for (const std::string output : kOutputs) {
        const struct {
            const char* name;
            std::string synced;
            const char* moved;
            std::string named;
        } cases[] = {
            {"the record's folder moved while the output is synced", output + "~", "r", "/r/rec.txt"},
            {"the output's folder moved while the record is synced", "rec.txt~", "o", "/o/" + output},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(output + ", " + c.name);
            const std::string moved = c.moved;
            const RunResult run =
                RunWithFault(output, "fsync", c.synced, "move " + Path(moved) + " " + Path(moved + "-moved"));
            EXPECT_EQ(run.exitCode, 1) << run.errors;
            EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
            EXPECT_EQ(run.errors.rfind("tarvola-host: cannot write ", 0), 0u) << run.errors;
            EXPECT_NE(run.errors.find(c.named + ": its folder was moved or replaced"), std::string::npos) << run.errors;
            EXPECT_TRUE(fs::exists(dir_ / (moved + "-moved"))) << "the fault was not met";
            EXPECT_EQ(Now("o", output), "the old output");
            EXPECT_EQ(Now("r", "rec.txt"), "the old record");
            EXPECT_EQ(LeftAnywhere(), std::vector<std::string>());
        }
    }
}

// A signal sent right after the first file took its place ends the run after the second took
// its own: the output and the record are both the new ones, and nothing is left beside them.
TEST_F(CommitTogether, ASignalBetweenTheTwoCommitsEndsTheRunAfterBoth)
{
    for (const std::string output : kOutputs) {
        SCOPED_TRACE(output);
        const RunResult run = RunWithFault(output, "renameat", output + "~", "signal " + std::to_string(SIGTERM));
        EXPECT_EQ(run.exitCode, -SIGTERM) << run.errors;
        EXPECT_TRUE(IsNewOutput(Now("o", output), output));
        EXPECT_TRUE(IsNewRecord(Now("r", "rec.txt")));
        EXPECT_EQ(LeftAnywhere(), std::vector<std::string>());
    }
}

// A record that fails to take its place after the output took its own takes the output back:
// the run fails naming the record, and both are the old ones.
TEST_F(CommitTogether, ARecordThatCannotTakeItsPlaceTakesTheOutputBack)
{
    for (const std::string output : kOutputs) {
        SCOPED_TRACE(output);
        const RunResult run = RunWithFault(output, "renameat", "rec.txt~", "fail " + std::to_string(EIO));
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
        EXPECT_NE(run.errors.find("/r/rec.txt: " + std::string(std::strerror(EIO))), std::string::npos) << run.errors;
        EXPECT_EQ(Now("o", output), "the old output");
        EXPECT_EQ(Now("r", "rec.txt"), "the old record");
        EXPECT_EQ(LeftAnywhere(), std::vector<std::string>());
    }
}

// A record that fails to take its place, and then the exchange that would take the output back
// fails too: nothing is removed. The new output stays in its place, the old one under the name
// made beside it, which the one line names, and the record is the old one.
TEST_F(CommitTogether, AnOutputThatCannotBeExchangedBackKeepsTheOldBesideIt)
{
    for (const std::string output : kOutputs) {
        SCOPED_TRACE(output);
        // The renames of the output and of the record meet the fault; the first, the output's
        // into its place, is let through.
        const RunResult run = RunWithFault(output, "renameat", "out.p:rec.txt~", "fail " + std::to_string(EIO),
                                           {"TARVOLA_FAULT_FROM=2"});
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
        EXPECT_NE(run.errors.find("/r/rec.txt: " + std::string(std::strerror(EIO))), std::string::npos) << run.errors;
        EXPECT_TRUE(IsNewOutput(Now("o", output), output));
        EXPECT_EQ(Now("r", "rec.txt"), "the old record");
        const std::vector<std::string> left = LeftAnywhere();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(fs::path(left[0]).parent_path(), dir_ / "o");
        EXPECT_EQ(FileBytes(left[0]), "the old output");
        // The line cuts a long path in its middle, keeping its end.
        EXPECT_NE(run.errors.find("/o/" + fs::path(left[0]).filename().string() + "\n"), std::string::npos)
            << run.errors;
    }
}

// Where the file system cannot exchange two names (each renameat2 that asks for more than a
// rename fails with EINVAL), a record whose rename fails after the output took its place: a new
// output where there was none is removed again, and one renamed over an old output, which cannot
// be put back, is named in the one line as replaced.
TEST_F(CommitTogether, ARecordThatCannotTakeItsPlaceWhereNamesCannotBeExchanged)
{
    for (const std::string output : kOutputs) {
        for (const bool oldOutput : {false, true}) {
            SCOPED_TRACE(output + (oldOutput ? ", over an old output" : ", with no old output"));
            const RunResult run = RunWithFault(output, "renameat", "rec.txt~", "fail " + std::to_string(EBUSY),
                                               {"TARVOLA_FAULT_NO_EXCHANGE=1"}, oldOutput);
            EXPECT_EQ(run.exitCode, 1) << run.errors;
            EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
            EXPECT_NE(run.errors.find("/r/rec.txt: " + std::string(std::strerror(EBUSY))), std::string::npos)
                << run.errors;
            EXPECT_EQ(Now("r", "rec.txt"), "the old record");
            if (oldOutput) {
                EXPECT_NE(run.errors.find("/o/" + output + " was replaced"), std::string::npos) << run.errors;
                EXPECT_TRUE(IsNewOutput(Now("o", output), output));
            } else {
                EXPECT_EQ(run.errors.find("replaced"), std::string::npos) << run.errors;
                EXPECT_FALSE(fs::exists(dir_ / "o" / output));
            }
            EXPECT_EQ(LeftAnywhere(), std::vector<std::string>());
        }
    }
}

// A folder put at the output's name as the output is renamed there is exchanged with it and must
// go back; where every rename after that fails, the folder stays under the name made beside the
// output, which the one line names, with nothing in it removed, and the record stays the old one.
TEST_F(CommitTogether, AFolderThatCannotBePutBackAtTheOutputsNameIsNamedInTheLine)
{
    for (const std::string output : kOutputs) {
        SCOPED_TRACE(output);
        fs::remove_all(dir_ / "box");
        fs::create_directory(dir_ / "box");
        std::ofstream(dir_ / "box" / "kept.txt") << "the folder's file";
        const RunResult run =
            RunWithFault(output, "renameat", output + "~", "move " + Path("box") + " " + Path("o/" + output),
                         {"TARVOLA_FAULT_AFTER=fail " + std::to_string(EBUSY)}, false);
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
        EXPECT_NE(run.errors.find(": " + std::string(std::strerror(EISDIR)) + "; what was at its name could not be put back: it is "),
                  std::string::npos)
            << run.errors;
        std::vector<fs::path> beside;
        for (const auto& entry : fs::directory_iterator(dir_ / "o"))
            if (entry.path().filename().string().rfind(output + "~", 0) == 0)
                beside.push_back(entry.path());
        ASSERT_EQ(beside.size(), 1u);
        EXPECT_EQ(FileBytes((beside[0] / "kept.txt").string()), "the folder's file");
        // The line quotes the folder's path, cut in its middle where long, its end kept.
        const std::string name = beside[0].filename().string();
        EXPECT_NE(run.errors.find(name.substr(name.size() - 16) + "\n"), std::string::npos) << run.errors;
        EXPECT_EQ(Now("r", "rec.txt"), "the old record");
        fs::remove_all(beside[0]);
    }
}

// A signal sent while the module syncs one of its stores in the temporary folder ends the run
// once the store has taken its place whole: no file is left beside it, and the output and the
// record, not yet committed, stay the old ones.
TEST_F(CommitTogether, ASignalWhileTheModuleSyncsAStoreLeavesNothingBesideIt)
{
    for (const std::string output : kOutputs) {
        for (const std::string store : {"Tarvola 2 cached settings D", "Tarvola 2 memdot map 2"}) {
            SCOPED_TRACE(output + ", " + store);
            const RunResult run = RunWithFault(output, "fsync", store + "~", "signal " + std::to_string(SIGTERM));
            EXPECT_EQ(run.exitCode, -SIGTERM) << run.errors;
            EXPECT_GT(FileBytes(Path(store)).size(), 0u);
            EXPECT_EQ(Now("o", output), "the old output");
            EXPECT_EQ(Now("r", "rec.txt"), "the old record");
            EXPECT_EQ(LeftAnywhere(), std::vector<std::string>());
        }
    }
}

// Under a file-size limit of nothing (ulimit -f 0), with SIGXFSZ as a shell leaves it, every
// write fails as on a full disk from the start, the module's stores too, which are written
// before any file of the host's: the run ends with one line of error and exit code 1, the old
// output (and record) as they were and nothing in the temporary folder.
TEST_F(CommitTogether, AFileSizeLimitOfNothingFailsTheRunWithOneLine)
{
    const struct {
        const char* output;
        bool record;
    } cases[] = {{"out.png", false}, {"out.ppm", false}, {"out.png", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + (c.record ? " and a record" : ""));
        Renew();
        std::vector<std::string> args = {"--module", TARVOLA_MODULE_PATH};
        if (c.record)
            args.insert(args.end(), {"--record", Path("r/rec.txt")});
        args.insert(args.end(), {input_, Path(std::string("o/") + c.output)});
        const RunResult run = RunUnderFileSizeLimit(args, 0, false);
        const std::string& told = run.errors;
        EXPECT_EQ(run.exitCode, 1) << told;
        EXPECT_EQ(Lines(told), 1u) << told;
        const std::string named = c.record ? "/r/rec.txt" : std::string("/o/") + c.output;
        EXPECT_EQ(told.rfind("tarvola-host: cannot write ", 0), 0u) << told;
        EXPECT_NE(told.find(named + ": File too large"), std::string::npos) << told;
        EXPECT_EQ(Now("o", c.output), "the old output");
        EXPECT_EQ(Now("r", "rec.txt"), "the old record");
        EXPECT_EQ(LeftAnywhere(), std::vector<std::string>());
    }
}

}  // namespace

// Saves of the macro file by more than one navlo: each run writes only what it changed, over
// what the others saved meanwhile; a save killed half way leaves nothing that stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/archive.h"
#include "common/save_temporary.h"
#include "common/string_table.h"
#include "macro/macro_collection.h"
#include "macro/macro_file.h"
#include "macro/macro_steps.h"
#include "macro/text_message_host.h"
#include "tests/macro/macro_bytes.h"
#include "tests/support/killed_save.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

class RecordingHost : public ITextMessageHost {
public:
    std::vector<std::string> shown;
    int ShowMessageText(const std::string& text, unsigned, const std::string&) override {
        shown.push_back(text);
        return 1;
    }
};

std::unique_ptr<CMacro> ServerMacro(const std::string& name, const std::string& server) {
    auto macro = std::make_unique<CMacro>(name);
    macro->AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER, server);
    return macro;
}

std::string ServerOf(const CMacro& macro) {
    std::string value;
    macro.Steps().front()->GetProperty(LoadString(IDS_PROP_SERVER), value);
    return value;
}

// "name=server" for each macro of the file, in order.
std::vector<std::string> FileMacros(const std::string& path) {
    MacroFileResult result;
    std::vector<std::string> names;
    for (const auto& macro : ReadMacroFile(path, result))
        names.push_back(macro->GetName() + "=" + ServerOf(*macro));
    EXPECT_TRUE(result.ok()) << result.detail;
    return names;
}

timespec ModifiedAt(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mtim;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// "name=server" for each macro of the collection, in order.
std::vector<std::string> Held(const CMacroCollection& run) {
    std::vector<std::string> names;
    for (const auto& macro : run.Macros())
        names.push_back(macro->GetName() + "=" + ServerOf(*macro));
    return names;
}

// Two runs of navlo over one macro file that first holds X (server x.svr) and W (w.svr): each
// with its own collection, read at start.
struct TwoRuns {
    CTempDir dir;
    const std::string path = MacroFilePath(dir.Path().string());
    CMacroCollection a;
    CMacroCollection b;
    RecordingHost hostA;
    RecordingHost hostB;

    TwoRuns() {
        MacroList start;
        start.push_back(ServerMacro("X", "x.svr"));
        start.push_back(ServerMacro("W", "w.svr"));
        EXPECT_TRUE(WriteMacroFile(start, path).ok());
        EXPECT_TRUE(a.LoadMacros(path, hostA).ok());
        EXPECT_TRUE(b.LoadMacros(path, hostB).ok());
    }

    static void SetServer(CMacroCollection& run, const std::string& name,
                          const std::string& server) {
        run.Find(name)->Steps().front()->SetProperty(IDS_PROP_SERVER, server);
    }
};

TEST(MacroFileMerge, ARunThatChangedNothingWritesNothing) {
    TwoRuns runs;
    runs.b.Add(ServerMacro("Y", "y.svr"));
    ASSERT_TRUE(runs.b.SaveMacros(runs.path, runs.hostB).written);
    const auto bytes = ReadBytes(runs.path);
    const timespec modified = ModifiedAt(runs.path);

    // A took a macro out and put it back unchanged, and edited one back to what it was.
    CMacro* x = runs.a.Find("X");
    runs.a.Add(runs.a.Take(x));
    TwoRuns::SetServer(runs.a, "W", "other.svr");
    TwoRuns::SetServer(runs.a, "W", "w.svr");
    EXPECT_FALSE(runs.a.Changed());
    const MacroFileResult result = runs.a.SaveMacros(runs.path, runs.hostA);
    EXPECT_TRUE(result.ok());
    EXPECT_FALSE(result.written);
    EXPECT_EQ(ReadBytes(runs.path), bytes);
    EXPECT_TRUE(SameTime(ModifiedAt(runs.path), modified));
    EXPECT_TRUE(runs.hostA.shown.empty());
}

TEST(MacroFileMerge, ChangesOfTwoRunsToDifferentMacrosAreBothKept) {
    TwoRuns runs;
    TwoRuns::SetServer(runs.a, "X", "x2.svr");
    runs.a.Add(ServerMacro("Z", "z.svr"));
    runs.b.Add(ServerMacro("Y", "y.svr"));
    TwoRuns::SetServer(runs.b, "W", "w2.svr");
    ASSERT_TRUE(runs.b.SaveMacros(runs.path, runs.hostB).ok());
    ASSERT_TRUE(runs.a.SaveMacros(runs.path, runs.hostA).ok());
    EXPECT_EQ(FileMacros(runs.path),
              (std::vector<std::string>{"X=x2.svr", "W=w2.svr", "Y=y.svr", "Z=z.svr"}));
    EXPECT_TRUE(runs.hostA.shown.empty());
    // A now holds what B saved too.
    EXPECT_EQ(Held(runs.a),
              (std::vector<std::string>{"X=x2.svr", "W=w2.svr", "Z=z.svr", "Y=y.svr"}));
    EXPECT_FALSE(runs.a.Changed());

    // Removals too: A's removal of Z and B's renaming of Y, each over the other's file.
    ASSERT_TRUE(runs.a.Remove(runs.a.Find("Z")));
    runs.b.Find("Y")->SetName("Y2");
    ASSERT_TRUE(runs.a.SaveMacros(runs.path, runs.hostA).ok());
    ASSERT_TRUE(runs.b.SaveMacros(runs.path, runs.hostB).ok());
    EXPECT_EQ(FileMacros(runs.path),
              (std::vector<std::string>{"X=x2.svr", "W=w2.svr", "Y2=y.svr"}));
    EXPECT_TRUE(runs.hostB.shown.empty());
}

// The same macro changed by both: the second save refuses its change and says which macro,
// keeps the other's version (in the file and in its own collection) and still writes the rest.
TEST(MacroFileMerge, AMacroChangedByBothKeepsTheFirstSavedVersion) {
    const struct {
        const char* what;
        bool removeInA; // A removes X instead of changing it
    } cases[] = {{"changed in both", false}, {"removed in A, changed in B", true}};
    for (const auto& c : cases) {
        TwoRuns runs;
        TwoRuns::SetServer(runs.b, "X", "fromB.svr");
        if (c.removeInA)
            ASSERT_TRUE(runs.a.Remove(runs.a.Find("X")));
        else
            TwoRuns::SetServer(runs.a, "X", "fromA.svr");
        runs.a.Add(ServerMacro("Z", "z.svr"));
        ASSERT_TRUE(runs.b.SaveMacros(runs.path, runs.hostB).ok()) << c.what;
        ASSERT_TRUE(runs.a.SaveMacros(runs.path, runs.hostA).ok()) << c.what;
        EXPECT_EQ(FileMacros(runs.path),
                  (std::vector<std::string>{"X=fromB.svr", "W=w.svr", "Z=z.svr"}))
            << c.what;
        EXPECT_EQ(runs.hostA.shown,
                  std::vector<std::string>{"Your changes to the macro X were not saved: another "
                                           "navlo changed it since this one read it.  The other "
                                           "version is kept."})
            << c.what;
        if (!c.removeInA) {
            EXPECT_EQ(ServerOf(*runs.a.Find("X")), "fromB.svr") << c.what;
        }
        // Settled: the next save has nothing to say and nothing to write.
        runs.hostA.shown.clear();
        EXPECT_FALSE(runs.a.SaveMacros(runs.path, runs.hostA).written) << c.what;
        EXPECT_TRUE(runs.hostA.shown.empty()) << c.what;
    }
}

// What this run changed of a macro the other removed is written again: nothing is lost.
TEST(MacroFileMerge, AChangeToAMacroRemovedElsewhereBringsItBack) {
    TwoRuns runs;
    ASSERT_TRUE(runs.b.Remove(runs.b.Find("X")));
    ASSERT_TRUE(runs.b.SaveMacros(runs.path, runs.hostB).ok());
    EXPECT_EQ(FileMacros(runs.path), std::vector<std::string>{"W=w.svr"});
    TwoRuns::SetServer(runs.a, "X", "x2.svr");
    ASSERT_TRUE(runs.a.SaveMacros(runs.path, runs.hostA).ok());
    EXPECT_EQ(FileMacros(runs.path), (std::vector<std::string>{"W=w.svr", "X=x2.svr"}));
}

// A macro taken out to be recorded further is still this run's: a save meanwhile neither removes
// it from the file nor brings the file's copy into the collection beside it.
TEST(MacroFileMerge, AMacroTakenOutIsNeitherRemovedNorDoubled) {
    TwoRuns runs;
    std::unique_ptr<CMacro> recording = runs.a.Take(runs.a.Find("X"));
    runs.a.Add(ServerMacro("Z", "z.svr"));
    ASSERT_TRUE(runs.a.SaveMacros(runs.path, runs.hostA).written);
    EXPECT_EQ(FileMacros(runs.path), (std::vector<std::string>{"X=x.svr", "W=w.svr", "Z=z.svr"}));
    EXPECT_EQ(Held(runs.a), (std::vector<std::string>{"W=w.svr", "Z=z.svr"}));

    recording->AddStep<CMS_DeleteFile>()->SetProperty(IDS_PROP_FILE_PATH, "/pub/old");
    runs.a.Add(std::move(recording));
    ASSERT_TRUE(runs.a.SaveMacros(runs.path, runs.hostA).written);
    MacroFileResult read;
    const MacroList file = ReadMacroFile(runs.path, read);
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[0]->Steps().size(), 2u);
    EXPECT_EQ(Held(runs.a), (std::vector<std::string>{"W=w.svr", "Z=z.svr", "X=x.svr"}));
    EXPECT_TRUE(runs.hostA.shown.empty());
}

// Two runs that each record "Untitled Macro 1": the second to save is told, its macro stays in
// its collection, and once renamed it is saved beside the other.
TEST(MacroFileMerge, ANewMacroWhoseNameWasTakenMeanwhileWaitsForANewName) {
    TwoRuns runs;
    runs.b.Add(ServerMacro("Untitled Macro 1", "b.svr"));
    CMacro* mine = runs.a.Add(ServerMacro("Untitled Macro 1", "a.svr"));
    ASSERT_TRUE(runs.b.SaveMacros(runs.path, runs.hostB).ok());
    ASSERT_TRUE(runs.a.SaveMacros(runs.path, runs.hostA).ok());
    EXPECT_EQ(FileMacros(runs.path),
              (std::vector<std::string>{"X=x.svr", "W=w.svr", "Untitled Macro 1=b.svr"}));
    EXPECT_EQ(runs.hostA.shown,
              std::vector<std::string>{"The macro Untitled Macro 1 was not saved: another navlo "
                                       "saved a macro of that name.  Rename it in Run / Edit "
                                       "Macro to keep it."});
    mine->SetName("Untitled Macro 2");
    ASSERT_TRUE(runs.a.SaveMacros(runs.path, runs.hostA).written);
    EXPECT_EQ(FileMacros(runs.path),
              (std::vector<std::string>{"X=x.svr", "W=w.svr", "Untitled Macro 1=b.svr",
                                        "Untitled Macro 2=a.svr"}));

    // The same macro saved by both is no clash.
    runs.b.Add(ServerMacro("Same", "s.svr"));
    runs.a.Add(ServerMacro("Same", "s.svr"));
    runs.hostA.shown.clear();
    ASSERT_TRUE(runs.b.SaveMacros(runs.path, runs.hostB).ok());
    ASSERT_TRUE(runs.a.SaveMacros(runs.path, runs.hostA).ok());
    EXPECT_TRUE(runs.hostA.shown.empty());
    EXPECT_FALSE(runs.a.Changed());
}

// Processes that each read the file, add a macro of their own and save, over and over, all at
// once: the lock on the folder makes each merge see the others' saves, so none is lost.
TEST(MacroFileMerge, ConcurrentSavesLoseNoMacro) {
    CTempDir dir;
    const std::string path = MacroFilePath(dir.Path().string());
    constexpr int kProcesses = 6;
    constexpr int kRounds = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            for (int r = 0; r < kRounds; ++r) {
                CMacroCollection run;
                RecordingHost host;
                run.LoadMacros(path, host);
                run.Add(ServerMacro("p" + std::to_string(p) + "r" + std::to_string(r), "s.svr"));
                ok = ok && run.SaveMacros(path, host).written && host.shown.empty();
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(FileMacros(path).size(), static_cast<std::size_t>(kProcesses * kRounds));
}

TEST(MacroFileMerge, AFullDiskIsSaidAsAFullDisk) {
    CSmallDisk disk;
    if (const std::string why = disk.Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::string path = MacroFilePath(disk.Path());
    MacroList start;
    start.push_back(ServerMacro("X", "x.svr"));
    ASSERT_TRUE(WriteMacroFile(start, path).ok());
    const auto before = ReadBytes(path);
    CMacroCollection run;
    RecordingHost host;
    ASSERT_TRUE(run.LoadMacros(path, host).ok());
    run.Add(ServerMacro("Y", std::string(5000, 'y')));
    ASSERT_TRUE(disk.Fill());

    const MacroFileResult result = run.SaveMacros(path, host);
    EXPECT_EQ(result.error, MacroFileResult::Error::WriteFailed);
    EXPECT_EQ(host.shown, std::vector<std::string>{"The macros could not be saved to " + path +
                                                   ".  The disk is full."});
    EXPECT_EQ(ReadBytes(path), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "ostreftp.mcr"}));
    EXPECT_TRUE(run.Changed()); // still to be saved
}

// The temporary files in `folder` that saves leave.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(kSaveTemporaryPrefix, 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

TEST(SaveLeftovers, AKilledSaveOfTheMacroFileIsClearedAtTheNextStart) {
    CTempDir dir;
    const std::string path = MacroFilePath(dir.Path().string());
    MacroList start;
    start.push_back(ServerMacro("X", "x.svr"));
    ASSERT_TRUE(WriteMacroFile(start, path).ok());
    const auto before = ReadBytes(path);
    ASSERT_NO_FATAL_FAILURE(KillSaveHalfWay(path));
    const std::vector<std::string> left = Temporaries(dir.Path().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(std::filesystem::path(left[0]).filename().string().size(),
              std::string(kSaveTemporaryPrefix).size() + 6);
    EXPECT_EQ(ReadBytes(path), before); // the target was never touched

    // A save under way in another process (here: a temporary file held locked) is left alone.
    std::string busy;
    const int fd = CreateSaveTemporary(dir.File("other.svr"), busy);
    ASSERT_GE(fd, 0);

    CMacroCollection run;
    RecordingHost host;
    ASSERT_TRUE(run.LoadMacros(path, host).ok());
    EXPECT_EQ(Temporaries(dir.Path().string()), std::vector<std::string>{busy});
    ::close(fd);
    EXPECT_EQ(ClearSaveLeftovers(dir.Path().string()), 1);
    EXPECT_TRUE(Temporaries(dir.Path().string()).empty());
}

} // namespace

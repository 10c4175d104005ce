#include "toolrun/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FolderLock.h"
#include "platform/TestSupport.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"
#include "toolrun/tests/KilledRun.h"
#include "toolrun/tests/ModelessDisk.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A run of the tool killed (SIGKILL) while its scratch folder holds files, a
// folder and a link out of it: the next run of the tool removes that folder,
// never what the link leads to, and says so. The folder of a run going on,
// one the program of such a run holds now, one of another tool, one not named
// as the tool names them, one never held that holds files and one that all
// may write in (a folder of somebody's renamed) all stay.
TEST(ScratchFolder, TheNextRunRemovesOnlyTheFoldersOfKilledRuns)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const fs::path parent = fs::path(scratch.path) / "tmp";
    fs::create_directories(parent);
    scratch.write("outside.txt", "outside");
    const testsupport::ScopedEnv tmp("TMPDIR", parent.string());
    // A run of the tool going on beside: its mark is held.
    const ScratchFolder running("tooltest");

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(channel[0]);
        const ScratchFolder folder("tooltest");
        fs::create_directories(folder.path() + "/deep/er");
        std::ofstream(folder.path() + "/deep/er/file.txt") << "scratch";
        fs::create_symlink(fs::path(scratch.path) / "outside.txt", folder.path() + "/link");
        const std::string line = folder.path() + "\n";
        if (::write(channel[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()))
            for (;;)
                ::pause();
        ::_exit(1);
    }
    ::close(channel[1]);
    const std::string killed = platformtest::firstLine(channel[0]);
    ::close(channel[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(fs::is_directory(killed)) << killed;

    // Held now: by the program another run of the tool runs, making a
    // folder in it.
    const fs::path live = parent / "tooltest-Live01";
    fs::create_directories(live);
    std::ofstream(live / ".held") << "";
    const int held = ::open(live.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (const char* name : {"othertool-Dead01", "tooltest-Dead0", "tooltest-Dead01x"}) {
        fs::create_directories(parent / name);
        std::ofstream(parent / name / ".held") << "";
    }
    fs::create_directories(parent / "tooltest-Never1");
    std::ofstream(parent / "tooltest-Never1" / "file.txt") << "never held";
    fs::create_directories(parent / "tooltest-Open01");
    std::ofstream(parent / "tooltest-Open01" / ".held") << "";
    std::ofstream(parent / "tooltest-Open01" / "file.txt") << "somebody's";
    ASSERT_EQ(::chmod((parent / "tooltest-Open01").c_str(), 0777), 0);
    const std::set<std::string> staying{"tooltest-Live01", "othertool-Dead01", "tooltest-Dead0",
                                        "tooltest-Dead01x", "tooltest-Never1",  "tooltest-Open01",
                                        fs::path(running.path()).filename().string()};

    testing::internal::CaptureStderr();
    std::string mine;
    {
        const ScratchFolder next("tooltest");
        mine = fs::path(next.path()).filename().string();
        std::set<std::string> expected = staying;
        expected.insert(mine);
        EXPECT_EQ(namesIn(parent), expected);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    ::close(held);
    EXPECT_EQ(said, killed + ": removed, a scratch folder a killed run left\n");
    EXPECT_EQ(namesIn(parent), staying);
    EXPECT_TRUE(fs::exists(fs::path(scratch.path) / "outside.txt"));
}

// A run killed (SIGKILL) at each step of removing its scratch folder at its
// end leaves a folder the next run removes: whatever is left of it still
// shows it as a folder a run made and held.
TEST(ScratchFolder, AKillWhileARunRemovesItsFolderLeavesItForTheNextRun)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const fs::path parent = fs::path(scratch.path) / "tmp";
    fs::create_directories(parent);
    const testsupport::ScopedEnv tmp("TMPDIR", parent.string());
    const auto run = [] {
        const ScratchFolder folder("tooltest");
        fs::create_directories(folder.path() + "/deep/er");
        for (const char* name : {"a.txt", "b.txt", "deep/c.txt", "deep/er/d.txt", "z.txt"})
            std::ofstream(folder.path() + "/" + name) << name;
    };
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, run);
    ASSERT_EQ(steps.back(), "done");
    ASSERT_GT(steps.size(), 1u);
    for (int stop = 1; stop < static_cast<int>(steps.size()); ++stop) {
        SCOPED_TRACE("killed at step " + std::to_string(stop) + " (" + steps[stop - 1] + ")");
        toolruntest::runUntilKilled(stop, run);
        testing::internal::CaptureStderr();
        {
            const ScratchFolder next("tooltest");
            EXPECT_EQ(namesIn(parent), std::set<std::string>{fs::path(next.path()).filename().string()});
        }
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(namesIn(parent).empty());
    }
}

// On a disk that keeps no modes every folder shows the mount's owner and
// modes: a killed run's folder there is still known by its owner and its
// mark, and removed by the next run, as a run with TMPDIR there leaves one
// every time it is killed.
TEST(ScratchFolder, AKilledRunsFolderOnADiskWithoutModesIsRemoved)
{
    // Every file shows the mount's owner, the run's user or another, open to
    // all or closed as a desktop mount shows it.
    struct Case {
        uid_t owner;
        mode_t shown;
    };
    for (const Case c : {Case{0, 0777}, Case{65534, 0777}, Case{65534, 0755}}) {
        SCOPED_TRACE("the disk mounted as user " + std::to_string(c.owner) + "'s, showing mode " +
                     std::to_string(c.shown));
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        toolruntest::ModelessDisk disk(scratch.path, c.owner, c.shown);
        std::string why;
        if (!disk.mount(why))
            GTEST_SKIP() << why;
        const fs::path parent = disk.root() / "tmp";
        fs::create_directories(parent);
        const testsupport::ScopedEnv tmp("TMPDIR", parent.string());
        const auto run = [] {
            const ScratchFolder folder("tooltest");
            std::ofstream(folder.path() + "/a.txt") << "a";
        };
        toolruntest::runUntilKilled(1, run);
        const std::set<std::string> killed = namesIn(parent);
        ASSERT_EQ(killed.size(), 1u);
        struct stat info;
        ASSERT_EQ(::stat((parent / *killed.begin()).c_str(), &info), 0);
        ASSERT_EQ(info.st_mode & 0777, c.shown) << "the disk shows the modes it is given";
        ASSERT_EQ(info.st_uid, c.owner);
        testing::internal::CaptureStderr();
        {
            const ScratchFolder next("tooltest");
            EXPECT_EQ(namesIn(parent), std::set<std::string>{fs::path(next.path()).filename().string()});
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  (parent / *killed.begin()).string() + ": removed, a scratch folder a killed run left\n");
        EXPECT_TRUE(namesIn(parent).empty());
    }
}

// A relative TMPDIR names the folder from where the run started: a tool
// that then enters another folder (the mission writer enters the data
// folder) still writes in the scratch folder it made and removes it whole.
TEST(ScratchFolder, ARelativeTemporaryFolderStaysTheOneItNamedAtTheStart)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const fs::path parent = fs::path(scratch.path) / "tmp";
    const fs::path elsewhere = fs::path(scratch.path) / "elsewhere";
    fs::create_directories(parent);
    fs::create_directories(elsewhere);
    const testsupport::ScopedWorkingFolder start(scratch.path);
    ASSERT_TRUE(start.entered());
    const testsupport::ScopedEnv tmp("TMPDIR", "tmp");
    auto folder = std::make_unique<ScratchFolder>("tooltest");
    const fs::path made = folder->path();
    EXPECT_EQ(made.parent_path(), parent);
    const testsupport::ScopedWorkingFolder away(elsewhere.string());
    ASSERT_TRUE(away.entered());
    std::ofstream(made / "file.txt") << "scratch";
    EXPECT_TRUE(fs::exists(parent / made.filename() / "file.txt"));
    folder.reset();
    EXPECT_TRUE(namesIn(parent).empty());
    EXPECT_TRUE(namesIn(elsewhere).empty());
}

// The program a tool runs makes its folders in the tool's scratch folder
// (its user folder under APPDATA there): the lock that tells a live run's
// folder from a killed run's is no lock of the folder itself, which the
// program asks for before it makes a folder in it.
TEST(ScratchFolder, TheProgramMakesItsFoldersInALiveRunsFolder)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const testsupport::ScopedEnv tmp("TMPDIR", scratch.path);
    const ScratchFolder folder("tooltest");
    std::string reason;
    EXPECT_TRUE(zel::FolderLock::createFolders(folder.path() + "/Vorn/Saves", &reason)) << reason;
    EXPECT_TRUE(fs::is_directory(folder.path() + "/Vorn/Saves"));
    zel::FolderLock::releaseAll();
}

} // namespace

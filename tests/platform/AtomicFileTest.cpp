#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::pathExists;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporary)
{
    ScratchFolder folder;
    writeFile(folder / "save.vorn", "old content that is longer");
    zel::AtomicFile out(zel::String(folder / "save.vorn"));
    EXPECT_TRUE(out.write("VORN", 4));
    EXPECT_TRUE(out.write("\0\x02", 2));
    // Until the commit the old file is what a reader sees.
    EXPECT_EQ(readFile(folder / "save.vorn"), "old content that is longer");
    EXPECT_TRUE(out.commit());
    EXPECT_EQ(readFile(folder / "save.vorn"), std::string("VORN\0\x02", 6));
    EXPECT_FALSE(pathExists(folder / "save.vorn.tmp"));
}

TEST(AtomicFile, WindowsStyleNameLandsInTheExistingFolder)
{
    ScratchFolder folder;
    ::mkdir((folder / "Saves").c_str(), 0777);
    EXPECT_TRUE(zel::AtomicFile::replace(zel::String(folder.path + "\\SAVES\\savegame_v03.vorn"), "x", 1));
    EXPECT_EQ(readFile(folder / "Saves/savegame_v03.vorn"), "x");
}

TEST(AtomicFile, FailuresKeepTheOldFileAndReport)
{
    ScratchFolder folder;
    writeFile(folder / "keep.dat", "old");
    // The target is a folder: everything but the rename works.
    ::mkdir((folder / "taken").c_str(), 0777);
    writeFile(folder / "taken/inside", "x");

    struct FailCase {
        const char* title;
        std::string target;
        const char* reason;
    };
    const FailCase cases[] = {
        {"missing folder", folder / "no/such/keep.dat", "No such file or directory"},
        {"target is a non-empty folder", folder / "taken", "Is a directory"},
        {"no name", "", "no file name given"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.title);
        testing::internal::CaptureStderr();
        zel::AtomicFile out{zel::String(c.target)};
        out.write("new", 3);
        EXPECT_FALSE(out.commit());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("[AtomicFile]"), std::string::npos) << log;
        // The caller can show the player why, not only that it failed.
        EXPECT_EQ(out.getReason(), c.reason);
        EXPECT_FALSE(pathExists(c.target + ".tmp"));
    }
    EXPECT_EQ(readFile(folder / "taken/inside"), "x");
}

TEST(AtomicFile, AFullDiskIsAFailureNotAShortFile)
{
    if (!pathExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full refuses every write; a temporary beside a target there cannot be
    // made, so use it through a symlink named like the temporary.
    ScratchFolder folder;
    writeFile(folder / "prefs.dat", "old");
    ASSERT_EQ(::symlink("/dev/full", (folder / "prefs.dat.tmp").c_str()), 0);
    testing::internal::CaptureStderr();
    zel::AtomicFile out(zel::String(folder / "prefs.dat"));
    const std::string big(1 << 16, 'x');
    out.write(big.data(), big.size());
    EXPECT_FALSE(out.commit());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cannot"), std::string::npos) << log;
    EXPECT_EQ(readFile(folder / "prefs.dat"), "old");
}

TEST(AtomicFile, DestroyedWithoutCommitLeavesTheOldFile)
{
    ScratchFolder folder;
    writeFile(folder / "mission.Mission", "old");
    {
        zel::AtomicFile out(zel::String(folder / "mission.Mission"));
        out.write("half", 4);
    }
    EXPECT_EQ(readFile(folder / "mission.Mission"), "old");
    EXPECT_FALSE(pathExists(folder / "mission.Mission.tmp"));
}

} // namespace

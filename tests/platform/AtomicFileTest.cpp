#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/RefusedFiles.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::pathExists;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.insert(entry->d_name);
        ::closedir(listing);
    }
    return names;
}

// Every letter drawn is the first of the alphabet: the first temporary name
// tried is "<name>.tmp.AAAAAA", and every later try the same.
std::uint32_t alwaysA()
{
    return 0;
}

class NameSourceGuard {
public:
    explicit NameSourceGuard(zel::AtomicFile::NameSource source) { zel::AtomicFile::setNameSource(source); }
    ~NameSourceGuard() { zel::AtomicFile::setNameSource(nullptr); }
};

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
    EXPECT_EQ(entriesOf(folder.path), std::set<std::string>{"save.vorn"});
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
    // A file where the target's folder should be.
    writeFile(folder / "plain", "p");

    struct FailCase {
        const char* title;
        std::string target;
        const char* reason;
    };
    const FailCase cases[] = {
        {"missing folder", folder / "no/such/keep.dat", "No such file or directory"},
        {"target is a non-empty folder", folder / "taken", "Is a directory"},
        {"a file in place of the folder", folder / "plain/keep.dat", "Not a directory"},
        {"no name", "", "no file name given"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.title);
        testing::internal::CaptureStderr();
        zel::AtomicFile out{zel::String(c.target)};
        out.write("new", 3);
        EXPECT_FALSE(out.commit(zel::String(folder / "backup")));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("[AtomicFile]"), std::string::npos) << log;
        // The caller can show the player why, not only that it failed.
        EXPECT_EQ(out.getReason(), c.reason);
        EXPECT_FALSE(out.keptBackup());
    }
    EXPECT_EQ(readFile(folder / "taken/inside"), "x");
    EXPECT_EQ(entriesOf(folder.path), (std::set<std::string>{"keep.dat", "plain", "taken"}));
}

TEST(AtomicFile, AFullDiskIsAFailureNotAShortFile)
{
    ScratchFolder folder;
    writeFile(folder / "prefs.dat", "old");
    testing::internal::CaptureStderr();
    bool committed = true;
    std::string reason;
    {
        platformtest::FileSizeLimit limit(4096);
        zel::AtomicFile out(zel::String(folder / "prefs.dat"));
        const std::string big(1 << 16, 'x');
        out.write(big.data(), big.size());
        committed = out.commit();
        reason = out.getReason();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(committed);
    EXPECT_EQ(reason, "File too large");
    EXPECT_NE(log.find("cannot write"), std::string::npos) << log;
    EXPECT_EQ(readFile(folder / "prefs.dat"), "old");
    EXPECT_EQ(entriesOf(folder.path), std::set<std::string>{"prefs.dat"});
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
    EXPECT_EQ(entriesOf(folder.path), std::set<std::string>{"mission.Mission"});
}

// Whatever stands at a temporary name, the content goes into a file of its
// own and the target of a planted link stays as it was.
int drawsSoFar = 0;
std::uint32_t firstNameOnce()
{
    return drawsSoFar++ < 6 ? 0 : 1;
}

TEST(AtomicFile, PlantedLinksAtTemporaryNamesLeaveTheirTargetsAlone)
{
    struct Case {
        const char* title;
        const char* planted;     // the name planted beside "prefs.dat"
        const char* linkTarget;  // nullptr: a folder is planted
        bool removed;            // as a killed run's temporary
    };
    const Case cases[] = {
        {"link at the old fixed name", "prefs.dat.tmp", "victim", false},
        {"link at the first name tried", "prefs.dat.tmp.AAAAAA", "victim", true},
        {"link to nowhere at the first name tried", "prefs.dat.tmp.AAAAAA", "gone", true},
        {"folder at the first name tried", "prefs.dat.tmp.AAAAAA", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder folder;
        writeFile(folder / "victim", "secret");
        writeFile(folder / "prefs.dat", "old");
        const std::string planted = folder / c.planted;
        if (c.linkTarget == nullptr)
            ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
        else
            ASSERT_EQ(::symlink((folder / c.linkTarget).c_str(), planted.c_str()), 0);
        // A planted folder keeps the first name taken; the second try draws other letters.
        drawsSoFar = 0;
        NameSourceGuard guard(c.linkTarget == nullptr ? firstNameOnce : alwaysA);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(zel::AtomicFile::replace(zel::String(folder / "prefs.dat"), "new", 3));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(folder / "victim"), "secret");
        EXPECT_FALSE(pathExists(folder / "gone"));
        EXPECT_EQ(readFile(folder / "prefs.dat"), "new");
        struct stat info {};
        ASSERT_EQ(::lstat((folder / "prefs.dat").c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // A link at a name the writer makes is gone; a folder is nobody's
        // temporary, and the writer makes no name without letters.
        EXPECT_EQ(pathExists(planted), !c.removed);
    }
}

TEST(AtomicFile, EveryNameTakenIsAFailure)
{
    ScratchFolder folder;
    writeFile(folder / "prefs.dat", "old");
    platformtest::TakenTemporaryNames taken(folder / "prefs.dat");
    testing::internal::CaptureStderr();
    zel::AtomicFile out(zel::String(folder / "prefs.dat"));
    EXPECT_FALSE(out.write("new", 3));
    EXPECT_FALSE(out.commit());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.getReason(), "File exists");
    EXPECT_EQ(readFile(folder / "prefs.dat"), "old");
}

// Only names the writer makes go, by the next write of the file or at once:
// a player's files of names like them, a folder, and other files'
// temporaries stay.
TEST(AtomicFile, TemporariesOfAKilledRunAreRemoved)
{
    struct Case {
        const char* title;
        bool (*clear)(const std::string& target);
        const char* after;
    };
    const Case cases[] = {
        {"by the next write",
         [](const std::string& target) { return zel::AtomicFile::replace(zel::String(target), "new", 3); }, "new"},
        {"without a write",
         [](const std::string& target) {
             zel::AtomicFile::removeLeftTemporaries(zel::String(target));
             return true;
         },
         "left"},
    };
    const std::set<std::string> kept = {"save.vorn.tmp",          "save.vorn.tmp.backup",    "save.vorn.tmp.my-old",
                                        "save.vorn.tmp.a b.cd",   "save.vorn.tmp.x1Y2z3",    "save.vorn.tmp.keep-me",
                                        "save.vorn.tmp.ABCDE",    "save.vorn.tmp.ABCDEFG",   "save.vorn.tmpXABCDEF",
                                        "save.vorn.bak.tmp.ABC123", "other.tmp.ABCDEF"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder folder;
        const std::string target = folder / "save.vorn";
        writeFile(target, "left");
        // A writer killed before its commit, with a name of its own drawing.
        ASSERT_EQ(platformtest::inChild([&target] {
                      zel::AtomicFile out{zel::String(target)};
                      out.write("half", 4);
                      ::_exit(0);
                      return std::string();
                  }),
                  "");
        ASSERT_EQ(entriesOf(folder.path).size(), 2u);
        for (const std::string& name : kept)
            writeFile(folder / name, "kept");
        writeFile(folder / "save.vorn.tmp.X1Y2Z3", "left");
        ::mkdir((folder / "save.vorn.tmp.FOLDER").c_str(), 0777);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(c.clear(target));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("save.vorn.tmp.X1Y2Z3, left by an earlier run"), std::string::npos) << log;
        EXPECT_EQ(readFile(target), c.after);
        std::set<std::string> expected = kept;
        expected.insert({"save.vorn", "save.vorn.tmp.FOLDER"});
        EXPECT_EQ(entriesOf(folder.path), expected);
        for (const std::string& name : kept)
            EXPECT_EQ(readFile(folder / name), "kept") << name;
    }
}

TEST(AtomicFile, CommitKeepsTheEarlierFileAsTheBackup)
{
    struct Case {
        const char* title;
        const char* earlier;  // nullptr: no file at the target
        const char* oldBackup;
        bool kept;
        const char* backupAfter;
    };
    const Case cases[] = {
        {"earlier file moves to the backup", "first", nullptr, true, "first"},
        {"an older backup is replaced", "second", "first", true, "second"},
        {"nothing to keep leaves the backup", nullptr, "first", false, "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder folder;
        if (c.earlier != nullptr)
            writeFile(folder / "save.vorn", c.earlier);
        if (c.oldBackup != nullptr)
            writeFile(folder / "save.vorn.bak", c.oldBackup);
        zel::AtomicFile out(zel::String(folder / "save.vorn"));
        out.write("new", 3);
        EXPECT_TRUE(out.commit(zel::String(folder / "save.vorn.bak")));
        EXPECT_EQ(out.keptBackup(), c.kept);
        EXPECT_EQ(readFile(folder / "save.vorn"), "new");
        EXPECT_EQ(readFile(folder / "save.vorn.bak"), c.backupAfter);
    }
}

// A file its reader refused goes aside before the new one takes its place,
// one past the highest number in use, however many earlier copies there are;
// none of them is replaced, and names that only look like theirs do not count.
TEST(AtomicFile, ARefusedFileIsSetAsideBeforeItIsReplaced)
{
    std::vector<std::string> hundred;
    for (int n = 1; n <= 100; ++n)
        hundred.push_back("prefs.dat.refused" + (n == 1 ? std::string() : "." + std::to_string(n)));
    struct Case {
        const char* title;
        std::vector<std::string> earlier;
        const char* aside;
    };
    const Case cases[] = {
        {"first aside", {}, "prefs.dat.refused"},
        {"earlier ones kept", {"prefs.dat.refused", "prefs.dat.refused.2"}, "prefs.dat.refused.3"},
        {"a hundred earlier ones", hundred, "prefs.dat.refused.101"},
        {"past a gap", {"prefs.dat.refused.7"}, "prefs.dat.refused.8"},
        {"names not of ours",
         {"prefs.dat.refused.007", "prefs.dat.refused.9x", "prefs.dat.refused.", "prefs.dat.refusedX",
          "prefs.dat.refused.99999999999999999999", "other.dat.refused.50"},
         "prefs.dat.refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder folder;
        const std::string target = folder / "prefs.dat";
        writeFile(target, "unread");
        for (const std::string& name : c.earlier)
            writeFile(folder / name, "earlier");
        zel::RefusedFiles::note(zel::String(target));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(zel::AtomicFile::replace(zel::String(target), "new", 3));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(readFile(folder / c.aside), "unread");
        EXPECT_NE(log.find(target + " could not be read, so it is kept as " + (folder / c.aside)), std::string::npos)
            << log;
        EXPECT_FALSE(zel::RefusedFiles::isNoted(zel::String(target))) << "set aside once";
        for (const std::string& name : c.earlier)
            EXPECT_EQ(readFile(folder / name), "earlier") << name;
        EXPECT_EQ(entriesOf(folder.path).size(), c.earlier.size() + 2);
    }
}

TEST(AtomicFile, OnlyAFileThereIsNoted)
{
    ScratchFolder folder;
    zel::RefusedFiles::note(zel::String(folder / "missing.dat"));
    EXPECT_FALSE(zel::RefusedFiles::isNoted(zel::String(folder / "missing.dat")));
    EXPECT_TRUE(zel::AtomicFile::replace(zel::String(folder / "missing.dat"), "new", 3));
    EXPECT_EQ(entriesOf(folder.path), std::set<std::string>{"missing.dat"});
}

} // namespace

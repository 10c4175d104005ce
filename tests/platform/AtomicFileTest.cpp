#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/FileMove.h"
#include "platform/FolderLock.h"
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

// A judge that keeps every earlier file as the backup.
zel::AtomicFile::Earlier keepAsBackup(const std::string&)
{
    return zel::AtomicFile::Earlier::backup;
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
        EXPECT_FALSE(out.commit(keepAsBackup, zel::String(folder / "backup")));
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
    };
    const Case cases[] = {
        {"link at the old fixed name", "prefs.dat.tmp", "victim"},
        {"link at the first name tried", "prefs.dat.tmp.AAAAAA", "victim"},
        {"link to nowhere at the first name tried", "prefs.dat.tmp.AAAAAA", "gone"},
        {"folder at the first name tried", "prefs.dat.tmp.AAAAAA", nullptr},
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
        // What stands at the first name keeps it; the second try draws other letters.
        drawsSoFar = 0;
        NameSourceGuard guard(firstNameOnce);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(zel::AtomicFile::replace(zel::String(folder / "prefs.dat"), "new", 3));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(folder / "victim"), "secret");
        EXPECT_FALSE(pathExists(folder / "gone"));
        EXPECT_EQ(readFile(folder / "prefs.dat"), "new");
        struct stat info {};
        ASSERT_EQ(::lstat((folder / "prefs.dat").c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // A writer touches no name it did not make.
        EXPECT_EQ(::lstat(planted.c_str(), &info), 0);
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

// A killed run's temporaries go only at a recovery, which holds the folder
// first, so that no other run can be writing there; a write, or a recovery in
// a folder another process holds, leaves them, as that one may be writing them. Only the
// names the writer makes go: a player's files of names like them, a folder, a
// link and other files' temporaries stay.
TEST(AtomicFile, TemporariesOfAKilledRunGoOnlyInAHeldFolder)
{
    struct Case {
        const char* title;
        bool holdFolder;
        bool write;
        const char* after;
        bool removed;
    };
    const Case cases[] = {
        {"a write", true, true, "new", false},
        {"recovery in a folder another process holds", false, false, "left", false},
        {"recovery in a held folder", true, false, "left", true},
    };
    const std::set<std::string> kept = {"save.vorn.tmp",          "save.vorn.tmp.backup",    "save.vorn.tmp.my-old",
                                        "save.vorn.tmp.a b.cd",   "save.vorn.tmp.x1Y2z3",    "save.vorn.tmp.keep-me",
                                        "save.vorn.tmp.ABCDE",    "save.vorn.tmp.ABCDEFG",   "save.vorn.tmpXABCDEF",
                                        "save.vorn.bak.tmp.ABC123", "other.tmp.ABCDEF",    "save.vorn.taken.abcdef",
                                        "save.vorn.new.backup",   "save.vorn.replaced.ABCDE"};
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
        const std::set<std::string> killed = entriesOf(folder.path);
        ASSERT_EQ(killed.size(), 2u);
        for (const std::string& name : kept)
            writeFile(folder / name, "kept");
        ::mkdir((folder / "save.vorn.tmp.FOLDER").c_str(), 0777);
        ASSERT_EQ(::symlink("save.vorn", (folder / "save.vorn.tmp.LINKED").c_str()), 0);
        const int other = c.holdFolder ? -1 : ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
        if (other >= 0) {
            ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        }
        testing::internal::CaptureStderr();
        if (c.write)
            EXPECT_TRUE(zel::AtomicFile::replace(zel::String(target), "new", 3));
        else
            EXPECT_EQ(zel::AtomicFile::recoverLeftFiles(zel::String(target)).placed, "");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("left unfinished by an earlier run") != std::string::npos, c.removed) << log;
        EXPECT_EQ(readFile(target), c.after);
        std::set<std::string> expected = kept;
        expected.insert({"save.vorn", "save.vorn.tmp.FOLDER", "save.vorn.tmp.LINKED"});
        if (!c.removed)
            expected.insert(killed.begin(), killed.end());
        EXPECT_EQ(entriesOf(folder.path), expected);
        for (const std::string& name : kept)
            EXPECT_EQ(readFile(folder / name), "kept") << name;
        if (other >= 0)
            ::close(other);
        zel::FolderLock::releaseAll();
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
        EXPECT_TRUE(out.commit(keepAsBackup, zel::String(folder / "save.vorn.bak")));
        EXPECT_EQ(out.keptBackup(), c.kept);
        EXPECT_EQ(readFile(folder / "save.vorn"), "new");
        EXPECT_EQ(readFile(folder / "save.vorn.bak"), c.backupAfter);
    }
}

// A file its reader refused goes aside before the new one takes its place,
// one past the highest number in use, however many earlier copies there are
// and however long their numbers; none of them is replaced, and names that
// only look like theirs do not count. Past a number whose next would not fit
// in a name, the lowest free number: no file's number blocks the write.
TEST(AtomicFile, ARefusedFileIsSetAsideBeforeItIsReplaced)
{
    std::vector<std::string> hundred;
    for (int n = 1; n <= 100; ++n)
        hundred.push_back("prefs.dat.refused" + (n == 1 ? std::string() : "." + std::to_string(n)));
    const std::string stem = "prefs.dat.refused.";
    const long longest = ::pathconf(ScratchFolder().path.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, static_cast<long>(stem.size()) + 20);
    const std::string fullest = stem + std::string(static_cast<std::size_t>(longest) - stem.size(), '9');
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
          "other.dat.refused.50"},
         "prefs.dat.refused"},
        {"past eighteen digits", {"prefs.dat.refused.999999999999999999"}, "prefs.dat.refused.1000000000000000000"},
        {"past twenty digits", {"prefs.dat.refused.99999999999999999999"}, "prefs.dat.refused.100000000000000000000"},
        {"past the longest name", {fullest}, "prefs.dat.refused"},
        {"past the longest name, with the first two taken",
         {"prefs.dat.refused", "prefs.dat.refused.2", fullest, "prefs.dat.refused.4"},
         "prefs.dat.refused.3"},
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

// The file systems the writer meets: one that renames without replacing, one
// with hard links only (the link, then the old name removed), and one with
// neither, such as FAT without the flag or a network share.
struct FileSystem {
    const char* title;
    zel::FileMove::Lacking lacking;
};
const FileSystem fileSystems[] = {
    {"renames without replacing", {false, false}},
    {"hard links only", {true, false}},
    {"neither", {true, true}},
};

class LackingGuard {
public:
    explicit LackingGuard(const zel::FileMove::Lacking& lacking) { zel::FileMove::pretendLacking(lacking); }
    ~LackingGuard() { zel::FileMove::pretendLacking({}); }
};

// A judge by content, as the save game judges by loading: "own" is the
// writer's own earlier file, "career" another worth keeping as the backup,
// "later" one never to be replaced, anything else refused. It keeps what it
// saw, to show that what moved is what it judged.
std::vector<std::string> judged;

zel::AtomicFile::Earlier byContent(const std::string& taken)
{
    const std::string bytes = readFile(taken);
    judged.push_back(bytes);
    if (bytes.rfind("own", 0) == 0)
        return zel::AtomicFile::Earlier::replaced;
    if (bytes.rfind("career", 0) == 0)
        return zel::AtomicFile::Earlier::backup;
    if (bytes.rfind("later", 0) == 0)
        return zel::AtomicFile::Earlier::kept;
    return zel::AtomicFile::Earlier::refused;
}

using Step = zel::AtomicFile::Step;
const Step steps[] = {Step::closed, Step::waiting, Step::taken, Step::judged, Step::placed, Step::committed};

class StepHookGuard {
public:
    explicit StepHookGuard(zel::AtomicFile::StepHook hook) { zel::AtomicFile::setStepHook(hook); }
    ~StepHookGuard() { zel::AtomicFile::setStepHook(nullptr); }
};

// What another program does at one moment of the commit: renames a file of
// its own over the target.
Step raceStep = Step::closed;
std::string newcomer;

void putNewcomer(Step step, const std::string& target)
{
    if (step != raceStep || newcomer.empty())
        return;
    writeFile(target + ".other", newcomer);
    std::rename((target + ".other").c_str(), target.c_str());
    newcomer.clear();
}

// The next of "<stem>", "<stem>.2" ... that the expected files leave free.
std::string nextNumbered(const std::map<std::string, std::string>& expected, const std::string& stem)
{
    std::string name = stem;
    for (int n = 2; expected.count(name) != 0; ++n)
        name = stem + "." + std::to_string(n);
    return name;
}

// Where a file judged so ends up beside "save.vorn": a second one judged to
// be the backup in one commit is kept beside the first, as is every one
// judged kept.
void expectPlaced(std::map<std::string, std::string>& expected, const std::string& bytes)
{
    if (bytes.rfind("career", 0) == 0)
        expected[expected.count("save.vorn.bak") ? nextNumbered(expected, "save.vorn.kept") : "save.vorn.bak"] = bytes;
    else if (bytes.rfind("later", 0) == 0)
        expected[nextNumbered(expected, "save.vorn.kept")] = bytes;
    else if (bytes.rfind("own", 0) != 0)
        expected[nextNumbered(expected, "save.vorn.refused")] = bytes;
}

// A folder of its own for each case of a table, all in one scratch folder:
// a scratch folder costs a shell to remove.
std::string caseFolder(const ScratchFolder& scratch, int& cases)
{
    const std::string folder = scratch / ("case" + std::to_string(++cases));
    ::mkdir(folder.c_str(), 0777);
    return folder;
}

std::map<std::string, std::string> contentsOf(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : entriesOf(folder))
        contents[name] = readFile(folder + "/" + name);
    return contents;
}

// Another program puts a file at the target at each moment of the commit.
// Before the earlier file is taken, the newcomer replaces it, as its program
// meant, and is judged in its place; once the earlier file is aside, the new
// file takes the name only while it is free, so the newcomer is judged in
// turn; after the commit it replaces the new file. Either way nothing is lost
// unjudged, and every backup and refused copy holds bytes the judge saw.
TEST(AtomicFile, AFilePutAtTheNameMeanwhileIsJudgedNotLost)
{
    ScratchFolder scratch;
    int cases = 0;
    for (const FileSystem& fileSystem : fileSystems) {
        for (const Step step : steps) {
            for (const char* earlier : {"own earlier", "career A", "junk A", "later A"}) {
                for (const char* other : {"career B", "junk B", "later B"}) {
                    // The fallbacks move files at the same steps: one mix shows them.
                    if (&fileSystem != fileSystems && (earlier[0] != 'c' || other[0] != 'j'))
                        continue;
                    SCOPED_TRACE(std::string(fileSystem.title) + ", step " + std::to_string(static_cast<int>(step)) +
                                 ", " + earlier + ", then " + other);
                    const std::string folder = caseFolder(scratch, cases);
                    const std::string target = folder + "/save.vorn";
                    writeFile(target, earlier);
                    LackingGuard lacking(fileSystem.lacking);
                    StepHookGuard hook(putNewcomer);
                    raceStep = step;
                    newcomer = other;
                    judged.clear();
                    testing::internal::CaptureStderr();
                    zel::AtomicFile out{zel::String(target)};
                    out.write("new", 3);
                    EXPECT_TRUE(out.commit(byContent, zel::String(target + ".bak")));
                    testing::internal::GetCapturedStderr();

                    const bool replacedEarlier = step == Step::closed || step == Step::waiting;
                    const bool afterCommit = step == Step::committed;
                    std::vector<std::string> expectedJudged;
                    if (!replacedEarlier)
                        expectedJudged.push_back(earlier);
                    if (!afterCommit)
                        expectedJudged.push_back(other);
                    EXPECT_EQ(judged, expectedJudged);
                    std::map<std::string, std::string> expected{{"save.vorn", afterCommit ? other : "new"}};
                    for (const std::string& bytes : expectedJudged)
                        expectPlaced(expected, bytes);
                    EXPECT_EQ(contentsOf(folder), expected);
                }
            }
        }
    }
}

// Whole as the judge's reader would take it: anything but junk.
bool wholeUnlessJunk(const std::string& file)
{
    return readFile(file).rfind("junk", 0) != 0;
}

// A kill at each moment of the commit, then the next start. Nothing whole is
// lost and none of the writer's own names is left: once the earlier file is
// off the name, the new one takes it (the write is done); before, the name
// keeps the earlier file and the new one is kept beside it. A file that could
// not be placed as judged is kept beside the name, refused when it is junk.
TEST(AtomicFile, AKillAtAnyStepLeavesTheLatestFileForTheNextStart)
{
    ScratchFolder scratch;
    int cases = 0;
    for (const FileSystem& fileSystem : fileSystems) {
        for (const Step step : steps) {
            for (const char* earlier : {"own earlier", "career A", "junk A", "later A"}) {
                if (&fileSystem != fileSystems && earlier[0] != 'j')
                    continue;
                SCOPED_TRACE(std::string(fileSystem.title) + ", step " + std::to_string(static_cast<int>(step)) +
                             ", " + earlier);
                const std::string folder = caseFolder(scratch, cases);
                const std::string target = folder + "/save.vorn";
                writeFile(target, earlier);
                raceStep = step;
                ASSERT_EQ(platformtest::inChild([&] {
                              zel::FileMove::pretendLacking(fileSystem.lacking);
                              zel::AtomicFile::setStepHook([](Step reached, const std::string&) {
                                  if (reached == raceStep)
                                      ::_exit(0);
                              });
                              testing::internal::CaptureStderr();
                              zel::AtomicFile out{zel::String(target)};
                              out.write("new", 3);
                              out.commit(byContent, zel::String(target + ".bak"));
                              return std::string("not stopped");
                          }),
                          "");
                testing::internal::CaptureStderr();
                zel::AtomicFile::recoverLeftFiles(zel::String(target), zel::AtomicFile::Reader(wholeUnlessJunk),
                                                  {target + ".bak"});
                zel::FolderLock::releaseAll();
                testing::internal::GetCapturedStderr();

                const bool offTheName = step != Step::closed && step != Step::waiting;
                const bool placed = step == Step::placed || step == Step::committed;
                std::map<std::string, std::string> expected{{"save.vorn", offTheName ? "new" : earlier}};
                if (step == Step::waiting)
                    expected["save.vorn.kept"] = "new";
                if (placed && earlier[0] == 'o')
                    expected["save.vorn.kept"] = earlier;
                else if (placed)
                    expectPlaced(expected, earlier);
                else if (offTheName)
                    expected[earlier[0] == 'j' ? "save.vorn.refused" : "save.vorn.kept"] = earlier;
                EXPECT_EQ(contentsOf(folder), expected);
            }
        }
    }
}

// The older backup steps aside before the earlier file takes the backup's
// name, and goes only once the new file is in and the commit done: a kill in
// between leaves it for the next start, which keeps it beside the backup.
bool stopAtStep = false;

// A judged commit of the bytes over "save.vorn" of the folder in a child,
// stopped at raceStep where stopAtStep says so: nothing then, else what the
// commit said and the names of the files it kept, in its order.
std::string commitInChild(const std::string& folder, const std::string& bytes,
                          const zel::AtomicFile::Judge& backupJudge = zel::AtomicFile::Judge())
{
    return platformtest::inChild([&] {
        zel::AtomicFile::setStepHook([](Step reached, const std::string&) {
            if (reached == raceStep && stopAtStep)
                ::_exit(0);
        });
        testing::internal::CaptureStderr();
        const std::string target = folder + "/save.vorn";
        zel::AtomicFile out{zel::String(target)};
        out.write(bytes.data(), bytes.size());
        const bool done = out.commit(byContent, zel::String(target + ".bak"), backupJudge);
        std::string said = done ? "committed" : "failed: " + out.getReason();
        for (const std::string& kept : out.getKeptEarlier())
            said += " " + kept.substr(folder.size() + 1);
        return said;
    });
}

TEST(AtomicFile, TheOlderBackupGoesOnlyOnceTheStoreIsDone)
{
    struct Case {
        Step step;
        bool killed;
    };
    const Case cases[] = {{Step::placed, true}, {Step::committed, true}, {Step::committed, false}};
    ScratchFolder scratch;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + (c.killed ? ", killed" : ""));
        const std::string folder = caseFolder(scratch, made);
        const std::string target = folder + "/save.vorn";
        writeFile(target, "career A");
        writeFile(target + ".bak", "career older");
        raceStep = c.step;
        stopAtStep = c.killed;
        EXPECT_EQ(commitInChild(folder, "career new"), c.killed ? "" : "committed");
        testing::internal::CaptureStderr();
        zel::AtomicFile::recoverLeftFiles(zel::String(target), zel::AtomicFile::Reader(wholeUnlessJunk),
                                          {target + ".bak"}, zel::AtomicFile::FreeName::takesALeftFile,
                                          zel::String(target + ".bak"));
        zel::AtomicFile::recoverLeftFiles(zel::String(target + ".bak"), zel::AtomicFile::Reader(wholeUnlessJunk),
                                          {target}, zel::AtomicFile::FreeName::staysFree);
        zel::FolderLock::releaseAll();
        testing::internal::GetCapturedStderr();
        std::map<std::string, std::string> expected{{"save.vorn", "career new"}, {"save.vorn.bak", "career A"}};
        if (c.killed)
            expected["save.vorn.bak.kept"] = "career older";
        EXPECT_EQ(contentsOf(folder), expected);
    }
}

// The older backup is taken off its name and judged there before another
// file takes the backup's name: one judged kept stays beside the target and
// never goes, one refused is set aside beside the backup, one judged
// replaced goes once the new file is in, and one that cannot be read fails
// the commit with everything where it stood. A kill after it was taken, or
// before the file taken from the target was judged, leaves it for the next
// start, which keeps it beside the backup: left there, it would be the next
// backup a save replaces.
zel::AtomicFile::Earlier unreadForNow(const std::string&)
{
    errno = EMFILE;
    return zel::AtomicFile::Earlier::unread;
}

TEST(AtomicFile, TheOlderBackupIsJudgedBeforeItGoes)
{
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* title;
        const char* older;
        zel::AtomicFile::Judge backupJudge;
        bool killed;
        Step killedAt;
        bool committed;
        Files after;
        std::vector<std::string> keptEarlier;
    };
    const Case cases[] = {
        {"another career's backup goes", "career older", byContent, false, Step::held, true,
         {{"save.vorn", "new"}, {"save.vorn.bak", "career A"}}, {}},
        {"a later save of the writer's own is kept", "later older", byContent, false, Step::held, true,
         {{"save.vorn", "new"}, {"save.vorn.bak", "career A"}, {"save.vorn.kept", "later older"}},
         {"save.vorn.kept"}},
        {"without a backup judge it goes", "later older", zel::AtomicFile::Judge(), false, Step::held, true,
         {{"save.vorn", "new"}, {"save.vorn.bak", "career A"}}, {}},
        {"one that cannot be read fails the commit", "later older", unreadForNow, false, Step::held, false,
         {{"save.vorn", "career A"}, {"save.vorn.bak", "later older"}}, {}},
        {"killed before the earlier file is judged", "later older", byContent, true, Step::taken, false,
         {{"save.vorn", "new"}, {"save.vorn.kept", "career A"}, {"save.vorn.bak.kept", "later older"}}, {}},
        {"killed once it is off its name", "later older", byContent, true, Step::backupTaken, false,
         {{"save.vorn", "new"}, {"save.vorn.kept", "career A"}, {"save.vorn.bak.kept", "later older"}}, {}},
        {"killed once it is kept", "later older", byContent, true, Step::placed, false,
         {{"save.vorn", "new"}, {"save.vorn.bak", "career A"}, {"save.vorn.kept", "later older"}}, {}},
        {"one its reader refuses is set aside", "junk older", byContent, false, Step::held, true,
         {{"save.vorn", "new"}, {"save.vorn.bak", "career A"}, {"save.vorn.bak.refused", "junk older"}}, {}},
        {"killed once it is set aside", "junk older", byContent, true, Step::placed, false,
         {{"save.vorn", "new"}, {"save.vorn.bak", "career A"}, {"save.vorn.bak.refused", "junk older"}}, {}},
    };
    ScratchFolder scratch;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string folder = caseFolder(scratch, made);
        const std::string target = folder + "/save.vorn";
        writeFile(target, "career A");
        writeFile(target + ".bak", c.older);
        raceStep = c.killedAt;
        stopAtStep = c.killed;
        const std::string outcome = commitInChild(folder, "new", c.backupJudge);
        if (c.killed) {
            EXPECT_EQ(outcome, "");
        } else {
            std::string expected = c.committed ? "committed" : std::string("failed: ") + std::strerror(EMFILE);
            for (const std::string& kept : c.keptEarlier)
                expected += " " + kept;
            EXPECT_EQ(outcome, expected);
        }
        testing::internal::CaptureStderr();
        zel::AtomicFile::recoverLeftFiles(zel::String(target), zel::AtomicFile::Reader(wholeUnlessJunk),
                                          {target + ".bak"}, zel::AtomicFile::FreeName::takesALeftFile,
                                          zel::String(target + ".bak"));
        zel::AtomicFile::recoverLeftFiles(zel::String(target + ".bak"), zel::AtomicFile::Reader(wholeUnlessJunk),
                                          {target}, zel::AtomicFile::FreeName::staysFree);
        zel::FolderLock::releaseAll();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(contentsOf(folder), c.after);
    }
}

// A removal with a judge moves the file at the name as a commit would: only
// what the judge lets go is removed, a file to keep is kept beside the name
// (a backup has no name of its own there), one refused is set aside, and
// one that cannot be read stays.
TEST(AtomicFile, ARemovalKeepsWhatItsJudgeKeeps)
{
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* at;
        zel::AtomicFile::Judge judge;
        int error;
        Files after;
        const char* keptAs;
    };
    const Case cases[] = {
        {"own", byContent, 0, {}, ""},
        {"later", byContent, 0, {{"pending.txt.kept.4", "later"}, {"pending.txt.kept.3", "earlier"}},
         "pending.txt.kept.4"},
        {"career", byContent, 0, {{"pending.txt.kept.4", "career"}, {"pending.txt.kept.3", "earlier"}},
         "pending.txt.kept.4"},
        {"junk", byContent, 0, {{"pending.txt.refused", "junk"}}, ""},
        {"later", unreadForNow, EMFILE, {{"pending.txt", "later"}}, ""},
    };
    ScratchFolder scratch;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const std::string folder = caseFolder(scratch, made);
        const std::string target = folder + "/pending.txt";
        writeFile(target, c.at);
        if (c.keptAs[0] != '\0')
            writeFile(folder + "/pending.txt.kept.3", "earlier");
        std::string keptAs;
        testing::internal::CaptureStderr();
        EXPECT_EQ(zel::AtomicFile::remove(zel::String(target), c.judge, &keptAs), c.error);
        testing::internal::GetCapturedStderr();
        zel::FolderLock::releaseAll();
        EXPECT_EQ(contentsOf(folder), c.after);
        EXPECT_EQ(keptAs, c.keptAs[0] != '\0' ? folder + "/" + c.keptAs : std::string());
    }
}

// Left files met at a start, planted or left by kills: a file goes only when
// its bytes stand at another name; a whole file takes a free name before any
// that is damaged, empty, short or no regular file; and every other file
// stays, beside the name. A FIFO at a writer's name is nobody's, and a link
// at a kept name keeps no bytes.
TEST(AtomicFile, RecoveryDecidesByTheBytesOfEachFile)
{
    struct Case {
        const char* title;
        std::map<std::string, std::string> before;  // "(fifo)" makes a FIFO
        std::map<std::string, std::string> after;
        // The largest file the reader takes.
        std::uint64_t largest = UINT64_MAX;
    };
    const Case cases[] = {
        {"a damaged taken file does not take the name from a whole new one",
         {{"save.vorn.taken.AAAAAA", "junk"}, {"save.vorn.new.BBBBBB", "career new"}},
         {{"save.vorn", "career new"}, {"save.vorn.refused", "junk"}}},
        {"nor does an empty one",
         {{"save.vorn.taken.AAAAAA", ""}, {"save.vorn.new.BBBBBB", "career new"}},
         {{"save.vorn", "career new"}, {"save.vorn.refused", ""}}},
        {"nor a FIFO, which stays",
         {{"save.vorn.taken.AAAAAA", "(fifo)"}, {"save.vorn.new.BBBBBB", "career new"}},
         {{"save.vorn", "career new"}, {"save.vorn.taken.AAAAAA", "(fifo)"}}},
        {"the new save asked for before an older whole one",
         {{"save.vorn.taken.AAAAAA", "career old"}, {"save.vorn.new.BBBBBB", "career new"}},
         {{"save.vorn", "career new"}, {"save.vorn.kept", "career old"}}},
        {"a whole taken file before a damaged new one",
         {{"save.vorn.taken.AAAAAA", "career old"}, {"save.vorn.new.BBBBBB", "junk"}},
         {{"save.vorn", "career old"}, {"save.vorn.refused", "junk"}}},
        {"only damaged files leave the name free",
         {{"save.vorn.taken.AAAAAA", "junk"}},
         {{"save.vorn.refused", "junk"}}},
        {"whole files beside a name that stands are kept, in turn",
         {{"save.vorn", "career B"}, {"save.vorn.kept", "earlier kept"}, {"save.vorn.new.AAAAAA", "career new"},
          {"save.vorn.replaced.BBBBBB", "career old"}},
         {{"save.vorn", "career B"}, {"save.vorn.kept", "earlier kept"}, {"save.vorn.kept.2", "career new"},
          {"save.vorn.kept.3", "career old"}}},
        {"bytes that stand at another name go",
         {{"save.vorn", "career B"}, {"save.vorn.bak", "career A"}, {"save.vorn.new.AAAAAA", "career B"},
          {"save.vorn.replaced.BBBBBB", "career A"}, {"save.vorn.taken.CCCCCC", "junk"},
          {"save.vorn.refused", "junk"}},
         {{"save.vorn", "career B"}, {"save.vorn.bak", "career A"}, {"save.vorn.refused", "junk"}}},
        {"two left files of the same bytes are one",
         {{"save.vorn.new.AAAAAA", "career new"}, {"save.vorn.taken.BBBBBB", "career new"}},
         {{"save.vorn", "career new"}}},
        {"a whole file fills the free name before its bytes make it a copy of the backup",
         {{"save.vorn.bak", "career A"}, {"save.vorn.new.AAAAAA", "career A"}, {"save.vorn.taken.BBBBBB", "career A"}},
         {{"save.vorn", "career A"}, {"save.vorn.bak", "career A"}}},
        {"a file past the largest its reader takes is not read, not even to find it a copy",
         {{"save.vorn.bak", "career A, long"}, {"save.vorn.new.AAAAAA", "career A, long"}},
         {{"save.vorn.bak", "career A, long"}, {"save.vorn.refused", "career A, long"}},
         10},
        {"a link at the backup's name holds no bytes of its own, not even those it leads to",
         {{"save.vorn.new.AAAAAA", "career new"}, {"save.vorn.bak", "(link)save.vorn.new.AAAAAA"}},
         {{"save.vorn", "career new"}, {"save.vorn.bak", "(link)save.vorn.new.AAAAAA"}}},
        {"a file of the player's own is none of the kept names, whatever its name begins with",
         {{"save.vorn", "career B"}, {"save.vorn.kept-mine", "career new"},
          {"save.vorn.refused\x1b]0;title\x07", "career old"}, {"save.vorn.new.AAAAAA", "career new"},
          {"save.vorn.replaced.BBBBBB", "career old"}},
         {{"save.vorn", "career B"}, {"save.vorn.kept-mine", "career new"},
          {"save.vorn.refused\x1b]0;title\x07", "career old"}, {"save.vorn.kept", "career new"},
          {"save.vorn.kept.2", "career old"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder folder;
        for (const auto& file : c.before) {
            if (file.second == "(fifo)")
                ASSERT_EQ(::mkfifo((folder / file.first).c_str(), 0600), 0);
            else if (file.second.rfind("(link)", 0) == 0)
                ASSERT_EQ(::symlink(file.second.substr(6).c_str(), (folder / file.first).c_str()), 0);
            else
                writeFile(folder / file.first, file.second);
        }
        testing::internal::CaptureStderr();
        zel::AtomicFile::recoverLeftFiles(zel::String(folder / "save.vorn"),
                                          zel::AtomicFile::Reader(wholeUnlessJunk, c.largest),
                                          {folder / "save.vorn.bak"});
        const std::string log = testing::internal::GetCapturedStderr();
        std::map<std::string, std::string> after;
        for (const std::string& name : entriesOf(folder.path)) {
            struct stat info {};
            ::lstat((folder / name).c_str(), &info);
            char link[256] = {};
            if (S_ISLNK(info.st_mode) && ::readlink((folder / name).c_str(), link, sizeof link - 1) > 0)
                after[name] = "(link)" + std::string(link);
            else
                after[name] = S_ISFIFO(info.st_mode) ? "(fifo)" : readFile(folder / name);
        }
        EXPECT_EQ(after, c.after) << log;
        EXPECT_EQ(log.find('\x1b'), std::string::npos);
    }
}

// Left files are kept under names past the highest already in use beside
// the target, whole ones as kept, others as refused.
TEST(AtomicFile, RecoveryKeepsLeftFilesPastTheNamesInUse)
{
    ScratchFolder folder;
    const std::string target = folder / "save.vorn";
    writeFile(target, "career B");
    writeFile(target + ".kept", "earlier kept");
    const std::map<std::string, std::string> left = {
        {"save.vorn.new.AAAAAA", "career new"}, {"save.vorn.taken.BBBBBB", "junk"},
        {"save.vorn.replaced.CCCCCC", "career old"}};
    for (const auto& file : left)
        writeFile(folder / file.first, file.second);
    testing::internal::CaptureStderr();
    const zel::AtomicFile::Recovery done =
        zel::AtomicFile::recoverLeftFiles(zel::String(target), zel::AtomicFile::Reader(wholeUnlessJunk));
    testing::internal::GetCapturedStderr();
    zel::FolderLock::releaseAll();
    std::vector<std::string> made = done.kept;
    made.insert(made.end(), done.refused.begin(), done.refused.end());
    EXPECT_EQ(std::set<std::string>(made.begin(), made.end()),
              (std::set<std::string>{target + ".kept.2", target + ".kept.3", target + ".refused"}));
}

// Another process holds the folder (a second copy of the program): nothing
// here writes, removes or recovers a file in it, and what stands stays.
TEST(AtomicFile, NothingIsWrittenInAFolderAnotherProcessHolds)
{
    ScratchFolder folder;
    const std::string target = folder / "prefs.dat";
    writeFile(target, "theirs");
    writeFile(target + ".new.AAAAAA", "their write");
    // A lock on another opening of the folder is another holder, as another
    // process's is.
    const int theirs = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(theirs, 0);
    ASSERT_EQ(::flock(theirs, LOCK_EX | LOCK_NB), 0);
    {
        EXPECT_EQ(zel::FolderLock::take(folder.path).state, zel::FolderLock::State::heldElsewhere);
        testing::internal::CaptureStderr();
        zel::AtomicFile out{zel::String(target)};
        EXPECT_FALSE(out.write("mine", 4));
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.getReason(), zel::FolderLock::heldByOtherReason) << "a lock without the program's mark";
        EXPECT_NE(zel::AtomicFile::remove(zel::String(target)), 0);
        EXPECT_TRUE(zel::AtomicFile::recoverLeftFiles(zel::String(target)).placed.empty());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(contentsOf(folder.path),
                  (std::map<std::string, std::string>{{"prefs.dat", "theirs"}, {"prefs.dat.new.AAAAAA", "their write"}}));
    }
    ::close(theirs);
    EXPECT_EQ(zel::FolderLock::take(folder.path).state, zel::FolderLock::State::held);
    zel::FolderLock::releaseAll();
}

// Two programs storing one file at once, each judging what it finds there:
// a writer never takes another's files for a dead run's, so every store
// succeeds, and the file is whole. The children share their parent's hold of
// the folder, as a program that keeps no lock would write beside another.
TEST(AtomicFile, TwoWritersOfOneFileBothSucceed)
{
    ScratchFolder folder;
    const std::string target = folder / "save.vorn";
    writeFile(target, "own earlier");
    ASSERT_EQ(zel::FolderLock::take(folder.path).state, zel::FolderLock::State::held);
    // Both children are forked before either is waited for: they store at once.
    std::vector<pid_t> writers;
    for (const char* bytes : {"own A", "own B"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < 200; ++i) {
                zel::AtomicFile out{zel::String(target)};
                out.write(bytes, std::strlen(bytes));
                if (!out.commit(byContent, zel::String(target + ".bak")))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        writers.push_back(child);
    }
    for (const pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a store failed, status " << status;
    }
    zel::FolderLock::releaseAll();
    const std::string now = readFile(target);
    EXPECT_TRUE(now == "own A" || now == "own B") << now;
}

// A refused file's note holds for bytes: what is set aside is the file the
// writer took from the name and found to hold them, whatever stood at the
// name when the note was looked at.
TEST(AtomicFile, OnlyTheRefusedBytesTakenAsideAreSetAside)
{
    ScratchFolder scratch;
    int cases = 0;
    for (const FileSystem& fileSystem : fileSystems) {
        for (const Step step : {Step::closed, Step::taken, Step::judged}) {
            SCOPED_TRACE(std::string(fileSystem.title) + ", step " + std::to_string(static_cast<int>(step)));
            const std::string folder = caseFolder(scratch, cases);
            const std::string target = folder + "/prefs.dat";
            writeFile(target, "BAD!");
            zel::RefusedFiles::note(zel::String(target));
            LackingGuard lacking(fileSystem.lacking);
            StepHookGuard hook(putNewcomer);
            raceStep = step;
            newcomer = "GOOD";
            testing::internal::CaptureStderr();
            EXPECT_TRUE(zel::AtomicFile::replace(zel::String(target), "new", 3));
            testing::internal::GetCapturedStderr();
            std::map<std::string, std::string> expected{{"prefs.dat", "new"}};
            // Renamed over the refused file before the writer took it, the
            // newcomer is what was judged: other bytes, so it is replaced.
            if (step != Step::closed)
                expected["prefs.dat.refused"] = "BAD!";
            EXPECT_EQ(contentsOf(folder), expected);
            EXPECT_FALSE(zel::RefusedFiles::isNoted(zel::String(target)));
        }
    }
}

// A link at the target holds no bytes of its own: what it leads to may be the
// older backup itself, which goes once the new file is in, or any file that
// changes or goes later. Judged as the backup for the career it leads to, it
// is set aside as it is, and the backup keeps its bytes.
TEST(AtomicFile, ALinkAtTheTargetNeverBecomesTheBackup)
{
    struct Case {
        const char* title;
        const char* leadsTo;
    };
    const Case cases[] = {
        {"to the backup", "save.vorn.bak"},
        {"to another career beside it", "save.other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder folder;
        writeFile(folder / "save.vorn.bak", "career older");
        writeFile(folder / "save.other", "career other");
        ASSERT_EQ(::symlink(c.leadsTo, (folder / "save.vorn").c_str()), 0);
        const std::string ledTo = readFile(folder / c.leadsTo);
        zel::AtomicFile out(zel::String(folder / "save.vorn"));
        out.write("career new", 10);
        testing::internal::CaptureStderr();
        const bool stored = out.commit(byContent, zel::String(folder / "save.vorn.bak"));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(stored) << log;
        EXPECT_FALSE(out.keptBackup());
        struct stat info {};
        ASSERT_EQ(::lstat((folder / "save.vorn.bak").c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(contentsOf(folder.path),
                  (std::map<std::string, std::string>{{"save.other", "career other"},
                                                      {"save.vorn", "career new"},
                                                      {"save.vorn.bak", "career older"},
                                                      {"save.vorn.refused", ledTo}}))
            << log;
        char target[64] = {};
        const ssize_t length = ::readlink((folder / "save.vorn.refused").c_str(), target, sizeof target);
        EXPECT_EQ(std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0), c.leadsTo);
    }
}

// Copy 1 saves through "one/Saves", a link to folder A; another copy holds
// folder B, where another career's save and backup lie. The link re-pointed
// to B (a new link renamed over it) after copy 1 took A can lead nothing of
// copy 1 into B: every file call works in the folder whose lock was checked,
// and a store whose path leads elsewhere by the time the new file is to take
// its name fails and says so, A as it was, its older backup too.
class LinkedSaves {
public:
    LinkedSaves()
        : a(scratch / "A"), b(scratch / "B"), link(scratch / "one/Saves")
    {
        ::mkdir(a.c_str(), 0777);
        ::mkdir(b.c_str(), 0777);
        ::mkdir((scratch / "one").c_str(), 0777);
        pointTo(a);
        writeFile(b + "/save.vorn", "career B");
        writeFile(b + "/save.vorn.bak", "career B older");
        writeFile(b + "/pending.txt", "their mission");
        theirs = ::open(b.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        held = theirs >= 0 && ::flock(theirs, LOCK_EX | LOCK_NB) == 0;
        bBefore = contentsOf(b);
    }
    ~LinkedSaves()
    {
        if (theirs >= 0)
            ::close(theirs);
        zel::FolderLock::releaseAll();
    }

    // As a player's tool would: never a moment without a link.
    void pointTo(const std::string& folder) const
    {
        const std::string fresh = link + ".n";
        ::unlink(fresh.c_str());
        if (::symlink(folder.c_str(), fresh.c_str()) == 0)
            std::rename(fresh.c_str(), link.c_str());
    }

    std::string through(const std::string& name) const { return link + "/" + name; }

    ScratchFolder scratch;
    const std::string a, b, link;
    int theirs = -1;
    bool held = false;
    std::map<std::string, std::string> bBefore;
};

LinkedSaves* attacked = nullptr;
Step attackStep = Step::held;

void repointAtStep(Step step, const std::string&)
{
    if (attacked != nullptr && step == attackStep)
        attacked->pointTo(attacked->b);
}

const char* const movedAway = "its folder was moved or replaced while it was written: the path leads elsewhere now";

TEST(AtomicFile, ALinkRepointedMidStoreLeadsNothingIntoAnotherFolder)
{
    const Step everyStep[] = {Step::held,   Step::closed, Step::waiting,  Step::taken,
                              Step::judged, Step::placed, Step::committed};
    for (const FileSystem& fileSystem : fileSystems) {
        for (const Step step : everyStep) {
            for (const bool judgedStore : {true, false}) {
                // Only these steps come before an unjudged store's rename.
                if (!judgedStore && step != Step::held && step != Step::closed)
                    continue;
                SCOPED_TRACE(std::string(fileSystem.title) + ", step " + std::to_string(static_cast<int>(step)) +
                             (judgedStore ? ", judged" : ", unjudged"));
                LinkedSaves saves;
                ASSERT_TRUE(saves.held);
                writeFile(saves.a + "/save.vorn", "career A");
                writeFile(saves.a + "/save.vorn.bak", "career A older");
                const std::map<std::string, std::string> aBefore = contentsOf(saves.a);
                LackingGuard lacking(fileSystem.lacking);
                attacked = &saves;
                attackStep = step;
                StepHookGuard hook(repointAtStep);
                testing::internal::CaptureStderr();
                zel::AtomicFile out{zel::String(saves.through("save.vorn"))};
                out.write("career new", 10);
                const bool stored = judgedStore
                                        ? out.commit(byContent, zel::String(saves.through("save.vorn.bak")))
                                        : out.commit();
                const std::string log = testing::internal::GetCapturedStderr();
                attacked = nullptr;
                EXPECT_EQ(contentsOf(saves.b), saves.bBefore) << log;
                if (step == Step::committed) {
                    EXPECT_TRUE(stored) << log;
                    EXPECT_EQ(contentsOf(saves.a),
                              (std::map<std::string, std::string>{{"save.vorn", "career new"},
                                                                  {"save.vorn.bak", "career A"}}));
                    continue;
                }
                EXPECT_FALSE(stored);
                EXPECT_EQ(out.getReason(), movedAway);
                EXPECT_NE(log.find(std::string("cannot rename ") + saves.a + "/save.vorn."), std::string::npos) << log;
                EXPECT_EQ(log.find("/proc/"), std::string::npos) << log;
                EXPECT_EQ(contentsOf(saves.a), aBefore) << log;
            }
        }
    }
}

// A removal and a recovery through the same link: each works in the folder
// held, or does nothing where the path has led elsewhere since.
TEST(AtomicFile, ALinkRepointedMidRemovalOrRecoveryLeavesTheOtherFolderAlone)
{
    {
        SCOPED_TRACE("removal");
        LinkedSaves saves;
        ASSERT_TRUE(saves.held);
        writeFile(saves.a + "/pending.txt", "our mission");
        attacked = &saves;
        attackStep = Step::held;
        StepHookGuard hook(repointAtStep);
        testing::internal::CaptureStderr();
        const int refused = zel::AtomicFile::remove(zel::String(saves.through("pending.txt")));
        const bool keptMission = pathExists(saves.a + "/pending.txt");
        attacked = nullptr;
        saves.pointTo(saves.a);
        const int removed = zel::AtomicFile::remove(zel::String(saves.through("pending.txt")));
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(keptMission);
        EXPECT_NE(refused, 0);
        EXPECT_EQ(removed, 0);
        EXPECT_EQ(contentsOf(saves.b), saves.bBefore);
        EXPECT_TRUE(entriesOf(saves.a).empty());
    }
    // Re-pointed once everything is held, and while the left files are read.
    enum class When { held, reading };
    for (const When when : {When::held, When::reading}) {
        SCOPED_TRACE("recovery, " + std::to_string(static_cast<int>(when)));
        LinkedSaves saves;
        ASSERT_TRUE(saves.held);
        const std::map<std::string, std::string> left = {{"save.vorn.new.AAAAAA", "career new"},
                                                         {"save.vorn.taken.BBBBBB", "junk"},
                                                         {"save.vorn.tmp.CCCCCC", "half"}};
        for (const auto& file : left)
            writeFile(saves.a + "/" + file.first, file.second);
        attacked = &saves;
        attackStep = when == When::held ? Step::held : Step::committed;
        StepHookGuard hook(repointAtStep);
        std::vector<std::string> read;
        testing::internal::CaptureStderr();
        const zel::AtomicFile::Recovery done = zel::AtomicFile::recoverLeftFiles(
            zel::String(saves.through("save.vorn")),
            zel::AtomicFile::Reader([&](const std::string& file) {
                read.push_back(file);
                if (when == When::reading)
                    saves.pointTo(saves.b);
                return wholeUnlessJunk(file);
            }),
            {saves.through("save.vorn.bak")});
        const std::string log = testing::internal::GetCapturedStderr();
        attacked = nullptr;
        EXPECT_EQ(contentsOf(saves.b), saves.bBefore) << log;
        EXPECT_EQ(log.find("/proc/"), std::string::npos) << log;
        if (when == When::held) {
            EXPECT_EQ(contentsOf(saves.a), left) << log;
            continue;
        }
        EXPECT_EQ(contentsOf(saves.a), (std::map<std::string, std::string>{{"save.vorn", "career new"},
                                                                          {"save.vorn.refused", "junk"}}))
            << log;
        EXPECT_EQ(done.placed, saves.through("save.vorn.new.AAAAAA"));
        EXPECT_FALSE(read.empty());
    }
}

// A thread re-points the link back and forth while copy 1 stores, removes
// and recovers again and again: B keeps its bytes, nothing of copy 1 lands
// there, and A holds the last store that said it saved, with the one before
// as its backup.
TEST(AtomicFile, ALinkRepointedDuringManyWritesLeadsNothingIntoAnotherFolder)
{
    LinkedSaves saves;
    ASSERT_TRUE(saves.held);
    writeFile(saves.a + "/save.vorn", "career 0");
    std::atomic<bool> stop{false};
    std::thread repointing([&] {
        while (!stop) {
            saves.pointTo(saves.b);
            saves.pointTo(saves.a);
        }
    });
    std::vector<std::string> saved = {"career 0"};
    std::vector<std::string> reasons;
    testing::internal::CaptureStderr();
    for (int i = 1; i <= 300; ++i) {
        const std::string bytes = "career " + std::to_string(i);
        zel::AtomicFile out{zel::String(saves.through("save.vorn"))};
        out.write(bytes.data(), bytes.size());
        if (out.commit(byContent, zel::String(saves.through("save.vorn.bak"))))
            saved.push_back(bytes);
        else
            reasons.push_back(out.getReason());
        zel::AtomicFile::replace(zel::String(saves.through("pending.txt")), "our mission", 11);
        zel::AtomicFile::remove(zel::String(saves.through("pending.txt")));
        writeFile(saves.a + "/mission.txt.new.AAAAAA", "our mission");
        zel::AtomicFile::recoverLeftFiles(zel::String(saves.through("mission.txt")),
                                          zel::AtomicFile::Reader(wholeUnlessJunk));
    }
    stop = true;
    repointing.join();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(contentsOf(saves.b), saves.bBefore);
    std::map<std::string, std::string> expected{{"save.vorn", saved.back()}};
    if (saved.size() > 1)
        expected["save.vorn.bak"] = saved[saved.size() - 2];
    std::map<std::string, std::string> saveFiles = contentsOf(saves.a);
    for (auto file = saveFiles.begin(); file != saveFiles.end();)
        file = file->first.rfind("save.vorn", 0) == 0 ? std::next(file) : saveFiles.erase(file);
    EXPECT_EQ(saveFiles, expected) << saved.size() - 1 << " stores saved";
    // Led to B at a take, the store is refused there: another holds it.
    const std::set<std::string> said = {movedAway, zel::FolderLock::heldByCopyReason,
                                        zel::FolderLock::heldByOtherReason, zel::FolderLock::heldByEitherReason};
    for (const std::string& reason : reasons)
        EXPECT_EQ(said.count(reason), 1u) << reason;
    EXPECT_EQ(log.find("/proc/"), std::string::npos);
}

} // namespace

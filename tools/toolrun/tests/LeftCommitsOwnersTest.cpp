#include "toolrun/LeftCommits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TestSupport.h"
#include "support/ScratchFolder.h"
#include "toolrun/OutputFiles.h"
#include "toolrun/Stage.h"
#include "toolrun/StageRecord.h"
#include "toolrun/tests/KilledRun.h"
#include "toolrun/tests/SetOfFiles.h"
#include "toolrun/tests/StageTrees.h"

// What stands at a stage's name, and whose it is: another user's stage, a
// folder without the writer's record, a stage an earlier version left, and
// what is put at the name of a set's stage once its share there is gone.
namespace {

namespace fs = std::filesystem;
using toolruntest::become;
using toolruntest::Contents;
using toolruntest::contentsOf;
using toolruntest::nobody;
using toolruntest::SetOfFiles;
using toolruntest::stageIn;
using toolruntest::treeOf;

// One user's commit killed at a step, in a folder all may write: another
// user's next run may read the stage's records (it is made 0711, its plan
// and part 0644), but not its new/ (0700); root can open any. Either way the
// stage is another user's, which no run of his mends: the run names it and
// leaves it as it is. It writes where it writes no name of the stage's set
// that may be half in; where it would, it writes nothing and says why, and
// where the stage's record cannot be read, as an earlier version made it,
// it writes nothing in that folder. The stage's owner's next run then finds
// it as it was and finishes or removes it as its run decided; where the
// other user wrote a name of its set meanwhile, it puts the set back, and
// that name keeps the other user's file.
TEST(LeftCommits, AStageOfAnotherUsersIsNamedAndLeftAsItIsAndTheRunGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make the stages of two users";
    struct Case {
        const char* title;
        uid_t maker;
        uid_t runner;
        mode_t folderMode;
        mode_t stageMode;  // 0: as its run made it
        const char* killedAt;
        int occurrence;
        bool decided;
        const char* written;  // by the other user's run
        const char* refused;  // why the other user's run writes nothing, after the file's path; nullptr: it writes
        mode_t makersUmask = 022;
    };
    const char* const halfIn =
        ": a name of a set a killed run had begun to give its files: {} is another user's (user ";
    const char* const unread = ": another user's folder stands at a stage's name in its folder, {} (of user 0), "
                               "whose record this user cannot read: it may be a stage whose killed run had begun to "
                               "give this name its file, or a folder put there that no run made; no run of this "
                               "user's writes in that folder while it stands: a run of that user's finishes or "
                               "removes a stage of its own, and that user or an administrator can remove any other";
    const Case cases[] = {
        {"root's stage, decided, one name taken", 0, nobody, 0777, 0, "take a name", 2, true, "next.txt", nullptr},
        {"root's stage opened to all but its new/", 0, nobody, 0777, 0755, "take a name", 2, true, "next.txt",
         nullptr},
        {"root's stage in a folder with the sticky bit", 0, nobody, 01777, 0, "take a name", 2, true, "next.txt",
         nullptr},
        {"root's stage, killed before its decision", 0, nobody, 0777, 0, "write the part", 1, false, "next.txt",
         nullptr},
        {"root's stage, killed before its decision, a name of its set written", 0, nobody, 0777, 0,
         "write the part", 1, false, "kept.txt", nullptr},
        {"another user's stage found by root", nobody, 0, 0777, 0, "take a name", 2, true, "next.txt", nullptr},
        {"root's stage, decided, none of its names taken, one written", 0, nobody, 0777, 0, "take a name", 1, true,
         "kept.txt", nullptr},
        {"root's stage, one name taken, another written", 0, nobody, 0777, 0, "take a name", 2, true, "kept.txt",
         halfIn},
        {"another user's stage found by root, one name taken, another written", nobody, 0, 0777, 0, "take a name",
         2, true, "kept.txt", halfIn},
        // Its owner's run would put the set back for the name written, all
        // but that name: a file read from the set's and written there would
        // stand among names without the set's bytes.
        {"root's stage, every name taken, one written", 0, nobody, 0777, 0, "remove the record of the stage", 1, true,
         "kept.txt", halfIn},
        {"root's stage only its user may pass through, as an earlier version made it", 0, nobody, 0777, 0700,
         "take a name", 2, true, "next.txt", unread},
        // A user whose umask closes what he makes to others (077, 027) still
        // leaves stages whose records another user reads.
        {"root's stage made under umask 077, killed before its decision", 0, nobody, 0777, 0, "write the part", 1,
         false, "next.txt", nullptr, 077},
        {"root's stage made under umask 027, decided, one name taken", 0, nobody, 0777, 0, "take a name", 2, true,
         "next.txt", nullptr, 027},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
        const SetOfFiles set = toolruntest::setIn(scratch.path, false);
        const fs::path& folder = set.folders[0];
        const auto plant = [&] {
            set.plant();
            ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
            for (const auto& file : set.before[0])
                ASSERT_EQ(::chown((folder / file.first).c_str(), c.maker, c.maker), 0);
        };
        const auto makersCommit = [&] {
            ::umask(c.makersUmask);
            if (become(c.maker))
                set.commitAll();
        };
        plant();
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, makersCommit);
        ASSERT_EQ(steps.back(), "done");
        const int stop = toolruntest::indexOf(steps, c.killedAt, c.occurrence);
        ASSERT_GT(stop, 0);
        plant();
        toolruntest::runUntilKilled(stop, makersCommit);
        const std::string stage = stageIn(folder);
        ASSERT_FALSE(stage.empty());
        if (c.stageMode != 0) {
            ASSERT_EQ(::chmod((folder / stage).c_str(), c.stageMode), 0);
        }
        const Contents killed = contentsOf(folder);
        const std::map<std::string, std::string> stageTree = treeOf(folder / stage);

        const std::string next = (folder / c.written).string();
        const std::string said = platformtest::inChild([&]() -> std::string {
            if (!become(c.runner))
                return "skip";
            OutputFiles out;
            out.add(next, "next");
            std::string error;
            testing::internal::CaptureStderr();
            const bool committed = out.commit(error);
            return (committed ? "written\n" : "not written: " + error + "\n") + testing::internal::GetCapturedStderr();
        });
        if (said == "skip")
            GTEST_SKIP() << "the child cannot become another user";
        const std::string named =
            (folder / stage).string() + ": left as it is: it is another user's, and no run of this user's mends it\n";
        if (c.refused == nullptr) {
            EXPECT_EQ(said, "written\n" + named);
        } else {
            std::string refused = c.refused;
            refused.replace(refused.find("{}"), 2, (folder / stage).string());
            EXPECT_EQ(said.rfind("not written: " + next + refused, 0), 0u) << said;
            EXPECT_NE(said.find("; no file was written\n" + named), std::string::npos) << said;
        }
        Contents expected = killed;
        if (c.refused == nullptr)
            expected[c.written] = "next";
        EXPECT_EQ(contentsOf(folder), expected);
        EXPECT_EQ(treeOf(folder / stage), stageTree);
        const bool changedItsSet = c.refused == nullptr && set.after[0].count(c.written) != 0;

        if (c.stageMode != 0) {
            ASSERT_EQ(::chmod((folder / stage).c_str(), 0711), 0);
        }
        const std::string owners = platformtest::inChild([&]() -> std::string {
            if (!become(c.maker))
                return "cannot become the stage's owner";
            std::string error;
            std::string saidByOwner;
            return toolruntest::nextRunTakes(set, error, saidByOwner) ? std::string() : error;
        });
        EXPECT_EQ(owners, "");
        expected = c.decided && !changedItsSet ? set.after[0] : set.before[0];
        if (c.refused == nullptr)
            expected[c.written] = "next";
        EXPECT_EQ(contentsOf(folder), expected);
    }
}

// A folder of this user's at a stage's name is taken for a stage only where
// it holds a whole record the writer writes and no other user may write in
// it: one renamed there by another user (who may rename in a folder all may
// write, but not remove what lies in this user's own) is named, left as it
// is, and the run writes. From a stage of the writer's, only the names its
// record gives are removed, never what else lies in it; an empty folder loses
// nothing by going.
TEST(LeftCommits, AFolderAtAStageNameIsClearedOnlyOfWhatItsRecordNames)
{
    enum class Kind { noRecord, openToAll, recordWithOthers, empty };
    struct Case {
        const char* title;
        Kind kind;
        const char* said;  // after the folder's path, which stands for {} in it
        std::vector<std::string> removed;
    };
    const Case cases[] = {
        {"a folder of new/, old/, a part of no form and notes", Kind::noRecord,
         ": left as it is: it holds no record of a commit, and may be somebody's\n", {}},
        // Written, as the set took no name: it is dropped, as the words say.
        {"a stage of the writer's that all may write in", Kind::openToAll,
         ": left as it is: others may write in it, and no run mends it until it is closed to them: where only a "
         "copy, or a disk that keeps no modes, opened it, close it (chmod -R go-w {}), and the next run mends it; "
         "none of its names holds a file of its set, and a run that writes one of them before it is mended drops "
         "that set\n",
         {}},
        {"a stage of the writer's holding files it did not make", Kind::recordWithOthers,
         ": what a killed run left there cannot all be removed, and stays\n",
         {"new/a.txt", "old/a.txt", "part", "old"}},
        {"an empty folder", Kind::empty, ": removed, an empty folder\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        const fs::path folder = fs::path(scratch.path) / "out";
        fs::create_directories(folder);
        const std::string name = Stage::freshName();
        const fs::path planted = folder / name;
        if (c.kind == Kind::noRecord) {
            fs::create_directories(planted / "new");
            fs::create_directories(planted / "old");
            std::ofstream(planted / "new" / "a.txt") << "a";
            std::ofstream(planted / "old" / "b.txt") << "b";
            std::ofstream(planted / "part") << "part of a plan";
            std::ofstream(planted / "notes.txt") << "notes";
        } else if (c.kind == Kind::empty) {
            fs::create_directories(planted);
        } else {
            const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(at, 0);
            {
                Stage stage(at, name);
                int failure = 0;
                Stage::Part part;
                Stage::Entry entry;
                entry.name = "a.txt";
                std::ofstream(folder / "a.txt") << "old a";
                ASSERT_TRUE(stage.make({"a.txt"}, failure)) << failure;
                ASSERT_TRUE(stage.write("new a", entry, failure)) << failure;
                stage.keep(entry);
                part.entries.push_back(entry);
                ASSERT_TRUE(stage.writePart(part, failure)) << failure;
            }
            ::close(at);
            std::ofstream(planted / "new" / "b.txt") << "b";
            std::ofstream(planted / "notes.txt") << "notes";
            if (c.kind == Kind::openToAll) {
                ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
            }
        }
        const std::map<std::string, std::string> before = treeOf(planted);

        OutputFiles out;
        out.add((folder / "next.txt").string(), "next");
        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(out.commit(error)) << error;
        const std::string said = testing::internal::GetCapturedStderr();
        std::string expectedSaid = c.said;
        if (expectedSaid.find("{}") != std::string::npos)
            expectedSaid.replace(expectedSaid.find("{}"), 2, planted.string());
        EXPECT_EQ(said, planted.string() + expectedSaid);
        EXPECT_EQ(toolruntest::readFile(folder / "next.txt"), "next");
        std::map<std::string, std::string> expected = before;
        for (const std::string& removed : c.removed)
            expected.erase(removed);
        if (c.kind == Kind::empty) {
            EXPECT_FALSE(fs::exists(planted));
        } else {
            EXPECT_EQ(treeOf(planted), expected);
        }
    }
}

// A stage an earlier version left has no plan: one with its part is known by
// the part and mended as its run decided; one killed before its part was
// written tells nothing of whose it is, and is named and left as it is.
TEST(LeftCommits, AStageWithoutAPlanIsMendedByItsPartAlone)
{
    struct Case {
        const char* title;
        const char* killedAt;
        int occurrence;
        bool finished;
    };
    const Case cases[] = {
        {"decided, one name taken", "take a name", 2, true},
        {"killed before its part was written", "write the part", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        const SetOfFiles set = toolruntest::setIn(scratch.path, false);
        const fs::path& folder = set.folders[0];
        const auto fullRun = [&] { set.commitAll(); };
        set.plant();
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
        set.plant();
        toolruntest::runUntilKilled(toolruntest::indexOf(steps, c.killedAt, c.occurrence), fullRun);
        const std::string stage = stageIn(folder);
        ASSERT_FALSE(stage.empty());
        ASSERT_TRUE(fs::remove(folder / stage / "plan"));
        const std::map<std::string, std::string> left = treeOf(folder / stage);
        std::string error;
        std::string said;
        EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
        if (c.finished) {
            EXPECT_NE(said.find("finished the commit a killed run had begun"), std::string::npos) << said;
            EXPECT_EQ(contentsOf(folder), set.after[0]);
        } else {
            EXPECT_EQ(said, (folder / stage).string() +
                                ": left as it is: it holds no record of a commit, and may be somebody's\n");
            EXPECT_EQ(treeOf(folder / stage), left);
        }
    }
}

// What another user, or anybody, puts at the name of a set's stage in one of
// its folders, once that folder's share is gone, stands for no share of the
// set, whoever may write in it, where it holds no record of the set: the
// lead's record is not kept for it (and every later run told the set
// was finished again), nor does a follower's share take it for its lead's
// stage: it is a share whose lead's folder holds nothing of its set. The
// entry is left as it is.
TEST(LeftCommits, AnEntryAtTheStageNameOfASetStandsForNoShareOfIt)
{
    enum class Planted { anotherUsersFolder, file, folderWithoutRecord, openFolderWithoutRecord };
    struct Case {
        const char* title;
        Planted planted;
        bool inFollower;  // the lead's share is left, or the follower's
    };
    const Case cases[] = {
        {"another user's folder where the follower's share was", Planted::anotherUsersFolder, true},
        {"a file where the follower's share was", Planted::file, true},
        {"a folder others may write in, without a record, where the follower's share was",
         Planted::openFolderWithoutRecord, true},
        {"another user's folder where the lead's stage was", Planted::anotherUsersFolder, false},
        {"a file where the lead's stage was", Planted::file, false},
        {"a folder without a record where the lead's stage was", Planted::folderWithoutRecord, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.planted == Planted::anotherUsersFolder && ::geteuid() != 0)
            continue;  // only root can give a folder to another user
        for (const bool holdingBoth : {false, true}) {
            SCOPED_TRACE(holdingBoth ? "the next run holds both folders" : "the next run holds one folder");
            testsupport::ScratchFolder scratch;
            ASSERT_FALSE(scratch.path.empty());
            const SetOfFiles set = toolruntest::setIn(scratch.path, true);
            set.plant();
            const std::size_t follower = set.takenLast();
            const std::size_t lead = 1 - follower;
            const auto fullRun = [&] { set.commitAll(); };
            const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
            ASSERT_EQ(steps.back(), "done");
            set.plant();
            const std::size_t emptied = c.inFollower ? follower : lead;
            const std::size_t left = c.inFollower ? lead : follower;
            const auto runIn = [&](std::size_t only) {
                SetOfFiles one = set;
                one.folders = {set.folders[only]};
                std::string error;
                std::string said;
                EXPECT_TRUE(toolruntest::nextRunTakes(one, error, said)) << error;
            };
            const std::string stage = [&] {
                // Killed once the lead's names are taken: a run that holds the
                // lead's folder alone keeps its record for the follower's
                // share, which a run that holds that folder alone finishes.
                // Before the decision, a run that holds the lead's folder
                // alone keeps its record too: the lead's share goes by hand,
                // as a backup put back over its folder takes it.
                if (c.inFollower) {
                    const int leadNames = static_cast<int>(set.after[lead].size());
                    toolruntest::runUntilKilled(toolruntest::indexOf(steps, "take a name", leadNames + 1), fullRun);
                    runIn(lead);
                    runIn(follower);
                    return stageIn(set.folders[left]);
                }
                toolruntest::runUntilKilled(toolruntest::indexOf(steps, "decide"), fullRun);
                const std::string name = stageIn(set.folders[left]);
                fs::remove_all(set.folders[lead] / name);
                return name;
            }();
            ASSERT_FALSE(stage.empty());
            ASSERT_EQ(stageIn(set.folders[emptied]), "");
            const fs::path planted = set.folders[emptied] / stage;
            if (c.planted == Planted::file) {
                std::ofstream(planted) << "somebody's";
            } else {
                fs::create_directories(planted);
                std::ofstream(planted / "notes.txt") << "somebody's";
                if (c.planted == Planted::anotherUsersFolder) {
                    ASSERT_EQ(::chown(planted.c_str(), nobody, nobody), 0);
                }
                if (c.planted == Planted::openFolderWithoutRecord) {
                    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
                }
            }
            const std::map<std::string, std::string> plantedTree =
                c.planted == Planted::file ? std::map<std::string, std::string>{} : treeOf(planted);

            SetOfFiles held = set;
            if (!holdingBoth)
                held.folders = {set.folders[left]};
            // A follower whose lead's share is gone, held or not, cannot
            // tell whether its set was decided: left.
            const bool leadUnseen = !c.inFollower;
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE("run " + std::to_string(run + 1));
                std::string error;
                std::string said;
                // A follower whose lead is unseen may wait for files it
                // cannot tell whether its set gave: nothing is written over it.
                EXPECT_EQ(!leadUnseen, toolruntest::nextRunTakes(held, error, said)) << error;
                const char* first = leadUnseen     ? "left as the kill left it"
                                    : c.inFollower ? "removed, the record of a set a killed run had begun"
                                                   : "removed what a killed run left";
                const std::string told = said + error;
                EXPECT_EQ(run == 0 || leadUnseen, told.find(first) != std::string::npos) << told;
                EXPECT_EQ(told.find("kept, with what its run decided"), std::string::npos) << told;
                EXPECT_EQ(leadUnseen, told.find("the folder that leads its set, holds nothing of it any more") !=
                                          std::string::npos)
                    << told;
                EXPECT_EQ(holdingBoth, said.find(planted.string() + ": left as it is: ") != std::string::npos)
                    << said;
                EXPECT_EQ(leadUnseen, !stageIn(set.folders[left]).empty());
            }
            toolruntest::Contents expected = c.inFollower ? set.after[left] : set.before[left];
            if (leadUnseen)
                expected[stage] = "(folder)";
            EXPECT_EQ(toolruntest::contentsOf(set.folders[left]), expected);
            if (c.planted == Planted::file) {
                EXPECT_EQ(toolruntest::readFile(planted), "somebody's");
            } else {
                EXPECT_EQ(treeOf(planted), plantedTree);
            }
        }
    }
}

// A set across two folders, killed with one of its lead's names taken, whose
// stages are no longer one user's: the follower's given to another user, the
// lead's opened to all, as hands and copies may leave them. No user's run can
// finish it, and no line says the next run will: each run writes no name of
// the set and names what stands in the way, the stage others may write in to
// close and the stages to be one user's again. Once they are, the set is
// finished.
TEST(LeftCommits, ASetWhoseStagesAreNotOneUsersIsSaidSoUntilTheyAre)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a stage to another user";
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const SetOfFiles set = toolruntest::setIn(scratch.path, true);
    set.plant();
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, [&] { set.commitAll(); });
    ASSERT_EQ(steps.back(), "done");
    set.plant();
    toolruntest::runUntilKilled(toolruntest::indexOf(steps, "take a name", 2), [&] { set.commitAll(); });
    const std::size_t follower = set.takenLast();
    const fs::path lead = set.folders[1 - follower] / stageIn(set.folders[1 - follower]);
    const fs::path given = set.folders[follower] / stageIn(set.folders[follower]);
    const auto run = [](const std::string& command) { return std::system(command.c_str()); };
    ASSERT_EQ(run("chmod -R o+w '" + lead.string() + "' && chown -R 65534 '" + given.string() + "'"), 0);
    const std::vector<Contents> killed = set.now();
    for (const bool leadOpen : {true, false}) {
        SCOPED_TRACE(leadOpen ? "the lead's stage open to others" : "the lead's stage closed");
        std::string error;
        std::string said;
        EXPECT_FALSE(toolruntest::nextRunOnItsNames(set, error, said));
        EXPECT_NE(error.find(given.string() + " is another user's (user 65534)"), std::string::npos) << error;
        EXPECT_NE(error.find("no run finishes it until its stages are one user's"), std::string::npos) << error;
        EXPECT_EQ(error.find("(chmod -R go-w " + lead.string() + ")") != std::string::npos, leadOpen) << error;
        EXPECT_EQ((said + error).find("the next run"), std::string::npos) << said << error;
        EXPECT_EQ(set.now(), killed);
        ASSERT_EQ(run("chmod -R go-w '" + lead.string() + "'"), 0);
    }
    ASSERT_EQ(run("chown -R 0 '" + given.string() + "'"), 0);
    std::string error;
    std::string said;
    EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
    EXPECT_NE(said.find("finished the commit a killed run had begun"), std::string::npos) << said;
    EXPECT_EQ(set.now(), set.after);
}

// The command the words give to close a stage others may write in, run as
// it stands by a shell, closes that very stage whatever its path holds (a
// blank, a quote, a "$"), and the next run then finishes the set.
TEST(LeftCommits, TheCommandTheWordsGiveClosesTheStageTheyName)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const fs::path root = fs::path(scratch.path) / "it's a $HOME; copy";
    const SetOfFiles set = toolruntest::setIn(root, false);
    set.plant();
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, [&] { set.commitAll(); });
    ASSERT_EQ(steps.back(), "done");
    set.plant();
    toolruntest::runUntilKilled(toolruntest::indexOf(steps, "take a name", 2), [&] { set.commitAll(); });
    const fs::path stage = set.folders[0] / stageIn(set.folders[0]);
    fs::permissions(stage, fs::perms::others_write, fs::perm_options::add);
    std::string error;
    std::string said;
    EXPECT_FALSE(toolruntest::nextRunOnItsNames(set, error, said));
    const std::size_t from = error.find("(chmod -R go-w ");
    ASSERT_NE(from, std::string::npos) << error;
    const std::size_t to = error.find("), ", from);
    ASSERT_NE(to, std::string::npos) << error;
    ASSERT_EQ(std::system(error.substr(from + 1, to - from - 1).c_str()), 0) << error;
    EXPECT_EQ(fs::status(stage).permissions() & fs::perms::others_write, fs::perms::none) << error;
    EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
    EXPECT_EQ(set.now(), set.after);
}

} // namespace

namespace {

// The bytes this process has read so far, as the system counts them.
unsigned long long bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

} // namespace

// A record at a stage's name that no run of this user's mends (here one
// that others may write in, as anybody who may write the folder can plant)
// costs a run what the folder and the record hold, read once: not a read of
// a file for each time the record names it. A part names each file of a set
// once; one that names a file again and again is no record the writer gives,
// and is said to be damaged: beside no decision, its set took no name, and
// the run writes; beside one, which names took their files cannot be told,
// and the run writes nothing in that folder.
TEST(LeftCommits, ARecordNamingAFileOverAndOverCostsOneReadOfIt)
{
    struct Case {
        const char* title;
        const char* decision;  // the mark planted beside the record, if any
        const char* said;      // in what the run says, or in why it writes nothing
    };
    const Case cases[] = {
        {"beside no decision", nullptr,
         ": left as it is: others may write in it, and no run mends it until it is closed to them: where only a "
         "copy, or a disk that keeps no modes, opened it, close it (chmod -R go-w {}), and the next run mends it; its "
         "record of a set is damaged or unfinished, and it holds no decision: no name took a file of that set\n"},
        {"beside a decision", "forward",
         "not written: {next}: others may write in {}, a folder at a stage's name in its folder, whose set was "
         "decided but whose record of it is damaged: whether its killed run had given this name its file cannot be "
         "told, and no run writes in that folder while it stands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        const fs::path folder = fs::path(scratch.path) / "out";
        fs::create_directories(folder);
        const std::size_t big = std::size_t(1) << 20;
        std::ofstream(folder / "big.bin", std::ios::binary) << std::string(big, 'b');
        const fs::path planted = folder / Stage::freshName();
        fs::create_directories(planted);
        ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
        Stage::Part part;
        Stage::Entry entry;
        entry.madeBytes = {big, std::string(32, '0')};
        entry.name = "big.bin";
        part.entries.assign(1000, entry);
        std::ofstream(planted / "part", std::ios::binary) << StageRecord::ofPart(part);
        if (c.decision != nullptr)
            std::ofstream(planted / c.decision) << "";

        const std::string next = (folder / "next.txt").string();
        const std::string said = platformtest::inChild([&]() -> std::string {
            OutputFiles out;
            out.add(next, "next");
            std::string error;
            testing::internal::CaptureStderr();
            const unsigned long long before = bytesReadSoFar();
            const bool committed = out.commit(error);
            const unsigned long long read = bytesReadSoFar() - before;
            const std::string stderrText = testing::internal::GetCapturedStderr();
            if (read >= 16 * big)
                return "read " + std::to_string(read >> 20) + " MiB";
            return (committed ? std::string() : "not written: " + error + "\n") + stderrText;
        });
        std::string expected = c.said;
        expected.replace(expected.find("{}"), 2, planted.string());
        if (expected.find("{next}") != std::string::npos)
            expected.replace(expected.find("{next}"), 6, next);
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        EXPECT_EQ(fs::exists(next), c.decision == nullptr);
    }
}

// The writer names each file of a share, and each folder that follows a set,
// once: a part that names one again is read as none it gives, whatever else
// it holds, so that no run looks at a file or a folder once for each time.
TEST(StageRecord, APartNamingAFileOrAFollowerTwiceIsNoneTheWriterGives)
{
    const auto entry = [](const char* name) {
        Stage::Entry made;
        made.madeBytes = {1, std::string(32, 'a')};
        made.name = name;
        return made;
    };
    const auto follower = [](const char* path) { return Stage::FolderRecord{{1, 2}, path}; };
    struct Case {
        const char* title;
        std::vector<Stage::Entry> entries;
        std::vector<Stage::FolderRecord> followers;
        bool read;
    };
    const Case cases[] = {
        {"each named once", {entry("a.txt"), entry("b.txt")}, {follower("/x"), follower("/y")}, true},
        {"a file named twice, apart", {entry("a.txt"), entry("b.txt"), entry("a.txt")}, {}, false},
        {"a follower named twice", {entry("a.txt")}, {follower("/x"), follower("/y"), follower("/x")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Stage::Part part;
        part.entries = c.entries;
        part.followers = c.followers;
        Stage::Part read;
        EXPECT_EQ(StageRecord::readPart(StageRecord::ofPart(part), read), c.read);
    }
}

#include "toolrun/LeftCommits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/MD5.h"
#include "platform/TestSupport.h"
#include "support/ScratchFolder.h"
#include "toolrun/CommitSteps.h"
#include "toolrun/Stage.h"
#include "toolrun/StageRecord.h"
#include "toolrun/tests/KilledRun.h"
#include "toolrun/tests/SetOfFiles.h"
#include "toolrun/tests/StageTrees.h"

namespace {

namespace fs = std::filesystem;
using toolruntest::become;
using toolruntest::Contents;
using toolruntest::contentsOf;
using toolruntest::nobody;
using toolruntest::putByHand;
using toolruntest::SetOfFiles;
using toolruntest::stageIn;
using toolruntest::treeOf;

// A set decided, and killed with some of its names taken, meets at the next
// run a name that holds a file put there by hand since. The next run looks
// at every name before it takes any: the set is put back whole (each name
// holds what it held before it, or the file put there since), said so, and
// the run writes; or, where it cannot be put back whole either, nothing is
// changed, the run says why and writes nothing, every run after it alike,
// until the files are put right: then the set is finished. A run that holds
// one folder of a set across two changes neither, whichever holds the file
// by hand, and writes nothing; a run that holds both puts the set back whole.
TEST(LeftCommits, ASetThatCannotBeFinishedIsPutBackWholeOrLeftAsTheKillLeftIt)
{
    struct Hand {
        std::size_t folder;  // in the order of SetOfFiles::folders
        const char* name;
    };
    struct Case {
        const char* title;
        bool twoFolders;
        int takenBeforeKill;
        std::vector<Hand> byHand;
        std::size_t nextHoldsOnly;  // 7: the lead's folder, 8: the follower's; 0: all
        const char* keptReplaced;   // a name whose kept file in old/ is replaced by hand
        const char* said;           // said where put back or left, or the reason where not
    };
    const Case cases[] = {
        {"none taken, at a name that held nothing", false, 0, {{0, "fresh.txt"}}, 0, nullptr,
         "put back what the commit of a killed run had replaced, as {0}fresh.txt cannot take its file (another file "
         "stands at the name since the run began): of its 3 name(s), 2 hold what they held before it, and 1 a file "
         "put there since"},
        {"one taken, at a name that held a file", false, 1, {{0, "other.txt"}}, 0, nullptr,
         "put back what the commit of a killed run had replaced, as {0}other.txt cannot take"},
        {"two taken, at one taken and one not", false, 2, {{0, "kept.txt"}, {0, "other.txt"}}, 0, nullptr,
         "put back what the commit of a killed run had replaced, as {0}kept.txt cannot take its file (another file "
         "stands at the name since its run gave it its file): of its 3 name(s), 1 hold what they held before it, "
         "and 2 a file put there since"},
        {"two folders, in the share taken last", true, 1, {{9, "kept.txt"}}, 0, nullptr,
         "put back what the commit of a killed run had replaced, as {9}kept.txt cannot take"},
        {"two folders, the next run holding only the follower's", true, 0, {{8, "kept.txt"}}, 8, nullptr,
         "left as the kill left it: its set has a share in {7}, a folder this run does not hold"},
        {"two folders, the file by hand at the lead's new name, the next run holding only the follower's", true, 0,
         {{7, "fresh.txt"}}, 8, nullptr, "left as the kill left it: its set has a share in {7}, a folder"},
        {"two folders, the next run holding only the lead's", true, 0, {{8, "fresh.txt"}}, 7, nullptr,
         "left as the kill left it: its set has a share in {8}, a folder this run does not hold"},
        {"a kept file replaced in the stage", false, 2, {{0, "other.txt"}}, 0, "kept.txt",
         "; nor can what it replaced be put back: {0}kept.txt: the stage holds another file for it than its run "
         "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        const SetOfFiles set = toolruntest::setIn(scratch.path, c.twoFolders);
        set.plant();
        const std::size_t last = set.takenLast();
        // 7: the lead's folder, 8: the follower's, 9: the one taken last.
        const auto folderOf = [&](std::size_t f) { return f == 7 ? 1 - last : f == 8 ? last : f == 9 ? last : f; };
        const auto shown = [&](std::string text) {
            // A folder is named with its slash, as a run shows it, but where a
            // record names it, or where a run names it as not held.
            for (std::size_t at; (at = text.find('{')) != std::string::npos;) {
                const fs::path& folder = set.folders[folderOf(std::size_t(text[at + 1] - '0'))];
                const bool recorded = text[at + 1] == '7' || text.compare(at + 3, 2, ", ") == 0;
                text.replace(at, 3, recorded ? folder.string() : (folder / "").string());
            }
            return text;
        };
        const auto fullRun = [&] { set.commitAll(); };
        set.plant();
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
        ASSERT_EQ(steps.back(), "done");
        set.plant();
        toolruntest::runUntilKilled(toolruntest::indexOf(steps, "take a name", c.takenBeforeKill + 1), fullRun);
        std::vector<Contents> expected = set.before;
        for (const Hand& hand : c.byHand) {
            putByHand(set.folders[folderOf(hand.folder)] / hand.name, "by hand");
            expected[folderOf(hand.folder)][hand.name] = "by hand";
        }
        if (c.keptReplaced != nullptr) {
            const fs::path kept = set.folders[0] / stageIn(set.folders[0]) / "old" / c.keptReplaced;
            ASSERT_TRUE(fs::exists(kept));
            putByHand(kept, "old, but another file");
        }
        SetOfFiles held = set;
        if (c.nextHoldsOnly != 0) {
            held.folders = {set.folders[folderOf(c.nextHoldsOnly)]};
        }
        const bool putBack = std::string(c.said).rfind("put back", 0) == 0;
        const bool left = std::string(c.said).rfind("left", 0) == 0;
        std::vector<std::map<std::string, std::string>> trees;
        for (const fs::path& folder : set.folders)
            trees.push_back(treeOf(folder));
        for (int run = 0; run < (putBack ? 1 : 2); ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            std::string error;
            std::string said;
            const bool taken = toolruntest::nextRunTakes(held, error, said);
            EXPECT_EQ(taken, putBack) << error;
            EXPECT_NE((putBack ? said : error).find(shown(c.said)), std::string::npos) << said << error;
            if (putBack) {
                EXPECT_EQ(set.now(), expected);
                continue;
            }
            if (!left) {
                EXPECT_NE(error.find("; it stays as it is until the files are put right; no file was written"),
                          std::string::npos)
                    << error;
            }
            for (std::size_t f = 0; f < set.folders.size(); ++f)
                EXPECT_EQ(treeOf(set.folders[f]), trees[f]);
        }
        if (putBack)
            continue;
        if (left) {
            std::string error;
            std::string said;
            EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
            EXPECT_NE(said.find("put back what the commit of a killed run had replaced"), std::string::npos) << said;
            EXPECT_EQ(set.now(), expected);
            continue;
        }
        // Put right: the files put by hand go, and the kept one is the file
        // the name held.
        for (const Hand& hand : c.byHand)
            fs::remove(set.folders[folderOf(hand.folder)] / hand.name);
        if (c.keptReplaced != nullptr)
            fs::remove(set.folders[0] / stageIn(set.folders[0]) / "old" / c.keptReplaced);
        std::string error;
        std::string said;
        EXPECT_TRUE(toolruntest::nextRunTakes(held, error, said)) << error;
    }
}

// A set that cannot be finished, as a name of it holds a file put there by
// hand, is put back by a run that is itself killed at each step of the
// mend: the run after it puts the set back all the same.
TEST(LeftCommits, AKillWhileASetIsPutBackIsMendedByTheRunAfter)
{
    for (const bool twoFolders : {false, true}) {
        SCOPED_TRACE(twoFolders ? "two folders" : "one folder");
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        const SetOfFiles set = toolruntest::setIn(scratch.path, twoFolders);
        set.plant();
        const std::size_t last = set.takenLast();
        const fs::path byHand = set.folders[last] / "kept.txt";
        const auto fullRun = [&] { set.commitAll(); };
        const auto mend = [&] {
            std::string error;
            std::string said;
            toolruntest::nextRunTakes(set, error, said);
        };
        set.plant();
        const int secondTake = toolruntest::indexOf(toolruntest::runUntilKilled(0, fullRun), "take a name", 2);
        ASSERT_GT(secondTake, 0);
        const auto killedWithAFileByHand = [&] {
            set.plant();
            toolruntest::runUntilKilled(secondTake, fullRun);
            putByHand(byHand, "by hand");
        };
        std::vector<Contents> expected = set.before;
        expected[last]["kept.txt"] = "by hand";
        killedWithAFileByHand();
        const std::vector<std::string> mendSteps = toolruntest::runUntilKilled(0, mend);
        ASSERT_EQ(mendSteps.back(), "done");
        ASSERT_GT(toolruntest::indexOf(mendSteps, "turn the decision back"), 0);
        for (int stop = 1; stop < static_cast<int>(mendSteps.size()); ++stop) {
            SCOPED_TRACE("mend killed at step " + std::to_string(stop) + " (" + mendSteps[stop - 1] + ")");
            killedWithAFileByHand();
            toolruntest::runUntilKilled(stop, mend);
            std::string error;
            std::string said;
            EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
            EXPECT_EQ(set.now(), expected);
        }
    }
}

// The file put by hand during a commit, at the step given.
int handAt = 0;
fs::path handPath;

void putByHandAt(int count)
{
    if (count == handAt)
        putByHand(handPath, "by hand");
}

// A commit that saw a name refuse its file (one put there by hand as the
// commit went) was putting back what it had replaced when it was killed. A
// kept file that is not the one its run kept stops the next run before it
// puts back any name: the names and the stage stay as the kill left them.
TEST(LeftCommits, ASetBeingPutBackIsPutBackWholeOrLeftAsTheKillLeftIt)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const SetOfFiles set = toolruntest::setIn(scratch.path, false);
    const fs::path& folder = set.folders[0];
    const auto fullRun = [&] { set.commitAll(); };
    set.plant();
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
    ASSERT_EQ(steps.back(), "done");
    // The names are taken in the order the set names them: the last, which
    // held a file, gets one by hand after the first two are taken.
    const std::string last = set.after[0].rbegin()->first;
    handPath = folder / last;
    handAt = toolruntest::indexOf(steps, "take a name", 2);
    toolruntest::atStep = putByHandAt;
    set.plant();
    const std::vector<std::string> refused = toolruntest::runUntilKilled(0, fullRun);
    const int firstPutBack = toolruntest::indexOf(refused, "turn the decision back") + 1;
    ASSERT_GT(firstPutBack, 1);
    set.plant();
    toolruntest::runUntilKilled(firstPutBack, fullRun);
    toolruntest::atStep = nullptr;
    const std::string stage = stageIn(folder);
    ASSERT_FALSE(stage.empty());
    ASSERT_TRUE(fs::exists(folder / stage / "back"));
    putByHand(folder / stage / "old" / "kept.txt", "old, but another file");
    const std::map<std::string, std::string> killed = treeOf(folder);

    std::string error;
    std::string said;
    EXPECT_FALSE(toolruntest::nextRunTakes(set, error, said));
    EXPECT_EQ(error, (folder / stage).string() +
                         ": a killed run was putting back what its failed commit replaced, and " +
                         (folder / "kept.txt").string() +
                         " cannot be: the stage holds another file for it than its run kept; it stays as it is "
                         "until the files are put right; no file was written");
    EXPECT_EQ(treeOf(folder), killed);
}

// Writes over the file at the name where it stands, so that it keeps its
// number on the device whatever the file system hands out.
void writeInPlace(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A name that took its file from a killed run's set holds other bytes since:
// another file put at the name, or the file written over where it stands,
// which keeps its number on the device. The set cannot be finished as it was
// decided, nor is the changed name's file taken for the run's: the next run
// puts the set back whole, the changed name keeping what it holds now, and
// says so. A commit that turned back and was killed while it put its names
// back leaves a changed name as it is alike.
TEST(LeftCommits, ANameThatHoldsOtherBytesSinceItTookItsFileKeepsThem)
{
    enum class Change { replaced, inPlace, byAnotherUser };
    struct Case {
        const char* title;
        bool turnedBack;      // killed while its refused commit put its names back
        int takenBeforeKill;  // where not turned back
        const char* name;
        Change change;
        const char* bytes;
    };
    const std::string forward = "put back what the commit of a killed run had replaced, as {}";
    const std::string sinceGiven = " cannot take its file (another file stands at the name since its run gave it "
                                   "its file): of its 3 name(s), 2 hold what they held before it, and 1 a file put "
                                   "there since";
    const std::string back = "put back what the failed commit of a killed run had replaced: of its 3 name(s), 1 "
                             "hold what they held before it, and 2 a file put there since";
    const Case cases[] = {
        {"one taken, that held nothing, replaced", false, 1, "fresh.txt", Change::replaced, "by hand"},
        {"two taken, one written over in place", false, 2, "kept.txt", Change::inPlace, "my own notes"},
        {"two taken, one written over at its size", false, 2, "kept.txt", Change::inPlace, "NEW"},
        {"all three taken, one written over in place", false, 3, "other.txt", Change::inPlace, "my own notes"},
        {"one taken, replaced by another user", false, 1, "fresh.txt", Change::byAnotherUser, "another user's"},
        {"being put back, a name that held nothing written over", true, 0, "fresh.txt", Change::inPlace,
         "my own notes"},
        {"being put back, a name that held a file written over", true, 0, "kept.txt", Change::inPlace,
         "my own notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.change == Change::byAnotherUser && ::geteuid() != 0)
            continue;  // only root can be another user
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
        const SetOfFiles set = toolruntest::setIn(scratch.path, false);
        const fs::path& folder = set.folders[0];
        const fs::path changed = folder / c.name;
        const auto fullRun = [&] { set.commitAll(); };
        set.plant();
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
        ASSERT_EQ(steps.back(), "done");
        std::vector<Contents> expected = set.before;
        int stop = toolruntest::indexOf(steps, "take a name", c.takenBeforeKill) + 1;
        if (c.turnedBack) {
            // The last name, which held a file, gets one by hand before it is
            // taken, after the two before it are.
            handPath = folder / set.after[0].rbegin()->first;
            handAt = toolruntest::indexOf(steps, "take a name", 2);
            toolruntest::atStep = putByHandAt;
            set.plant();
            steps = toolruntest::runUntilKilled(0, fullRun);
            stop = toolruntest::indexOf(steps, "turn the decision back") + 1;
            expected[0][handPath.filename().string()] = "by hand";
        }
        set.plant();
        toolruntest::runUntilKilled(stop, fullRun);
        toolruntest::atStep = nullptr;
        ASSERT_EQ(toolruntest::readFile(changed), set.after[0].at(c.name));
        if (c.change == Change::replaced) {
            putByHand(changed, c.bytes);
        } else if (c.change == Change::inPlace) {
            writeInPlace(changed, c.bytes);
        } else {
            const std::string result = platformtest::inChild([&]() -> std::string {
                if (!become(nobody))
                    return "cannot become another user";
                putByHand(changed, c.bytes);
                return std::string();
            });
            ASSERT_EQ(result, "");
        }
        expected[0][c.name] = c.bytes;

        std::string error;
        std::string said;
        EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
        std::string wanted = c.turnedBack ? back : forward + c.name + sinceGiven;
        const std::size_t at = wanted.find("{}");
        if (at != std::string::npos)
            wanted.replace(at, 2, folder.string() + "/");
        EXPECT_NE(said.find(wanted), std::string::npos) << said;
        EXPECT_EQ(set.now(), expected);
    }
}

// A mend that has changed names when a name refuses its file (one put there
// after every name was looked at) says how many it changed, not that the set
// stays as it is, and advises nothing that would lose the kept files: the
// run after it puts the set back whole.
int takesSeen = 0;
fs::path refusedAt;

void putByHandAtTheSecondTake(const char* step)
{
    if (std::string(step) == "take a name" && ++takesSeen == 2)
        putByHand(refusedAt, "by hand");
}

TEST(LeftCommits, AMendThatStopsAfterChangingNamesSaysWhatItChanged)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    SetOfFiles set;
    set.folders = {fs::path(scratch.path) / "out"};
    // Taken in this order: the second held nothing, so a file put there
    // refuses its rename.
    set.before = {{{"a.txt", "old a"}}};
    set.after = {{{"a.txt", "new a"}, {"b.txt", "new b"}}};
    const int firstTake = set.firstTake();
    ASSERT_GT(firstTake, 0);
    set.plant();
    toolruntest::runUntilKilled(firstTake, [&] { set.commitAll(); });
    const std::string stage = (set.folders[0] / stageIn(set.folders[0])).string();
    refusedAt = set.folders[0] / "b.txt";
    takesSeen = 0;
    CommitSteps::setHook(putByHandAtTheSecondTake);
    std::string error;
    std::string said;
    const bool taken = toolruntest::nextRunTakes(set, error, said);
    CommitSteps::setHook(nullptr);
    EXPECT_FALSE(taken);
    EXPECT_EQ(error, stage + ": a killed run had decided its files were whole and was giving them their names, and " +
                         refusedAt.string() +
                         " cannot take its file: File exists; 1 of its names were changed before that, and the stage "
                         "stays for the next run to go on from there; no file was written");
    EXPECT_EQ(set.now(),
              (std::vector<Contents>{{{"a.txt", "new a"}, {"b.txt", "by hand"}, {stageIn(set.folders[0]), "(folder)"}}}));

    EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
    EXPECT_NE(said.find("put back what the commit of a killed run had replaced, as " + refusedAt.string() +
                        " cannot take its file (another file stands at the name since the run began)"),
              std::string::npos)
        << said;
    EXPECT_EQ(set.now(), (std::vector<Contents>{{{"a.txt", "old a"}, {"b.txt", "by hand"}}}));
}

// A set killed with one name taken meets a name not yet taken that was
// written in place since (appended to, as an editor or a shell's >> does):
// its kept second name in old/ is the same file, so the next run either
// puts the set back, the name keeping what was written, or says what to do;
// it never blames the stage, which no one touched.
TEST(LeftCommits, ANameWrittenInPlaceAfterAKillLeavesASetThatCanBeMended)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const SetOfFiles set = toolruntest::setIn(scratch.path, false);
    set.plant();
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, [&] { set.commitAll(); });
    ASSERT_EQ(steps.back(), "done");
    set.plant();
    toolruntest::runUntilKilled(toolruntest::indexOf(steps, "take a name", 2), [&] { set.commitAll(); });
    // The name that held a file and has not taken its new one yet.
    std::string untaken;
    for (const auto& file : set.before[0])
        if (toolruntest::readFile(set.folders[0] / file.first) == file.second)
            untaken = file.first;
    ASSERT_FALSE(untaken.empty());
    std::ofstream(set.folders[0] / untaken, std::ios::binary | std::ios::app) << " and more";

    std::string error;
    std::string said;
    const bool taken = toolruntest::nextRunTakes(set, error, said);
    EXPECT_EQ(error.find("the stage holds another file for it than its run kept"), std::string::npos) << error;
    EXPECT_EQ(error.find("until the files are put right"), std::string::npos) << error;
    ASSERT_TRUE(taken) << error;
    Contents expected = set.before[0];
    expected[untaken] += " and more";
    EXPECT_EQ(set.now(), std::vector<Contents>{expected});
}

// The same on a disk that keeps no second name of a file (exFAT), as its
// part records it: a name taken that held a file cannot get it back, so the
// set can go only forward, over what was written. The run changes nothing
// and says to move the name written to out of the way; done, the next run
// finishes the set, and what was written is in the file moved.
TEST(LeftCommits, ANameWrittenToOnADiskWithoutLinksIsMovedAwayAsSaidAndTheSetGoesOn)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const SetOfFiles set = toolruntest::setIn(scratch.path, false);
    set.plant();
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, [&] { set.commitAll(); });
    int cases = 0;
    for (const int take : {2, 3}) {
        fs::remove_all(set.folders[0]);
        set.plant();
        toolruntest::runUntilKilled(toolruntest::indexOf(steps, "take a name", take), [&] { set.commitAll(); });
        std::string untaken;
        for (const auto& file : set.before[0])
            if (toolruntest::readFile(set.folders[0] / file.first) == file.second)
                untaken = file.first;
        if (untaken.empty())
            continue;
        ++cases;
        fs::path stage;
        for (const auto& entry : fs::directory_iterator(set.folders[0]))
            if (Stage::isStageName(entry.path().filename().string()))
                stage = entry.path();
        Stage::Part part;
        ASSERT_TRUE(StageRecord::readPart(toolruntest::readFile(stage / "part"), part));
        for (Stage::Entry& entry : part.entries)
            if (entry.kind == 'o') {
                const std::string held = toolruntest::readFile(stage / "old" / entry.name);
                entry.kind = 'u';
                entry.heldBytes.digest = zel::MD5(held).hexDigest();
                fs::remove(stage / "old" / entry.name);
            }
        std::ofstream(stage / "part", std::ios::binary | std::ios::trunc) << StageRecord::ofPart(part);
        std::ofstream(set.folders[0] / untaken, std::ios::binary | std::ios::app) << " and more";

        std::string error;
        std::string said;
        Contents edited = set.before[0];
        edited[untaken] += " and more";
        if (toolruntest::nextRunTakes(set, error, said)) {
            // Only a name that held nothing was taken: the set is put back.
            EXPECT_EQ(set.now(), std::vector<Contents>{edited}) << take;
            continue;
        }
        const fs::path shown = set.folders[0] / untaken;
        EXPECT_NE(error.find("until " + shown.string() + " is moved out of its folder"), std::string::npos) << error;
        fs::rename(shown, fs::path(scratch.path) / "moved.txt");
        ASSERT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
        EXPECT_EQ(set.now(), std::vector<Contents>{set.after[0]}) << take;
        EXPECT_EQ(toolruntest::readFile(fs::path(scratch.path) / "moved.txt"), edited[untaken]);
    }
    EXPECT_GT(cases, 0);
}

} // namespace

#include "toolrun/OutputFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TestSupport.h"
#include "support/ScratchFolder.h"
#include "toolrun/Stage.h"
#include "toolrun/tests/KilledRun.h"
#include "toolrun/tests/SetOfFiles.h"

namespace {

namespace fs = std::filesystem;
using toolruntest::Contents;
using toolruntest::contentsOf;
using toolruntest::nextRunTakes;
using toolruntest::readFile;
using toolruntest::SetOfFiles;
using toolruntest::setIn;

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class OutputFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch = std::make_unique<testsupport::ScratchFolder>();
        ASSERT_FALSE(scratch->path.empty());
        folder = scratch->path;
        scratch->write("kept.txt", "old");
    }
    void TearDown() override { scratch.reset(); }

    std::unique_ptr<testsupport::ScratchFolder> scratch;
    fs::path folder;
};

// All the files take their names, or none does and every name keeps what it
// held: no temporary is left, whatever stopped the writing.
TEST_F(OutputFilesTest, AllFilesOrNone)
{
    struct Case {
        const char* title;
        void (*prepare)(const fs::path& folder);
        std::string second;  // the name of the second file, under the folder
        std::size_t sizeLimit;
        const char* reason;  // nullptr: written
    };
    const Case cases[] = {
        {"two files, one over an old one", [](const fs::path&) {}, "new.txt", 0, nullptr},
        {"a missing folder", [](const fs::path&) {}, "missing/new.txt", 0,
         "missing/new.txt: No such file or directory; no file was written"},
        {"a folder in the file's place", [](const fs::path& f) { fs::create_directory(f / "new.txt"); }, "new.txt", 0,
         "new.txt: Is a directory; no file was written"},
        {"past the file-size limit", [](const fs::path&) {}, "new.txt", 6000,
         "new.txt: File too large; no file was written"},
        // The later would take the earlier's place: one file's bytes lost.
        {"one name twice", [](const fs::path&) {}, "kept.txt", 0,
         "kept.txt: named twice among the files of one run; no file was written"},
        // Neither is followed or waited on: the name is taken, the link's
        // target and the pipe's reader see nothing.
        {"a link in the file's place",
         [](const fs::path& f) {
             std::ofstream(f / "target.txt") << "target";
             fs::create_symlink(f / "target.txt", f / "new.txt");
         },
         "new.txt", 0, nullptr},
        {"a pipe in the file's place", [](const fs::path& f) { ::mkfifo((f / "new.txt").c_str(), 0600); }, "new.txt",
         0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TearDown();
        SetUp();
        c.prepare(folder);
        const std::set<std::string> before = namesIn(folder);
        const std::string big(10000, 'b');
        OutputFiles out;
        out.add((folder / "kept.txt").string(), "new");
        out.add((folder / c.second).string(), big);
        std::string error;
        bool written = false;
        {
            const platformtest::FileSizeLimit limit(c.sizeLimit != 0 ? c.sizeLimit : RLIM_INFINITY);
            written = out.commit(error);
        }
        EXPECT_EQ(written, c.reason == nullptr) << error;
        if (c.reason == nullptr) {
            EXPECT_EQ(readFile(folder / "kept.txt"), "new");
            EXPECT_EQ(readFile(folder / c.second), big);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / c.second)));
            if (fs::exists(folder / "target.txt")) {
                EXPECT_EQ(readFile(folder / "target.txt"), "target");
            }
            struct stat info;
            ASSERT_EQ(::stat((folder / c.second).c_str(), &info), 0);
            const mode_t mask = ::umask(0);
            ::umask(mask);
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
        } else {
            EXPECT_EQ(error, (folder / c.reason).string());
            EXPECT_EQ(readFile(folder / "kept.txt"), "old");
            EXPECT_EQ(namesIn(folder), before);
        }
    }
}

std::set<std::string> treeIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).generic_string());
    return names;
}

// The folders made on the way to the files stay only with a commit that
// succeeds: a failed one, or none, leaves none of them, and never a folder
// that stood before or one that took a file of somebody else's meanwhile.
TEST_F(OutputFilesTest, TheFoldersMadeForTheFilesStayOnlyWithTheFiles)
{
    struct Case {
        const char* title;
        void (*prepare)(const fs::path& folder);
        void (*meanwhile)(const fs::path& folder);
        std::size_t sizeLimit;
        bool commit;
        const char* reason;  // of makeFolder, or nullptr
        std::set<std::string> left;
    };
    const auto nothing = [](const fs::path&) {};
    const Case cases[] = {
        {"a commit that succeeds", nothing, nothing, 0, true, nullptr,
         {"a", "a/b", "a/b/c", "a/b/c/new.txt", "kept.txt"}},
        {"a commit past the file-size limit", nothing, nothing, 6000, true, nullptr, {"kept.txt"}},
        {"no commit", nothing, nothing, 0, false, nullptr, {"kept.txt"}},
        {"a folder that stood before", [](const fs::path& f) { fs::create_directory(f / "a"); }, nothing, 6000,
         true, nullptr, {"a", "kept.txt"}},
        {"a file of somebody else's", nothing, [](const fs::path& f) { std::ofstream(f / "a/b/theirs.txt") << "x"; },
         6000, true, nullptr, {"a", "a/b", "a/b/theirs.txt", "kept.txt"}},
        {"a file on the way", [](const fs::path& f) { std::ofstream(f / "a") << "x"; }, nothing, 0, false,
         "a/b: Not a directory; no file was written", {"a", "kept.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TearDown();
        SetUp();
        c.prepare(folder);
        {
            OutputFiles out;
            std::string error;
            EXPECT_EQ(out.makeFolder((folder / "a/b/c").string(), error), c.reason == nullptr);
            if (c.reason != nullptr) {
                EXPECT_EQ(error, (folder / c.reason).string());
            }
            out.add((folder / "a/b/c/new.txt").string(), std::string(10000, 'b'));
            c.meanwhile(folder);
            const platformtest::FileSizeLimit limit(c.sizeLimit != 0 ? c.sizeLimit : RLIM_INFINITY);
            if (c.commit) {
                EXPECT_EQ(out.commit(error), c.sizeLimit == 0) << error;
            }
        }
        EXPECT_EQ(treeIn(folder), c.left);
        EXPECT_EQ(readFile(folder / "kept.txt"), "old");
    }
}

// A folder this run made that is empty when no commit succeeded goes, even
// where another one it made went meanwhile or kept a file of somebody else's.
TEST_F(OutputFilesTest, EveryEmptyFolderTheRunMadeGoesWithoutACommit)
{
    struct Case {
        const char* title;
        const char* made;
        void (*meanwhile)(const fs::path& folder);
        std::set<std::string> left;
    };
    const Case cases[] = {
        {"the deepest removed by somebody else", "a/b/c", [](const fs::path& f) { fs::remove(f / "a/b/c"); },
         {"kept.txt"}},
        {"one beside taking a file", "a/../b",
         [](const fs::path& f) { std::ofstream(f / "b/theirs.txt") << "x"; }, {"b", "b/theirs.txt", "kept.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TearDown();
        SetUp();
        {
            OutputFiles out;
            std::string error;
            ASSERT_TRUE(out.makeFolder((folder / c.made).string(), error)) << error;
            c.meanwhile(folder);
        }
        EXPECT_EQ(treeIn(folder), c.left);
    }
}

// A name that refuses its rename after others took theirs: those are put
// back as they were, a file that was new is gone again, and nothing else is
// left. The file system's immutable mark makes the refusal; where it cannot
// be set (no privilege, another file system) there is nothing to see.
TEST_F(OutputFilesTest, AFailedRenamePutsBackTheFilesBeforeIt)
{
    scratch->write("locked.txt", "locked");
    const std::string locked = (folder / "locked.txt").string();
    const int file = ::open(locked.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    int flags = 0;
    const bool marked = ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 &&
                        (flags |= FS_IMMUTABLE_FL, ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0);
    if (!marked) {
        ::close(file);
        GTEST_SKIP() << "the immutable mark cannot be set here";
    }
    const std::set<std::string> before = namesIn(folder);
    OutputFiles out;
    out.add((folder / "fresh.txt").string(), "fresh");
    out.add((folder / "kept.txt").string(), "new");
    out.add(locked, "new");
    std::string error;
    const bool written = out.commit(error);
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(file, FS_IOC_SETFLAGS, &flags);
    ::close(file);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, locked + ": Operation not permitted; no file was written");
    EXPECT_EQ(readFile(folder / "kept.txt"), "old");
    EXPECT_EQ(readFile(locked), "locked");
    EXPECT_EQ(namesIn(folder), before);
}

// Only what the writer made is ever taken for a killed run's: a file or a
// link at a stage's name, a folder whose name only starts like a stage's,
// and names an earlier version gave its unfinished files, which a name of
// somebody's may be too, all stay as they are; all but the folder are named.
TEST_F(OutputFilesTest, NothingButTheWritersOwnStagesIsTakenForWhatAKilledRunLeft)
{
    testsupport::ScratchFolder elsewhere;
    ASSERT_FALSE(elsewhere.path.empty());
    // A stage a killed run left in another folder, which a link leads to.
    elsewhere.write("stage/new/kept.txt", "theirs");
    elsewhere.write("stage/part", "not a part");
    scratch->write(".vorn-commit-AAAAAAAAAAAA", "a file");
    fs::create_directory_symlink(fs::path(elsewhere.path) / "stage", folder / ".vorn-commit-BBBBBBBBBBBB");
    scratch->write(".vorn-commit-short/new/kept.txt", "theirs");
    scratch->write("kept.txt.old.backup", "somebody's");
    scratch->write("kept.txt.tmp.AbC123", "an earlier version's");
    scratch->write("other.txt.tmp.AbC123", "beside no name written");
    const Contents before = contentsOf(folder);
    OutputFiles out;
    out.add((folder / "kept.txt").string(), "new");
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(out.commit(error)) << error;
    const std::string said = testing::internal::GetCapturedStderr();
    Contents expected = before;
    expected["kept.txt"] = "new";
    EXPECT_EQ(contentsOf(folder), expected);
    EXPECT_EQ(readFile(fs::path(elsewhere.path) / "stage/new/kept.txt"), "theirs");
    EXPECT_NE(said.find(folder.string() + "/.vorn-commit-AAAAAAAAAAAA: left as it is: it is no folder, and no run "
                                          "made it\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(folder.string() + "/.vorn-commit-BBBBBBBBBBBB: left as it is: it is a link, and no run made "
                                          "it\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(folder.string() + "/: 2 file(s) beside the names written are named as an earlier "
                                          "version named what a killed run left, such as kept.txt."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("; they are left as they are, as such a name may be somebody's file\n"), std::string::npos);
}

// A stage in the writer's own form that its run did not leave there is never
// mended as a killed run's. Another user may make one in a folder all may
// write (the sticky bit keeps him from our names, not from ours taking his
// files), naming a file of ours; and a stage of ours may hold a link in new/
// or old/ where its record names the file its run made or kept. The names
// keep what they hold, no link comes among them, what a link leads to is
// untouched, and the run says why.
TEST_F(OutputFilesTest, AStageWhoseFilesItsRunDidNotLeaveIsNotMended)
{
    struct Case {
        const char* title;
        bool otherUser;
        const char* linkIn;  // nullptr, "new" or "old"
        bool turnedBack;     // the set's names were taken, then the commit turned back
        bool taken;          // the next run goes on to write
        const char* said;    // in what it says, or in its reason where it does not go on
    };
    const Case cases[] = {
        {"another user's stage", true, nullptr, false, true, ": left as it is: it is another user's"},
        {"a link in new/", false, "new", false, false,
         "kept.txt cannot take its file: the stage holds another file for it than its run made"},
        {"a link in old/", false, "old", true, false,
         "kept.txt cannot be: the stage holds another file for it than its run kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TearDown();
        SetUp();
        if (c.otherUser && ::geteuid() != 0)
            continue;  // only a privileged run can give a stage to another user
        scratch->write("outside/outside.txt", "outside");
        const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(at, 0);
        const std::string name = Stage::freshName();
        {
            Stage stage(at, name);
            int failure = 0;
            Stage::Part part;
            Stage::Entry entry;
            entry.name = "kept.txt";
            ASSERT_TRUE(stage.make({"kept.txt"}, failure)) << failure;
            ASSERT_TRUE(stage.write("planted", entry, failure)) << failure;
            stage.keep(entry);
            ASSERT_EQ(entry.kind, 'o');
            part.entries.push_back(entry);
            ASSERT_TRUE(stage.writePart(part, failure)) << failure;
            ASSERT_TRUE(stage.decide(failure)) << failure;
            if (c.turnedBack) {
                std::size_t taken = 0;
                Stage::Failure refused;
                ASSERT_TRUE(stage.takeNames(part, taken, refused)) << refused.why;
                ASSERT_TRUE(stage.turnBack(failure)) << failure;
            }
        }
        ::close(at);
        const fs::path planted = folder / name;
        if (c.linkIn != nullptr) {
            fs::create_symlink(folder / "outside/outside.txt", planted / "link");
            fs::rename(planted / "link", planted / c.linkIn / "kept.txt");
        }
        if (c.otherUser) {
            for (const auto& entry : fs::recursive_directory_iterator(planted)) {
                ASSERT_EQ(::lchown(entry.path().c_str(), 4242, 4242), 0);
            }
            ASSERT_EQ(::lchown(planted.c_str(), 4242, 4242), 0);
        }
        const std::string before = readFile(folder / "kept.txt");

        OutputFiles next;
        next.add((folder / "next.txt").string(), "next");
        std::string error;
        testing::internal::CaptureStderr();
        const bool taken = next.take(error);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(taken, c.taken) << error;
        EXPECT_NE((c.taken ? said : error).find(c.said), std::string::npos) << said << error;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "kept.txt")));
        EXPECT_EQ(readFile(folder / "kept.txt"), before);
        EXPECT_EQ(readFile(folder / "outside/outside.txt"), "outside");
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(planted)));
    }
}

// A hang-up, an interrupt or a termination that comes while the files are
// written or take their names ends the run once they all have: the two files
// always hold the same run's bytes and nothing else is left beside them. A
// signal each, as every commit waits for the disk: loaded, the three took
// past the run's limit together.
class OutputFilesSignalTest : public OutputFilesTest, public testing::WithParamInterface<int> {};

TEST_P(OutputFilesSignalTest, AnEndSignalDuringTheCommitComesAfterIt)
{
    const std::string first = (folder / "first.txt").string();
    const std::string second = (folder / "second.txt").string();
    const int number = GetParam();
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        int commits[2];
        ASSERT_EQ(::pipe(commits), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A shell starts a background job with SIGINT ignored, and a fork
            // keeps that: the child would outlive its signal and the test hang.
            std::signal(number, SIG_DFL);
            sigset_t wanted;
            sigemptyset(&wanted);
            sigaddset(&wanted, number);
            ::sigprocmask(SIG_UNBLOCK, &wanted, nullptr);
            ::close(commits[0]);
            for (unsigned run = 0;; ++run) {
                const std::string bytes = std::to_string(run) + std::string(200000, 'x');
                OutputFiles out;
                out.add(first, bytes);
                out.add(second, bytes);
                std::string error;
                if (!out.commit(error) || ::write(commits[1], "c", 1) != 1)
                    ::_exit(3);
            }
        }
        ::close(commits[1]);
        char seen[8];
        for (int count = 0; count < 1 + trial % 7;)
            count += static_cast<int>(::read(commits[0], seen, 1));
        ::kill(child, number);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(commits[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), number);
        EXPECT_TRUE(readFile(first) == readFile(second)) << "the two files hold different runs' bytes";
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"kept.txt", "first.txt", "second.txt"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, OutputFilesSignalTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGINT ? "SIGINT"
                                                                       : "SIGHUP");
                         });

// A file of somebody else's that appears at a name of the set at one step.
int intruderAt = 0;
std::string intruderPath;

void intrudeAt(int count)
{
    if (count == intruderAt) {
        std::ofstream(intruderPath + ".new") << "intruder";
        fs::rename(intruderPath + ".new", intruderPath);
    }
}

// A kill at each step of a commit, a real SIGKILL of a child stopped there,
// leaves the earlier set whole, the new one whole, or a stage from which the
// next run on the folders finishes the set as decided, says so, and leaves
// nothing else: before the decision the earlier set, after it the new one.
// Where a name refuses its file (somebody's file appears at a name the set
// replaces) the commit turns back, and a kill while it puts back is put
// back by the next run; a kill between the refusal and the turn leaves a set
// the next run cannot finish, which it puts back whole and says why. A kill
// while a commit that was done clears its stage is said as a set done.
struct KillCase {
    const char* title;
    bool twoFolders;
    bool intruder;
};

class OutputFilesKillAtEachStep : public ::testing::TestWithParam<KillCase> {};

INSTANTIATE_TEST_SUITE_P(Sets, OutputFilesKillAtEachStep,
                         ::testing::Values(KillCase{"one folder", false, false}, KillCase{"two folders", true, false},
                                           KillCase{"a name refuses", false, true},
                                           KillCase{"a name refuses, two folders", true, true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             std::string name;
                             for (const char* c = info.param.title; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_P(OutputFilesKillAtEachStep, LeavesAWholeSetOrOneTheNextRunMends)
{
    const KillCase& c = GetParam();
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    toolruntest::atStep = intrudeAt;
    {
        const SetOfFiles set = setIn(scratch.path / fs::path(c.title), c.twoFolders);
        set.plant();
        intruderAt = 0;
        const auto fullRun = [&] { set.commitAll(); };
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
        ASSERT_EQ(steps.back(), "done") << c.title;
        const int decided = toolruntest::indexOf(steps, "decide");
        ASSERT_GT(decided, 0) << c.title;
        // Somebody's file comes at the name taken last as the one before it
        // is taken: the folders take their names in the order of their locks.
        const std::size_t lastFolder = set.takenLast();
        const std::string lastName = set.after[lastFolder].rbegin()->first;
        intruderPath = (set.folders[lastFolder] / lastName).string();
        std::vector<Contents> intruded = set.before;
        intruded[lastFolder][lastName] = "intruder";
        int turned = 0;
        std::vector<std::string> run = steps;
        if (c.intruder) {
            const auto takes = std::count(steps.begin(), steps.end(), std::string("take a name"));
            intruderAt = toolruntest::indexOf(steps, "take a name", static_cast<int>(takes) - 1);
            set.plant();
            run = toolruntest::runUntilKilled(0, fullRun);
            turned = toolruntest::indexOf(run, "turn the decision back");
            ASSERT_GT(turned, 0) << c.title;
            EXPECT_EQ(set.now(), intruded) << c.title;
        } else {
            EXPECT_EQ(set.now(), set.after) << c.title;
        }
        const int lastTake = toolruntest::indexOf(
            run, "take a name", static_cast<int>(std::count(run.begin(), run.end(), std::string("take a name"))));
        for (int stop = 1; stop < static_cast<int>(run.size()); ++stop) {
            set.plant();
            const std::vector<std::string> told = toolruntest::runUntilKilled(stop, fullRun);
            ASSERT_EQ(told.size(), static_cast<std::size_t>(stop)) << c.title;
            SCOPED_TRACE(std::string(c.title) + ", killed at step " + std::to_string(stop) + " (" + told.back() +
                         ")");
            // Files a stage holds once every name took its new one are the
            // earlier set's second names: the next run says the set was done.
            std::size_t stagedFiles = 0;
            for (const fs::path& f : set.folders)
                for (const auto& entry : fs::recursive_directory_iterator(f))
                    stagedFiles += entry.path().parent_path().parent_path().filename().string().rfind(
                                       ".vorn-commit-", 0) == 0;
            std::string error;
            std::string said;
            const bool taken = nextRunTakes(set, error, said);
            if (!c.intruder && stop > lastTake && stagedFiles > 0) {
                EXPECT_TRUE(said.find("removed what a killed run left once its commit was done") != std::string::npos ||
                            said.find("finished the commit a killed run had begun") != std::string::npos)
                    << said;
            }
            EXPECT_TRUE(taken) << error;
            EXPECT_EQ(set.now(), c.intruder && stop >= turned ? intruded : stop <= decided ? set.before : set.after);
            std::string expectedSaid;
            if (c.intruder && stop == turned)
                // Decided forward, and the name taken by somebody else's file.
                expectedSaid = "put back what the commit of a killed run had replaced, as " + intruderPath +
                               " cannot take its file (another file stands at the name since the run began)";
            else if (told.back() == "write the plan")
                // The stage holds nothing yet, and nothing tells it for a run's.
                expectedSaid = ": removed, an empty folder";
            else if (stop > 1 && stop <= decided)
                expectedSaid = "removed what a killed run left";
            else if (stop > decided && (!c.intruder || stop < turned) && told.back() == "take a name")
                expectedSaid = "finished the commit a killed run had begun";
            else if (c.intruder && told.back() == "put a file back")
                expectedSaid = "put back what the failed commit of a killed run had replaced";
            EXPECT_NE(said.find(expectedSaid), std::string::npos) << said;
        }
    }
}

// The next run's mend is itself killed at each of its steps: the run after it
// finishes the set all the same.
TEST(OutputFilesKill, AKillDuringAMendIsMendedByTheRunAfter)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const SetOfFiles set = setIn(scratch.path, true);
    intruderAt = 0;
    const auto fullRun = [&] { set.commitAll(); };
    const auto mend = [&] { toolruntest::nextRun(set); };
    const int firstTake = set.firstTake();
    ASSERT_GT(firstTake, 0);
    set.plant();
    toolruntest::runUntilKilled(firstTake + 1, fullRun);
    const std::vector<std::string> mendSteps = toolruntest::runUntilKilled(0, mend);
    ASSERT_EQ(mendSteps.back(), "done");
    for (int stop = 1; stop < static_cast<int>(mendSteps.size()); ++stop) {
        SCOPED_TRACE("mend killed at step " + std::to_string(stop) + " (" + mendSteps[stop - 1] + ")");
        set.plant();
        toolruntest::runUntilKilled(firstTake + 1, fullRun);
        toolruntest::runUntilKilled(stop, mend);
        std::string error;
        std::string said;
        EXPECT_TRUE(nextRunTakes(set, error, said)) << error;
        EXPECT_EQ(set.now(), set.after);
    }
}

// A run that holds one folder of a set decided across two changes neither
// share, whichever it holds, and writes nothing, as its files would stand
// over a share half in: finishing its own, it could leave the other's for
// good where that can no longer be finished. A run that holds both finishes
// the set, and nothing of it is left.
TEST(OutputFilesKill, ASetAcrossTwoFoldersIsMendedByARunThatHoldsBoth)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const SetOfFiles set = setIn(scratch.path, true);
    intruderAt = 0;
    const auto fullRun = [&] { set.commitAll(); };
    const int firstTake = set.firstTake();
    ASSERT_GT(firstTake, 0);
    for (const int taken : {0, 1}) {
        SCOPED_TRACE(std::to_string(taken) + " name(s) taken before the kill");
        set.plant();
        toolruntest::runUntilKilled(firstTake + taken, fullRun);
        const std::vector<Contents> killed = set.now();
        for (const std::size_t f : {0, 1}) {
            SCOPED_TRACE("a run that holds the folder " + std::to_string(f));
            SetOfFiles one = set;
            one.folders = {set.folders[f]};
            std::string error;
            std::string said;
            EXPECT_FALSE(nextRunTakes(one, error, said));
            EXPECT_NE(error.find(": left as the kill left it: its set has a share in " +
                                 set.folders[1 - f].string() + ", a folder this run does not hold"),
                      std::string::npos)
                << error;
            EXPECT_NE(error.find("; no file was written"), std::string::npos) << error;
            EXPECT_EQ(set.now(), killed);
        }
        std::string error;
        std::string said;
        EXPECT_TRUE(nextRunTakes(set, error, said)) << error;
        EXPECT_EQ(set.now(), set.after);
    }
}

} // namespace

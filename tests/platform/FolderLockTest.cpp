#include "platform/FolderLock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FolderHolders.h"
#include "TestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/OpenFolder.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::FolderHolder;
using testsupport::pathExists;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

class FolderLockTest : public testing::Test {
protected:
    void TearDown() override { zel::FolderLock::releaseAll(); }
};

// Whether another opening of the folder can take its lock now, as another
// copy of the program would.
bool freeForAnother(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    const bool free = descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    if (descriptor >= 0)
        ::close(descriptor);
    return free;
}

// A lock on another opening of the folder, as another process holds it.
class Holder {
public:
    explicit Holder(const std::string& folder)
        : descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY))
    {
        held = descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    }
    ~Holder() { end(); }
    void end()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool held = false;

private:
    int descriptor;
};

// The refusal a take meets in a process where the system answers no
// question about a folder's byte-range locks.
std::string refusalWhereLocksCannotBeAsked(const std::string& folder)
{
    return testsupport::saidWhereLocksCannotBeAsked([&folder] {
        const zel::FolderLock::Hold hold = zel::FolderLock::take(folder);
        return hold.reason + (hold.byCopy ? " (by a copy)" : "");
    });
}

// Every path that leads to one folder leads to one lock: the real folder,
// links resolved, is what is held.
TEST_F(FolderLockTest, EveryPathToAFolderMeetsItsOneLock)
{
    ScratchFolder scratch;
    const std::string real = scratch / "U1/Saves";
    ::mkdir((scratch / "U1").c_str(), 0777);
    ::mkdir(real.c_str(), 0777);
    ::mkdir((scratch / "U2").c_str(), 0777);
    ASSERT_EQ(::symlink(real.c_str(), (scratch / "U2/Saves").c_str()), 0);
    struct Case {
        const char* title;
        std::string written;
    };
    const Case cases[] = {
        {"as it is", real},
        {"through a link from another user folder", scratch / "U2/Saves"},
        {"with dots and doubled slashes", scratch / "U2/../U1/./Saves//"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const zel::FolderLock::Hold hold = zel::FolderLock::take(c.written);
        EXPECT_EQ(hold.state, zel::FolderLock::State::held);
        EXPECT_FALSE(freeForAnother(real));
        EXPECT_TRUE(freeForAnother(scratch / "U1")) << "a lock holds one folder, not the one above it";
        zel::FolderLock::releaseAll();
        Holder other(real);
        ASSERT_TRUE(other.held);
        testing::internal::CaptureStderr();
        EXPECT_EQ(zel::FolderLock::take(c.written).state, zel::FolderLock::State::heldElsewhere);
        EXPECT_FALSE(zel::AtomicFile::replace(zel::String(c.written + "/save"), "mine", 4));
        testing::internal::GetCapturedStderr();
        EXPECT_NE(::access((real + "/save").c_str(), F_OK), 0);
    }
}

// A folder found held is asked for again at the next write, and taken once
// its holder has gone.
TEST_F(FolderLockTest, ARefusalLastsOnlyWhileTheFolderIsHeld)
{
    ScratchFolder scratch;
    const std::string folder = scratch.path;
    testing::internal::CaptureStderr();
    {
        FolderHolder other(FolderHolder::otherProgram, folder);
        ASSERT_TRUE(other.held);
        EXPECT_EQ(zel::FolderLock::take(folder).state, zel::FolderLock::State::heldElsewhere);
        zel::AtomicFile out{zel::String(folder + "/prefs.dat")};
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.getReason(), zel::FolderLock::heldByOtherReason);
    }
    EXPECT_TRUE(zel::AtomicFile::replace(zel::String(folder + "/prefs.dat"), "mine", 4));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(folder + "/prefs.dat"), "mine") << log;
    EXPECT_FALSE(freeForAnother(folder));
}

// A refusal names another copy only where the holder is known to be one: a
// copy's hold bears the program's mark, whichever process took the lock
// first and whatever process id the system shows for it.
TEST_F(FolderLockTest, ARefusalNamesACopyOnlyWhereTheHolderIsKnownToBeOne)
{
    struct Case {
        const char* title;
        FolderHolder::Kind holder;
        bool locksCannotBeAsked;
        const char* reason;
    };
    const Case cases[] = {
        {"a copy holds it", FolderHolder::copy, false, zel::FolderLock::heldByCopyReason},
        {"another program holds it", FolderHolder::otherProgram, false, zel::FolderLock::heldByOtherReason},
        {"a child of another program keeps it after that program ended", FolderHolder::childOfEndedProgram, false,
         zel::FolderLock::heldByOtherReason},
        {"this live process of this program took it, another program keeps it",
         FolderHolder::takenHereKeptByAnother, false, zel::FolderLock::heldByOtherReason},
        {"a copy holds it, and the system cannot be asked", FolderHolder::copy, true,
         zel::FolderLock::heldByEitherReason},
        {"another program holds it, and the system cannot be asked", FolderHolder::otherProgram, true,
         zel::FolderLock::heldByEitherReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder scratch;
        FolderHolder holder(c.holder, scratch.path);
        ASSERT_TRUE(holder.held);
        testing::internal::CaptureStderr();
        const bool byCopy = std::string(c.reason) == zel::FolderLock::heldByCopyReason;
        if (c.locksCannotBeAsked) {
            const std::string said = refusalWhereLocksCannotBeAsked(scratch.path);
            if (said == "unasked") {
                testing::internal::GetCapturedStderr();
                GTEST_SKIP() << "no system call filter can be set here";
            }
            EXPECT_EQ(said, c.reason);
        } else {
            const zel::FolderLock::Hold hold = zel::FolderLock::take(scratch.path);
            EXPECT_EQ(hold.state, zel::FolderLock::State::heldElsewhere);
            EXPECT_EQ(hold.byCopy, byCopy);
            EXPECT_EQ(hold.reason, c.reason);
            std::string reason;
            EXPECT_FALSE(zel::FolderLock::createFolders(scratch / "sub", &reason));
            EXPECT_EQ(reason, c.reason);
        }
        holder.end();
        EXPECT_EQ(zel::FolderLock::take(scratch.path).state, zel::FolderLock::State::held) << "the holder has gone";
        zel::FolderLock::releaseAll();
        testing::internal::GetCapturedStderr();
    }
}

// Two copies started at once on a machine where the user folder is not made
// yet both look at the folder it is made in at the same moment: a look is no
// hold, and the other's keeps neither from making it.
TEST_F(FolderLockTest, AnotherCopyLookingAtAFolderKeepsNoneFromBeingMadeInIt)
{
    ScratchFolder scratch;
    const int looking = ::open(scratch.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(looking, 0);
    ASSERT_EQ(::flock(looking, LOCK_SH | LOCK_NB), 0);
    testing::internal::CaptureStderr();
    std::string reason;
    const bool made = zel::FolderLock::createFolders(scratch / "Vorn/Saves", &reason);
    const std::string log = testing::internal::GetCapturedStderr();
    ::close(looking);
    EXPECT_TRUE(made) << reason << "\n" << log;
    EXPECT_TRUE(pathExists(scratch / "Vorn/Saves"));
}

// The player replaces the held folder while the program runs (a backup put
// back, say): the files go by name into the folder now there, so that one is
// held before anything is written in it; one another copy holds is written
// only once that copy has gone.
TEST_F(FolderLockTest, AFolderPutAtTheHeldNameIsHeldBeforeItIsWritten)
{
    ScratchFolder scratch;
    const std::string user = scratch / "Vorn";
    ASSERT_TRUE(zel::FolderLock::createFolders(user));
    ASSERT_EQ(zel::FolderLock::take(user).state, zel::FolderLock::State::held);
    EXPECT_FALSE(freeForAnother(user));

    ASSERT_EQ(std::rename(user.c_str(), (scratch / "Vorn.old").c_str()), 0);
    ASSERT_EQ(::mkdir(user.c_str(), 0777), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(zel::AtomicFile::replace(zel::String(user + "/prefs.dat"), "mine", 4));
    EXPECT_FALSE(freeForAnother(user));

    ASSERT_EQ(std::rename(user.c_str(), (scratch / "Vorn.older").c_str()), 0);
    ASSERT_EQ(::mkdir(user.c_str(), 0777), 0);
    {
        Holder other(user);
        ASSERT_TRUE(other.held);
        EXPECT_FALSE(zel::AtomicFile::replace(zel::String(user + "/prefs.dat"), "mine", 4));
        std::string reason;
        EXPECT_FALSE(zel::FolderLock::createFolders(user + "/Saves", &reason));
        EXPECT_EQ(reason, zel::FolderLock::heldByOtherReason) << "a lock without the program's mark";
        struct stat info {};
        EXPECT_NE(::stat((user + "/prefs.dat").c_str(), &info), 0);
        EXPECT_NE(::stat((user + "/Saves").c_str(), &info), 0);
    }
    EXPECT_TRUE(zel::AtomicFile::replace(zel::String(user + "/prefs.dat"), "again", 5));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(scratch / "Vorn.older/prefs.dat"), "mine") << log;
    EXPECT_EQ(readFile(user + "/prefs.dat"), "again") << log;
}

// A copy that stood down takes no folder and writes nothing, not even in a
// folder nobody holds, while another process holds its own; each refusal
// says who holds that folder as asked then, whoever held it before.
TEST_F(FolderLockTest, ACopyThatStoodDownSaysWhoHoldsItsFolderNow)
{
    ScratchFolder scratch;
    const std::string own = scratch / "own";
    ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
    struct Case {
        const char* title;
        FolderHolder::Kind holder;
        bool askable;
        const char* reason;
    };
    const Case cases[] = {
        {"a copy", FolderHolder::copy, true,
         "this window writes nothing: another copy of the program is running with its folder"},
        {"another program", FolderHolder::otherProgram, true,
         "this window writes nothing: another program holds its folder"},
        {"a holder the system cannot name", FolderHolder::copy, false,
         "this window writes nothing: another program or another copy of the program holds its folder"},
    };
    int taken = 0;
    zel::FolderLock::standDown(own, [&taken] { ++taken; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const FolderHolder holder(c.holder, own);
        ASSERT_TRUE(holder.held);
        const auto refusal = [&scratch] {
            testing::internal::CaptureStderr();
            const zel::FolderLock::Hold hold = zel::FolderLock::take(scratch.path);
            zel::AtomicFile out{zel::String(scratch / "file")};
            const bool committed = out.commit();
            std::string notMade;
            const bool made = zel::FolderLock::createFolders(scratch / "sub", &notMade);
            testing::internal::GetCapturedStderr();
            if (hold.state != zel::FolderLock::State::heldElsewhere || committed || made ||
                out.getReason() != hold.reason || notMade != hold.reason)
                return "not refused alike: " + hold.reason + " | " + out.getReason() + " | " + notMade;
            return hold.reason;
        };
        const std::string said = c.askable ? refusal() : testsupport::saidWhereLocksCannotBeAsked(refusal);
        if (said == "unasked")
            continue;
        EXPECT_EQ(said, c.reason);
        EXPECT_TRUE(freeForAnother(scratch.path));
        EXPECT_FALSE(pathExists(scratch / "file"));
        EXPECT_FALSE(pathExists(scratch / "sub"));
    }
    EXPECT_EQ(taken, 0);
    EXPECT_TRUE(zel::FolderLock::hasStoodDown());
}

// Once no other process holds the folder a copy stood down for, the next
// take or folder made holds it, does the work the copy left undone (once,
// before the write that asked), and writes.
TEST_F(FolderLockTest, ACopyThatStoodDownWritesOnceItsFolderIsFree)
{
    ScratchFolder scratch;
    const std::string own = scratch / "own";
    ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
    FolderHolder holder(FolderHolder::copy, own);
    ASSERT_TRUE(holder.held);
    std::vector<std::string> undone;
    zel::FolderLock::standDown(own, [&] {
        undone.push_back(std::string(freeForAnother(own) ? "own free" : "own held") +
                         (pathExists(scratch / "sub") ? ", sub made" : ""));
    });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zel::AtomicFile::replace(zel::String(scratch / "file"), "mine", 4));
    holder.end();
    const bool made = zel::FolderLock::createFolders(scratch / "sub");
    const bool written = zel::AtomicFile::replace(zel::String(scratch / "sub/file"), "mine", 4);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(made) << log;
    EXPECT_TRUE(written) << log;
    EXPECT_EQ(undone, std::vector<std::string>{"own held"}) << log;
    EXPECT_FALSE(zel::FolderLock::hasStoodDown());
    EXPECT_FALSE(freeForAnother(own)) << "its own folder is held from then on";
    EXPECT_EQ(readFile(scratch / "sub/file"), "mine");
    EXPECT_NE(log.find("No other process holds " + own + " any more"), std::string::npos) << log;
}

// The same where only a folder below the one put at the name is written
// (the user folder copied back in its place, then a save in its Saves): the
// folder at the name is held all the same, so that a copy started on it
// meets this one there, not only in the folder below.
TEST_F(FolderLockTest, AFolderPutAtTheHeldNameIsHeldWhenOneBelowItIsWritten)
{
    ScratchFolder scratch;
    const std::string user = scratch / "Vorn";
    ASSERT_TRUE(zel::FolderLock::createFolders(user + "/Saves"));
    ASSERT_EQ(zel::FolderLock::take(user).state, zel::FolderLock::State::held);
    ASSERT_EQ(zel::FolderLock::take(user + "/Saves").state, zel::FolderLock::State::held);
    ASSERT_EQ(std::rename(user.c_str(), (scratch / "Vorn.old").c_str()), 0);
    std::filesystem::copy(scratch / "Vorn.old", user, std::filesystem::copy_options::recursive);
    testing::internal::CaptureStderr();
    const bool written = zel::AtomicFile::replace(zel::String(user + "/Saves/save"), "mine", 4);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(written) << log;
    EXPECT_FALSE(freeForAnother(user)) << log;
    EXPECT_FALSE(freeForAnother(user + "/Saves")) << log;
    EXPECT_TRUE(freeForAnother(scratch / "Vorn.old")) << "the folder renamed away is let go";
    EXPECT_TRUE(freeForAnother(scratch / "Vorn.old/Saves"));
}

std::size_t openDescriptors()
{
    std::size_t count = 0;
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(listing))
            count += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir(listing);
    }
    return count;
}

// A folder the program may write in but not open for reading cannot be held:
// it is said in the log, and nothing is written or made there, with a reason
// a page can show, so that two copies never both write it. Root opens any
// folder: the child gives up root first, and the case is skipped where it
// cannot.
TEST_F(FolderLockTest, AFolderThatCannotBeOpenedIsNotWrittenAndSaysWhy)
{
    ScratchFolder scratch;
    const uid_t nobody = 65534;
    ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
    const std::string mine = scratch / "mine";
    ASSERT_EQ(::mkdir(mine.c_str(), 0755), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(mine.c_str(), nobody, nobody), 0);
    }
    const std::string expected = std::string(zel::FolderLock::cannotOpenReason) + ": Permission denied";
    for (const mode_t mode : {0333, 0311}) {
        SCOPED_TRACE(mode);
        const std::string folder = mine + "/folder" + std::to_string(mode);
        const std::string said = platformtest::inChild([&]() -> std::string {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                return "skip";
            if (::mkdir(folder.c_str(), 0777) != 0 || ::chmod(folder.c_str(), mode) != 0)
                return "cannot make " + folder;
            const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (opened >= 0)
                return "skip";
            testing::internal::CaptureStderr();
            const zel::FolderLock::Hold hold = zel::FolderLock::take(folder);
            zel::AtomicFile out{zel::String(folder + "/prefs.dat")};
            out.write("mine", 4);
            const bool committed = out.commit();
            std::string notMade;
            const bool made = zel::FolderLock::createFolders(folder + "/Saves", &notMade);
            const int removed = zel::AtomicFile::remove(zel::String(folder + "/prefs.dat"));
            const std::string log = testing::internal::GetCapturedStderr();
            std::string wrong;
            if (hold.state != zel::FolderLock::State::cannotOpen || hold.reason != expected)
                wrong += "take: " + hold.reason + "\n";
            if (committed || out.getReason() != expected)
                wrong += "write: " + out.getReason() + "\n";
            if (made || notMade != expected)
                wrong += "folder made: " + notMade + "\n";
            if (removed != EBUSY)
                wrong += "removed: " + std::to_string(removed) + "\n";
            if (log.find("Not writing in " + folder + ": " + expected) == std::string::npos)
                wrong += "log: " + log;
            return wrong;
        });
        if (said == "skip")
            GTEST_SKIP() << "the child cannot give up root's right to open any folder";
        EXPECT_EQ(said, "");
        ::chmod(folder.c_str(), 0755);
        struct stat info {};
        EXPECT_NE(::lstat((folder + "/prefs.dat").c_str(), &info), 0);
        EXPECT_NE(::lstat((folder + "/Saves").c_str(), &info), 0);
    }
}

// Only a file system that has no locks is written as if the program were
// alone (said once in the log); a lock that fails for a passing reason (the
// kernel out of memory for it) refuses the write and says why, as another
// copy may hold the folder all the same.
TEST_F(FolderLockTest, OnlyAFileSystemWithoutLocksIsWrittenUnlocked)
{
    struct Case {
        const char* title;
        int error;
        bool written;
    };
    const Case cases[] = {
        {"a network file system without its lock service", ENOLCK, true},
        {"a file system that has no flock", EOPNOTSUPP, true},
        {"the kernel out of memory", ENOMEM, false},
        {"an input/output error", EIO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder scratch;
        const std::string file = scratch / "prefs.dat";
        const std::string said = testsupport::saidWhereCallFails(__NR_flock, 0, c.error, [&]() -> std::string {
            testing::internal::CaptureStderr();
            zel::AtomicFile out{zel::String(file)};
            out.write("mine", 4);
            const bool stored = out.commit();
            const int removed = zel::AtomicFile::remove(zel::String(scratch / "other"));
            const std::string log = testing::internal::GetCapturedStderr();
            if (stored != c.written || (removed == 0) != c.written)
                return "stored " + std::to_string(stored) + ", removal " + std::to_string(removed) + ": " +
                       out.getReason() + "\n" + log;
            if (log.find(std::strerror(c.error)) == std::string::npos)
                return "not said: " + log;
            return std::string();
        });
        if (said == "unasked")
            GTEST_SKIP() << "no system call filter can be set here";
        EXPECT_EQ(said, "");
        EXPECT_EQ(pathExists(file), c.written);
    }
}

// Out of descriptors once the folder is open, a write, a removal and a take
// get no descriptor of their own to work from: nothing is done, and none of
// them says it was. A folder held since before, and one taken now, alike.
// The last descriptor is taken from the writer's copy, which a sanitizer
// build would otherwise want for its own checks.
TEST_F(FolderLockTest, AFolderNoDescriptorCanBeHadForIsNotWrittenAndSaysWhy)
{
    enum class Call { take, store, remove };
    struct Case {
        const char* title;
        Call call;
        bool heldBefore;
    };
    const Case cases[] = {
        {"take", Call::take, false},        {"take, held before", Call::take, true},
        {"store", Call::store, false},      {"store, held before", Call::store, true},
        {"removal", Call::remove, false},   {"removal, held before", Call::remove, true},
    };
    const std::string expected = std::string(zel::FolderLock::cannotOpenReason) + ": " + std::strerror(EMFILE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder scratch;
        const std::string file = scratch / "pending.txt";
        writeFile(file, "our mission");
        if (c.heldBefore) {
            ASSERT_EQ(zel::FolderLock::take(scratch.path).state, zel::FolderLock::State::held);
        }
        const std::string said = testsupport::saidWhereCallFails(__NR_fcntl, F_DUPFD_CLOEXEC, EMFILE, [&]() -> std::string {
            testing::internal::CaptureStderr();
            std::string wrong;
            if (c.call == Call::take) {
                zel::OpenFolder opened;
                const zel::FolderLock::Hold hold = zel::FolderLock::take(scratch.path, &opened);
                if (opened.isOpen() || hold.state != zel::FolderLock::State::cannotOpen || hold.reason != expected)
                    wrong = "take: " + hold.reason;
            } else if (c.call == Call::store) {
                zel::AtomicFile out{zel::String(file)};
                out.write("new", 3);
                if (out.commit() || out.getReason() != expected)
                    wrong = "store: " + out.getReason();
            } else if (zel::AtomicFile::remove(zel::String(file)) == 0) {
                wrong = "removal said done";
            }
            const std::string log = testing::internal::GetCapturedStderr();
            if (c.call != Call::take && log.find(expected) == std::string::npos)
                wrong += "\nlog: " + log;
            return wrong;
        });
        zel::FolderLock::releaseAll();
        if (said == "unasked")
            GTEST_SKIP() << "no system call filter can be set here";
        EXPECT_EQ(said, "");
        EXPECT_EQ(readFile(file), "our mission");
    }
}

// A held folder goes once no path that led to it does: the user folder
// renamed away and another put at its name a hundred times keeps no more
// descriptors than the folders in use, under a low limit of them, and every
// store succeeds. A folder one of its paths still leads to stays held.
TEST_F(FolderLockTest, AFolderNoPathLeadsToIsLetGo)
{
    ScratchFolder scratch;
    const std::string user = scratch / "Vorn";
    const std::string other = scratch / "Other";
    ::mkdir(other.c_str(), 0777);
    ::mkdir(user.c_str(), 0777);
    ASSERT_EQ(::symlink(user.c_str(), (scratch / "link").c_str()), 0);
    ASSERT_EQ(zel::FolderLock::take(scratch / "link").state, zel::FolderLock::State::held);
    ASSERT_EQ(zel::FolderLock::take(user).state, zel::FolderLock::State::held);
    ::unlink((scratch / "link").c_str());
    ASSERT_EQ(zel::FolderLock::take(other).state, zel::FolderLock::State::held);
    EXPECT_FALSE(freeForAnother(user)) << "its own path still leads to it";
    ASSERT_EQ(std::rename(user.c_str(), (scratch / "Vorn.away").c_str()), 0);
    ASSERT_EQ(zel::FolderLock::take(other).state, zel::FolderLock::State::held);
    EXPECT_TRUE(freeForAnother(scratch / "Vorn.away"));
    zel::FolderLock::releaseAll();

    const int swaps = 100;
    const std::string said = platformtest::inChild([&]() -> std::string {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 48;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return "no limit";
        const std::string saves = user + "/Saves";
        if (!zel::FolderLock::createFolders(saves) || zel::FolderLock::take(user).state != zel::FolderLock::State::held ||
            zel::FolderLock::take(saves).state != zel::FolderLock::State::held)
            return "not held";
        // The log's lines are not wanted here, and a capture would cost a
        // descriptor of its own.
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet < 0 || ::dup2(quiet, 2) < 0)
            return "no /dev/null";
        ::close(quiet);
        const std::size_t before = openDescriptors();
        for (int swap = 1; swap <= swaps; ++swap) {
            const std::string away = scratch / ("Vorn." + std::to_string(swap));
            if (std::rename(user.c_str(), away.c_str()) != 0 || !zel::FolderLock::createFolders(saves))
                return "cannot swap";
            for (const std::string& file : {user + "/prefs.dat", saves + "/save.vorn"}) {
                zel::AtomicFile out{zel::String(file)};
                out.write("saved", 5);
                if (!out.commit())
                    return "swap " + std::to_string(swap) + ": " + out.getReason();
            }
        }
        const std::size_t after = openDescriptors();
        if (after > before)
            return std::to_string(before) + " descriptors before, " + std::to_string(after) + " after";
        return std::string();
    });
    EXPECT_EQ(said, "");
    for (int swap = 1; swap <= swaps; ++swap) {
        const std::string away = scratch / ("Vorn." + std::to_string(swap));
        EXPECT_TRUE(freeForAnother(away) && freeForAnother(away + "/Saves")) << away;
        EXPECT_EQ(readFile(away + "/Saves/save.vorn"), swap == 1 ? "" : "saved") << away;
    }
}

} // namespace

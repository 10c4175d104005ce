#include "platform/FolderLock.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FolderHolders.h"
#include "platform/AtomicFile.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::FolderHolder;
using testsupport::readFile;
using testsupport::ScratchFolder;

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
// question about a folder's byte-range locks, as a kernel or a file system
// without them answers (EINVAL); "unasked" where no filter can be set.
std::string refusalWhereLocksCannotBeAsked(const std::string& folder)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return "";
    const pid_t child = ::fork();
    if (child == 0) {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 3),
            // The command's low half.
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                     offsetof(seccomp_data, args[1]) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_GETLK, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        std::string said = "unasked";
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0) {
            const zel::FolderLock::Hold hold = zel::FolderLock::take(folder);
            said = hold.reason + (hold.byCopy ? " (by a copy)" : "");
        }
        const bool written = ::write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return said;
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
// folder nobody holds, and says why.
TEST_F(FolderLockTest, ACopyThatStoodDownTakesNothing)
{
    ScratchFolder scratch;
    zel::FolderLock::standDown("this window writes nothing", true);
    testing::internal::CaptureStderr();
    const zel::FolderLock::Hold hold = zel::FolderLock::take(scratch.path);
    zel::AtomicFile out{zel::String(scratch / "file")};
    const bool committed = out.commit();
    const bool made = zel::FolderLock::createFolders(scratch / "sub");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(hold.state, zel::FolderLock::State::heldElsewhere);
    EXPECT_EQ(hold.reason, "this window writes nothing");
    EXPECT_FALSE(committed);
    EXPECT_EQ(out.getReason(), "this window writes nothing");
    EXPECT_FALSE(made);
    EXPECT_TRUE(freeForAnother(scratch.path));
    EXPECT_NE(::access((scratch / "sub").c_str(), F_OK), 0);
}

} // namespace

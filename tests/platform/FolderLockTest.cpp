#include "platform/FolderLock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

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

// A program that is no copy of this one holds the folder until its input
// ends; it says "held" once it does.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& folder)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        child = ::fork();
        if (child == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execlp("python3", "python3", "-c",
                     "import fcntl, os, sys\n"
                     "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
                     "fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                     "print('held', flush=True)\n"
                     "sys.stdin.read()\n",
                     folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        // The whole line, before the pipe closes: a line end written after
        // the close would end the program with a broken pipe.
        std::string said;
        char c = 0;
        while (said.size() < 8 && ::read(out[0], &c, 1) == 1 && c != '\n')
            said += c;
        held = said == "held";
        ::close(out[0]);
    }
    ~OtherProgram() { end(); }
    void end()
    {
        if (input >= 0)
            ::close(input);
        input = -1;
        if (child > 0)
            ::waitpid(child, nullptr, 0);
        child = -1;
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool held = false;

private:
    pid_t child = -1;
    int input = -1;
};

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
// its holder has gone; the refusal names another copy only where the system
// says the holder runs this program.
TEST_F(FolderLockTest, ARefusalLastsOnlyWhileTheFolderIsHeld)
{
    ScratchFolder scratch;
    const std::string folder = scratch.path;
    testing::internal::CaptureStderr();
    {
        OtherProgram other(folder);
        ASSERT_TRUE(other.held);
        const zel::FolderLock::Hold hold = zel::FolderLock::take(folder);
        EXPECT_EQ(hold.state, zel::FolderLock::State::heldElsewhere);
        EXPECT_FALSE(hold.byCopy);
        EXPECT_EQ(hold.reason, zel::FolderLock::heldByOtherReason);
        zel::AtomicFile out{zel::String(folder + "/prefs.dat")};
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.getReason(), zel::FolderLock::heldByOtherReason);
    }
    {
        // A lock of this very program's executable, on another opening.
        Holder copy(folder);
        ASSERT_TRUE(copy.held);
        const zel::FolderLock::Hold hold = zel::FolderLock::take(folder);
        EXPECT_EQ(hold.state, zel::FolderLock::State::heldElsewhere);
        EXPECT_TRUE(hold.byCopy);
        EXPECT_EQ(hold.reason, zel::FolderLock::heldByCopyReason);
    }
    EXPECT_TRUE(zel::AtomicFile::replace(zel::String(folder + "/prefs.dat"), "mine", 4));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(folder + "/prefs.dat"), "mine") << log;
    EXPECT_FALSE(freeForAnother(folder));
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
        EXPECT_EQ(reason, zel::FolderLock::heldByCopyReason);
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

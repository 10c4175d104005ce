#include "platform/FolderLock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::readFile;
using testsupport::ScratchFolder;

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

// The player replaces the held folder while the program runs (a backup put
// back, say): the files go by name into the folder now there, so that one is
// held before anything is written in it; one another copy holds already is
// written no more.
TEST(FolderLock, AFolderPutAtTheHeldNameIsHeldBeforeItIsWritten)
{
    ScratchFolder scratch;
    const std::string user = scratch / "Vorn";
    zel::FolderLock lock{zel::String(user)};
    ASSERT_EQ(lock.getState(), zel::FolderLock::State::held);
    EXPECT_FALSE(freeForAnother(user));

    ASSERT_EQ(std::rename(user.c_str(), (scratch / "Vorn.old").c_str()), 0);
    ASSERT_EQ(::mkdir(user.c_str(), 0777), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(zel::AtomicFile::replace(zel::String(user + "/prefs.dat"), "mine", 4));
    EXPECT_FALSE(freeForAnother(user));
    EXPECT_TRUE(freeForAnother(scratch / "Vorn.old"));

    ASSERT_EQ(std::rename(user.c_str(), (scratch / "Vorn.older").c_str()), 0);
    ASSERT_EQ(::mkdir(user.c_str(), 0777), 0);
    const int other = ::open(user.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(zel::AtomicFile::replace(zel::String(user + "/prefs.dat"), "mine", 4));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lock.getState(), zel::FolderLock::State::heldElsewhere) << log;
    EXPECT_FALSE(zel::FolderLock::createFolders(user + "/Saves"));
    ::close(other);
    struct stat info {};
    EXPECT_NE(::stat((user + "/prefs.dat").c_str(), &info), 0);
    EXPECT_NE(::stat((user + "/Saves").c_str(), &info), 0);
    EXPECT_EQ(readFile(scratch / "Vorn.older/prefs.dat"), "mine");
}

} // namespace

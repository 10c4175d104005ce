#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HostileFiles.h"
#include "TestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

const std::size_t limit = std::size_t(1) << 20;

using testsupport::ScratchFolder;
using testsupport::writeFile;

std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// Sizes around the read chunk, so a file is never cut at or past one chunk.
TEST(WholeFile, ReadsEveryByteWhateverTheSize)
{
    ScratchFolder folder;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                   std::size_t{65537}, std::size_t{200000}}) {
        const std::string bytes = patterned(size);
        const std::string path = folder / ("f" + std::to_string(size));
        writeFile(path, bytes);
        std::string read = "kept:";
        ASSERT_TRUE(zel::WholeFile::read(path, limit, read)) << size;
        EXPECT_EQ(read, "kept:" + bytes) << size;
    }
}

TEST(WholeFile, MissingFileIsRefusedWithTheSystemsReasonAndLeavesTheOutputAlone)
{
    ScratchFolder folder;
    std::string read = "kept";
    EXPECT_FALSE(zel::WholeFile::read(folder / "missing", limit, read));
    EXPECT_EQ(read, "kept");
    zel::WholeFile file(folder / "missing", limit);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.getReason(), "No such file or directory");
}

// Anything but a regular file of at most the bound is refused at once, with
// a log line that names the file and says why; nothing is read from it.
TEST(WholeFile, HostileFilesAreRefusedPromptlyWithTheirReason)
{
    ScratchFolder folder;
    const std::string path = folder / "prefs.dat";
    hostile::expectRefusedPromptly(path, limit, [&] {
        std::string read = "kept";
        const bool refused = !zel::WholeFile::read(path, limit, read) && read == "kept";
        const zel::WholeFile file(path, limit);
        // A caller's look taken for its own cannot let one through either.
        const zel::WholeFile seen(path, limit, zel::WholeFile::SeenRegular{});
        return refused && !file.isOpen() && !file.getReason().empty() && !seen.isOpen() && !seen.getReason().empty();
    });
}

// A link is read through where it names a regular file, but what else it
// names is never opened, even where the link is put back and forth between
// the look and the open: a FIFO's watch would see it.
TEST(WholeFile, ALinkIsNeverFollowedIntoWhatIsNoRegularFile)
{
    ScratchFolder folder;
    const std::string plain = folder / "plain";
    const std::string fifo = folder / "fifo";
    const std::string path = folder / "f";
    writeFile(plain, "bytes");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);

    ASSERT_EQ(::symlink(plain.c_str(), path.c_str()), 0);
    std::string read;
    EXPECT_TRUE(zel::WholeFile::read(path, limit, read));
    EXPECT_EQ(read, "bytes");
    for (const zel::WholeFile& through :
         {zel::WholeFile(path, limit), zel::WholeFile(path, limit, zel::WholeFile::SeenRegular{})}) {
        EXPECT_TRUE(through.isOpen());
        EXPECT_EQ(through.getReason(), "");
    }

    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        for (unsigned turn = 0; !stop; ++turn) {
            const std::string next = folder / ("next" + std::to_string(turn % 2));
            ::unlink(next.c_str());
            if (::symlink(turn % 2 == 0 ? fifo.c_str() : plain.c_str(), next.c_str()) == 0)
                ::rename(next.c_str(), path.c_str());
        }
    });
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2000; ++i) {
        const zel::WholeFile looked(path, limit);
        const zel::WholeFile seen(path, limit, zel::WholeFile::SeenRegular{});
    }
    stop = true;
    flipper.join();
    testing::internal::GetCapturedStderr();
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);
}

// The bound holds at opening and while reading: a file that grows after it
// was measured gives no byte past it.
TEST(WholeFile, TheBoundHoldsAtOpeningAndWhileReading)
{
    ScratchFolder folder;
    const std::string path = folder / "f";
    writeFile(path, patterned(100));
    std::string read;
    EXPECT_TRUE(zel::WholeFile::read(path, 100, read));
    EXPECT_EQ(read.size(), 100u);
    read.clear();
    EXPECT_FALSE(zel::WholeFile::read(path, 99, read));
    EXPECT_EQ(read, "");

    zel::WholeFile file(path, 150);
    ASSERT_TRUE(file.isOpen());
    writeFile(path, patterned(400));
    std::string bytes(400, '\0');
    EXPECT_EQ(file.read(&bytes[0], bytes.size()), 150u);
    EXPECT_EQ(file.read(&bytes[0], 1), 0u);
}

// The kernel's own files have no size to go by and are still read to the end.
TEST(WholeFile, SizeIsOnlyAHint)
{
    zel::WholeFile status("/proc/self/status", limit);
    ASSERT_TRUE(status.isOpen());
    EXPECT_EQ(status.getSize(), 0u);
    std::string read;
    ASSERT_TRUE(zel::WholeFile::read("/proc/self/status", limit, read));
    EXPECT_NE(read.find("Name:"), std::string::npos);
    EXPECT_NE(read.find("VmRSS:"), std::string::npos);
}

// Reads go on where the last one stopped and stop short only at the end.
TEST(WholeFile, ReadsContinueAndStopAtTheEnd)
{
    ScratchFolder folder;
    const std::string bytes = patterned(100000);
    writeFile(folder / "f", bytes);
    zel::WholeFile file(folder / "f", limit);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.getSize(), bytes.size());
    std::string read(bytes.size() + 10, '\0');
    ASSERT_EQ(file.read(&read[0], 40000), 40000u);
    ASSERT_EQ(file.read(&read[40000], 70000), 60000u);
    EXPECT_EQ(file.read(&read[0], 10), 0u);
    read.resize(bytes.size());
    EXPECT_EQ(read, bytes);
}

} // namespace

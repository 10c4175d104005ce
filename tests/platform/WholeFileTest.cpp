#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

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
        ASSERT_TRUE(zel::WholeFile::read(path, read)) << size;
        EXPECT_EQ(read, "kept:" + bytes) << size;
    }
}

TEST(WholeFile, MissingFileOrFolderIsRefusedAndLeavesTheOutputAlone)
{
    ScratchFolder folder;
    std::string read = "kept";
    EXPECT_FALSE(zel::WholeFile::read(folder / "missing", read));
    EXPECT_EQ(read, "kept");
}

// A folder opens as it does for fopen and reads as nothing; callers that
// want files only ask isFolder.
TEST(WholeFile, FolderOpensAndReadsEmpty)
{
    ScratchFolder folder;
    std::string read = "kept";
    EXPECT_TRUE(zel::WholeFile::read(folder.path, read));
    EXPECT_EQ(read, "kept");
    zel::WholeFile file(folder.path);
    EXPECT_TRUE(file.isOpen());
    EXPECT_TRUE(file.isFolder());
    EXPECT_EQ(file.getSize(), 0u);
    char byte = 'x';
    EXPECT_EQ(file.read(&byte, 1), 0u);
}

// Files whose size says nothing of their bytes (the kernel's) are still read to the end.
TEST(WholeFile, SizeIsOnlyAHint)
{
    zel::WholeFile status("/proc/self/status");
    ASSERT_TRUE(status.isOpen());
    EXPECT_EQ(status.getSize(), 0u);
    std::string read;
    ASSERT_TRUE(zel::WholeFile::read("/proc/self/status", read));
    EXPECT_NE(read.find("Name:"), std::string::npos);
    EXPECT_NE(read.find("VmRSS:"), std::string::npos);

    // A device reports no size to allocate by, however much it would give.
    zel::WholeFile device("/dev/zero");
    ASSERT_TRUE(device.isOpen());
    EXPECT_EQ(device.getSize(), 0u);
    char bytes[4] = {1, 1, 1, 1};
    EXPECT_EQ(device.read(bytes, sizeof bytes), sizeof bytes);
    EXPECT_EQ(std::string(bytes, 4), std::string(4, '\0'));
}

// Reads go on where the last one stopped and stop short only at the end.
TEST(WholeFile, ReadsContinueAndStopAtTheEnd)
{
    ScratchFolder folder;
    const std::string bytes = patterned(100000);
    writeFile(folder / "f", bytes);
    zel::WholeFile file(folder / "f");
    ASSERT_TRUE(file.isOpen());
    EXPECT_FALSE(file.isFolder());
    EXPECT_EQ(file.getSize(), bytes.size());
    std::string read(bytes.size() + 10, '\0');
    ASSERT_EQ(file.read(&read[0], 40000), 40000u);
    ASSERT_EQ(file.read(&read[40000], 70000), 60000u);
    EXPECT_EQ(file.read(&read[0], 10), 0u);
    read.resize(bytes.size());
    EXPECT_EQ(read, bytes);
}

} // namespace

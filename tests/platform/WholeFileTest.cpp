#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

using platformtest::TempFolder;
using platformtest::writeFile;

// Sizes around the read chunk, so a file is never cut at or past one chunk.
TEST(WholeFile, ReadsEveryByteWhateverTheSize)
{
    TempFolder folder;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                   std::size_t{65537}, std::size_t{200000}}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        const std::string path = folder / ("f" + std::to_string(size));
        writeFile(path, bytes);
        std::string read = "kept:";
        ASSERT_TRUE(zel::WholeFile::read(path, read)) << size;
        EXPECT_EQ(read, "kept:" + bytes) << size;
    }
}

TEST(WholeFile, MissingFileOrFolderIsRefusedAndLeavesTheOutputAlone)
{
    TempFolder folder;
    std::string read = "kept";
    EXPECT_FALSE(zel::WholeFile::read(folder / "missing", read));
    EXPECT_EQ(read, "kept");
}

} // namespace

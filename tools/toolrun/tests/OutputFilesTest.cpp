#include "toolrun/OutputFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TestSupport.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
        {"a missing folder", [](const fs::path&) {}, "missing/new.txt", 0, "missing/new.txt: No such file or directory"},
        {"a folder in the file's place", [](const fs::path& f) { fs::create_directory(f / "new.txt"); }, "new.txt", 0,
         "new.txt: Is a directory"},
        {"past the file-size limit", [](const fs::path&) {}, "new.txt", 6000, "new.txt: File too large"},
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

} // namespace

#include "toolrun/OutputFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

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

// A hang-up, an interrupt or a termination that comes while the files are
// written or take their names ends the run once they all have: the two files
// always hold the same run's bytes and nothing else is left beside them.
TEST_F(OutputFilesTest, AnEndSignalDuringTheCommitComesAfterIt)
{
    const std::string first = (folder / "first.txt").string();
    const std::string second = (folder / "second.txt").string();
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        for (int trial = 0; trial < 30; ++trial) {
            SCOPED_TRACE(std::to_string(number) + " trial " + std::to_string(trial));
            int commits[2];
            ASSERT_EQ(::pipe(commits), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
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
}

} // namespace

#include "toolrun/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TestSupport.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// TMPDIR for one scope.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& path)
    {
        const char* value = std::getenv("TMPDIR");
        had = value != nullptr;
        before = had ? value : "";
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~TemporaryFolder()
    {
        if (had)
            ::setenv("TMPDIR", before.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    bool had = false;
    std::string before;
};

// A run of the tool killed (SIGKILL) while its scratch folder holds files, a
// folder and a link out of it: the next run of the tool removes that folder,
// never what the link leads to, and says so. A folder another run of the tool
// holds now, one of another tool, one not named as the tool names them and
// one never held that holds files all stay.
TEST(ScratchFolder, TheNextRunRemovesOnlyTheFoldersOfKilledRuns)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const fs::path parent = fs::path(scratch.path) / "tmp";
    fs::create_directories(parent);
    scratch.write("outside.txt", "outside");
    const TemporaryFolder tmp(parent.string());

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(channel[0]);
        const ScratchFolder folder("tooltest");
        fs::create_directories(folder.path() + "/deep/er");
        std::ofstream(folder.path() + "/deep/er/file.txt") << "scratch";
        fs::create_symlink(fs::path(scratch.path) / "outside.txt", folder.path() + "/link");
        const std::string line = folder.path() + "\n";
        if (::write(channel[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()))
            for (;;)
                ::pause();
        ::_exit(1);
    }
    ::close(channel[1]);
    const std::string killed = platformtest::firstLine(channel[0]);
    ::close(channel[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(fs::is_directory(killed)) << killed;

    // Held now: by another run of the tool, as its lock says.
    const fs::path live = parent / "tooltest-Live01";
    fs::create_directories(live);
    std::ofstream(live / ".held") << "";
    const int held = ::open(live.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (const char* name : {"othertool-Dead01", "tooltest-Dead0", "tooltest-Dead01x"}) {
        fs::create_directories(parent / name);
        std::ofstream(parent / name / ".held") << "";
    }
    fs::create_directories(parent / "tooltest-Never1");
    std::ofstream(parent / "tooltest-Never1" / "file.txt") << "never held";
    const std::set<std::string> staying{"tooltest-Live01", "othertool-Dead01", "tooltest-Dead0", "tooltest-Dead01x",
                                        "tooltest-Never1"};

    testing::internal::CaptureStderr();
    std::string mine;
    {
        const ScratchFolder next("tooltest");
        mine = fs::path(next.path()).filename().string();
        std::set<std::string> expected = staying;
        expected.insert(mine);
        EXPECT_EQ(namesIn(parent), expected);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    ::close(held);
    EXPECT_EQ(said, killed + ": removed, a scratch folder a killed run left\n");
    EXPECT_EQ(namesIn(parent), staying);
    EXPECT_TRUE(fs::exists(fs::path(scratch.path) / "outside.txt"));
}

} // namespace

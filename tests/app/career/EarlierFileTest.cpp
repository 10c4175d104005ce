#include "career/EarlierFile.h"

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using Holds = EarlierFile::Holds;

// A file found at a career file's name through a link is judged by what the
// link leads to, when that is a regular file; anything else is another file,
// opened never, and a read that fails for a passing reason says nothing.
TEST(EarlierFile, ALinkIsJudgedByTheRegularFileItLeadsTo)
{
    testsupport::ScratchFolder folder;
    const std::string bytes = "career bytes";
    testsupport::writeFile(folder.path + "/same", bytes);
    testsupport::writeFile(folder.path + "/other", "other bytes!");
    ASSERT_EQ(::mkfifo((folder.path + "/fifo").c_str(), 0600), 0);
    struct Case {
        const char* target;
        Holds holds;
    };
    const Case cases[] = {
        {"same", Holds::same},   {"other", Holds::other}, {"link", Holds::same},
        {"fifo", Holds::other},  {"/dev/zero", Holds::other}, {".", Holds::other},
        {"missing", Holds::other},
    };
    ASSERT_EQ(::symlink("same", (folder.path + "/link").c_str()), 0);
    for (const Case& c : cases) {
        const std::string at = folder.path + "/at";
        ::unlink(at.c_str());
        ASSERT_EQ(::symlink(c.target, at.c_str()), 0) << c.target;
        testing::internal::CaptureStderr();
        EXPECT_EQ(EarlierFile::holdsExactly(at, bytes.data(), bytes.size()), c.holds) << c.target;
        testing::internal::GetCapturedStderr();
    }

    // One descriptor free: the link is walked to, but not opened through.
    const std::string said = platformtest::inChild([&]() -> std::string {
        const int lowest = ::dup(0);
        if (lowest < 0)
            return "no descriptor";
        ::close(lowest);
        const rlimit one{static_cast<rlim_t>(lowest + 1), static_cast<rlim_t>(lowest + 1)};
        if (::setrlimit(RLIMIT_NOFILE, &one) != 0)
            return "no limit";
        const Holds holds = EarlierFile::holdsExactly(folder.path + "/link", bytes.data(), bytes.size());
        return holds == Holds::unread ? "" : "not unread";
    });
    EXPECT_EQ(said, "");
}

} // namespace

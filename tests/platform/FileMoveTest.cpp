/*
 * Runs two move functions of zel::FileMove through the same steps on real files, once for each set
 * of file system features pretended to be lacking: a taken name, a free name, then a source that
 * does not exist.
 */
#include "platform/FileMove.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::pathExists;
using testsupport::readFile;
using testsupport::writeFile;

// Whatever the file system lacks, a move never replaces a file at the new
// name, and a move to a free name leaves the file under that name only.
TEST(FileMove, NeverReplacesWhateverTheFileSystemLacks)
{
    struct Case {
        const char* title;
        zel::FileMove::Lacking lacking;
    };
    // The flags add up: the last case takes away both the rename and the hard links, so a move has
    // to manage with neither.
    const Case cases[] = {
        {"full", {false, false}}, {"no no-replace rename", {true, false}}, {"no hard links either", {true, true}}};
    using Move = int (*)(int, const std::string&, const std::string&);
    testsupport::ScratchFolder scratch;
    for (const Case& c : cases) {
        for (const Move move : {&zel::FileMove::withoutReplacing, &zel::FileMove::outOfTheWay}) {
            SCOPED_TRACE(c.title);
            zel::FileMove::pretendLacking(c.lacking);
            // Written afresh in each pass, since the pass before moved "from" away.
            writeFile(scratch / "from", "moving");
            writeFile(scratch / "there", "staying");
            EXPECT_EQ(move(AT_FDCWD, scratch / "from", scratch / "there"), EEXIST);
            EXPECT_EQ(readFile(scratch / "from"), "moving");
            EXPECT_EQ(readFile(scratch / "there"), "staying");
            // The refused move left "from" in place, so the same file can now go to a free name.
            EXPECT_EQ(move(AT_FDCWD, scratch / "from", scratch / "free"), 0);
            EXPECT_FALSE(pathExists(scratch / "from"));
            EXPECT_EQ(readFile(scratch / "free"), "moving");
            EXPECT_EQ(move(AT_FDCWD, scratch / "gone", scratch / "other"), ENOENT);
            ::unlink((scratch / "free").c_str());
            // The checks above are EXPECTs, which carry on after a failure, so this is reached
            // even then and no pretence leaks into later tests.
            zel::FileMove::pretendLacking({});
        }
    }
}

} // namespace

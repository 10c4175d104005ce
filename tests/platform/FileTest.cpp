/*
 * Checks zel::File on real files in scratch folders: cutting text into lines, raw reads and
 * writes, the four open modes, failed opens, and names written with backslashes or in another
 * case. A File opens in its constructor and reports trouble through hasError, which then stays
 * set, so most tests make a new File for each case. Its read and write return true when they fail,
 * which is why a good transfer is checked with EXPECT_FALSE. Some tests also capture the log, to
 * check what is said or that nothing is.
 */
#include "platform/File.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostileFiles.h"
#include "TestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::writeFile;

// Reads a whole file by the loop callers use, asking hasNextLine before each readLine. The error
// state is taken only after the last line, and a null errorAfter leaves it out.
std::vector<std::string> linesOf(const std::string& path, bool* errorAfter = nullptr)
{
    zel::File file(zel::String(path), 0);
    std::vector<std::string> lines;
    while (file.hasNextLine())
        lines.push_back(file.readLine().getText());
    if (errorAfter)
        *errorAfter = file.hasError();
    return lines;
}

struct LineCase {
    const char* title;
    std::string bytes;
    std::vector<std::string> lines;
    bool error;
    // What the log says of text the reader drops; empty when none is.
    std::string said = "";
};

TEST(File, LineReaderCutsLinesAsTheCallersExpect)
{
    using std::string;
    // Texts holding zero bytes are given with their length, since a string made from a plain
    // literal would stop at the first one. In the case with two cut lines, "ab" takes offsets 2
    // and 3, so the first zero byte is at 4. Those at 5 and 7 are on the same line and add
    // nothing; the one at 12 parts "e" from "f" and makes the count 2.
    const LineCase cases[] = {
        {"LF", "one\ntwo\n", {"one", "two"}, false},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}, false},
        {"CR alone", "one\rtwo\r", {"one", "two"}, false},
        {"LF CR", "one\n\rtwo\n\r", {"one", "two"}, false},
        {"runs of line ends give no empty line", "one\r\n\r\n\n\n\rtwo", {"one", "two"}, false},
        {"line ends at the start are passed over", "\r\n\nfirst\n", {"first"}, false},
        {"last line without a line end", "a\nlast", {"a", "last"}, false},
        {"blanks and tabs kept", " \tpadded\t \n", {" \tpadded\t "}, false},
        {"leading NULs dropped", string("\0\0abc\n", 6), {"abc"}, false},
        {"a line of NULs is passed over", string("x\n\0\0\0\ny", 8), {"x", "y"}, false},
        {"a NUL inside a line cuts it, which is said", string("ab\0cd\nef", 8), {"ab", "ef"}, false,
         ": the zero byte at offset 2 ends the text of its line, and the bytes after it on that line are not read"},
        {"every line cut is counted, once", string("x\nab\0\0c\0d\r\ne\0f", 14), {"x", "ab", "e"}, false,
         ": the zero byte at offset 4 ends the text of its line, and the bytes after it on that line are not read; "
         "2 lines lose text so"},
        {"only line ends: no lines, no error", "\r\n\r\n\n", {}, false},
        {"empty file: no lines and an error", "", {}, true},
        {"NUL at the very end", string("abc\0", 4), {"abc"}, false},
        {"NULs after a line's text lose nothing", string("abc\0\0\r\n\0d", 9), {"abc", "d"}, false},
    };
    ScratchFolder folder;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.title);
        writeFile(folder / "lines.txt", c.bytes);
        bool error = false;
        // Set up before the file is opened, so that messages from opening and from reading are
        // both caught.
        testsupport::LogCapture capture("File", 3);
        EXPECT_EQ(linesOf(folder / "lines.txt", &error), c.lines);
        EXPECT_EQ(error, c.error);
        std::vector<std::string> said;
        // The message starts with the path, which is known only at run time. Where nothing is
        // expected the list stays empty, and any message at all fails the case.
        if (!c.said.empty())
            said.push_back(folder / "lines.txt" + c.said);
        EXPECT_EQ(testsupport::messagesOf(capture.text(), "File"), said);
    }
}

// Running out of lines is no error, unlike a raw read past the end: the extra calls give empty
// text each time and leave hasError false.
TEST(File, LinesKeepComingAsEmptyTextOnceUsedUp)
{
    ScratchFolder folder;
    writeFile(folder / "a.txt", "only\n");
    zel::File file(zel::String(folder / "a.txt"), 0);
    EXPECT_TRUE(file.hasNextLine());
    // The whole file is read at the first line call.
    EXPECT_TRUE(file.isEndOfStream());
    EXPECT_EQ(file.readLine(), "only");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(file.hasNextLine());
        EXPECT_EQ(file.readLine(), "");
    }
    EXPECT_FALSE(file.hasError());
}

TEST(File, ZeroByteAndShortTransfersSetTheStickyError)
{
    ScratchFolder folder;
    writeFile(folder / "four.bin", "abcd");
    {
        // Has a File of its own, as the error it provokes would stay set and spoil the checks
        // below.
        zel::File file(zel::String(folder / "four.bin"), 0);
        char buffer[8] = {};
        EXPECT_TRUE(file.read(buffer, 0)) << "a zero-byte read is a failed transfer";
        EXPECT_TRUE(file.hasError());
    }
    zel::File file(zel::String(folder / "four.bin"), 0);
    char buffer[8] = {};
    EXPECT_FALSE(file.read(buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_FALSE(file.isEndOfStream());
    // Two of the four bytes are left, so a request for four comes up short.
    EXPECT_TRUE(file.read(buffer, 4)) << "read past the end";
    EXPECT_TRUE(file.hasError());
    EXPECT_TRUE(file.isEndOfStream());
    file.seek(0, 0);
    EXPECT_TRUE(file.isEndOfStream()) << "seek does not refresh the position";
    // Stays in error even after a good transfer; the position follows it.
    EXPECT_TRUE(file.read(buffer, 1));
    // The read before this returned true only because of the old error. It did take one byte from
    // offset 0, so the position is now 1 of 4 and no longer at the end.
    EXPECT_FALSE(file.isEndOfStream());
    file.close();
    EXPECT_TRUE(file.hasError());
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.canRead());
    EXPECT_TRUE(file.read(buffer, 1)) << "closed";
}

TEST(File, ModesGiveTheirAccessAndEffect)
{
    ScratchFolder folder;
    const std::string path = folder / "data.bin";
    writeFile(path, "12345");

    struct ModeCase {
        int mode;
        bool readable;
        bool writable;
        int size;
    };
    // Only mode 1 empties the file on opening, hence its size of 0; modes 2 and 3 keep the five
    // bytes and allow both reading and writing.
    const ModeCase cases[] = {{0, true, false, 5}, {2, true, true, 5}, {3, true, true, 5}, {1, false, true, 0}};
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // Mode 1 destroys the content, so each case starts from the same five bytes whatever the
        // order of the table.
        writeFile(path, "12345");
        zel::File file(zel::String(path), c.mode);
        EXPECT_FALSE(file.hasError());
        EXPECT_EQ(file.canRead(), c.readable);
        EXPECT_EQ(file.canWrite(), c.writable);
        EXPECT_EQ(file.getSize(), c.size);
    }

    writeFile(path, "12345");
    // Mode 3 writes at the end without a seek: "12345" becomes "1234567".
    zel::File appended(zel::String(path), 3);
    EXPECT_FALSE(appended.write("67", 2));
    // Closed before the file is read back by another route, so that no written bytes are still
    // held in a buffer.
    appended.close();
    EXPECT_EQ(testsupport::readFile(path), "1234567");

    zel::File emptied(zel::String(path), 1);
    EXPECT_TRUE(emptied.isEndOfStream());
    EXPECT_FALSE(emptied.write("x", 1));
    EXPECT_TRUE(emptied.isEndOfStream()) << "size is measured once, at open";
    emptied.close();
    EXPECT_FALSE(emptied.hasError());
    EXPECT_EQ(testsupport::readFile(path), "x");

    zel::File readOnly(zel::String(path), 0);
    EXPECT_TRUE(readOnly.write("y", 1)) << "writing a file opened for reading fails";
}

TEST(File, FailedOpensLeaveTheFileInError)
{
    ScratchFolder folder;
    writeFile(folder / "there.txt", "x");
    struct OpenCase {
        const char* title;
        std::string name;
        int mode;
    };
    // Modes 4 and -1 lie outside 0 to 3 and fail although the file is there. Mode 1 can create a
    // file but not the folders leading to it.
    const OpenCase cases[] = {
        {"missing file", folder / "missing.txt", 0},
        {"missing folder", folder / "no/such/file.txt", 1},
        {"mode 4", folder / "there.txt", 4},
        {"mode -1", folder / "there.txt", -1},
        {"r+b needs the file", folder / "new.txt", 2},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Wraps the constructor alone: these failures must print nothing, whereas an empty name
        // does give a warning. Each capture is ended before the next pass, as gtest allows one at
        // a time.
        testing::internal::CaptureStderr();
        zel::File file(zel::String(c.name), c.mode);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(file.hasError());
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(file.canRead());
        EXPECT_FALSE(file.canWrite());
        EXPECT_EQ(file.getSize(), 0);
    }
    // The failed open in mode 2 must not have created the file either.
    EXPECT_FALSE(testsupport::pathExists(folder / "new.txt"));
}

TEST(File, EmptyNameWarnsOnceAndFails)
{
    testing::internal::CaptureStderr();
    zel::File file(zel::String(""), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[File] Tried to open file without filename"), std::string::npos) << log;
    // Searches again from just past the first match; finding nothing there means the warning came
    // once.
    EXPECT_EQ(log.find("Tried", log.find("Tried") + 1), std::string::npos);
    EXPECT_TRUE(file.hasError());

    testing::internal::CaptureStderr();
    // Merely asking about an empty name answers false without the warning that opening one gives.
    EXPECT_FALSE(zel::File::exists(zel::String("")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(File, WindowsStyleNamesReachTheFile)
{
    ScratchFolder folder;
    ::mkdir((folder / "Data").c_str(), 0777);
    ::mkdir((folder / "Data/Missions").c_str(), 0777);
    writeFile(folder / "Data/Missions/Template.Mission", "line\r\n");
    struct NameCase {
        std::string name;
        bool exists;
    };
    // The scratch folder's own path is spelt as it is on disk; only the parts below it vary in
    // case and separator. A folder counts as not existing, with or without a separator at its end.
    const NameCase cases[] = {
        {folder.path + "\\Data\\Missions\\Template.Mission", true},
        {folder.path + "/data/MISSIONS/template.mission", true},
        {folder.path + "\\DATA\\missions\\TEMPLATE.MISSION", true},
        {folder.path + "/Data/Missions/Other.Mission", false},
        {folder.path + "/Data/Missions", false},
        {folder.path + "\\data\\missions\\", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zel::File::exists(zel::String(c.name)), c.exists);
        zel::File file(zel::String(c.name), 0);
        // Opening has to agree with exists, so a name that exists denies must also fail to open.
        EXPECT_EQ(file.hasError(), !c.exists);
    }

    // A new file in a folder written in another case lands in the existing folder.
    zel::File created(zel::String(folder.path + "\\DATA\\missions\\VornMission.Mission"), 1);
    EXPECT_FALSE(created.write("ok", 2));
    created.close();
    // Read back under the spelling on disk, so a file put into a second, newly made "DATA" folder
    // would not pass.
    EXPECT_EQ(testsupport::readFile(folder / "Data/Missions/VornMission.Mission"), "ok");
}

// Read mode goes through the opener: only a regular file within the bound,
// refused at once with its reason. Asking whether it exists never waits.
TEST(File, HostileFilesAreRefusedPromptlyWithTheirReason)
{
    ScratchFolder folder;
    const std::string path = folder / "menu.ini";
    const std::size_t bound = 4096;
    hostile::expectRefusedPromptly(path, bound, [&] {
        // The answer is dropped on purpose: what counts is that the call returns without waiting
        // on the file.
        zel::File::exists(zel::String(path));
        zel::File file(zel::String(path), 0, bound);
        // True only for a full refusal: in error, not readable, without lines, and with a reason
        // given.
        return file.hasError() && !file.canRead() && !file.hasNextLine() && !file.getReason().empty();
    });
}

TEST(File, ExistsNeedsAReadableFile)
{
    ScratchFolder folder;
    writeFile(folder / "file.txt", "x");
    EXPECT_TRUE(zel::File::exists(zel::String(folder / "file.txt")));
    // The folder is there, but only a file counts.
    EXPECT_FALSE(zel::File::exists(zel::String(folder.path)));
    EXPECT_FALSE(zel::File::exists(zel::String(folder / "nothing.txt")));
}

} // namespace

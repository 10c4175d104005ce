/*
 * Checks the text file class that holds a whole file as a list of lines: how bytes are split on
 * loading, what a failed load or append leaves behind, how lines are stored, and how indices
 * outside the list behave. Each test works in its own scratch folder and compares raw bytes on
 * disk with the lines in memory. Loading and storing are not mirror images: loading accepts
 * several line ends and drops empty lines, while storing ends each line with CR LF.
 */
#include "career/EntireFile.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/HostileFiles.h"
#include "platform/WholeFile.h"
#include "platform/TestSupport.h"

namespace {

class EntireFileTest : public ::testing::Test {
protected:
    // Without a scratch folder the paths would start at the root, so the test stops before it
    // writes.
    void SetUp() override { ASSERT_FALSE(folder.empty()); }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the next call reads them. Binary mode keeps CR and LF as given.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    static std::vector<std::string> linesOf(EntireFile& file)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < file.getLineCount(); ++i)
            lines.push_back(file.getLine(i).getText());
        return lines;
    }

    // Must stay declared before folder, which is initialised from its path; members are built in
    // the order of declaration.
    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
};

TEST_F(EntireFileTest, ReadsLinesOfAnyLineEnd)
{
    struct Case { std::string bytes; std::vector<std::string> lines; };
    // A run of line ends counts as one, so empty lines vanish, but a line of spaces stays and
    // nothing is trimmed. A NUL after text cuts off the rest of that line: "cd" is lost and "ef"
    // is kept. NULs at the start of a line are skipped, which leaves "x". The explicit lengths 8
    // and 4 are needed because a plain literal would end at its first NUL.
    const Case cases[] = {
        {"a\r\nb\n\n\nc", {"a", "b", "c"}},
        {"one\rtwo\r\n\r\nthree\n", {"one", "two", "three"}},
        {"   \n  padded words \t\n", {"   ", "  padded words \t"}},
        {std::string("ab\0cd\nef", 8), {"ab", "ef"}},
        {std::string("\0\0x\n", 4), {"x"}},
        {"\r\n\n\r", {}},
    };
    for (const Case& c : cases) {
        write("in.txt", c.bytes);
        EntireFile file;
        file.loadFile(path("in.txt").c_str());
        EXPECT_EQ(linesOf(file), c.lines) << testing::PrintToString(c.bytes);
    }
}

TEST_F(EntireFileTest, LoadReplacesAndAppendAdds)
{
    write("in.txt", "a\nb\n");
    EntireFile file;
    EXPECT_TRUE(file.loadFile(path("in.txt").c_str()));
    EXPECT_TRUE(file.loadFile(path("in.txt").c_str()));
    EXPECT_EQ(linesOf(file), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(file.appendFile(path("in.txt").c_str()));
    EXPECT_EQ(linesOf(file), (std::vector<std::string>{"a", "b", "a", "b"}));
    EXPECT_EQ(file.getFileName().getText(), path("in.txt"));

    // A failed append and a failed load differ: the append leaves the four lines alone, while the
    // load below drops them and takes over the name of the file it could not read.
    EXPECT_FALSE(file.appendFile(path("missing.txt").c_str()));
    EXPECT_EQ(file.getLineCount(), 4) << "a failed append keeps the lines";

    EXPECT_FALSE(file.loadFile(path("missing.txt").c_str()));
    EXPECT_EQ(file.getLineCount(), 0);
    EXPECT_EQ(file.getFileName().getText(), path("missing.txt"));
}

TEST_F(EntireFileTest, FailedReads)
{
    write("empty.txt", "");
    EntireFile file;
    EXPECT_FALSE(file.loadFile(path("empty.txt").c_str())) << "a zero-byte file counts as a failed read";
    EXPECT_EQ(file.getLineCount(), 0);
    EXPECT_FALSE(file.loadFile(""));
    EXPECT_FALSE(file.loadFile(folder.c_str())) << "a folder is not a file";

    // The constructor loads at once and cannot return a failure; it shows as no lines, with the
    // name kept.
    EntireFile named(path("missing.txt").c_str());
    EXPECT_EQ(named.getLineCount(), 0);
    EXPECT_EQ(named.getFileName().getText(), path("missing.txt"));
}

// The name lists and every other text file read as lines.
TEST_F(EntireFileTest, HostileFilesAreRefusedPromptly)
{
    // A refusal counts only if the load reports failure and also leaves no lines behind.
    hostile::expectRefusedPromptly(path("France_1st.txt"), zel::WholeFile::textLimit, [this] {
        EntireFile file;
        return !file.loadFile(path("France_1st.txt").c_str()) && file.getLineCount() == 0;
    });
    // A template may be larger: its reader names its own bound.
    const std::string line(1023, 'x');
    std::string lines;
    // Each line is 1024 bytes with its line end, and the loop runs once more than the limit holds,
    // so the file is just over the default bound but within twice that bound.
    for (std::size_t i = 0; i <= zel::WholeFile::textLimit / 1024; ++i)
        lines += line + "\n";
    write("big.Mission", lines);
    EntireFile file;
    EXPECT_FALSE(file.loadFile(path("big.Mission").c_str()));
    EXPECT_TRUE(file.loadFile(path("big.Mission").c_str(), 2 * zel::WholeFile::textLimit));
    EXPECT_EQ(file.getLineCount(), static_cast<int>(zel::WholeFile::textLimit / 1024 + 1));
}

TEST_F(EntireFileTest, StoresEveryLineWithCrLf)
{
    write("in.txt", "first\n\n\nsecond\r\nlast");
    EntireFile file;
    ASSERT_TRUE(file.loadFile(path("in.txt").c_str()));
    // Longer than what is stored next, so leftovers of the old content would show in the
    // comparison.
    write("out.txt", "an older and much longer content that must disappear\r\n");
    EXPECT_TRUE(file.storeFile(path("out.txt").c_str()));
    EXPECT_EQ(read("out.txt"), "first\r\nsecond\r\nlast\r\n");
    EXPECT_EQ(file.getLineCount(), 3);

    // Clearing also forgets the file name. Storing no lines is still a success and leaves a file
    // of zero bytes, which a load would then refuse.
    file.clear();
    EXPECT_EQ(file.getLineCount(), 0);
    EXPECT_EQ(file.getFileName().getText(), "");
    EXPECT_TRUE(file.storeFile(path("out.txt").c_str()));
    EXPECT_EQ(read("out.txt"), "");

    EXPECT_FALSE(file.storeFile(path("no/such/folder/out.txt").c_str()));
}

TEST_F(EntireFileTest, FailedStoreKeepsTheOldFile)
{
    write("mission.txt", "old mission\r\n");
    EntireFile file;
    file.insertLine(0, "new mission");
    zel::String reason;
    {
        // While this guard lives the store cannot get a temporary name and fails with the system's
        // text for an existing file. The block ends its life before the target is read back.
        platformtest::TakenTemporaryNames taken(path("mission.txt"));
        EXPECT_FALSE(file.storeFile(path("mission.txt").c_str(), &reason));
    }
    EXPECT_EQ(read("mission.txt"), "old mission\r\n");
    EXPECT_EQ(reason, "File exists");
    // The reason left by the earlier failure is replaced, not added to.
    EXPECT_FALSE(file.storeFile("", &reason));
    EXPECT_EQ(reason, "no file name given");
}

TEST_F(EntireFileTest, AnInsertedEmptyLineIsStoredWithoutError)
{
    EntireFile file;
    file.insertLine(0, "a");
    file.insertLine(1, "");
    file.insertLine(2, "b");
    EXPECT_TRUE(file.storeFile(path("out.txt").c_str()));
    // The empty line survives storing but not a new load, which would drop it and return two
    // lines.
    EXPECT_EQ(read("out.txt"), "a\r\n\r\nb\r\n");
}

TEST_F(EntireFileTest, InsertLine)
{
    EntireFile file;
    file.insertLine(0, "b");
    file.insertLine(1, "c");   // at the count: appends
    file.insertLine(0, "a");   // first, the others move back
    EXPECT_EQ(linesOf(file), (std::vector<std::string>{"a", "b", "c"}));
    zel::String line("x");
    // The separator belongs to the string object and not to its text, so it shows whether the
    // whole object was stored.
    line.setSeparator(':');
    file.insertLine(3, line);
    EXPECT_EQ(file.getLine(3).getSeparator(), ":") << "stored unchanged";
}

TEST_F(EntireFileTest, IndicesOutsideTheLinesTouchNothing)
{
    EntireFile file;
    file.insertLine(0, "only");
    // Inserting accepts 0 up to the line count. With one line, index 1 would append, so it is
    // absent here; for getLine below it is already outside.
    for (int bad : {-1, 2, 100000, -100000})
        file.insertLine(bad, "stray");
    EXPECT_EQ(linesOf(file), (std::vector<std::string>{"only"}));

    for (int bad : {-1, 1, 5000}) {
        // A bad index yields a reference to a spare line outside the list. It must read as empty
        // on each call, even after the previous round has written to it.
        zel::String& line = file.getLine(bad);
        EXPECT_EQ(line.getText(), "") << bad;
        line = "written through a bad index";
    }
    EXPECT_EQ(file.getLine(1).getText(), "") << "a write through a bad index is not kept";
    EXPECT_EQ(linesOf(file), (std::vector<std::string>{"only"}));

    file.getLine(0) = "changed in place";
    EXPECT_EQ(linesOf(file), (std::vector<std::string>{"changed in place"}));
}

} // namespace

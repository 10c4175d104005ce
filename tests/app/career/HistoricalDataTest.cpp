// Reading the historical and custom squadron and pilot files into records.
#include "career/Database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WorkingFolderFixture.h"
#include "career/HistoricalData.h"
#include "platform/HostileFiles.h"
#include "platform/WholeFile.h"

namespace {

// Writes squadron and pilot files into a working folder, loads them with HistoricalData::load and
// checks the records and event lines that result. Lines from all files go into one shared list,
// eventLines, and each record keeps the indices of its own. The tests therefore look at both
// sides: lineTexts shows what was read and in which order, and linked shows which record it went
// to. Each load builds the historical lists anew, so a test may change the files and load again on
// the same db.
class HistoricalDataTest : public DatabaseFixture {
protected:
    std::vector<std::string> lineTexts() const
    {
        std::vector<std::string> texts;
        for (const EventLineRecord& line : db->eventLines)
            texts.push_back(textOf(line.text));
        return texts;
    }

    // Leaves out free slots, which hold a negative index, and gives the rest in slot order.
    template <typename Record>
    static std::vector<int> linked(const Record& record)
    {
        std::vector<int> indices;
        for (std::int32_t index : record.eventLines)
            if (index >= 0)
                indices.push_back(index);
        return indices;
    }
};

TEST_F(HistoricalDataTest, RecordNameDropsOnlyAThreeCharacterExtension)
{
    const std::string longName(70, 'n');
    struct Case {
        std::string entry;
        std::string record;
    };
    const Case cases[] = {
        {"Albert Ball.txt", "Albert Ball"},
        {"J. B. McCudden.txt", "J. B. McCudden"},
        {"x.y.dat", "x.y"},
        {"a.txt", "a"},
        {"Albert Ball.json", "Albert Ball.json"},
        {"Albert Ball.tx", "Albert Ball.tx"},
        {"Albert Ball", "Albert Ball"},
        {".txt", ".txt"},
        {"abcd", "abcd"},
        {"ab.c", "ab.c"},
        {longName + ".txt", longName.substr(0, 63)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The file of the case before would otherwise make a second record and fail the size
        // check.
        std::filesystem::remove_all(folder + "/Data");
        write("Data/Historical/Pilots/" + c.entry, "date=19160101 unit=101003\r");
        HistoricalData::load(*db);
        ASSERT_EQ(db->historicalPilots.size(), 1u);
        const HistoricalPilotRecord& pilot = db->historicalPilots[0];
        EXPECT_EQ(textOf(pilot.name), c.record);
        // The name of 70 letters is cut to 63, which leaves the last byte for the terminator.
        EXPECT_EQ(pilot.name[63], '\0');
        EXPECT_EQ(pilot.careerPilot, -1);
        EXPECT_EQ(pilot.joined, 0);
        EXPECT_EQ(linked(pilot), std::vector<int>{0});
    }
}

// Files are read folder by folder: historical squadrons, custom squadrons, historical pilots,
// custom pilots, each in name order. Line indices follow that order and so tell when a file was
// read.
TEST_F(HistoricalDataTest, HistoricalFoldersComeFirstAndCustomLinesFollowTheirRecord)
{
    write("Data/Historical/Squadrons/101003.txt", "date=19150301 aircraft=nieuport11\r\ndate=19160515\r\n");
    write("Data/Historical/Squadrons/501011.txt", "date=19161001\n");
    write("Data/Custom/Squadrons/101003.txt", "skin=custom\n");
    write("Data/Custom/Squadrons/102056.txt", "date=19170401\n");
    write("Data/Historical/Pilots/Georges Guynemer.txt", "date=19150601 unit=101003\r");
    write("Data/Custom/Pilots/Georges Guynemer.txt", "date=19170101 unit=101003\r");
    write("Data/Custom/Pilots/Ace Zero.txt", "date=19170101 unit=501011\r");
    HistoricalData::load(*db);

    ASSERT_EQ(db->historicalSquadrons.size(), 3u);
    const char* const ids[] = {"101003", "501011", "102056"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(textOf(db->historicalSquadrons[i].idText), ids[i]);
        EXPECT_EQ(textOf(db->historicalSquadrons[i].name), ids[i]);
        EXPECT_EQ(textOf(db->historicalSquadrons[i].scratchDate), "");
    }
    EXPECT_EQ(linked(db->historicalSquadrons[0]), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(linked(db->historicalSquadrons[1]), std::vector<int>{2});
    EXPECT_EQ(linked(db->historicalSquadrons[2]), std::vector<int>{4});

    ASSERT_EQ(db->historicalPilots.size(), 2u);
    EXPECT_EQ(textOf(db->historicalPilots[0].name), "Georges Guynemer");
    EXPECT_EQ(textOf(db->historicalPilots[1].name), "Ace Zero");
    EXPECT_EQ(linked(db->historicalPilots[0]), (std::vector<int>{5, 7}));
    EXPECT_EQ(linked(db->historicalPilots[1]), std::vector<int>{6});

    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"date=19150301 aircraft=nieuport11", "date=19160515",
                                                     "date=19161001", "skin=custom", "date=19170401",
                                                     "date=19150601 unit=101003", "date=19170101 unit=501011",
                                                     "date=19170101 unit=101003"}));
    // Fresh lines start unapplied and with their unused bytes zeroed.
    for (const EventLineRecord& line : db->eventLines) {
        EXPECT_EQ(line.applied, 0);
        for (std::uint8_t byte : line.unused1)
            EXPECT_EQ(byte, 0);
    }
}

// The .txt file is written first, yet the .dat file is read first: the order comes from the names,
// not from when the files were made.
TEST_F(HistoricalDataTest, TwoExtensionsOfOneNameShareARecordInListingOrder)
{
    write("Data/Historical/Pilots/Max Immelmann.txt", "from txt\n");
    write("Data/Historical/Pilots/Max Immelmann.dat", "from dat\n");
    HistoricalData::load(*db);
    ASSERT_EQ(db->historicalPilots.size(), 1u);
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"from dat", "from txt"}));
    EXPECT_EQ(linked(db->historicalPilots[0]), (std::vector<int>{0, 1}));
}

// A record has 256 slots, filled here by line0 to line255. The next line and the custom one still
// join the list, as 256 and 257, but no slot points at them and no earlier link is overwritten.
TEST_F(HistoricalDataTest, LinesPastTheTwoHundredFiftySixthAreKeptButLinkNowhere)
{
    std::string text;
    for (int i = 0; i < 257; ++i)
        text += "line" + std::to_string(i) + "\r\n";
    write("Data/Historical/Squadrons/101003.txt", text);
    write("Data/Custom/Squadrons/101003.txt", "custom line\r\n");
    HistoricalData::load(*db);

    ASSERT_EQ(db->eventLines.size(), 258u);
    EXPECT_EQ(textOf(db->eventLines[256].text), "line256");
    EXPECT_EQ(textOf(db->eventLines[257].text), "custom line");
    ASSERT_EQ(db->historicalSquadrons.size(), 1u);
    const std::vector<int> indices = linked(db->historicalSquadrons[0]);
    ASSERT_EQ(indices.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(indices[i], i);
}

TEST_F(HistoricalDataTest, SubFoldersAreNotRead)
{
    write("Data/Historical/Squadrons/Old/101099.txt", "date=19150101\n");
    // A folder named like a squadron file has to be told apart by its kind, not its name.
    makeFolder("Data/Historical/Squadrons/102001.txt");
    write("Data/Custom/Pilots/Drafts/Ace.txt", "date=19150101\n");
    write("Data/Historical/Squadrons/101003.txt", "date=19150301\n");
    HistoricalData::load(*db);
    ASSERT_EQ(db->historicalSquadrons.size(), 1u);
    EXPECT_EQ(textOf(db->historicalSquadrons[0].idText), "101003");
    EXPECT_TRUE(db->historicalPilots.empty());
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"date=19150301"});
}

// A folder in a file's place is passed over as above; the other files that
// are no history are refused as they are met, and the rest still load.
TEST_F(HistoricalDataTest, HostileFilesAreRefusedPromptly)
{
    // The one good file. Its line must be all that a load yields, which shows both that the
    // squadrons still load and that no text came from Ace.txt.
    write("Data/Historical/Squadrons/101003.txt", "date=19150301\n");
    makeFolder("Data/Historical/Pilots");
    hostile::expectRefusedPromptly(
        folder + "/Data/Historical/Pilots/Ace.txt", zel::WholeFile::textLimit,
        [this] {
            // Gives the same answer however often it is called, because a load replaces the lists
            // rather than adding to them.
            HistoricalData::load(*db);
            return lineTexts() == std::vector<std::string>{"date=19150301"};
        },
        {hostile::fifo, hostile::deviceLink, hostile::overBound});
}

TEST_F(HistoricalDataTest, LineEndsAndLineLengths)
{
    const std::string longLine(300, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // CR and LF each end a line, so CR LF leaves an empty line between them, which is dropped. The
    // 300 letters give one line of 255; the other 45 are lost and do not start a new line. The NUL
    // case passes its length of 13, as a plain literal would stop at the NUL.
    const Case cases[] = {
        {"CR only", "a=1\rb=2\rc=3\r", {"a=1", "b=2", "c=3"}},
        {"LF only", "a=1\nb=2\n", {"a=1", "b=2"}},
        {"CR LF, no end at the last", "a=1\r\nb=2", {"a=1", "b=2"}},
        {"empty lines leave no trace", "\r\n\r\na=1\n\n\r\rb=2\r\n\r\n", {"a=1", "b=2"}},
        {"blanks only and tabs stay", "   \r\n\ta=1 \r\n", {"   ", "\ta=1 "}},
        {"cut to 255 bytes", longLine + "\r\nnext\r\n", {longLine.substr(0, 255), "next"}},
        {"a NUL ends the line's text", std::string("a=1\0junk\nb=2\n", 13), {"a=1", "b=2"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("Data/Historical/Pilots/Ace.txt", c.bytes);
        HistoricalData::load(*db);
        EXPECT_EQ(lineTexts(), c.lines);
        ASSERT_EQ(db->historicalPilots.size(), 1u) << "a file without lines still makes its record";
        EXPECT_EQ(linked(db->historicalPilots[0]).size(), c.lines.size());
        for (const EventLineRecord& line : db->eventLines)
            EXPECT_EQ(line.text[255], '\0');
    }
}

// The extension goes before the name is judged: ..txt leaves one point and . ..txt leaves points
// around a blank. The four points have nothing before their supposed extension, so they stay whole
// and are refused too. From .a.txt comes .a, where one letter is enough.
TEST_F(HistoricalDataTest, NamesOfOnlyPointsOrBlanksAreRefused)
{
    write("Data/Custom/Pilots/..txt", "date=19160101 unit=101003\n");
    write("Data/Custom/Pilots/ .txt", "date=19160101 unit=101003\n");
    write("Data/Custom/Pilots/....", "date=19160101 unit=101003\n");
    write("Data/Custom/Squadrons/. ..txt", "date=19160101\n");
    write("Data/Custom/Pilots/.a.txt", "date=19160101 unit=101003\n");
    testing::internal::CaptureStderr();
    HistoricalData::load(*db);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(db->historicalSquadrons.empty());
    ASSERT_EQ(db->historicalPilots.size(), 1u);
    EXPECT_EQ(textOf(db->historicalPilots[0].name), ".a");
    EXPECT_EQ(db->eventLines.size(), 1u) << "a refused file is not read";
    // The log must name each refused file by its path, written with backslashes.
    for (const char* path : {"Data\\Custom\\Pilots\\..txt", "Data\\Custom\\Pilots\\ .txt",
                             "Data\\Custom\\Pilots\\....", "Data\\Custom\\Squadrons\\. ..txt"})
        EXPECT_NE(log.find(std::string(path) + ": a name of only points or blanks names no squadron or pilot"),
                  std::string::npos)
            << path << "\n"
            << log;
}

TEST_F(HistoricalDataTest, ReplacesOnlyTheHistoricalListsAndLoadsAlikeTwice)
{
    write("Data/Historical/Squadrons/101003.txt", "date=19150301\n");
    write("Data/Historical/Pilots/Ace.txt", "date=19160101 unit=101003\n");
    // Squadrons and pilots must keep their 2 and 3 entries, while the 5 historical pilots and 9
    // lines set here must give way to what the files hold.
    db->squadrons.resize(2);
    db->pilots.resize(3);
    db->historicalPilots.resize(5);
    db->eventLines.resize(9);
    HistoricalData::load(*db);
    const std::vector<std::string> first = lineTexts();
    // Marks made after a load must not survive the next one, which has to reset both fields.
    db->eventLines[0].applied = 1;
    db->historicalPilots[0].joined = 1;
    HistoricalData::load(*db);

    EXPECT_EQ(lineTexts(), first);
    EXPECT_EQ(db->eventLines[0].applied, 0);
    ASSERT_EQ(db->historicalPilots.size(), 1u);
    EXPECT_EQ(db->historicalPilots[0].joined, 0);
    EXPECT_EQ(db->historicalSquadrons.size(), 1u);
    EXPECT_EQ(db->squadrons.size(), 2u);
    EXPECT_EQ(db->pilots.size(), 3u);
}

TEST_F(HistoricalDataTest, MissingOrEmptyFoldersGiveEmptyLists)
{
    // A leftover entry, so that the empty list afterwards proves the load clears it even with no
    // folder to read.
    db->historicalSquadrons.resize(1);
    HistoricalData::load(*db);
    EXPECT_TRUE(db->historicalSquadrons.empty() && db->historicalPilots.empty() && db->eventLines.empty());

    for (const char* f : {"Data/Historical/Squadrons", "Data/Custom/Squadrons", "Data/Historical/Pilots",
                          "Data/Custom/Pilots"})
        makeFolder(f);
    HistoricalData::load(*db);
    EXPECT_TRUE(db->historicalSquadrons.empty() && db->historicalPilots.empty() && db->eventLines.empty());
}

// The folders are made in lower case, unlike the capitals used elsewhere, so on a case-sensitive
// file system an exact path would find nothing.
TEST_F(HistoricalDataTest, FolderNamesAreFoundWhateverTheirCase)
{
    write("data/historical/squadrons/101003.txt", "date=19150301\n");
    HistoricalData::load(*db);
    ASSERT_EQ(db->historicalSquadrons.size(), 1u);
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"date=19150301"});
}

} // namespace

/*
 * Checks how a zel::LevelMap is filled from level text, a generator or a map file, how it is read
 * and saved, and how its object list is built. Loaded rows are padded to one width and framed by a
 * border of blanks, which the expected texts include. Cell coordinates start inside that border,
 * while getRow and getRowCount count it. The object list is separate: addObject extends it,
 * reading the rows to find tracks, and reset leaves it alone.
 */
#include "level/LevelMap.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "level/LevelGeneratorTestSupport.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using leveltest::TestGenerator;
using zel::LevelMap;
using zel::String;
using namespace std::string_literals;

std::vector<std::string> rowsOf(const LevelMap& map)
{
    std::vector<std::string> rows;
    for (int i = 0; i < map.getRowCount(); ++i)
        rows.push_back(map.getRow(i).getText());
    return rows;
}

const char* const exampleText = "QL,GENERATEDLEVEL,STAGE,3,LEVELDATA,65,66,LINEEND,67,LINEEND,CHECKSUM,200,FILEEND";

TEST(LevelMapTest, LevelTextRowsArePaddedAndFramedEvenWhenNotBuilt)
{
    // The second text is cut after 65 characters, inside the word CHECKSUM, so the load reports
    // false. Stage and rows are still filled from what came before the cut: a false result does
    // not mean an empty map.
    for (const std::string& text : {std::string(exampleText), std::string(exampleText).substr(0, 65)}) {
        LevelMap map;
        int stage = 0;
        EXPECT_EQ(map.loadLevelText(String(text), stage), text.find("CHECKSUM") != std::string::npos) << text;
        EXPECT_EQ(stage, 3);
        EXPECT_EQ(rowsOf(map), (std::vector<std::string>{"    ", " AB ", " C  ", "    "})) << text;
        EXPECT_EQ(map.getWidth(), 2);
    }
}

TEST(LevelMapTest, CellsAndNeighbourhoodsReadBlanksBeyondTheMap)
{
    LevelMap map;
    EXPECT_EQ(map.cellAt(0, 0), ' ');
    int stage = 0;
    ASSERT_TRUE(map.loadLevelText(String(exampleText), stage));
    struct Case {
        int x, y;
        char cell;
    };
    // Besides the level's own cells, the cases cover the border at -1 and 2, places beyond it, and
    // INT_MAX, where adding a border offset before a range check would overflow.
    const Case cases[] = {
        {0, 0, 'A'},  {1, 0, 'B'},  {0, 1, 'C'},       {1, 1, ' '},       {-1, -1, ' '}, {2, 0, ' '},
        {-2, 0, ' '}, {0, -2, ' '}, {5, 5, ' '},       {0, 3, ' '},       {INT_MAX, 0, ' '},
        {0, INT_MAX, ' '}, {INT_MIN, INT_MIN, ' '},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.cellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
    // Nine cells, row by row from the upper left: three blanks, then blank A B, then blank C
    // blank.
    EXPECT_EQ(map.neighbourhood(0, 0), "    AB C ");
    EXPECT_EQ(map.neighbourhood(1, 1), "AB C     ");
    // Row indexes count the border, so 0 to 3 exist here, and -1 and 4 lie just outside.
    EXPECT_EQ(map.getRow(-1), "");
    EXPECT_EQ(map.getRow(4), "");
}

TEST(LevelMapTest, GeneratorGivesElevenRowsRepeatingItsLast)
{
    struct Case {
        int rows;
        std::vector<std::string> expected;
    };
    // Three generator rows become eleven: a, b, then c nine times. The border makes thirteen
    // strings.
    std::vector<std::string> three = {"   ", " a ", " b "};
    three.insert(three.end(), 9, " c ");
    three.push_back("   ");
    // Of twelve rows only a to k are taken; the twelfth, l, is dropped.
    std::vector<std::string> twelve = {"   "};
    for (int i = 0; i < 11; ++i)
        twelve.push_back(std::string(" ") + static_cast<char>('a' + i) + " ");
    twelve.push_back("   ");
    const Case cases[] = {{3, three}, {12, twelve}};
    for (const Case& c : cases) {
        TestGenerator generator(1);
        for (int i = 0; i < c.rows; ++i)
            generator.rows.emplace_back(std::string(1, static_cast<char>('a' + i)));
        LevelMap map;
        EXPECT_TRUE(map.loadGenerator(generator));
        EXPECT_EQ(rowsOf(map), c.expected);
    }

    // With no rows there is no last one to repeat, so the load fails.
    TestGenerator empty(1);
    LevelMap map;
    EXPECT_FALSE(map.loadGenerator(empty));
}

TEST(LevelMapTest, MapFileLinesKeepZeroBytesAndSkipEmptyLines)
{
    testsupport::ScratchFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        bool built;
        std::vector<std::string> rows;
    };
    // CR LF, a lone CR and a lone LF each end a line. A zero byte is an ordinary cell; the s
    // suffix keeps the literals from stopping at the first one. A file of line ends only counts as
    // built with no cells, leaving two border rows of two blanks, while a file without bytes gives
    // the same rows but reports false.
    const Case cases[] = {
        {"crlf", "ab\r\n\r\nc\r\n", true, {"    ", " ab ", " c  ", "    "}},
        {"lone cr and lf", "ab\rc\n\nd", true, {"    ", " ab ", " c  ", " d  ", "    "}},
        {"zero bytes", "\0c\r\nd\0e\n\0\n"s, true, {"     ", " \0c  "s, " d\0e "s, " \0   "s, "     "}},
        {"only line ends", "\r\n\n", true, {"  ", "  "}},
        {"empty file", "", false, {"  ", "  "}},
    };
    for (const Case& c : cases) {
        testsupport::writeFile(folder / "map.txt", c.bytes);
        LevelMap map;
        EXPECT_EQ(map.loadMapFile(folder / "map.txt"), c.built) << c.name;
        EXPECT_EQ(rowsOf(map), c.rows) << c.name;
    }

    LevelMap map;
    EXPECT_FALSE(map.loadMapFile(folder / "missing.txt"));
    EXPECT_FALSE(map.loadMapFile(folder.path));
}

TEST(LevelMapTest, MapFilesPastTheBoundsAreRefusedWithTheirLine)
{
    testsupport::ScratchFolder folder;
    const std::string path = folder / "big.txt";
    // 4096 rows are exactly the limit; the extra + in the second case starts row 4097.
    std::string manyRows;
    for (int y = 0; y < 4096; ++y)
        manyRows += "+\r\n";
    struct Case {
        std::string bytes;
        bool built;
        std::string log;
    };
    const Case cases[] = {
        {manyRows, true, ""},
        {manyRows + "+", false, " w [LevelMap] " + path + ":4097: more than 4096 rows; the level is not built"},
        {std::string(4096, 'x'), true, ""},
        {"a\rb\r\n\r\n" + std::string(4097, 'x'), false,
         " w [LevelMap] " + path + ":4: a row of 4097 cells, more than 4096; the level is not built"},
    };
    for (const Case& c : cases) {
        testsupport::writeFile(path, c.bytes);
        LevelMap map;
        bool built = false;
        const std::vector<std::string> log = testsupport::logged([&] { built = map.loadMapFile(path); });
        EXPECT_EQ(built, c.built) << c.log;
        EXPECT_EQ(log, c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
    }

    // A file larger than the biggest map is refused before it is read.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(descriptor, 0);
    // Stretches the emptied file without writing cells. The limit allows each row 4096 cells and
    // two bytes of line end, 4096 * 4098 = 16785408, and this file is one byte longer.
    ASSERT_EQ(::ftruncate(descriptor, 4096LL * 4098 + 1), 0);
    ::close(descriptor);
    LevelMap map;
    bool built = true;
    const std::vector<std::string> log = testsupport::logged([&] { built = map.loadMapFile(path); });
    EXPECT_FALSE(built);
    EXPECT_EQ(log, std::vector<std::string>{" w [LevelMap] " + path +
                                            ": 16785409 bytes, more than a map of 4096 rows of 4096 cells; the level "
                                            "is not built"});
}

TEST(LevelMapTest, SavedMapHoldsTheRowsInsideTheBorderAndReadsBack)
{
    testsupport::ScratchFolder folder;
    LevelMap fresh;
    EXPECT_TRUE(fresh.saveMap(folder / "fresh.txt"));
    EXPECT_EQ(testsupport::readFile(folder / "fresh.txt"), "");

    LevelMap map;
    int stage = 0;
    // The middle row is a single blank. It is saved padded to three, so reading it back does not
    // skip it as an empty line.
    ASSERT_TRUE(map.loadLevelText(String("LEVELDATA,65,0,66,LINEEND,32,LINEEND,67,LINEEND,CHECKSUM"), stage));
    ASSERT_TRUE(map.saveMap(folder / "map.txt"));
    EXPECT_EQ(testsupport::readFile(folder / "map.txt"), "A\0B\r\n   \r\nC  \r\n"s);

    LevelMap again;
    ASSERT_TRUE(again.loadMapFile(folder / "map.txt"));
    EXPECT_EQ(rowsOf(again), rowsOf(map));

    EXPECT_FALSE(map.saveMap(folder / "missing/map.txt"));
}

TEST(LevelMapTest, ObjectCellsAndTheTracksTheirRunnersSpan)
{
    testsupport::ScratchFolder folder;
    testsupport::writeFile(folder / "map.txt", "h''\r\nv\r\n\r\n '''h''\r\n!\r\n!\r\nv\r\n!\r\n");
    LevelMap map;
    ASSERT_TRUE(map.loadMapFile(folder / "map.txt"));

    // Entries hold x, y, min x, min y, max x, max y, with two units per map cell. So h at (8, 4)
    // is column 4 of row 2, and the ' cells beside it reach from column 1 to 6, giving 2 to 12. A
    // v follows ! cells up and down: at (0, 10), row 5, it spans rows 3 to 6, giving 6 to 12.
    // Without track cells the range is the object's own place.
    struct Case {
        char c;
        int x, y;
        std::vector<std::vector<int>> entries;
    };
    // Map rows: 0 "h''", 1 "v", 2 " '''h''", 3 "!", 4 "!", 5 "v", 6 "!".
    const Case cases[] = {
        {'h', 0, 0, {{0, 0, 0, 0, 4, 0}}},
        {'v', 0, 2, {{0, 2, 0, 2, 0, 2}}},
        {'h', 8, 4, {{8, 4, 2, 4, 12, 4}}},
        {'v', 0, 10, {{0, 10, 0, 6, 0, 12}}},
        {'W', 6, 4, {{6, 5, 6, 5, 6, 5}, {7, 5, 7, 5, 7, 5}}},
        {'S', 0, 0, {{0, 1, 0, 1, 0, 1}, {1, 1, 1, 1, 1, 1}}},
        {'1', 3, 9, {{3, 9, 3, 9, 3, 9}}},
        {'9', 1, 1, {{1, 1, 1, 1, 1, 1}}},
        {'p', 2, 2, {{2, 2, 2, 2, 2, 2}}},
        {'#', 2, 2, {{2, 2, 2, 2, 2, 2}}},
        {'x', 2, 2, {{2, 2, 2, 2, 2, 2}}},
        {'&', 2, 2, {{2, 2, 2, 2, 2, 2}}},
        {'o', 2, 2, {{2, 2, 2, 2, 2, 2}}},
        {'O', 2, 2, {{2, 2, 2, 2, 2, 2}}},
        {'0', 2, 2, {}},
        {'+', 2, 2, {}},
        {'\'', 2, 2, {}},
        {'!', 2, 2, {}},
        {'T', 2, 2, {}},
        {' ', 2, 2, {}},
        {'\0', 2, 2, {}},
    };
    for (const Case& c : cases) {
        map.clearObjects();
        map.addObject(c.c, c.x, c.y);
        std::vector<std::vector<int>> entries;
        for (int i = 0; i < map.getObjectCount(); ++i) {
            EXPECT_EQ(map.getObjectChar(i), c.c);
            entries.push_back({map.getObjectX(i), map.getObjectY(i), map.getObjectMinX(i), map.getObjectMinY(i),
                               map.getObjectMaxX(i), map.getObjectMaxY(i)});
        }
        EXPECT_EQ(entries, c.entries) << "'" << c.c << "' at " << c.x << "," << c.y;
    }
}

TEST(LevelMapTest, ObjectIndexOutsideTheListLogsAndGivesNeutralValues)
{
    LevelMap map;
    map.addObject('p', 4, 6);
    map.addObject('W', 2, 2);
    // The p adds one object and the W two, so 0 to 2 are valid and 3 is the first index past the
    // end.
    ASSERT_EQ(map.getObjectCount(), 3);
    for (int index : {-1, 3, 1000}) {
        std::vector<int> values;
        // Starts as z so that the blank can only come from the getter.
        char c = 'z';
        const std::vector<std::string> log = testsupport::logged([&] {
            values = {map.getObjectX(index),    map.getObjectY(index),    map.getObjectMinX(index),
                      map.getObjectMinY(index), map.getObjectMaxX(index), map.getObjectMaxY(index)};
            c = map.getObjectChar(index);
        });
        EXPECT_EQ(values, std::vector<int>(6, 0));
        EXPECT_EQ(c, ' ');
        ASSERT_EQ(log.size(), 7u);
        EXPECT_EQ(log[0], " w [LevelMap] Object index " + std::to_string(index) + " is outside the list of 3 objects");
    }

    // Loading and resetting the map keep the object list.
    int stage = 0;
    map.loadLevelText(String(exampleText), stage);
    map.reset();
    // After reset even the border rows are gone, so the count is 0 rather than 2.
    EXPECT_EQ(map.getRowCount(), 0);
    EXPECT_EQ(map.getObjectCount(), 3);
    map.clearObjects();
    EXPECT_EQ(map.getObjectCount(), 0);
}

} // namespace

/*
 * Checks the comma-separated text form of a level in both directions. Generator rows are written
 * to a scratch folder under a pinned clock and zone and compared byte for byte, while the cell
 * numbers and checksum are tested on composed text without a file. The reader is then given
 * complete, cut-off and odd texts, and a round trip joins it to the writer. The last test holds
 * the reader to its row and cell limits and to the exact log line for each refusal.
 */
#include "level/LevelFile.h"

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/WallClock.h"
#include "level/LevelGeneratorTestSupport.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using leveltest::TestGenerator;
using zel::LevelFile;
using zel::String;

// 2016-02-29 23:59:58 UTC.
std::int64_t leapDayEvening()
{
    return 1456790398;
}

// A fixed clock and time zone for one scope.
class PinnedClock {
public:
    // The TZ member is set before this body runs, so tzset picks up the new zone. Local times
    // worked out afterwards then follow the zone given here, not the one of the machine.
    explicit PinnedClock(const char* zone) : timeZone("TZ", zone)
    {
        ::tzset();
        // From here on the clock returns the same second on each call, which lets the tests expect
        // an exact date and timestamp.
        zel::WallClock::set(&leapDayEvening);
    }
    ~PinnedClock()
    {
        zel::WallClock::set(nullptr);
        ::tzset();
    }

private:
    testsupport::ScopedEnv timeZone;
};

// Builds everything up to the first cell, including the comma after LEVELDATA, so callers append
// the data section directly. The timestamp is the value of leapDayEvening written out, and the two
// must change together.
std::string header(const char* dateTime, int stage, int worldDifficulty, int difficulty, int world)
{
    return std::string("QL,GENERATEDLEVEL,VERSION,1,MINAPPVERSION,1.0.0,CREATION_DATETIME,") + dateTime +
           ",CREATION_TIMESTAMP,1456790398,GAMEMODE,1,MAP,0,STAGE," + std::to_string(stage) + ",WORLDDIFFICULTY," +
           std::to_string(worldDifficulty) + ",DIFFICULTY," + std::to_string(difficulty) +
           ",RESPAWNENEMIES_MINSECS,90,RESPAWNENEMIES_MAXSECS,240,SENDFIRSTSCORE_MINSECS,1,SENDFIRSTSCORE_MAXSECS,25,"
           "SENDNEXTSCORE_MINSECS,15,SENDNEXTSCORE_MAXSECS,45,SENDFINALSCORE_MINSECS,1,SENDFINALSCORE_MAXSECS,5,"
           "WORLD," +
           std::to_string(world) + ",LEVELDATA,";
}

TEST(LevelFileTest, TwoRowExampleIsWrittenByteForByte)
{
    testsupport::ScratchFolder folder;
    struct Case {
        const char* zone;
        int stage, worldDifficulty, world;
        std::string expected;
    };
    // The checksum is the sum of the cell codes: 43 + 49 + 32 + 69 = 193. EST5 lies five hours
    // behind UTC, so 23:59:58 becomes 18:59:58 while the timestamp stays the same. The difficulty
    // of 13 is not passed in, as setLevel receives only 3, 2 and 4.
    const Case cases[] = {
        {"UTC", 0, 0, 0,
         header("20160229235958", 0, 0, 0, 0) + "43,49,LINEEND,32,69,LINEEND,CHECKSUM,193,FILEEND"},
        // The date is local time; the timestamp is not.
        {"EST5", 3, 2, 4,
         header("20160229185958", 3, 2, 13, 4) + "43,49,LINEEND,32,69,LINEEND,CHECKSUM,193,FILEEND"},
    };
    for (const Case& c : cases) {
        PinnedClock clock(c.zone);
        TestGenerator generator(1);
        generator.setLevel(c.stage, c.worldDifficulty, c.world);
        // The rows are filled in by hand, so the test depends on the writer alone and not on what
        // generating a level would produce.
        generator.rows = {String("+1"), String(" E")};
        ASSERT_TRUE(generator.writeLevelFile(folder / "level.txt"));
        EXPECT_EQ(testsupport::readFile(folder / "level.txt"), c.expected) << c.zone;
    }
}

TEST(LevelFileTest, GeneratorWithoutRowsWritesAnEmptyDataSection)
{
    // Without rows there is no LINEEND at all, and the checksum follows LEVELDATA directly with
    // the value 0.
    testsupport::ScratchFolder folder;
    PinnedClock clock("UTC");
    TestGenerator generator(1);
    ASSERT_TRUE(generator.writeLevelFile(folder / "empty.txt"));
    EXPECT_EQ(testsupport::readFile(folder / "empty.txt"),
              header("20160229235958", 0, 0, 0, 0) + "CHECKSUM,0,FILEEND");
}

TEST(LevelFileTest, WriteToAMissingFolderFails)
{
    testsupport::ScratchFolder folder;
    TestGenerator generator(1);
    generator.rows = {String("+")};
    // The writer must report the failure and must not create the folder on its own. No clock is
    // pinned because no content is compared.
    EXPECT_FALSE(generator.writeLevelFile(folder / "missing/level.txt"));
    EXPECT_FALSE(testsupport::pathExists(folder / "missing"));
}

// The data section after "LEVELDATA": signed byte values, one subtraction of
// 32768 whenever the running sum passes 32767, none for a negative sum.
TEST(LevelFileTest, CellsAndChecksum)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::string data;
    };
    std::string tenRowsOf240;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 240; ++x)
            tenRowsOf240 += "43,";
        tenRowsOf240 += "LINEEND,";
    }
    std::string tildes;
    for (int x = 0; x < 300; ++x)
        tildes += "126,";
    std::string lowest;
    for (int x = 0; x < 300; ++x)
        lowest += "-128,";
    // Worked sums: 2400 bricks give 2400 * 43 = 103200, and three subtractions of 32768 leave
    // 4896. For 300 tildes, 37800 - 32768 = 5032. Bytes from 128 up count as negative, so byte 200
    // is -56 and -56 + 43 = -13. An empty row adds a LINEEND but nothing to the sum.
    const Case cases[] = {
        {"no rows", {}, "CHECKSUM,0,FILEEND"},
        {"an empty row", {""}, "LINEEND,CHECKSUM,0,FILEEND"},
        {"an empty row first", {"", "+"}, "LINEEND,43,LINEEND,CHECKSUM,43,FILEEND"},
        {"240 x 10 bricks", std::vector<std::string>(10, std::string(240, '+')),
         tenRowsOf240 + "CHECKSUM,4896,FILEEND"},
        {"300 tildes", {std::string(300, '~')}, tildes + "LINEEND,CHECKSUM,5032,FILEEND"},
        {"byte 255", {"\xff"}, "-1,LINEEND,CHECKSUM,-1,FILEEND"},
        {"byte 200 then a brick", {"\xc8+"}, "-56,43,LINEEND,CHECKSUM,-13,FILEEND"},
        {"a negative sum stays", {std::string(300, '\x80')}, lowest + "LINEEND,CHECKSUM,-38400,FILEEND"},
        {"a zero byte", {std::string("a\0b", 3)}, "97,0,98,LINEEND,CHECKSUM,195,FILEEND"},
    };
    std::tm created{};
    for (const Case& c : cases) {
        std::vector<String> rows;
        for (const std::string& row : c.rows)
            rows.emplace_back(row);
        // The header values do not matter here, so default numbers, a zeroed date and timestamp 0
        // are enough.
        const std::string bytes = LevelFile::compose(rows, LevelFile::Numbers{}, created, 0);
        const std::size_t data = bytes.find(",LEVELDATA,");
        ASSERT_NE(data, std::string::npos) << c.name;
        // 11 is the length of ",LEVELDATA,", so the comparison starts at the first token of the
        // data section.
        EXPECT_EQ(bytes.substr(data + 11), c.data) << c.name;
    }
}

// The flag is the expected return value of read. Rows and stage are compared even where it is
// false, because rows closed before the text broke off are still handed back.
struct ReadCase {
    const char* text;
    bool complete;
    std::vector<std::string> rows;
    int stage;
};

TEST(LevelFileTest, ReaderTakesRowsClosedInsideDataSectionsAndTheStage)
{
    using namespace std::string_literals;
    // Reaching CHECKSUM inside a data section is what makes a text complete. A row still open at
    // that point is dropped, yet one left open at FILEEND carries on in the next section, giving
    // "AB". Inside the data, STAGE is just a cell without a number and becomes a zero byte.
    // Outside, the last STAGE wins, and a following word that is no number gives 0 but still acts
    // as a keyword. Numbers keep their low 8 bits: 321 - 256 = 65, the letter A.
    const ReadCase cases[] = {
        {"QL,GENERATEDLEVEL,STAGE,3,LEVELDATA,65,66,LINEEND,67,LINEEND,CHECKSUM,200,FILEEND", true, {"AB", "C"}, 3},
        {"QL,GENERATEDLEVEL,STAGE,3,LEVELDATA,65,66,LINEEND,67,LINEEND,FILEEND", false, {"AB", "C"}, 3},
        {"LEVELDATA,65,66,LINEEND,67,CHECKSUM,0", true, {"AB"}, 7},
        // The low 8 bits of each number; no number is the zero byte, kept in the row.
        {"LEVELDATA,321,x,-56, 66,LINEEND,CHECKSUM", true, {"A\0\xc8"s "B"}, 7},
        {"LEVELDATA,LINEEND,CHECKSUM,0,STAGE", true, {""}, 7},
        {"STAGE,LEVELDATA,65,LINEEND,CHECKSUM", true, {"A"}, 0},
        {"STAGE,-4,STAGE,12", false, {}, 12},
        {"", false, {}, 7},
        {"LEVELDATA,65,FILEEND,66,LINEEND,CHECKSUM", false, {}, 7},
        {"LEVELDATA,65,FILEEND,LEVELDATA,66,LINEEND,CHECKSUM", true, {"AB"}, 7},
        {"LEVELDATA,STAGE,5,LINEEND,CHECKSUM", true, {"\0\5"s}, 7},
        {"leveldata,65,LINEEND,checksum", false, {}, 7},
        {"LEVELDATA,65,LINEEND,,LINEEND,CHECKSUM", true, {"A", "\0"s}, 7},
    };
    for (const ReadCase& c : cases) {
        std::vector<String> rows;
        // Starts at a value that no text sets, so an expected 7 means read left the stage alone.
        int stage = 7;
        EXPECT_EQ(LevelFile::read(String(c.text), rows, stage), c.complete) << c.text;
        std::vector<std::string> texts;
        for (const String& row : rows)
            texts.push_back(row.getText());
        EXPECT_EQ(texts, c.rows) << c.text;
        EXPECT_EQ(stage, c.stage) << c.text;
    }
}

TEST(LevelFileTest, EveryByteValueSurvivesWritingAndReading)
{
    std::vector<String> rows;
    std::string all;
    // Bytes 128 to 255 are written as -128 to -1, and the reader's low 8 bits turn them back. The
    // empty row in the middle must come back as a row of its own.
    for (int value = 0; value < 256; ++value)
        all.push_back(static_cast<char>(value));
    rows.emplace_back(all);
    rows.emplace_back("");
    rows.emplace_back(std::string(all.rbegin(), all.rend()));
    LevelFile::Numbers numbers;
    numbers.stage = 21;
    const String text(LevelFile::compose(rows, numbers, std::tm{}, 0));

    std::vector<String> read;
    int stage = 0;
    ASSERT_TRUE(LevelFile::read(text, read, stage));
    EXPECT_EQ(read, rows);
    EXPECT_EQ(stage, 21);
}

// Level files come from other players: rows and row lengths are bounded.
TEST(LevelFileTest, ReaderRefusesMoreRowsOrLongerRowsThanAMapHolds)
{
    std::string manyRows = "LEVELDATA,";
    for (int y = 0; y < 4096; ++y)
        manyRows += "43,LINEEND,";
    std::string longRow = "LEVELDATA,";
    for (int x = 0; x < 4096; ++x)
        longRow += "43,";
    longRow += "LINEEND,";

    // The row count is what remains in the output after read returns, including rows closed before
    // a refusal.
    struct Case {
        std::string text;
        bool complete;
        std::size_t rows;
        std::string log;
    };
    // Tokens are counted from 1, with LEVELDATA as the first. 4096 rows of two tokens end at 8193,
    // so the LINEEND of one more row is token 8195. The long row ends at token 4098, and the
    // 4097th cell of the second row is again 8195. The substr skips the ten characters of
    // "LEVELDATA," to reuse the cells. Empty tokens count as cells too, so commas alone reach the
    // limit at token 4098.
    const Case cases[] = {
        {manyRows + "CHECKSUM", true, 4096, ""},
        {manyRows + "43,LINEEND,CHECKSUM", false, 4096,
         " w [LevelFile] Level text, token 8195: more than 4096 rows; the level is not built"},
        {longRow + "CHECKSUM", true, 1, ""},
        {longRow + longRow.substr(10, 4096 * 3) + "43,LINEEND,CHECKSUM", false, 1,
         " w [LevelFile] Level text, token 8195: row 2 has more than 4096 cells; the level is not built"},
        {"LEVELDATA," + std::string(4097 * 2, ','), false, 0,
         " w [LevelFile] Level text, token 4098: row 1 has more than 4096 cells; the level is not built"},
    };
    for (const Case& c : cases) {
        std::vector<String> rows;
        int stage = 0;
        testing::internal::CaptureStderr();
        const bool complete = LevelFile::read(String(c.text), rows, stage);
        const std::vector<std::string> log = testsupport::logLines(testing::internal::GetCapturedStderr());
        EXPECT_EQ(complete, c.complete) << c.log;
        EXPECT_EQ(rows.size(), c.rows) << c.log;
        // Texts within the limits must log nothing, and a refusal must log its one line and no
        // more.
        EXPECT_EQ(log, c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
    }
}

} // namespace

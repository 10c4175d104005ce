/*
 * Follows a combat report from log text to the booked career. Lines become pairs, the pairs build
 * entries with their hits, kills and deaths, the entries are matched by name and country to a
 * flight list, and matched entries change the pilots of the database. The basic fixture owns the
 * report and the flight list it points to; the booking fixture adds the database. Flights must be
 * listed before loadLog, because the load also does the matching, and applyToDatabase books what
 * the last successful load left in the report.
 */
#include "career/CombatReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "career/CombatReportEntry.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "missionlog/MissionLogWriter.h"
#include "support/ScratchFolder.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Turns a record into plain strings that no longer depend on the report. The stored order is kept,
// so tests can check where a position lands among the pairs.
Pairs pairsOf(const ParsedLogLine& record)
{
    Pairs pairs;
    // Both bounds are checked because keys and values are separate vectors; the shorter one ends
    // the loop.
    for (std::size_t i = 0; i < record.keys.size() && i < record.values.size(); ++i)
        pairs.emplace_back(record.keys[i].getText(), record.values[i].getText());
    return pairs;
}

std::string mapValue(const ParsedLogLine& record, const char* key)
{
    const auto found = record.valueByKey.find(zel::String(key));
    return found == record.valueByKey.end() ? "<none>" : found->second.getText();
}

// Reads in binary, so line ends arrive as they are stored. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The real log of the simulator, part by part, in the order of its numbers.
const char* const realLogStem = ZEL_EXTERNAL_TESTDATA "/rof-log/missionReport(2017-03-10_23-26-10)";
// The parts are numbered from 0, so the last one is [18].
const int realLogParts = 19;

// Gives each test a folder of its own, an empty flight list and a report bound to that list. gtest
// builds a new fixture object per test, so nothing carries over between tests, while the cases
// inside one test share the report.
class CombatReportTest : public ::testing::Test {
protected:
    // With an empty folder, path() would give names in the root of the file system, and the rm of
    // a later test would work there. A fatal failure in SetUp keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(folder.empty()); }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    // Binary mode leaves CR and LF as given. An existing file is overwritten, and the temporary
    // stream closes before the function returns, so a load right after it sees the whole text. A
    // folder within the name has to exist already.
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // Walks a copy of the log, so reading the lines leaves the report as it was.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        EntireFile copy = report.getLog();
        for (int i = 0; i < copy.getLineCount(); ++i)
            lines.push_back(copy.getLine(i).getText());
        return lines;
    }

    // The real log copied into the test folder, with LF or CR LF line ends.
    std::string copyRealLog(const std::string& folderName, bool crlf) const
    {
        const std::string target = path(folderName);
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_EQ(std::system(("mkdir -p '" + target + "'").c_str()), 0);
        for (int n = 0; n < realLogParts; ++n) {
            const std::string name = "missionReport(2017-03-10_23-26-10)[" + std::to_string(n) + "].txt";
            std::string bytes = readBytes(std::string(realLogStem) + "[" + std::to_string(n) + "].txt");
            // Puts a CR before each LF: "a\nb\n" becomes "a\r\nb\r\n". The stored parts are left
            // alone; the change goes into the copy.
            if (crlf) {
                std::string converted;
                for (char c : bytes) {
                    if (c == '\n')
                        converted += '\r';
                    converted += c;
                }
                bytes = converted;
            }
            std::ofstream(target + "/" + name, std::ios::binary) << bytes;
        }
        // Returns the path of part 0, the base from which loadLog finds the other parts.
        return target + "/missionReport(2017-03-10_23-26-10)[0].txt";
    }

    // Writes the lines as a one-file log, loads it and returns what the
    // analysis wrote to standard error, without the log lines.
    std::string analyseLog(const std::vector<std::string>& lines, bool* result = nullptr,
                           const std::string& name = "mission[0].txt")
    {
        // The lines are joined with CR LF, and the default name is the same for each call, so a
        // later call overwrites the log of an earlier one.
        std::string bytes;
        for (const std::string& line : lines)
            bytes += line + "\r\n";
        write(name, bytes);
        ::testing::internal::CaptureStderr();
        // The capture is open just around the load. gtest allows one capture of standard error at
        // a time, so it has to be fetched before the next one starts.
        const bool loaded = report.loadLog(path(name));
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        // Callers that do not care whether the mission counts as finished pass no pointer.
        if (result != nullptr)
            *result = loaded;
        return withoutLogLines(diagnostics);
    }

    static std::string withoutLogLines(const std::string& text)
    {
        // Matches a three-character mark, a number, a blank and an opening bracket, so " w 12 [x"
        // is dropped while "PILOT 0" stays. The regex is static and is built on the first call.
        static const std::regex logLine("^(!! | w |d  |   )[0-9]+ \\[.*");
        std::istringstream in(text);
        std::string kept;
        for (std::string line; std::getline(in, line);) {
            // regex_match has to cover the whole line, hence the ".*" at the end of the pattern.
            // Kept lines get their newline back, since getline takes it off.
            if (!std::regex_match(line, logLine))
                kept += line + "\n";
        }
        return kept;
    }

    // The numbers are derived from the pilot so that each field has a different value: pilot 4
    // gets skill 44, 14 kills and 24 missions. A mixed-up field then shows in a test.
    void addFlight(const char* name, int country, int pilot)
    {
        FlightEntry flight;
        flight.pilot = pilot;
        flight.name = name;
        flight.country = country;
        flight.skill = 40 + pilot;
        flight.kills = 10 + pilot;
        flight.missions = 20 + pilot;
        flights.push_back(flight);
    }

    // Members are built in the order they are declared, so scratch has to come before folder,
    // which copies its path.
    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    // The flight of the mission written last, which the report maps to.
    std::vector<FlightEntry> flights;
    // Holds the address of flights, not a copy of the list. Tests can therefore change the list
    // between loads, and it must be declared before the report so that it outlives it.
    CombatReport report{&flights};
};

// Two German planes (10 and 30) and a British one (20), each with its pilot
// object one above the plane's id.
const std::vector<std::string> threePlanes = {
    "T:1 AType:12 ID:10 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A PID:-1",
    "T:1 AType:12 ID:11 TYPE:Common Bot COUNTRY:501 NAME: PID:10",
    "T:1 AType:12 ID:20 TYPE:F.E.2b COUNTRY:101 NAME:Pilot B PID:-1",
    "T:1 AType:12 ID:21 TYPE:Common Bot COUNTRY:101 NAME: PID:20",
    "T:1 AType:12 ID:30 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot C PID:-1",
    "T:1 AType:12 ID:31 TYPE:Common Bot COUNTRY:501 NAME: PID:30",
};

TEST(CombatReportNames, NameBeforeSlash)
{
    struct Case { const char* text; const char* name; };
    // The text is cut at the first slash and then loses its outer blanks: "Max Immelmann/15  "
    // gives "Max Immelmann". If nothing but blanks stands before the slash, the cut is not made.
    const Case cases[] = {
        {"  Rene Fonck / 12", "Rene Fonck"},
        {"Rene Fonck", "Rene Fonck"},
        {" /Rene Fonck", "/Rene Fonck"},  // nothing before the slash: the whole trimmed text
        {"", ""},
        {"   ", ""},
        {"Rene Fonck\t", "Rene Fonck\t"},  // only blanks are trimmed
        {"a/b/c", "a"},
        {"Max Immelmann/15  ", "Max Immelmann"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombatReport::nameBeforeSlash(c.text).getText(), c.name) << "[" << c.text << "]";
}

TEST(CombatReportNames, ListingsStartEmpty)
{
    // A new generator must hold no names of log files yet.
    const MissionGenerator generator;
    EXPECT_EQ(generator.logFolderBefore.getCount(), 0u);
}

TEST(CombatReportNames, NewEntryPointsNowhere)
{
    const CombatReportEntry entry;
    // These start at -1 because 0 is a valid place in the list of entries and a valid career
    // pilot.
    for (std::int32_t index : {entry.bodyId, entry.shotDownBy, entry.shotDownByOwn, entry.careerPilot})
        EXPECT_EQ(index, -1);
    // The career numbers use -1 for unknown as well, so an entry without a career pilot can be
    // told from a pilot with 0 kills.
    EXPECT_EQ(entry.skill, -1);
    EXPECT_EQ(entry.careerKills, -1);
    EXPECT_EQ(entry.careerMissions, -1);
    EXPECT_EQ(entry.dead, 0);
    EXPECT_EQ(entry.damage, 0.0f);
}

TEST(CombatReportNames, CopiedEntryOwnsItsLists)
{
    CombatReportEntry entry;
    entry.name = "Pilot";
    entry.kills = {3};
    entry.damagedBy = {1, 1};
    // Changing the copy must not reach the original: its lists and its name are separate
    // afterwards. The booking test relies on this when it keeps the entries from before the
    // booking.
    CombatReportEntry copy = entry;
    copy.kills.push_back(4);
    copy.damagedBy.clear();
    copy.name = "Other";
    EXPECT_EQ(entry.kills, std::vector<std::int32_t>{3});
    EXPECT_EQ(entry.damagedBy, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(entry.name, "Pilot");
    CombatReportEntry assigned;
    // Assignment is checked apart from construction, as it goes through another operator.
    assigned = entry;
    assigned.damagedEntries.push_back(2);
    EXPECT_TRUE(entry.damagedEntries.empty());
}

TEST_F(CombatReportTest, SplitsLinesIntoPairs)
{
    struct Case { const char* line; Pairs pairs; };
    // The order of the expected pairs matters. A position comes ahead of the pair it follows, so
    // RCT:0 (146027.000,...) gives pos and then rct. Quotes around a whole value are taken off and
    // protect the blanks inside, while an unquoted value has its runs of blanks and tabs joined
    // into one blank.
    const Case cases[] = {
        {"AType:3 AID:31 TID:18 POS(118.5,137.4,103.2)",
         {{"atype", "3"}, {"aid", "31"}, {"pos", "118.5,137.4,103.2"}, {"tid", "18"}}},
        {"AType:12 ID:50 TYPE:Big Scout COUNTRY:101 NAME:Alpha PID:-1",
         {{"atype", "12"}, {"id", "50"}, {"type", "Big Scout"}, {"country", "101"}, {"name", "Alpha"}, {"pid", "-1"}}},
        {"POS(1,2,3) AType:5 PID:7", {{"atype", "5"}, {"pid", "7"}}},
        {"NAME:Alpha(", {{"name", "Alpha("}}},
        {"X:POS(1,2,3)", {{"pos", "1,2,3"}, {"x", "POS"}}},
        {"NAME:ABCPOS(1)", {{"pos", "1"}, {"name", "ABC"}}},
        {"NAME:Alpha (2)", {{"pos", "2"}, {"name", "Alpha"}}},
        {"ATYPE:3 AType:4 atype:5", {{"atype", "3"}, {"atype", "4"}, {"atype", "5"}}},
        // Take-off lines carry blanks inside the position.
        {"T:2080 AType:5 PID:62463 POS(146349.281, 105.671, 65344.523)",
         {{"t", "2080"}, {"atype", "5"}, {"pos", "146349.281, 105.671, 65344.523"}, {"pid", "62463"}}},
        // The player's line has the position in bare brackets.
        {"BOMB:0 RCT:0 (146027.000,86.880,65506.000) IDS:426134e6",
         {{"bomb", "0"}, {"pos", "146027.000,86.880,65506.000"}, {"rct", "0"}, {"ids", "426134e6"}}},
        {"T:0 GTime:15:30:0 MID: NAME: PID:5",
         {{"t", "0"}, {"gtime", "15:30:0"}, {"mid", ""}, {"name", ""}, {"pid", "5"}}},
        {"NAME:'Max  Immelmann' TYPE:\"Fokker E.III\"",
         {{"name", "Max  Immelmann"}, {"type", "Fokker E.III"}}},
        // Names reach the log bare: an apostrophe between letters is no quote.
        {"AType:12 ID:5119 NAME:Reuben O'Connor PID:-1 COUNTRY:102",
         {{"atype", "12"}, {"id", "5119"}, {"name", "Reuben O'Connor"}, {"pid", "-1"}, {"country", "102"}}},
        {"NAME:D'Arcy ID:7", {{"name", "D'Arcy"}, {"id", "7"}}},
        {"NAME:'Ball' ID:7", {{"name", "Ball"}, {"id", "7"}}},
        {"T:27987\tAType:7 \t", {{"t", "27987"}, {"atype", "7"}}},
        {" Key Name: value", {{"name", "value"}}},  // "Key" comes before any pair
        {"Key :value", {{"", "value"}}},
        {"", {}},
        {"   \t ", {}},
        // Glued across several blanks and tabs: the words join with one blank.
        {"NAME:Big \t Scout  POS(1,2) ID:5", {{"pos", "1,2"}, {"name", "Big Scout"}, {"id", "5"}}},
        {"no pairs at all", {}},
        // Glued with single blanks, the usual words of a line.
        {"A: x B:1 y z C:", {{"a", "x"}, {"b", "1 y z"}, {"c", ""}}},
        {":x:y ab:c:d", {{"", "x:y"}, {"ab", "c:d"}}},
        {"T:1 AMMO:#5 AID:2", {{"t", "1"}, {"ammo", "#5"}, {"aid", "2"}}},
        {"LONGERKEY:1 Mixed:2", {{"longerkey", "1"}, {"mixed", "2"}}},
        {"T:1 ", {{"t", "1"}}},
    };
    for (const Case& c : cases) {
        report.tokenizeLine(c.line);
        // The record of this line is the last one in the list, and back() needs a list that is not
        // empty.
        ASSERT_FALSE(report.getParsedLines().empty());
        EXPECT_EQ(pairsOf(report.getParsedLines().back()), c.pairs) << "[" << c.line << "]";
    }
    // The empty line and the line of blanks are counted here too, with records that have no pairs.
    EXPECT_EQ(report.getParsedLines().size(), sizeof(cases) / sizeof(cases[0]));  // one record per line
}

// Random lines split alike whether blanks or tabs separate their words, and
// whether they arrive one by one or cut from a log file, at every length
// around the 64- and 128-byte steps of the scanners.
TEST_F(CombatReportTest, SplitsRandomLinesAlikeWhateverTheirSeparatorsAndSource)
{
    // The generator is seeded with a constant, so the same 3000 lines are tested in each run.
    std::mt19937 random(5);
    // Mostly single blanks, so most lines take the quick way; now and then
    // a double blank, a blank at either end or a "(" that do not.
    const char alphabet[] = "aB1::#";
    std::vector<std::string> lines;
    while (lines.size() < 3000) {
        // Yields 1 to 150 characters, on both sides of 64 and of 128.
        const std::size_t length = 1 + random() % 150;
        std::string line = random() % 10 == 0 ? " " : "";
        while (line.size() < length) {
            // The count can be 0, which leaves two separators side by side. Six characters are
            // drawn from, two of them colons, so many words split at a colon; "(" replaces about
            // one character in fifty.
            for (std::size_t n = random() % 9; n > 0; --n)
                line += random() % 50 == 0 ? '(' : alphabet[random() % (sizeof(alphabet) - 1)];
            line += random() % 15 == 0 ? "  " : " ";
        }
        // The loop above stops at or past the wanted length. The cut sets it exactly and may leave
        // a blank or half a word at the end.
        line.resize(length);
        if (line.find_first_not_of(' ') != std::string::npos)
            lines.push_back(line);
    }
    // Collects strings, not records, because the records lose their texts in the clear between the
    // three passes.
    const auto pairsOfLines = [&](std::size_t first) {
        std::vector<Pairs> all;
        const std::vector<ParsedLogLine>& parsed = report.getParsedLines();
        for (std::size_t i = first; i < parsed.size(); ++i)
            all.push_back(pairsOf(parsed[i]));
        return all;
    };

    std::string fileBytes = "a\n";
    for (const std::string& line : lines) {
        report.tokenizeLine(line);
        // The parity of the length picks the line end, which puts LF and CR LF side by side in one
        // file.
        fileBytes += line + (line.size() % 2 == 0 ? "\n" : "\r\n");
    }
    const std::vector<Pairs> withBlanks = pairsOfLines(0);
    // Needed before the second pass, as tokenizeLine adds to the records that are there already.
    report.clear();
    for (std::string line : lines) {
        std::replace(line.begin(), line.end(), ' ', '\t');
        report.tokenizeLine(line);
    }
    const std::vector<Pairs> withTabs = pairsOfLines(0);
    report.clear();
    write("random[0].txt", "a\n");
    // Drops the two bytes "a\n" from the front. They are the whole base file, so the random lines
    // are read from the continuation and record 0 is the line a.
    write("random[1].txt", fileBytes.substr(2));
    report.loadLog(path("random[0].txt"));
    const std::vector<Pairs> fromFile = pairsOfLines(1);

    // The loop indexes the three results together, so a missing record has to stop the test before
    // it.
    ASSERT_EQ(withBlanks.size(), lines.size());
    ASSERT_EQ(withTabs.size(), lines.size());
    ASSERT_EQ(fromFile.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(withTabs[i], withBlanks[i]) << "[" << lines[i] << "]";
        EXPECT_EQ(fromFile[i], withBlanks[i]) << "[" << lines[i] << "]";
    }
}

TEST_F(CombatReportTest, RecordsStayReadableWhenLaterLinesGrowTheTexts)
{
    report.tokenizeLine("AType:12 NAME:Big  Scout ID:7 POS(1,2,3)");
    // Adds lines of 2 to the power of 18, 19, 20 and 21 characters, plus two for "X:". The texts
    // of the first record must survive this growth.
    for (int i = 0; i < 4; ++i)
        report.tokenizeLine(std::string("X:") + std::string(std::size_t(1) << (18 + i), 'x'));
    // Taken after the last line was added: adding to the vector can move the records and leave an
    // older reference dangling.
    const ParsedLogLine& first = report.getParsedLines().front();
    EXPECT_EQ(pairsOf(first), (Pairs{{"atype", "12"}, {"name", "Big Scout"}, {"pos", "1,2,3"}, {"id", "7"}}));
    EXPECT_EQ(mapValue(report.getParsedLines().back(), "x").size(), std::size_t(1) << 21);
}

TEST_F(CombatReportTest, LaterPairOfAKeyStandsInTheMap)
{
    // The list keeps both atype pairs and both positions; the map has room for one text per key
    // and keeps the later one.
    report.tokenizeLine("ATYPE:3 AType:4 X:POS(1,2) Y:POS(3,4)");
    const ParsedLogLine& record = report.getParsedLines().back();
    EXPECT_EQ(mapValue(record, "atype"), "4");
    EXPECT_EQ(mapValue(record, "pos"), "3,4");
    EXPECT_EQ(mapValue(record, "tid"), "<none>");
    EXPECT_EQ(record.valueByKey.size(), 4u);
}

TEST_F(CombatReportTest, ReadsLinesOfAnyLengthAndAnyBytes)
{
    std::string bytes = "T:1 AType:12 NAME:";
    bytes += std::string(1 << 20, 'x');
    bytes += " ID:7\r\n";
    // Byte 0 is not in this line because it would end the line's text. LF and CR are skipped
    // because they would split the line and change the count of seven below.
    for (int b = 1; b < 256; ++b) {
        if (b != '\n' && b != '\r')
            bytes += static_cast<char>(b);
    }
    bytes += "\nAType:1 AID:" + std::string(3, '\0') + "5 TID:((((\n(\n:\n::::\n)(\n";
    write("bytes[0].txt", bytes);
    report.loadLog(path("bytes[0].txt"));
    const std::vector<ParsedLogLine>& lines = report.getParsedLines();
    // Later checks index up to 6, so the count is asserted and not just expected.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(mapValue(lines[0], "name").size(), std::size_t(1) << 20);
    EXPECT_EQ(mapValue(lines[0], "id"), "7");
    EXPECT_EQ(mapValue(lines[2], "aid"), "");  // a zero byte ends the line's text
    EXPECT_EQ(mapValue(lines[2], "tid"), "<none>");
    EXPECT_TRUE(lines[3].keys.empty());
    // The pair of a lone colon has an empty key and an empty value, and "::::" has the empty key
    // with ":::". The empty string is looked up like any other key.
    EXPECT_EQ(mapValue(lines[4], ""), "");
    EXPECT_EQ(mapValue(lines[5], ""), ":::");
    EXPECT_TRUE(lines[6].keys.empty());
}

TEST_F(CombatReportTest, ReadsContinuationsUntilTheFirstMissingOne)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> lines;
    };
    // Files are listed in the order they are written, which in the numeric case differs from the
    // order they must be read in. "line across steps" has 100 + 2 + 26 = 128 bytes, so the first
    // line crosses byte 64 and the last one ends on a step.
    const Case cases[] = {
        {"only the base", {{"log[0].txt", "a\nb\n"}}, {"a", "b"}},
        {"gap after 1", {{"log[0].txt", "a\n"}, {"log[1].txt", "b\n"}, {"log[3].txt", "d\n"}}, {"a", "b"}},
        {"empty continuation ends the log",
         {{"log[0].txt", "a\n"}, {"log[1].txt", ""}, {"log[2].txt", "c\n"}},
         {"a"}},
        {"in numeric order",
         {{"log[0].txt", "a\n"}, {"log[10].txt", "k\n"}, {"log[2].txt", "c\n"}, {"log[1].txt", "b\n"},
          {"log[3].txt", "d\n"}, {"log[4].txt", "e\n"}, {"log[5].txt", "f\n"}, {"log[6].txt", "g\n"},
          {"log[7].txt", "h\n"}, {"log[8].txt", "i\n"}, {"log[9].txt", "j\n"}},
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},
        {"empty lines and mixed line ends", {{"log[0].txt", "a\r\n\r\nb\rc"}, {"log[1].txt", "\n\nd\r\n"}},
         {"a", "b", "c", "d"}},
        {"no continuation for another name", {{"log[0].txt", "a\n"}, {"lag[1].txt", "b\n"}}, {"a"}},
        // Continuations are cut 64 bytes a step: lines ending with the file
        // on a step, lines across steps, and zero bytes cut as the base file.
        {"last line ends on a step", {{"log[0].txt", "a\n"}, {"log[1].txt", std::string(63, 'x') + "y"}},
         {"a", std::string(63, 'x') + "y"}},
        {"line across steps",
         {{"log[0].txt", "a\n"}, {"log[1].txt", std::string(100, 'p') + "\r\n" + std::string(26, 'q')}},
         {"a", std::string(100, 'p'), std::string(26, 'q')}},
        {"zero bytes", {{"log[0].txt", "a\n"}, {"log[1].txt", std::string("b\0c\n\0\0d\r\n", 10)}}, {"a", "b", "d"}},
    };
    for (const Case& c : cases) {
        // Clears the folder between cases, as they share the name log and a leftover continuation
        // would add its lines to the next case.
        std::system(("rm -f '" + folder + "'/*").c_str());
        for (const auto& file : c.files)
            write(file.first, file.second);
        // The report is not cleared first: the counts below hold because a load replaces the lines
        // and records of the one before.
        report.loadLog(path("log[0].txt"));
        EXPECT_EQ(logLines(), c.lines) << c.name;
        EXPECT_EQ(report.getParsedLines().size(), c.lines.size()) << c.name;
    }
}

TEST_F(CombatReportTest, ContinuationShorterThanItsSizeEndsTheLogAfterItsLines)
{
    // A sysfs file claims a page but holds a few bytes: the read of the
    // stated size comes up short, as for a file cut while it is read.
    const char* const shortFile = "/sys/devices/system/cpu/online";
    // Reads the expected text from the system itself, because it differs from machine to machine.
    std::ifstream probe(shortFile, std::ios::binary);
    std::string content;
    if (!std::getline(probe, content) || content.empty())
        GTEST_SKIP() << "no " << shortFile;
    write("short[0].txt", "T:0 AType:15 VER:18\r\n");
    ASSERT_EQ(symlink(shortFile, path("short[1].txt").c_str()), 0);
    // A third part that can be read. Its line must be missing from the result, which shows that
    // the short part ended the log.
    write("short[2].txt", "T:9 AType:7\r\n");
    report.loadLog(path("short[0].txt"));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"T:0 AType:15 VER:18", content}));
    EXPECT_EQ(report.getParsedLines().size(), 2u);
}

TEST_F(CombatReportTest, RecordKeptPastClearReadsOnlyTheReportsTexts)
{
    report.tokenizeLine("T:5 AType:12 ID:50 TYPE:Big Scout NAME:Alpha PID:-1 POS(1,2,3)");
    // A copy of the record and not a reference, since clear removes the records from the list. Its
    // texts stay with the report, so they read as empty afterwards.
    const ParsedLogLine kept = report.getParsedLines().back();
    ASSERT_EQ(kept.keys.size(), 7u);
    report.clear();
    for (std::size_t i = 0; i < kept.keys.size(); ++i) {
        EXPECT_EQ(kept.keys[i].getText(), "") << i;
        EXPECT_EQ(kept.values[i].getText(), "") << i;
    }
    EXPECT_TRUE(kept.valueByKey.find(zel::String("name")) == kept.valueByKey.end());

    // Later, shorter lines: the old record reads their pairs or nothing.
    report.tokenizeLine("A:1");
    report.tokenizeLine("B:2 C:3");
    // An old key or value may now meet a text of the new lines or nothing, so each one has to be
    // found in this list.
    const std::vector<std::string> now = {"a", "1", "b", "2", "c", "3", ""};
    for (std::size_t i = 0; i < kept.keys.size(); ++i) {
        EXPECT_NE(std::find(now.begin(), now.end(), kept.keys[i].getText()), now.end()) << i;
        EXPECT_NE(std::find(now.begin(), now.end(), kept.values[i].getText()), now.end()) << i;
    }
}

TEST_F(CombatReportTest, ContinuationNamesComeFromTheFileNameOnly)
{
    struct Case { const char* folderName; const char* base; const char* next; };
    // The number goes into the file's name and not into the folder's: a[0]b stays as it is.
    // "odd[7].log" has no "[0]", so the 7 gives way to 1, and a name without brackets gets "[1]"
    // at its end.
    const Case cases[] = {
        {"Games [SSD]", "flight[0].txt", "flight[1].txt"},
        {"a[0]b", "flight[0].txt", "flight[1].txt"},
        {"plain", "mission(2017)[0]x[0].txt", "mission(2017)[1]x[0].txt"},
        {"plain2", "report.txt", "report.txt[1]"},  // without brackets: the whole path
        {"plain3", "odd[7].log", "odd[1].log"},  // no "[0]": the first bracket of the name
    };
    for (const Case& c : cases) {
        const std::string dir = path(c.folderName);
        ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
        // As a temporary, the stream is closed before the next statement, so the load finds both
        // files complete.
        std::ofstream(dir + "/" + c.base, std::ios::binary) << "T:0 AType:15 VER:18\n";
        std::ofstream(dir + "/" + c.next, std::ios::binary) << "T:5 AType:5 PID:7\n";
        report.loadLog(dir + "/" + c.base);
        EXPECT_EQ(logLines(), (std::vector<std::string>{"T:0 AType:15 VER:18", "T:5 AType:5 PID:7"}))
            << c.folderName << "/" << c.base;
    }
}

// The simulator's folder was written for a case-insensitive system: a
// continuation whose name differs in case or is written with "\\" is still
// found, and a folder with a continuation's name ends the log like a missing file.
TEST_F(CombatReportTest, ContinuationsAreFoundWhateverTheCaseAndSeparator)
{
    // The second folder has the name of a continuation. The test needs it to exist as a folder,
    // while cut[2].txt is a file behind that gap.
    ASSERT_EQ(std::system(("mkdir -p '" + path("Data") + "' '" + path("Data/cut[1].txt") + "'").c_str()), 0);
    write("Data/flight[0].txt", "T:0 AType:15 VER:18\n");
    write("Data/FLIGHT[1].TXT", "T:5 AType:5 PID:7\n");
    write("Data/Flight[2].txt", "T:6 AType:6 PID:7\n");
    write("Data/cut[0].txt", "T:0 AType:15 VER:18\n");
    write("Data/cut[2].txt", "T:5 AType:5 PID:7\n");
    struct Case { std::string base; std::vector<std::string> lines; };
    const Case cases[] = {
        {path("data") + "\\flight[0].txt", {"T:0 AType:15 VER:18", "T:5 AType:5 PID:7", "T:6 AType:6 PID:7"}},
        {path("Data/flight[0].txt"), {"T:0 AType:15 VER:18", "T:5 AType:5 PID:7", "T:6 AType:6 PID:7"}},
        {path("Data/cut[0].txt"), {"T:0 AType:15 VER:18"}},
    };
    for (const Case& c : cases) {
        // The first two cases expect equal lines. Since a load that fails leaves the report alone,
        // clear makes sure that the second case shows its own result.
        report.clear();
        report.loadLog(c.base);
        EXPECT_EQ(logLines(), c.lines) << c.base;
    }
}

TEST_F(CombatReportTest, UnreadableBaseKeepsTheReport)
{
    write("kept[0].txt", "AType:12 ID:5 TYPE:A COUNTRY:101 NAME:Kept PID:-1\n");
    report.loadLog(path("kept[0].txt"));
    ASSERT_EQ(report.getEntries().size(), 1u);

    // The load must fail on the empty base, although the next part would have a line with a new
    // plane.
    write("empty[0].txt", "");
    write("empty[1].txt", "AType:12 ID:6 TYPE:A COUNTRY:101 NAME:Other PID:-1\n");
    // The empty name is replaced by the folder in the loop, so a directory is tried as the log
    // too.
    for (const std::string name : {"missing[0].txt", "empty[0].txt", ""}) {
        EXPECT_FALSE(report.loadLog(name.empty() ? folder : path(name))) << name;
        ASSERT_EQ(report.getEntries().size(), 1u) << name;
        EXPECT_EQ(report.getEntries()[0].name, "Kept");
        EXPECT_EQ(report.getParsedLines().size(), 1u);
    }
}

TEST_F(CombatReportTest, RealLogReadsTheSameWithEitherLineEnd)
{
    std::vector<std::string> expected;
    for (int n = 0; n < realLogParts; ++n) {
        std::istringstream part(readBytes(std::string(realLogStem) + "[" + std::to_string(n) + "].txt"));
        for (std::string line; std::getline(part, line);) {
            // Empty lines are left out of the expected list, as the report does not keep them.
            if (!line.empty())
                expected.push_back(line);
        }
    }
    // Test data that could not be read would leave this list empty, and an empty log would then
    // match it.
    ASSERT_GT(expected.size(), 350u);

    std::vector<Pairs> parsed[2];
    for (int crlf = 0; crlf < 2; ++crlf) {
        report.loadLog(copyRealLog(crlf ? "crlf" : "lf", crlf != 0));
        EXPECT_EQ(logLines(), expected) << "crlf " << crlf;
        for (const ParsedLogLine& line : report.getParsedLines())
            parsed[crlf].push_back(pairsOf(line));
    }
    EXPECT_EQ(parsed[0], parsed[1]);

    // Straight from the project's copy, too: the parts are found by their numbers.
    report.loadLog(std::string(realLogStem) + "[0].txt");
    EXPECT_EQ(logLines(), expected);
}

TEST_F(CombatReportTest, RealLogLinesSplitAsTheSimulatorMeantThem)
{
    report.loadLog(std::string(realLogStem) + "[0].txt");
    const std::vector<ParsedLogLine>& lines = report.getParsedLines();
    // Returns the first match in log order, so find("atype", "6") gives the first landing. The
    // pointer leads into the report's list and stays valid as long as no line is added or cleared.
    const auto find = [&](const char* key, const char* value) -> const ParsedLogLine* {
        for (const ParsedLogLine& line : lines) {
            if (mapValue(line, key) == value)
                return &line;
        }
        return nullptr;
    };
    // Names and types with blanks are checked on this line: a value runs on until the next key.
    const ParsedLogLine* spawn = find("id", "62463");
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(mapValue(*spawn, "type"), "Albatros D.II");
    EXPECT_EQ(mapValue(*spawn, "name"), "Kmdr Patrik Schorner");
    EXPECT_EQ(mapValue(*spawn, "pid"), "-1");

    // The player's line has its position in bare brackets, without POS, and still gives a pos
    // pair.
    const ParsedLogLine* player = find("plid", "62463");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(mapValue(*player, "atype"), "10");
    EXPECT_EQ(mapValue(*player, "pid"), "63487");
    EXPECT_EQ(mapValue(*player, "pos"), "146027.000,86.880,65506.000");
    EXPECT_EQ(mapValue(*player, "skin"), "albatrosd2/ad2_schorner.dds");

    const ParsedLogLine* header = find("atype", "0");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(mapValue(*header, "mfile"), "Missions/Patrik Schorner 1916-10-13.mission");
    EXPECT_EQ(mapValue(*header, "gtime"), "15:30:0");

    const ParsedLogLine* landing = find("atype", "6");
    ASSERT_NE(landing, nullptr);
    EXPECT_EQ(mapValue(*landing, "pid"), "62463");
    EXPECT_EQ(mapValue(*landing, "pos"), "145819.906, 86.510, 65467.934");

    const ParsedLogLine* kill = find("t", "22134");
    ASSERT_NE(kill, nullptr);
    // Here the position follows TID in the line, so it comes before tid in the list.
    EXPECT_EQ(pairsOf(*kill), (Pairs{{"t", "22134"}, {"atype", "3"}, {"aid", "17407"},
                                     {"pos", "144630.266,376.917,66918.969"}, {"tid", "51199"}}));
}

TEST_F(CombatReportTest, CreditsKillsDamageAndDeaths)
{
    // The expected state of one entry. shotDownBy, shotDownByOwn and kill are places in the list
    // of entries, where 0 is plane 10, 1 is plane 20 and 2 is plane 30.
    struct Outcome {
        int shotDown;
        int shotDownBy;
        int shotDownByOwn;
        int kill; // the one entry shot down, -1 for none
        int pilotKilled;
        int dead;
        int injuryPercent;
    };
    // a, b and c stand for the entries of planes 10, 20 and 30, in the order in which threePlanes
    // spawns them.
    struct Case {
        const char* name;
        std::vector<std::string> events;
        Outcome a, b, c;
    };
    // An entry that was neither downed nor injured. Hits and damage to the plane alone leave it
    // like this, because the table does not look at them.
    const Outcome untouched{0, -1, -1, -1, 0, 0, 0};
    // One enemy is credited, the first to down the plane: if 20, then 10, then 20 again down plane
    // 30, entry 1 has one kill. A downing by the own country goes to shotDownByOwn and still
    // leaves room for a later enemy. With attacker -1 the last one who hit the plane is taken: 30
    // and then 20 gives entry 1 the kill, while 20 and then 30 sets shotDownByOwn to 2 and credits
    // nobody.
    const Case cases[] = {
        {"destroyed by itself", {"AType:3 AID:10 TID:10"}, {1, -1, -1, -1, 0, 0, 0}, untouched, untouched},
        {"destroyed without a hit", {"AType:3 AID:-1 TID:10"}, {1, -1, -1, -1, 0, 0, 0}, untouched, untouched},
        {"enemy kill", {"AType:3 AID:20 TID:10"}, {1, 1, -1, -1, 0, 0, 0}, {0, -1, -1, 0, 0, 0, 0}, untouched},
        {"only the first enemy is credited",
         {"AType:3 AID:20 TID:30", "AType:3 AID:10 TID:30", "AType:3 AID:20 TID:30"},
         untouched, {0, -1, -1, 2, 0, 0, 0}, {1, 1, -1, -1, 0, 0, 0}},
        {"own country kill, then an enemy's",
         {"AType:3 AID:30 TID:10", "AType:3 AID:20 TID:10"},
         {1, 1, 2, -1, 0, 0, 0}, {0, -1, -1, 0, 0, 0, 0}, untouched},
        {"unknown attacker: the last enemy hitter is credited",
         {"AType:1 AID:30 TID:10", "AType:2 DMG:0.1 AID:20 TID:10", "AType:3 AID:-1 TID:10"},
         {1, 1, -1, -1, 0, 0, 0}, {0, -1, -1, 0, 0, 0, 0}, untouched},
        {"unknown attacker: the last hitter is of the own country",
         {"AType:1 AID:20 TID:10", "AType:1 AID:30 TID:10", "AType:3 AID:-1 TID:10"},
         {1, -1, 2, -1, 0, 0, 0}, untouched, untouched},
        {"a downing by the own country stands against a guess from a later own hit",
         {"AType:3 AID:30 TID:10", "AType:1 AID:10 TID:10"},
         {1, -1, 2, -1, 0, 0, 0}, untouched, untouched},
        {"hits on the pilot count for the plane",
         {"AType:1 AID:21 TID:11", "AType:3 AID:-1 TID:10"},
         {1, 1, -1, -1, 0, 0, 0}, {0, -1, -1, 0, 0, 0, 0}, untouched},
        {"head shot, then the plane itself",
         {"AType:3 AID:20 TID:11", "AType:3 AID:20 TID:10"},
         {1, 1, -1, -1, 1, 1, 100}, {0, -1, -1, 0, 0, 0, 0}, untouched},
        {"pilot killed by his own side", {"AType:3 AID:30 TID:11"}, {1, -1, 2, -1, 1, 1, 100}, untouched, untouched},
        {"0.977 survives, 0.978 dies",
         {"AType:2 DMG:0.977 AID:20 TID:11", "AType:2 DMG:0.978 AID:20 TID:31"},
         {0, -1, -1, -1, 0, 0, 97}, untouched, {0, -1, -1, -1, 0, 1, 97}},
        {"0.29 is 28 percent", {"AType:2 DMG:0.29 AID:20 TID:11"}, {0, -1, -1, -1, 0, 0, 28}, untouched, untouched},
        {"injuries add up and stop at 100",
         {"AType:2 DMG:0.5 AID:20 TID:11", "AType:2 DMG:1.0 AID:20 TID:11"},
         {0, -1, -1, -1, 0, 1, 100}, untouched, untouched},
        {"damage to the plane is no injury",
         {"AType:2 DMG:0.99 AID:20 TID:10", "AType:2 DMG:1e39 AID:20 TID:10"},
         untouched, untouched, untouched},
        {"a huge injury stays 100", {"AType:2 DMG:1e39 AID:20 TID:11"}, {0, -1, -1, -1, 0, 1, 100}, untouched,
         untouched},
        {"events on unknown objects change nothing",
         {"AType:3 AID:20 TID:99", "AType:2 DMG:0.9 AID:20 TID:-1", "AType:3 AID:20", "AType:3 TID:0",
          "atype:012 AID:20 TID:10", "AType:3.0 AID:20 TID:10"},
         untouched, untouched, untouched},
    };
    for (const Case& c : cases) {
        // The planes must be spawned ahead of the events, because an event on an unknown id
        // changes nothing.
        std::vector<std::string> lines = threePlanes;
        lines.insert(lines.end(), c.events.begin(), c.events.end());
        analyseLog(lines);
        const std::vector<CombatReportEntry>& entries = report.getEntries();
        // A short list would make the index below run past its end, so the test stops here
        // instead.
        ASSERT_EQ(entries.size(), 3u) << c.name;
        const Outcome* expected[] = {&c.a, &c.b, &c.c};
        for (int i = 0; i < 3; ++i) {
            const CombatReportEntry& e = entries[static_cast<std::size_t>(i)];
            const Outcome& o = *expected[i];
            const std::string where = std::string(c.name) + ", entry " + std::to_string(i);
            EXPECT_EQ(e.shotDown, o.shotDown) << where;
            EXPECT_EQ(e.shotDownBy, o.shotDownBy) << where;
            EXPECT_EQ(e.shotDownByOwn, o.shotDownByOwn) << where;
            // A kill is stored as the index of the victim's entry. -1 in the table means an empty
            // list.
            EXPECT_EQ(e.kills, o.kill < 0 ? std::vector<int>{} : std::vector<int>{o.kill}) << where;
            // Destroying the crew object sets pilotKilled, dead and an injury of 100, and marks
            // the plane as shot down. When the plane itself is destroyed afterwards by the same
            // enemy, no second kill is added.
            EXPECT_EQ(e.pilotKilled, o.pilotKilled) << where;
            // The limit lies between the two tested values: 0.977 is survived and 0.978 is deadly,
            // though both show as 97 percent.
            EXPECT_EQ(e.dead, o.dead) << where;
            // The percent is cut and not rounded. 0.29 gives 28 because the nearest number a float
            // or double can hold lies just below 0.29. Injuries add up, 0.5 and 1.0 here, and stop
            // at 100.
            EXPECT_EQ(e.injuryPercent, o.injuryPercent) << where;
        }
    }
}

TEST_F(CombatReportTest, KeepsHitsDamageAndFlightState)
{
    std::vector<std::string> lines = threePlanes;
    // Type 5 sets flight state 2 and type 6 sets 1. Plane 10 takes off and lands, so it ends at 1;
    // plane 20 lands and then takes off, named by its crew object 21, so it ends at 2.
    lines.insert(lines.end(), {
        "AType:12 ID:10 TYPE:Other COUNTRY:101 NAME:Again PID:-1",  // seen before: ignored
        "AType:5 PID:10", "AType:6 PID:10", "AType:6 PID:20", "AType:5 PID:21",
        "AType:1 AID:20 TID:10", "AType:2 DMG:0.25 AID:21 TID:10", "AType:2 DMG:0.125 AID:20 TID:11",
        "AType:2 DMG:0.5 AID:77 TID:10", "AType:1 AID:10 TID:77",
    });
    analyseLog(lines);
    const std::vector<CombatReportEntry>& e = report.getEntries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].name, "Pilot A");
    EXPECT_EQ(e[0].type, "Albatros D.II");
    EXPECT_EQ(e[0].country, 501);
    EXPECT_EQ(e[0].objectId, 10);
    EXPECT_EQ(e[0].bodyId, 11);
    EXPECT_EQ(e[0].flightState, 1);  // the last of take-off and landing stands
    EXPECT_EQ(e[1].flightState, 2);
    EXPECT_EQ(e[2].flightState, 0);
    // 0.25 from plane 20's crew and 0.5 from the unknown object 77. The damage counts although 77
    // has no entry.
    EXPECT_FLOAT_EQ(e[0].damage, 0.75f);
    // Damage to the crew object 11 goes into injury and not into the plane's damage.
    EXPECT_FLOAT_EQ(e[0].injury, 0.125f);
    // One item per hit, with repeats: the plain hit, the 0.25 and the 0.125 on the pilot. Object
    // 77 has no entry and leaves no item.
    EXPECT_EQ(e[0].damagedBy, (std::vector<std::int32_t>{1, 1, 1}));
    // The other side of the same three hits. Plane 10's hit on the unknown 77 is not recorded, so
    // its own list stays empty.
    EXPECT_EQ(e[1].damagedEntries, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_TRUE(e[0].damagedEntries.empty());
    EXPECT_EQ(report.findEntry(11), 0);
    // -1 is what events use for no object, so it must not find an entry.
    EXPECT_EQ(report.findEntry(-1), -1);
    // True for a crew object's id. The plane's own id and an unknown id both give false.
    EXPECT_TRUE(report.isPilotId(21));
    EXPECT_FALSE(report.isPilotId(20));
    EXPECT_FALSE(report.isPilotId(99));

    // Analysing again starts afresh.
    ASSERT_FALSE(report.analyse());
    // Neither the entries nor the hits are doubled by a second analysis, and the parsed lines it
    // works on are kept.
    EXPECT_EQ(report.getEntries().size(), 3u);
    EXPECT_EQ(report.getParsedLines().size(), lines.size());
    EXPECT_EQ(report.getEntries()[0].damagedBy.size(), 3u);
}

// Ids are read as the leading number of their text, whether it takes the
// eight-digit way or not.
TEST_F(CombatReportTest, IdsReadAsTheNumberTheySpell)
{
    // spawned is the id in the plane's own line and target the id in the event that downs it; hit
    // says whether both have to read as the same number.
    struct Case { const char* spawned; const char* target; bool hit; };
    // Reading stops at the first character that is no digit, so "50x" is 50 and "5O", with a
    // letter, is 5. "5?" guards the digit check: "?" lies 15 above "0", so an unchecked reading
    // would make 5 * 10 + 15 = 65. Texts of eight and nine characters cover both ways of reading.
    const Case cases[] = {
        {"50", "50", true},
        {"50", "00000050", true},
        {"50", "000000050", true},
        {"12345678", "12345678", true},
        {"123456789", "123456789", true},
        {"50", "+50", true},
        {"50", "50x", true},
        {"50", "5O", false},
        {"65", "5?", false},
        {"50", "5", false},
        {"50", "500", false},
        {"2147483647", "99999999999", true},  // saturated at the int limit
    };
    for (const Case& c : cases) {
        analyseLog({std::string("AType:12 ID:") + c.spawned + " TYPE:A COUNTRY:101 NAME:Solo PID:-1",
                    std::string("AType:3 AID:-1 TID:") + c.target});
        ASSERT_EQ(report.getEntries().size(), 1u) << c.target;
        // The event has no attacker and no hits went before it, so shotDown alone shows whether
        // the target was found.
        EXPECT_EQ(report.getEntries()[0].shotDown, c.hit ? 1 : 0) << c.spawned << " " << c.target;
    }
}

// Entries are found by lookups, not walked: after every line the answer must
// still be the first entry, in list order, that holds the id as its plane or
// its current body, and the id is a crew's when that entry holds it as body. Ids here collide on purpose: crews take planes' ids and
// each other's, turrets take over bodies, planes spawn twice.
TEST_F(CombatReportTest, FindEntryIsTheFirstEntryHoldingTheIdAfterEveryLine)
{
    // A constant seed, so that an id that fails after some line can be looked at again.
    std::mt19937 random(7);
    std::vector<std::string> lines;
    for (int i = 0; i < 160; ++i) {
        // Gives -2 to 47, so negative ids turn up among the planes and crews. With 50 values for
        // 160 lines, repeats are certain.
        const int id = static_cast<int>(random() % 50) - 2;
        // About a third of the lines spawn planes, marked by PID:-1. The others are crew objects
        // whose plane may or may not exist yet.
        if (random() % 3 == 0)
            lines.push_back("T:1 AType:12 ID:" + std::to_string(id) + " TYPE:A COUNTRY:101 NAME:P PID:-1");
        else
            lines.push_back("T:1 AType:12 ID:" + std::to_string(id) + " TYPE:Bot COUNTRY:101 NAME: PID:" +
                            std::to_string(random() % 50));
    }
    // Loads the first 1, 4, 7 and so on up to 160 lines. Each load analyses from the start, so the
    // lookup is compared after many different states and not just at the end.
    for (std::size_t count = 1; count <= lines.size(); count += 3) {
        analyseLog(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(count)));
        const std::vector<CombatReportEntry>& entries = report.getEntries();
        // Goes past both ends of the ids in use, so that ids without an entry are asked for as
        // well.
        for (int id = -3; id < 52; ++id) {
            int first = -1;
            // The plain walk that the lookup has to agree with: the first entry that holds the id
            // wins, and a negative id finds nothing.
            for (std::size_t i = 0; i < entries.size() && first < 0 && id >= 0; ++i)
                if (entries[i].objectId == id || entries[i].bodyId == id)
                    first = static_cast<int>(i);
            ASSERT_EQ(report.findEntry(id), first) << "id " << id << " after " << count << " lines";
            // An id that the first entry holds as its plane is not a crew's, even if the same
            // entry or a later one holds it as a body.
            const bool crew = first >= 0 && entries[static_cast<std::size_t>(first)].objectId != id &&
                              entries[static_cast<std::size_t>(first)].bodyId == id;
            ASSERT_EQ(report.isPilotId(id), crew) << "id " << id << " after " << count << " lines";
        }
    }
}

TEST_F(CombatReportTest, WarnsAboutACrewObjectOfAnUnknownPlane)
{
    std::vector<std::string> lines = threePlanes;
    // Crew object 91 names plane 90, which no line has spawned.
    lines.push_back("AType:12 ID:91 TYPE:BotGunnerFe2_sing COUNTRY:101 NAME: PID:90");
    // The log is written and captured by hand because analyseLog filters out numbered log lines,
    // and the warning is looked for in the full text.
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    write("warn[0].txt", bytes);
    ::testing::internal::CaptureStderr();
    report.loadLog(path("warn[0].txt"));
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostics.find("[CombatReport] Plane with ID 90 was not found\n"), std::string::npos) << diagnostics;
}

TEST_F(CombatReportTest, WritesTheReportToStandardError)
{
    addFlight("Pilot A", 501, 4);
    bool result = false;
    // Four planes cover the outcomes: A ends his mission after landing, B is shot down and killed,
    // C destroys himself, and D is downed by nobody known after a hit from C.
    const std::string text = analyseLog(
        {"AType:12 ID:10 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A/7 PID:-1",
         "AType:12 ID:11 TYPE:Common Bot COUNTRY:501 NAME: PID:10", "AType:10 PLID:10 PID:11",
         "AType:12 ID:20 TYPE:F.E.2b COUNTRY:101 NAME:Pilot B PID:-1",
         "AType:12 ID:21 TYPE:Common Bot COUNTRY:101 NAME: PID:20", "AType:5 PID:10",
         "AType:2 DMG:0.5 AID:20 TID:10", "AType:2 DMG:0.29 AID:20 TID:11", "AType:3 AID:10 TID:20",
         "AType:3 AID:10 TID:21", "AType:6 PID:10", "AType:16 BOTID:11",
         "AType:12 ID:30 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot C PID:-1", "AType:3 AID:30 TID:30",
         "AType:12 ID:40 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot D PID:-1", "AType:5 PID:40",
         "AType:1 AID:30 TID:40", "AType:3 AID:-1 TID:40"},
        &result);
    EXPECT_TRUE(result);
    // The whole text is compared, so a line too many fails as well. A has one kill for downing
    // both the plane 20 and its crew object. D's last hitter C has the same country, which makes
    // it a downing by his own side. "Pilot A/7" is mapped under the name before the slash.
    EXPECT_EQ(text,
              "HUMAN PLAYER FINISHED MISSION\n"
              "PILOT 0\nName: Pilot A/7\n(HUMAN PLAYER)\n(HAS FINISHED MISSION)\nCountryID: 501\nPlaneID: 10\n"
              "BodyID: 11\nKills: 1\nSurvived\nHas landed\nDamage taken: 0.5\nInjury: 0.29\n\n"
              "PILOT 1\nName: Pilot B\nCountryID: 101\nPlaneID: 20\nBodyID: 21\nKills: 0\n"
              "Shotdown By: Pilot A/7\nKILLED BY HEADSHOT\nPILOT DIED\n\n"
              "PILOT 2\nName: Pilot C\nCountryID: 501\nPlaneID: 30\nBodyID: -1\nKills: 0\nCrashed\n\n"
              "PILOT 3\nName: Pilot D\nCountryID: 501\nPlaneID: 40\nBodyID: -1\nKills: 0\n"
              "Shotdown/Collision By Own: Pilot C\nHas taken off\n\n"
              "MAPPING FOR Pilot A TO 4 SUCCESSFUL\nMISSION FINISHED: 1\nMATCHING PILOTS: 1\n");
    // The values come from addFlight with pilot 4: 40 + 4, 10 + 4 and 20 + 4.
    const CombatReportEntry& mapped = report.getEntries()[0];
    EXPECT_EQ(mapped.careerPilot, 4);
    EXPECT_EQ(mapped.skill, 44);
    EXPECT_EQ(mapped.careerKills, 14);
    EXPECT_EQ(mapped.careerMissions, 24);
    // Pilot B is not in the flight list, so his career fields keep their -1.
    EXPECT_EQ(report.getEntries()[1].careerPilot, -1);
    EXPECT_EQ(report.getEntries()[1].skill, -1);
}

TEST_F(CombatReportTest, MapsLogNamesToFlightNames)
{
    // A pair of names and countries, one from the log and one from the flight list, and whether
    // they belong to the same pilot.
    struct Case { const char* logName; int logCountry; const char* flightName; int flightCountry; bool mapped; };
    // Both names are cut at the slash and trimmed, and then they must be equal, as must the
    // countries. So "Pilot A/12" and "Pilot A/13" match, while a tab in place of the blank does
    // not.
    const Case cases[] = {
        {"Pilot A", 501, "Pilot A", 501, true},
        {"Pilot A / Unit 2", 501, "Pilot A", 501, true},  // both cut at the slash
        {"Pilot A / Unit 2", 101, "Pilot A", 501, false},
        {"  Pilot A ", 501, "Pilot A/12", 501, true},
        {"Pilot A/12", 501, "Pilot A/12", 501, true},
        {"Pilot A/12", 501, "Pilot A/13", 501, true},
        {"pilot a", 501, "Pilot A", 501, false},  // case matters
        {"Pilot B", 501, "Pilot A", 501, false},
        {"Pilot\tA", 501, "Pilot A", 501, false},
    };
    for (const Case& c : cases) {
        // The report points to this list, so emptying and refilling it is enough to change what
        // the next load matches.
        flights.clear();
        addFlight(c.flightName, c.flightCountry, 3);
        // The name is put in quotes so that its outer blanks reach the matching and are not lost
        // when the line is split.
        analyseLog({std::string("AType:12 ID:10 TYPE:X COUNTRY:") + std::to_string(c.logCountry) + " NAME:'" +
                    c.logName + "' PID:-1"});
        ASSERT_EQ(report.getEntries().size(), 1u);
        EXPECT_EQ(report.getEntries()[0].careerPilot, c.mapped ? 3 : -1) << c.logName << " / " << c.flightName;
    }
}

TEST_F(CombatReportTest, ResultNeedsAFinishedOrDeadPlayerAndAMappedPilot)
{
    // Planes 10 and 20 have the same name and country, so one flight entry maps both of them. That
    // is where the count of 2 in the closing lines comes from.
    const std::vector<std::string> player = {
        "AType:12 ID:10 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A PID:-1",
        "AType:12 ID:11 TYPE:Common Bot COUNTRY:501 NAME: PID:10",
        "AType:12 ID:20 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A PID:-1",
    };
    struct Case {
        const char* name;
        std::vector<std::string> events;
        bool withFlight;
        bool result;
        const char* closing;
    };
    // The closing line holds 1 when the player has ended his mission or is dead. The load returns
    // true if, besides that, at least one entry was mapped. The end of a mission does not count
    // without a line of type 10 that names the player, by PLID or by his crew object alone.
    const Case cases[] = {
        {"finished", {"AType:10 PLID:10 PID:11", "AType:16 BOTID:11"}, true, true,
         "MISSION FINISHED: 1\nMATCHING PILOTS: 2\n"},
        {"died", {"AType:10 PLID:10 PID:11", "AType:3 AID:-1 TID:11"}, true, true,
         "MISSION FINISHED: 1\nMATCHING PILOTS: 2\n"},
        {"still flying", {"AType:10 PLID:10 PID:11", "AType:5 PID:10"}, true, false,
         "MISSION FINISHED: 0\nMATCHING PILOTS: 2\n"},
        {"no player", {"AType:16 BOTID:11"}, true, false, "MISSION FINISHED: 0\nMATCHING PILOTS: 2\n"},
        {"no flight list", {"AType:10 PLID:10 PID:11", "AType:16 BOTID:11"}, false, false,
         "MISSION FINISHED: 1\nMATCHING PILOTS: 0\n"},
        {"player named by his crew only", {"AType:10 PID:11", "AType:16 BOTID:11"}, true, true,
         "MISSION FINISHED: 1\nMATCHING PILOTS: 2\n"},
    };
    for (const Case& c : cases) {
        flights.clear();
        if (c.withFlight)
            addFlight("Pilot A", 501, 0);
        std::vector<std::string> lines = player;
        lines.insert(lines.end(), c.events.begin(), c.events.end());
        // Starts as the opposite of what is expected, so a result that is not written fails.
        bool result = !c.result;
        const std::string text = analyseLog(lines, &result);
        EXPECT_EQ(result, c.result) << c.name;
        // substr below counts back from the end; a text shorter than the closing lines would wrap
        // the unsigned difference around.
        ASSERT_GE(text.size(), std::string(c.closing).size());
        EXPECT_EQ(text.substr(text.size() - std::string(c.closing).size()), c.closing) << c.name;
    }
    // An empty flight list maps nothing either.
    flights.clear();
    // Starts as true so that the false of the load can be seen.
    bool result = true;
    analyseLog(player, &result);
    EXPECT_FALSE(result);
}

TEST_F(CombatReportTest, TurretsAndGunnersDoNotHideThePlayer)
{
    // A two-seater's turret may appear after its pilot and replace him as the
    // plane's crew object; the player's line and the end of his mission must
    // still find the plane.
    addFlight("Pilot A", 101, 2);
    bool result = false;
    // Object 11 is the pilot, and turret 12 then takes his place as the plane's crew object.
    // Gunner 13 belongs to the turret and not to a plane. The lines with PID:11 and BOTID:11 come
    // after the change and still have to lead to plane 10, while BOTID:13 ends the gunner's part.
    analyseLog({"AType:12 ID:10 TYPE:F.E.2b COUNTRY:101 NAME:Pilot A PID:-1",
                "AType:12 ID:11 TYPE:Common Bot COUNTRY:101 NAME: PID:10",
                "AType:12 ID:12 TYPE:TurretFe2b_1 COUNTRY:101 NAME: PID:10",
                "AType:10 PLID:10 PID:11 BUL:1000 (1.0,2.0,3.0) NAME:JG1_Player TYPE:F.E.2b COUNTRY:101",
                "AType:12 ID:13 TYPE:BotGunnerFe2_sing COUNTRY:101 NAME: PID:12", "AType:6 PID:10",
                "AType:16 BOTID:13", "AType:16 BOTID:11"},
               &result);
    EXPECT_TRUE(result);
    ASSERT_EQ(report.getEntries().size(), 1u);
    EXPECT_EQ(report.getEntries()[0].humanPlayer, 1);
    EXPECT_EQ(report.getEntries()[0].finishedMission, 1);
    // The turret came last and stays the body, so the player was found without the help of this
    // field.
    EXPECT_EQ(report.getEntries()[0].bodyId, 12);
}

TEST_F(CombatReportTest, RealLogIsAFinishedMission)
{
    // Three of these four flights are expected to match, which gives the count of 3 below.
    addFlight("Kmdr Patrik Schorner", 501, 7);
    addFlight("Fw Karl Nostitz", 501, 8);
    addFlight("Sergt Leo Scala", 101, 9);
    addFlight("Sergt Marceau Adam", 501, 10);  // wrong side: not mapped
    for (bool crlf : {false, true}) {
        ::testing::internal::CaptureStderr();
        // The capture has to be running before this load and is fetched right after it. The loop's
        // second pass replaces the first one's entries.
        const bool result = report.loadLog(copyRealLog(crlf ? "crlf" : "lf", crlf));
        const std::string text = withoutLogLines(::testing::internal::GetCapturedStderr());
        EXPECT_TRUE(result);
        EXPECT_NE(text.find("MISSION FINISHED: 1\nMATCHING PILOTS: 3\n"), std::string::npos) << text;

        // kills and shotDownBy are places in the list of entries, in the order of the table below.
        struct Expected { const char* name; int objectId; int bodyId; std::vector<int> kills; int shotDownBy;
                          int dead; int flightState; int careerPilot; };
        // Both sides of each credit are listed: entry 0 has entry 3 among its kills and entry 3
        // names 0 as shotDownBy. The two entries named lmg08aaa have no crew object, so their body
        // is -1.
        const Expected expected[] = {
            {"Kmdr Patrik Schorner", 62463, 63487, {3}, 1, 0, 1, 7},
            {"Sergt Marceau Adam", 51199, 52223, {0}, 2, 1, 0, -1},
            {"Fw Karl Nostitz", 17407, 18431, {1}, -1, 0, 0, 8},
            {"Sergt Leo Scala", 41983, 43007, {}, 0, 1, 0, 9},
            {"lmg08aaa", 57343, -1, {}, -1, 0, 0, -1},
            {"lmg08aaa", 110591, -1, {}, -1, 0, 0, -1},
            {"Fw Ruprecht Hess", 25599, 26623, {}, -1, 0, 0, -1},
            {"Fw Poldi Hechler", 33791, 34815, {}, -1, 0, 0, -1},
        };
        const std::vector<CombatReportEntry>& entries = report.getEntries();
        // The size is asserted because expected and entries share one index.
        ASSERT_EQ(entries.size(), sizeof(expected) / sizeof(expected[0]));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Expected& x = expected[i];
            const CombatReportEntry& e = entries[i];
            EXPECT_EQ(e.name, x.name) << i;
            EXPECT_EQ(e.objectId, x.objectId) << i;
            EXPECT_EQ(e.bodyId, x.bodyId) << i;
            EXPECT_EQ(e.kills, x.kills) << i;
            EXPECT_EQ(e.shotDownBy, x.shotDownBy) << i;
            EXPECT_EQ(e.dead, x.dead) << i;
            EXPECT_EQ(e.flightState, x.flightState) << i;
            EXPECT_EQ(e.careerPilot, x.careerPilot) << i;
        }
        EXPECT_EQ(entries[0].humanPlayer, 1);
        EXPECT_EQ(entries[0].finishedMission, 1);
        EXPECT_EQ(entries[0].shotDown, 1);  // destroyed with no shooter, yet landed
        EXPECT_EQ(entries[3].pilotKilled, 1);
        EXPECT_FLOAT_EQ(entries[3].injury, 1.0f);
    }
}

// The part of a pilot's record that booking changes, small enough to write as {5, 8, 1} in a
// table.
struct Counts { int kills; int missions; int alive; };

// Lets EXPECT_EQ compare whole vectors of counts.
bool operator==(const Counts& a, const Counts& b)
{
    return a.kills == b.kills && a.missions == b.missions && a.alive == b.alive;
}

// gtest prints values through this operator, so a failure shows {5,8,1} and not raw bytes.
std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "{" << c.kills << "," << c.missions << "," << c.alive << "}";
}

// Adds a career of four pilots to the report fixture. Two of them fly, and the two around them
// show that booking touches no neighbour.
class CombatReportBookingTest : public CombatReportTest {
protected:
    void SetUp() override
    {
        // The base check of the folder has to run as well, since this SetUp replaces it.
        CombatReportTest::SetUp();
        database = std::make_unique<Database>();
        // The four pilots start out alike with 3 kills, 7 missions and alive, so a change can be
        // read off directly. The braces set the other fields of the record to zero.
        for (int i = 0; i < 4; ++i) {
            PilotRecord pilot{};
            pilot.alive = 1;
            pilot.kills = 3;
            pilot.missions = 7;
            database->pilots.push_back(pilot);
        }
        // Flight entries refer to career pilots by index: Pilot A is pilots[1] and Pilot B is
        // pilots[2].
        addFlight("Pilot A", 501, 1);
        addFlight("Pilot B", 101, 2);
    }

    // Pilot A (career pilot 1) shoots down Pilot B (career pilot 2, killed)
    // and an unknown British plane, lands and ends his mission.
    std::vector<std::string> finishedMission() const
    {
        return {"AType:12 ID:10 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A PID:-1",
                "AType:12 ID:11 TYPE:Common Bot COUNTRY:501 NAME: PID:10",
                "AType:10 PLID:10 PID:11",
                "AType:12 ID:20 TYPE:F.E.2b COUNTRY:101 NAME:Pilot B/5 PID:-1",
                "AType:12 ID:21 TYPE:Common Bot COUNTRY:101 NAME: PID:20",
                "AType:12 ID:30 TYPE:F.E.2b COUNTRY:101 NAME:Somebody PID:-1",
                "AType:3 AID:10 TID:21",
                "AType:3 AID:10 TID:30",
                "AType:6 PID:10",
                "AType:16 BOTID:11"};
    }

    // Reads the records of the database afresh, so it shows the state at the time of the call.
    std::vector<Counts> counts() const
    {
        std::vector<Counts> all;
        for (const PilotRecord& p : database->pilots)
            all.push_back({p.kills, p.missions, p.alive});
        return all;
    }
    static std::vector<Counts> unchanged() { return std::vector<Counts>(4, Counts{3, 7, 1}); }
    static std::vector<Counts> afterFinishedMission()
    {
        // Pilot 1 gets two kills and a mission, 3 + 2 and 7 + 1. Pilot 2 has flown the mission too
        // but is dead. Pilots 0 and 3 did not take part.
        return {{3, 7, 1}, {5, 8, 1}, {3, 8, 0}, {3, 7, 1}};
    }

    // Owned by the fixture. The tests that need the report to see no database change
    // Database::instance and leave this pointer alone.
    std::unique_ptr<Database> database;
};

TEST_F(CombatReportBookingTest, BooksKillsMissionsAndDeathsOnBothSides)
{
    bool result = false;
    analyseLog(finishedMission(), &result);
    ASSERT_TRUE(result);
    // Loading and analysing a log does not book it; that takes applyToDatabase.
    EXPECT_FALSE(report.hasBooked(path("mission[0].txt")));
    // A copy, because the next call works on the report's own entries and both states are compared
    // after it.
    const std::vector<CombatReportEntry> before = report.getEntries();
    EXPECT_TRUE(report.applyToDatabase());
    EXPECT_EQ(counts(), afterFinishedMission());
    EXPECT_TRUE(report.hasBooked(path("mission[0].txt")));
    ASSERT_EQ(report.getEntries().size(), before.size());  // the screen shows what was booked
    EXPECT_EQ(report.getEntries()[0].kills, before[0].kills);
}

TEST_F(CombatReportBookingTest, BooksEachLogOnce)
{
    analyseLog(finishedMission());
    ASSERT_TRUE(report.applyToDatabase());
    ::testing::internal::CaptureStderr();
    // A second booking of the same report is refused with a message, and the counts stay as they
    // were after the first.
    EXPECT_FALSE(report.applyToDatabase());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("is booked already"), std::string::npos);
    EXPECT_EQ(counts(), afterFinishedMission());

    // Read again from the same file, after the screen cleared the report.
    report.clear();
    // clear emptied the entries but not the memory of booked logs, so reading the same path again
    // is fine and booking it is not.
    bool result = false;
    analyseLog(finishedMission(), &result);
    ASSERT_TRUE(result);
    EXPECT_FALSE(report.applyToDatabase());
    EXPECT_EQ(counts(), afterFinishedMission());

    // Another mission's log is booked.
    analyseLog(finishedMission(), &result, "next[0].txt");
    EXPECT_TRUE(report.applyToDatabase());
    // 7 missions and two bookings. The second log has the same lines under another name, so a log
    // is known by its path and not by its contents.
    EXPECT_EQ(counts()[1].missions, 9);
    EXPECT_TRUE(report.hasBooked(path("next[0].txt")));
}

// A run books log after log: the last ones stay known and are refused, while
// the memory of them stays the same size however many were booked.
TEST_F(CombatReportBookingTest, RemembersTheLastBookedLogsNotEveryOne)
{
    bool result = false;
    // More logs than the report remembers. Each has its own name, as a repeated one would be
    // refused.
    for (int n = 0; n < 40; ++n) {
        analyseLog(finishedMission(), &result, "flight" + std::to_string(n) + "[0].txt");
        ASSERT_TRUE(report.applyToDatabase()) << n;
    }
    // Checks the last eight bookings, 32 to 39. How many more are remembered is not fixed here.
    for (int n = 32; n < 40; ++n)
        EXPECT_TRUE(report.hasBooked(path("flight" + std::to_string(n) + "[0].txt"))) << n;
    // The first of forty has been forgotten.
    EXPECT_FALSE(report.hasBooked(path("flight0[0].txt")));

    // The newest log is loaded again, since the refusal is tested on the report's present log.
    analyseLog(finishedMission(), &result, "flight39[0].txt");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(report.applyToDatabase());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("is booked already"), std::string::npos);
}

TEST_F(CombatReportBookingTest, UnfinishedMissionIsReadAgainLater)
{
    // Taking off the last two lines removes the landing and the end of the mission. The player is
    // known but still in the air, so the load returns false.
    std::vector<std::string> flying = finishedMission();
    flying.pop_back();
    flying.pop_back();
    bool result = true;
    analyseLog(flying, &result);
    EXPECT_FALSE(result);
    EXPECT_FALSE(report.hasBooked(path("mission[0].txt")));

    // The simulator goes on writing continuation files.
    write("mission[1].txt", "T:900 AType:6 PID:10\r\nT:901 AType:16 BOTID:11\r\n");
    report.clear();
    // Loading starts at the base again and now finds the second part behind it. As the unfinished
    // log was not booked, this one can be.
    ASSERT_TRUE(report.loadLog(path("mission[0].txt")));
    EXPECT_TRUE(report.applyToDatabase());
    // The same counts as for a log in one file, so nothing from the first reading was counted.
    EXPECT_EQ(counts(), afterFinishedMission());
}

TEST_F(CombatReportBookingTest, SkipsPilotsOutsideTheCareer)
{
    // This must be set before the load, as the entry takes its career pilot from the flight list
    // then.
    flights[1].pilot = 4;  // one past the last pilot
    analyseLog(finishedMission());
    ::testing::internal::CaptureStderr();
    // Still true: one pilot out of range is left out with a message, and the rest of the log is
    // booked.
    EXPECT_TRUE(report.applyToDatabase());
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostics.find("Career pilot 4 of Pilot B/5 is not in the career (4 pilots); not booked"),
              std::string::npos)
        << diagnostics;
    // Pilot A has his two kills, the one over Pilot B included, while pilot 2 keeps his 7 missions
    // and stays alive.
    EXPECT_EQ(counts(), (std::vector<Counts>{{3, 7, 1}, {5, 8, 1}, {3, 7, 1}, {3, 7, 1}}));
}

TEST_F(CombatReportBookingTest, WithoutADatabaseNothingIsBookedOrRemembered)
{
    analyseLog(finishedMission());
    // The report reaches the career through this pointer. The database itself lives on in the
    // fixture.
    Database::instance = nullptr;
    EXPECT_TRUE(report.applyToDatabase());
    // The call returned true, yet the log is not marked as booked. Otherwise it would be refused
    // once the database is back.
    EXPECT_FALSE(report.hasBooked(path("mission[0].txt")));
    Database::instance = database.get();
    EXPECT_EQ(counts(), unchanged());
    // The report still holds its entries, so it is booked without another load.
    EXPECT_TRUE(report.applyToDatabase());
    EXPECT_EQ(counts(), afterFinishedMission());
}

TEST_F(CombatReportBookingTest, CountsEveryMappedEntry)
{
    struct Case { const char* name; std::vector<std::string> lines; bool result; std::vector<Counts> after; };
    // Entries are counted one by one: two planes with the name of Pilot A give him two missions, 7
    // + 2 = 9, and no kills.
    const Case cases[] = {
        {"no mapped entry", {"AType:12 ID:10 TYPE:X COUNTRY:501 NAME:Nobody PID:-1"}, false, unchanged()},
        {"the same pilot twice",
         {"AType:12 ID:10 TYPE:X COUNTRY:501 NAME:Pilot A PID:-1",
          "AType:12 ID:20 TYPE:X COUNTRY:501 NAME:Pilot A / 2 PID:-1"},
         true,
         {{3, 7, 1}, {3, 9, 1}, {3, 7, 1}, {3, 7, 1}}},
    };
    for (const Case& c : cases) {
        // Sets the career back, as both cases use the same database.
        for (PilotRecord& p : database->pilots) {
            p.kills = 3;
            p.missions = 7;
            p.alive = 1;
        }
        // The log is named after the case. Under one name, the second would be at risk of being
        // refused as booked.
        analyseLog(c.lines, nullptr, std::string(c.name) + "[0].txt");
        // The second log has no player and no end of a mission, and is booked all the same.
        // applyToDatabase does not ask for a finished mission, so that is up to the caller, who
        // has the result of loadLog.
        EXPECT_EQ(report.applyToDatabase(), c.result) << c.name;
        EXPECT_EQ(counts(), c.after) << c.name;
    }
}

TEST_F(CombatReportBookingTest, CountersStopAtTheirLimit)
{
    // The mission adds two kills and one flight. 65534 + 2 must stop at 65535 and 65535 + 1 must
    // stay there; wrapping around would give 0.
    database->pilots[1].kills = 65534;
    database->pilots[1].missions = 65535;
    analyseLog(finishedMission());
    report.applyToDatabase();
    EXPECT_EQ(database->pilots[1].kills, 65535);
    EXPECT_EQ(database->pilots[1].missions, 65535);
}

TEST_F(CombatReportBookingTest, ClearEmptiesTheReport)
{
    // Clearing a report that has read nothing must work too.
    report.clear();
    EXPECT_TRUE(report.getEntries().empty());
    analyseLog(finishedMission());
    ASSERT_FALSE(report.getEntries().empty());
    report.clear();
    EXPECT_TRUE(report.getEntries().empty());
    EXPECT_TRUE(report.getParsedLines().empty());
    EXPECT_EQ(report.getLog().getLineCount(), 0);
    // With no entries there is nothing to book, and the call says so by returning false.
    EXPECT_FALSE(report.applyToDatabase());
    EXPECT_EQ(counts(), unchanged());
}

// Builds 24 planes, even ones German with country 501 and odd ones with 102. Every third name has
// a " / 7" behind it, so the cut at the slash is tested: plane 0 is "Ltn Flieger 0 / 7" and plane
// 1 is "Lt Pilot 1".
std::vector<MissionLogWriter::Plane> largeFlight()
{
    std::vector<MissionLogWriter::Plane> flight;
    for (int i = 0; i < 24; ++i) {
        const bool german = i % 2 == 0;
        flight.push_back({(german ? "Ltn Flieger " : "Lt Pilot ") + std::to_string(i) + (i % 3 == 0 ? " / 7" : ""),
                          german ? 501 : 102, german ? "Albatros D.III" : "Sopwith Camel"});
    }
    return flight;
}

TEST_F(CombatReportBookingTest, LargeGeneratedLogMatchesWhatWasWritten)
{
    const std::vector<MissionLogWriter::Plane> flight = largeFlight();
    flights.clear();
    // Copied before the resize, which may move the records. The added pilots start with the same 3
    // kills and 7 missions as the first four.
    const PilotRecord model = database->pilots[0];
    database->pilots.resize(flight.size(), model);
    // The flight list gets the names without the part behind the slash, and plane i belongs to
    // career pilot i, so the expected mapping is the index itself.
    for (std::size_t i = 0; i < flight.size(); ++i)
        addFlight(CombatReport::nameBeforeSlash(flight[i].name).c_str(), flight[i].country, static_cast<int>(i));

    // Outlives the loop, because the writer with the outcomes is gone when the booking is checked.
    std::vector<MissionLogWriter::Outcome> truths;
    for (std::uint32_t seed : {1u, 77u}) {
        MissionLogWriter writer(flight, seed);
        writer.generate(20000);
        const std::string base = path("Games [SSD]/data/missionReport(" + std::to_string(seed) + ")[0].txt");
        ASSERT_EQ(std::system(("mkdir -p '" + path("Games [SSD]/data") + "'").c_str()), 0);
        ASSERT_TRUE(writer.writeFiles(base, 150, seed == 1u));
        // More than a hundred files, so that the numbers of the continuations reach three digits.
        ASSERT_GT(writer.fileCount(150), 100);

        ::testing::internal::CaptureStderr();
        const bool result = report.loadLog(base);
        const std::string text = withoutLogLines(::testing::internal::GetCapturedStderr());
        EXPECT_TRUE(result) << seed;
        EXPECT_NE(text.find("MATCHING PILOTS: 24\n"), std::string::npos) << seed;
        // One version line per continuation file comes on top of the generated lines.
        EXPECT_EQ(report.getLog().getLineCount(),
                  static_cast<int>(writer.getLines().size()) + writer.fileCount(150) - 1);

        const std::vector<CombatReportEntry>& entries = report.getEntries();
        // Plane, entry and outcome share one index from here on, which needs the full number of
        // entries.
        ASSERT_EQ(entries.size(), flight.size());
        int shotDown = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The writer keeps its own account of what happened, and the report has to come to the
            // same result from the text alone.
            const MissionLogWriter::Outcome& truth = writer.getOutcomes()[i];
            const CombatReportEntry& e = entries[i];
            EXPECT_EQ(e.objectId, truth.objectId) << i;
            EXPECT_EQ(e.bodyId, truth.crewId) << i;
            EXPECT_EQ(e.shotDownBy, truth.shotDownBy) << i;
            EXPECT_EQ(static_cast<int>(e.kills.size()), truth.kills) << i;
            EXPECT_EQ(e.dead, truth.pilotKilled ? 1 : 0) << i;
            // A plane that has not landed must have taken off, so state 0 is not expected for any
            // plane.
            EXPECT_EQ(e.flightState, truth.landed ? 1 : 2) << i;
            EXPECT_EQ(e.careerPilot, static_cast<int>(i)) << i;
            shotDown += e.shotDown;
        }
        // If no plane were downed, the checks of kills and shooters would pass without testing
        // anything.
        EXPECT_GT(shotDown, 0) << seed;
        EXPECT_EQ(entries[0].humanPlayer, 1);
        EXPECT_EQ(entries[0].finishedMission, 1);
        // The second round overwrites the first, so these are the outcomes of the log that the
        // report holds after the loop.
        truths = writer.getOutcomes();
    }

    // Booked as written.
    ASSERT_TRUE(report.applyToDatabase());
    // Just the last log is booked. The first was loaded and then replaced, so 8 missions means one
    // added to 7 and not two.
    for (std::size_t i = 0; i < truths.size(); ++i) {
        EXPECT_EQ(database->pilots[i].kills, 3 + truths[i].kills) << i;
        EXPECT_EQ(database->pilots[i].missions, 8) << i;
        EXPECT_EQ(database->pilots[i].alive, truths[i].pilotKilled ? 0 : 1) << i;
    }
}

TEST_F(CombatReportBookingTest, GeneratedLogOfARunningMissionIsNotFinished)
{
    MissionLogWriter writer(largeFlight(), 5u);
    // The false asks for a log without an end of the mission, and the checks below depend on that.
    writer.generate(3000, false);
    const std::string base = path("running[0].txt");
    ASSERT_TRUE(writer.writeFiles(base, 400));
    flights.clear();
    // This one flight matches the plane written as "Ltn Flieger 0 / 7", hence one matching pilot.
    addFlight("Ltn Flieger 0", 501, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(report.loadLog(base));
    const std::string text = withoutLogLines(::testing::internal::GetCapturedStderr());
    EXPECT_NE(text.find("MISSION FINISHED: 0\nMATCHING PILOTS: 1\n"), std::string::npos);
    // The entries are built in full even though the load returns false.
    EXPECT_EQ(report.getEntries().size(), 24u);
}

} // namespace

/*
 * Tests how a combat report cuts mission log text into pairs of key and value, and how it joins a
 * log spread over numbered files. Single lines go in through tokenizeLine, which adds one record
 * to the report; whole logs go in through loadLog, which replaces the earlier contents when it
 * succeeds. The checks read the result back as lists of pairs, as a map by key or as the plain
 * lines of the log. The cases of one test share the fixture's report, so records stay in it until
 * clear or a new log.
 */
#include "career/CombatReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "CombatReportFixture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the pairs into plain strings in their stored order, so a comparison also covers order and
// repeated keys, which the record's map cannot show.
Pairs pairsOf(const ParsedLogLine& record)
{
    Pairs pairs;
    // Stopping at the shorter list keeps the loop inside both vectors; lists of unequal length
    // then show up as a missing pair.
    for (std::size_t i = 0; i < record.keys.size() && i < record.values.size(); ++i)
        pairs.emplace_back(record.keys[i].getText(), record.values[i].getText());
    return pairs;
}

std::string mapValue(const ParsedLogLine& record, const char* key)
{
    const auto found = record.valueByKey.find(zel::String(key));
    return found == record.valueByKey.end() ? "<none>" : found->second.getText();
}

TEST_F(CombatReportTest, SplitsLinesIntoPairs)
{
    struct Case { const char* line; Pairs pairs; };
    // The expected lists put pos ahead of the pair it follows in the line: TID:18 POS(...) gives
    // pos first, then tid. Keys come out in lower case, a second colon stays in the value, and a
    // position or word ahead of the first key is dropped.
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
        // back() on an empty vector is undefined, so the test stops here if the line added no
        // record.
        ASSERT_FALSE(report.getParsedLines().empty());
        EXPECT_EQ(pairsOf(report.getParsedLines().back()), c.pairs) << "[" << c.line << "]";
    }
    // Lines without a pair, such as "" or "no pairs at all", count too: they leave a record with
    // empty lists.
    EXPECT_EQ(report.getParsedLines().size(), sizeof(cases) / sizeof(cases[0]));  // one record per line
}

// Random lines split alike whether blanks or tabs separate their words, and
// whether they arrive one by one or cut from a log file, at every length
// around the 64- and 128-byte steps of the scanners.
TEST_F(CombatReportTest, SplitsRandomLinesAlikeWhateverTheirSeparatorsAndSource)
{
    // The fixed seed gives the same lines in each run, so a failure can be repeated.
    std::mt19937 random(5);
    // Mostly single blanks, so most lines take the quick way; now and then
    // a double blank, a blank at either end or a "(" that do not.
    const char alphabet[] = "aB1::#";
    std::vector<std::string> lines;
    while (lines.size() < 3000) {
        // Lengths run from 1 to 150, which takes in 64 and 128 with room on both sides.
        const std::size_t length = 1 + random() % 150;
        std::string line = random() % 10 == 0 ? " " : "";
        while (line.size() < length) {
            // A word has 0 to 8 characters. The alphabet holds the colon twice, so about a third
            // of them are colons, and sizeof less one leaves out the closing zero of the literal.
            for (std::size_t n = random() % 9; n > 0; --n)
                line += random() % 50 == 0 ? '(' : alphabet[random() % (sizeof(alphabet) - 1)];
            line += random() % 15 == 0 ? "  " : " ";
        }
        // The words may overshoot the wanted length; the cut makes lines end inside a word as well
        // as on a blank.
        line.resize(length);
        // Lines of blanks alone are thrown away and do not count towards the 3000.
        if (line.find_first_not_of(' ') != std::string::npos)
            lines.push_back(line);
    }
    // Returns copies of the texts, so a result stays valid after the clear that follows it.
    // Records before first are left out.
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
        // A line of even length ends in LF and one of odd length in CR LF, so the file mixes both.
        fileBytes += line + (line.size() % 2 == 0 ? "\n" : "\r\n");
    }
    const std::vector<Pairs> withBlanks = pairsOfLines(0);
    // tokenizeLine appends, so without this the tabbed lines would stand behind the earlier
    // records and pairsOfLines(0) would return both sets.
    report.clear();
    for (std::string line : lines) {
        std::replace(line.begin(), line.end(), ' ', '\t');
        report.tokenizeLine(line);
    }
    const std::vector<Pairs> withTabs = pairsOfLines(0);
    report.clear();
    write("random[0].txt", "a\n");
    // substr(2) takes the leading "a\n" off again, as the base file holds it. The random lines
    // thus all pass through a continuation file and start at record 1.
    write("random[1].txt", fileBytes.substr(2));
    report.loadLog(path("random[0].txt"));
    const std::vector<Pairs> fromFile = pairsOfLines(1);

    // The sizes are asserted first because the loop below uses one index for all of the lists.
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
    // The values grow from 262144 to 2097152 characters, far beyond the first line, so the storage
    // of the texts has to grow while the first record exists.
    for (int i = 0; i < 4; ++i)
        report.tokenizeLine(std::string("X:") + std::string(std::size_t(1) << (18 + i), 'x'));
    // The reference is taken after the last tokenizeLine, since a growing vector may move its
    // elements.
    const ParsedLogLine& first = report.getParsedLines().front();
    EXPECT_EQ(pairsOf(first), (Pairs{{"atype", "12"}, {"name", "Big Scout"}, {"pos", "1,2,3"}, {"id", "7"}}));
    EXPECT_EQ(mapValue(report.getParsedLines().back(), "x").size(), std::size_t(1) << 21);
}

TEST_F(CombatReportTest, LaterPairOfAKeyStandsInTheMap)
{
    // The six pairs leave four keys in the map: atype, pos, x and y. X and Y themselves get the
    // value POS.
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
    // The second line holds the byte values 1 to 255 except LF and CR, which would end it early.
    // Zero bytes come in the line after it.
    for (int b = 1; b < 256; ++b) {
        if (b != '\n' && b != '\r')
            bytes += static_cast<char>(b);
    }
    bytes += "\nAType:1 AID:" + std::string(3, '\0') + "5 TID:((((\n(\n:\n::::\n)(\n";
    write("bytes[0].txt", bytes);
    report.loadLog(path("bytes[0].txt"));
    const std::vector<ParsedLogLine>& lines = report.getParsedLines();
    // The seven are the long line, the line of byte values, the AID line, and then "(", ":",
    // "::::" and ")(".
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(mapValue(lines[0], "name").size(), std::size_t(1) << 20);
    EXPECT_EQ(mapValue(lines[0], "id"), "7");
    EXPECT_EQ(mapValue(lines[2], "aid"), "");  // a zero byte ends the line's text
    EXPECT_EQ(mapValue(lines[2], "tid"), "<none>");
    EXPECT_TRUE(lines[3].keys.empty());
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
    // A lone CR ends a line just as LF and CR LF do, and empty lines are dropped. In the last case
    // the length 10 takes in the closing zero of the literal: "b\0c" reads as b, the zeros ahead
    // of d are skipped, and the zero at the end adds no line.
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
        // Files left by the case before would be read as continuations: log[1].txt to log[10].txt
        // of the numeric case would follow the next base.
        std::system(("rm -f '" + folder + "'/*").c_str());
        for (const auto& file : c.files)
            write(file.first, file.second);
        // There is no clear between the cases, so this also shows that a new load replaces the
        // lines and records of the last one.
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
    // Where this file is missing or empty there is nothing to come up short, and the test is
    // skipped. getline takes the newline off, which leaves the line as the report should hold it.
    std::ifstream probe(shortFile, std::ios::binary);
    std::string content;
    if (!std::getline(probe, content) || content.empty())
        GTEST_SKIP() << "no " << shortFile;
    write("short[0].txt", "T:0 AType:15 VER:18\r\n");
    ASSERT_EQ(symlink(shortFile, path("short[1].txt").c_str()), 0);
    // This part has a full line and yet must stay unread, because the log ends with the short part
    // before it.
    write("short[2].txt", "T:9 AType:7\r\n");
    report.loadLog(path("short[0].txt"));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"T:0 AType:15 VER:18", content}));
    EXPECT_EQ(report.getParsedLines().size(), 2u);
}

TEST_F(CombatReportTest, RecordKeptPastClearReadsOnlyTheReportsTexts)
{
    report.tokenizeLine("T:5 AType:12 ID:50 TYPE:Big Scout NAME:Alpha PID:-1 POS(1,2,3)");
    // The copied record still reads its texts out of the report, which is why clear empties them
    // in the copy as well.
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
    // These are the texts the report holds now, plus the empty one. Which of them an old key or
    // value meets is left open; a text of the cleared line would fail.
    const std::vector<std::string> now = {"a", "1", "b", "2", "c", "3", ""};
    for (std::size_t i = 0; i < kept.keys.size(); ++i) {
        EXPECT_NE(std::find(now.begin(), now.end(), kept.keys[i].getText()), now.end()) << i;
        EXPECT_NE(std::find(now.begin(), now.end(), kept.values[i].getText()), now.end()) << i;
    }
}

TEST_F(CombatReportTest, ContinuationNamesComeFromTheFileNameOnly)
{
    struct Case { const char* folderName; const char* base; const char* next; };
    // Brackets in a folder's name stay as they are. In the file's name the first "[0]" takes the
    // new number, and the second one in mission(2017)[0]x[0].txt keeps its zero.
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
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before loadLog opens it.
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
    // cut[1].txt is made as a folder here; cut[2].txt below is a normal file that must stay unread
    // behind it.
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
        // A failed load keeps the old report, and the first two cases expect the same lines.
        // Without clear, a base that was not found could pass with the lines of the case before.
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

    // The empty base has a filled continuation beside it, and the load must still fail: the entry
    // named Other may not appear.
    write("empty[0].txt", "");
    write("empty[1].txt", "AType:12 ID:6 TYPE:A COUNTRY:101 NAME:Other PID:-1\n");
    // The empty name stands for the test folder itself, a path that exists but is not a file.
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
        std::istringstream part(testsupport::readFile(std::string(realLogStem) + "[" + std::to_string(n) + "].txt"));
        for (std::string line; std::getline(part, line);) {
            // The report drops empty lines, so the expected list leaves them out too.
            if (!line.empty())
                expected.push_back(line);
        }
    }
    // If the test data could not be read, both sides might be empty and equal; the least size
    // rules that out.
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
    const auto find = [&](const char* key, const char* value) -> const ParsedLogLine* {
        for (const ParsedLogLine& line : lines) {
            if (mapValue(line, key) == value)
                return &line;
        }
        return nullptr;
    };
    // id, pid and plid are separate keys: the plane's own line has 62463 under id, and the
    // player's line names the same plane under plid.
    const ParsedLogLine* spawn = find("id", "62463");
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(mapValue(*spawn, "type"), "Albatros D.II");
    EXPECT_EQ(mapValue(*spawn, "name"), "Kmdr Patrik Schorner");
    EXPECT_EQ(mapValue(*spawn, "pid"), "-1");

    const ParsedLogLine* player = find("plid", "62463");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(mapValue(*player, "atype"), "10");
    EXPECT_EQ(mapValue(*player, "pid"), "63487");
    EXPECT_EQ(mapValue(*player, "pos"), "146027.000,86.880,65506.000");
    EXPECT_EQ(mapValue(*player, "skin"), "albatrosd2/ad2_schorner.dds");

    const ParsedLogLine* header = find("atype", "0");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(mapValue(*header, "mfile"), "Missions/Patrik Schorner 1916-10-13.mission");
    // The first colon splits the word and the later ones stay in the value.
    EXPECT_EQ(mapValue(*header, "gtime"), "15:30:0");

    const ParsedLogLine* landing = find("atype", "6");
    ASSERT_NE(landing, nullptr);
    EXPECT_EQ(mapValue(*landing, "pid"), "62463");
    // This line has blanks inside the brackets and they are kept, while the player's position
    // above was written without them.
    EXPECT_EQ(mapValue(*landing, "pos"), "145819.906, 86.510, 65467.934");

    const ParsedLogLine* kill = find("t", "22134");
    ASSERT_NE(kill, nullptr);
    EXPECT_EQ(pairsOf(*kill), (Pairs{{"t", "22134"}, {"atype", "3"}, {"aid", "17407"},
                                     {"pos", "144630.266,376.917,66918.969"}, {"tid", "51199"}}));
}

} // namespace

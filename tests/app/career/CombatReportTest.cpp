#include "career/CombatReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "career/CombatReportEntry.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairsOf(const ParsedLogLine& record)
{
    Pairs pairs;
    for (std::size_t i = 0; i < record.keys.size() && i < record.values.size(); ++i)
        pairs.emplace_back(record.keys[i].getText(), record.values[i].getText());
    return pairs;
}

std::string mapValue(const ParsedLogLine& record, const char* key)
{
    const auto found = record.valueByKey.find(zel::String(key));
    return found == record.valueByKey.end() ? "<none>" : found->second.getText();
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The real log of the simulator, part by part, in the order of its numbers.
const char* const realLogStem = ZEL_SHARED_TESTDATA "/rof-log/missionReport(2017-03-10_23-26-10)";
const int realLogParts = 19;

class CombatReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorn-combat-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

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
        EXPECT_EQ(std::system(("mkdir -p '" + target + "'").c_str()), 0);
        for (int n = 0; n < realLogParts; ++n) {
            const std::string name = "missionReport(2017-03-10_23-26-10)[" + std::to_string(n) + "].txt";
            std::string bytes = readBytes(std::string(realLogStem) + "[" + std::to_string(n) + "].txt");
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
        return target + "/missionReport(2017-03-10_23-26-10)[0].txt";
    }

    std::string folder;
    CombatReport report;
};

TEST(CombatReportNames, NameBeforeSlash)
{
    struct Case { const char* text; const char* name; };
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
    EXPECT_EQ(CombatReport::logFolderBefore.getCount(), 0u);
    EXPECT_EQ(CombatReport::logFolderNow.getCount(), 0u);
}

TEST(CombatReportNames, NewEntryPointsNowhere)
{
    const CombatReportEntry entry;
    for (std::int32_t index : {entry.bodyId, entry.shotDownBy, entry.shotDownByOwn, entry.careerPilot})
        EXPECT_EQ(index, -1);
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
    CombatReportEntry copy = entry;
    copy.kills.push_back(4);
    copy.damagedBy.clear();
    copy.name = "Other";
    EXPECT_EQ(entry.kills, std::vector<std::int32_t>{3});
    EXPECT_EQ(entry.damagedBy, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(entry.name, "Pilot");
    CombatReportEntry assigned;
    assigned = entry;
    assigned.damagedEntries.push_back(2);
    EXPECT_TRUE(entry.damagedEntries.empty());
}

TEST(CombatReportNames, InstanceFollowsTheLastReport)
{
    EXPECT_EQ(CombatReport::instance, nullptr);
    auto first = std::make_unique<CombatReport>();
    EXPECT_EQ(CombatReport::instance, first.get());
    auto second = std::make_unique<CombatReport>();
    EXPECT_EQ(CombatReport::instance, second.get());
    first.reset();  // not the registered one: the pointer stays
    EXPECT_EQ(CombatReport::instance, second.get());
    second.reset();
    EXPECT_EQ(CombatReport::instance, nullptr);
}

TEST_F(CombatReportTest, SplitsLinesIntoPairs)
{
    struct Case { const char* line; Pairs pairs; };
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
        {"T:27987\tAType:7 \t", {{"t", "27987"}, {"atype", "7"}}},
        {" Key Name: value", {{"name", "value"}}},  // "Key" comes before any pair
        {"Key :value", {{"", "value"}}},
        {"", {}},
        {"   \t ", {}},
        {"no pairs at all", {}},
    };
    for (const Case& c : cases) {
        report.tokenizeLine(c.line);
        ASSERT_FALSE(report.getParsedLines().empty());
        EXPECT_EQ(pairsOf(report.getParsedLines().back()), c.pairs) << "[" << c.line << "]";
    }
    EXPECT_EQ(report.getParsedLines().size(), sizeof(cases) / sizeof(cases[0]));  // one record per line
}

TEST_F(CombatReportTest, LaterPairOfAKeyStandsInTheMap)
{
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
    for (int b = 1; b < 256; ++b) {
        if (b != '\n' && b != '\r')
            bytes += static_cast<char>(b);
    }
    bytes += "\nAType:1 AID:" + std::string(3, '\0') + "5 TID:((((\n(\n:\n::::\n)(\n";
    write("bytes[0].txt", bytes);
    report.loadLog(path("bytes[0].txt"));
    const std::vector<ParsedLogLine>& lines = report.getParsedLines();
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
    };
    for (const Case& c : cases) {
        std::system(("rm -f '" + folder + "'/*").c_str());
        for (const auto& file : c.files)
            write(file.first, file.second);
        report.loadLog(path("log[0].txt"));
        EXPECT_EQ(logLines(), c.lines) << c.name;
        EXPECT_EQ(report.getParsedLines().size(), c.lines.size()) << c.name;
    }
}

TEST_F(CombatReportTest, ContinuationNamesComeFromTheFileNameOnly)
{
    struct Case { const char* folderName; const char* base; const char* next; };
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
        std::ofstream(dir + "/" + c.base, std::ios::binary) << "T:0 AType:15 VER:18\n";
        std::ofstream(dir + "/" + c.next, std::ios::binary) << "T:5 AType:5 PID:7\n";
        report.loadLog(dir + "/" + c.base);
        EXPECT_EQ(logLines(), (std::vector<std::string>{"T:0 AType:15 VER:18", "T:5 AType:5 PID:7"}))
            << c.folderName << "/" << c.base;
    }
}

TEST_F(CombatReportTest, UnreadableBaseKeepsTheReport)
{
    write("kept[0].txt", "AType:12 ID:5 TYPE:A COUNTRY:101 NAME:Kept PID:-1\n");
    report.loadLog(path("kept[0].txt"));
    ASSERT_EQ(report.getEntries().size(), 1u);

    write("empty[0].txt", "");
    write("empty[1].txt", "AType:12 ID:6 TYPE:A COUNTRY:101 NAME:Other PID:-1\n");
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
            if (!line.empty())
                expected.push_back(line);
        }
    }
    ASSERT_GT(expected.size(), 350u);

    std::vector<Pairs> parsed[2];
    for (int crlf = 0; crlf < 2; ++crlf) {
        report.loadLog(copyRealLog(crlf ? "crlf" : "lf", crlf != 0));
        EXPECT_EQ(logLines(), expected) << "crlf " << crlf;
        for (const ParsedLogLine& line : report.getParsedLines())
            parsed[crlf].push_back(pairsOf(line));
    }
    EXPECT_EQ(parsed[0], parsed[1]);

    // Straight from the shared folder, too: the parts are found by their numbers.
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
    EXPECT_EQ(mapValue(*header, "gtime"), "15:30:0");

    const ParsedLogLine* landing = find("atype", "6");
    ASSERT_NE(landing, nullptr);
    EXPECT_EQ(mapValue(*landing, "pid"), "62463");
    EXPECT_EQ(mapValue(*landing, "pos"), "145819.906, 86.510, 65467.934");

    const ParsedLogLine* kill = find("t", "22134");
    ASSERT_NE(kill, nullptr);
    EXPECT_EQ(pairsOf(*kill), (Pairs{{"t", "22134"}, {"atype", "3"}, {"aid", "17407"},
                                     {"pos", "144630.266,376.917,66918.969"}, {"tid", "51199"}}));
}

} // namespace

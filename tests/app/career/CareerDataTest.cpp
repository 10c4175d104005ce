// The program's career data, read by the program's own readers: name lists,
// historical and custom squadrons and pilots. The same checker runs on small
// broken folders first, so a pass on the real data means something.
#include "career/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "WorkingFolderFixture.h"
#include "career/Aircraft.h"
#include "career/HistoricalData.h"

namespace {

// The order is that of db.nameLists: index nation + 4 * part, the first names of four nations and
// then their family names. The table only puts a file name into the messages, so an entry out of
// order would blame the wrong file. Its nations do not stand in the order of Minimums::squadrons.
const char* const nameListFiles[8] = {"France_1st", "England_1st", "Germany_1st", "USA_1st",
                                      "France_2nd", "England_2nd", "Germany_2nd", "USA_2nd"};

// Lower bounds for one run of the checker. The names bound holds for each of the eight lists by
// itself, not for their sum.
struct Minimums {
    int names;
    int squadrons[4];  // France, Britain, USA, Germany
    int pilots;
};

const Minimums shippedMinimums = {200, {15, 15, 5, 15}, 80};
// For the small folders of the broken cases. An empty name list is still reported, since
// checkNameLists wants at least one name whatever the bound.
const Minimums noMinimums = {0, {0, 0, 0, 0}, 0};

// One key=value of an event line. The key is in lower case so that it can be compared directly;
// the value keeps its case, and checkValues lowers it itself for aircraft types.
struct Word {
    std::string key;
    std::string value;
};

// As every reader of the lines splits them.
std::vector<Word> wordsOf(const EventLineRecord& line)
{
    std::vector<Word> words;
    // Blanks separate the words, so a value cannot contain one.
    for (const zel::String& word : zel::String(line.text).split(" ")) {
        // Pieces past the second are dropped, and a word that does not split in two is left out
        // without a problem being listed.
        std::vector<zel::String> pieces = word.split("=");
        if (pieces.size() >= 2)
            words.push_back({pieces[0].toLowerCase().trim(' ').getText(), pieces[1].trim(' ').getText()});
    }
    return words;
}

// Takes a day as YYYYMMDD and nothing else, from 19140101 to 19181231.
bool isWarDay(const std::string& value)
{
    // Has to come first: with eight digits assured, the substr and stoi calls below cannot throw.
    // It also turns away 1915-03-01, which has ten characters.
    if (value.size() != 8 || value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int year = std::stoi(value.substr(0, 4));
    const int month = std::stoi(value.substr(4, 2));
    const int day = std::stoi(value.substr(6, 2));
    if (year < 1914 || year > 1918 || month < 1 || month > 12)
        return false;
    const bool leap = year % 4 == 0;  // no century year in range
    const int lengths[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month was checked above, so the index stays within 0 to 11. For 19170229, 1917 % 4 is 1,
    // February has 28 days and the result is false; 19160229 passes.
    return day >= 1 && day <= lengths[month - 1];
}

// True when the bytes form at least one multi-byte UTF-8 sequence and nothing
// else that is invalid: such a line was saved as UTF-8, not ISO 8859-1.
bool looksLikeUtf8(const std::string& text)
{
    // Stays false for plain ASCII, which is the same in both encodings and must not be reported.
    bool multiByte = false;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        int follow = 0;
        // The lead byte tells how many bytes follow. A continuation byte in the lead's place,
        // 0xC0, 0xC1 or anything above 0xF4 ends the search: the text cannot be UTF-8.
        if (byte < 0x80)
            follow = 0;
        else if ((byte & 0xE0) == 0xC0 && byte >= 0xC2)
            follow = 1;
        else if ((byte & 0xF0) == 0xE0)
            follow = 2;
        else if ((byte & 0xF8) == 0xF0 && byte <= 0xF4)
            follow = 3;
        else
            return false;
        // i + follow is the index of the sequence's last byte; a text that ends before it is no
        // valid UTF-8, and the loop below would read past its end.
        if (follow > 0 && i + follow >= text.size())
            return false;
        // Each following byte must have the form 10xxxxxx. In "Lef\xe8vre" the byte 0xE8 asks for
        // two, but 'v' is 0x76, so the name counts as ISO 8859-1.
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        multiByte = multiByte || follow > 0;
        i += 1 + follow;
    }
    return multiByte;
}

// Expects db to be loaded already. Each list is checked line by line, then the two lists of a
// nation together, because the limit on length concerns the pair.
void checkNameLists(Database& db, const Minimums& minimums, std::vector<std::string>& problems)
{
    for (int nation = 0; nation < 4; ++nation) {
        // Longest first name and longest family name of this nation, in bytes; they may stand on
        // any lines, as the check below assumes that any two can be paired.
        int longest[2] = {0, 0};
        for (int part = 0; part < 2; ++part) {
            const int list = nation + 4 * part;
            const std::string where = std::string("Data/Names/") + nameListFiles[list] + ".txt";
            EntireFile& names = db.nameLists[list];
            if (names.getLineCount() < minimums.names || names.getLineCount() == 0)
                problems.push_back(where + ": " + std::to_string(names.getLineCount()) + " names, at least " +
                                   std::to_string(std::max(1, minimums.names)) + " wanted");
            // A new set for each list, so a name may stand in several lists but only once in each.
            // The comparison is by exact bytes, so another case makes another name.
            std::set<std::string> seen;
            for (int i = 0; i < names.getLineCount(); ++i) {
                const std::string name = names.getLine(i).getText();
                const std::string at = where + ":" + std::to_string(i + 1) + ": ";
                longest[part] = std::max(longest[part], static_cast<int>(name.size()));
                // The bytes are read as unsigned, or those from 128 up could turn negative and
                // count as below 32. 128 to 159 are control codes in ISO 8859-1, whose letters lie
                // above them. The break leaves one problem per name, however many such bytes it
                // has.
                for (unsigned char byte : name)
                    if (byte < 32 || byte == 127 || (byte >= 128 && byte < 160)) {
                        problems.push_back(at + "control byte " + std::to_string(byte) + " in \"" + name + "\"");
                        break;
                    }
                if (name.find('"') != std::string::npos)
                    problems.push_back(at + "double quote in " + name);
                if (name.front() == ' ' || name.back() == ' ')
                    problems.push_back(at + "blank at an end of \"" + name + "\"");
                if (looksLikeUtf8(name))
                    problems.push_back(at + "UTF-8, not ISO 8859-1: " + name);
                if (!seen.insert(name).second)
                    problems.push_back(at + "repeats " + name);
            }
        }
        // The pilot's name field holds 63 bytes: the longest pair must fit.
        if (longest[0] + 1 + longest[1] > 63)
            problems.push_back(std::string("Data/Names/") + nameListFiles[nation] + ".txt: longest first name (" +
                               std::to_string(longest[0]) + ") and family name (" + std::to_string(longest[1]) +
                               ") make more than 63 bytes");
    }
}

// A template because squadron and pilot records both refer to their lines by index into
// db.eventLines. Indexes outside that vector are skipped, so they are not counted in the line
// numbers of the messages either. The pointers hold only while db.eventLines is not changed.
template <typename Record>
std::vector<const EventLineRecord*> linesOf(const Database& db, const Record& record)
{
    std::vector<const EventLineRecord*> lines;
    for (std::int32_t index : record.eventLines)
        if (index >= 0 && static_cast<std::size_t>(index) < db.eventLines.size())
            lines.push_back(&db.eventLines[index]);
    return lines;
}

// Checks what squadron and pilot lines have in common. A country of 0, which the pilots pass,
// turns off the comparison of sides, so only the type itself is checked for them.
void checkValues(const std::string& where, const EventLineRecord& line, int country,
                 std::vector<std::string>& problems)
{
    for (const Word& word : wordsOf(line)) {
        if ((word.key == "date" || word.key == "until") && !isWarDay(word.value))
            problems.push_back(where + ": " + word.key + "=" + word.value + " is no day of 1914 to 1918");
        if (word.key != "aircraft")
            continue;
        const zel::String type = zel::String(word.value).toLowerCase();
        bool known = false;
        for (std::size_t i = 0; i < Aircraft::typeIds.size(); ++i)
            if (Aircraft::typeIds[i] == type) {
                known = true;
                // Codes below 500 are the Entente's: for 101 the right side is true, so a
                // fokkerdr1, whose flag is false, is reported. For 501 it is the other way round.
                if (country > 0 && Aircraft::ententeFlags[i] != (country < 500))
                    problems.push_back(where + ": aircraft=" + word.value + " belongs to the other side");
            }
        if (!known)
            problems.push_back(where + ": aircraft=" + word.value + " is none of the 24 types");
    }
}

// Loads the career data of the current working folder and lists every problem.
std::vector<std::string> checkCareerData(const Minimums& minimums)
{
    std::vector<std::string> problems;
    Aircraft::initNameTable();
    // A fresh database for each call, so that nothing loaded for one case is still there in the
    // next.
    Database db;
    HistoricalData::load(db);
    checkNameLists(db, minimums, problems);

    std::map<int, int> perCountry;
    // Filled completely before the first pilot is looked at, so a unit= is found whatever the
    // order of the files.
    std::set<std::string> squadronIds;
    for (const HistoricalSquadronRecord& record : db.historicalSquadrons) {
        const std::string id = record.idText;
        const std::string where = "squadron " + id;
        // Entered even if the id is found wrong below, so a pilot who names it does not cause a
        // second problem for the same mistake.
        squadronIds.insert(id);
        // The first three characters are the country: 101003 gives 101.
        const int country = zel::String(id).left(3).toInt();
        if (id.size() != 6 || id.find_first_not_of("0123456789") != std::string::npos)
            problems.push_back(where + ": the id is not six digits");
        if (country != 101 && country != 102 && country != 103 && country != 501)
            problems.push_back(where + ": country code " + std::to_string(country) + " is none of the four");
        ++perCountry[country];
        bool hasDate = false;
        int number = 0;
        for (const EventLineRecord* line : linesOf(db, record)) {
            ++number;
            // A value of three characters or fewer does not count as a date here, so date=191
            // brings both this problem and the one from checkValues. A longer wrong value, such as
            // 1915-03-01, brings only the latter.
            for (const Word& word : wordsOf(*line))
                hasDate = hasDate || (word.key == "date" && word.value.size() > 3);
            checkValues(where + ":" + std::to_string(number), *line, country, problems);
        }
        if (!hasDate)
            problems.push_back(where + ": no date= line, so it never enters the war");
    }
    // In the order of Minimums::squadrons, because the loop uses one index for both. A country
    // without squadrons reads as 0 from the map.
    const int countries[4] = {101, 102, 103, 501};
    for (int i = 0; i < 4; ++i)
        if (perCountry[countries[i]] < minimums.squadrons[i])
            problems.push_back(std::to_string(perCountry[countries[i]]) + " squadrons of " +
                               std::to_string(countries[i]) + ", at least " + std::to_string(minimums.squadrons[i]) +
                               " wanted");

    if (static_cast<int>(db.historicalPilots.size()) < minimums.pilots)
        problems.push_back(std::to_string(db.historicalPilots.size()) + " pilots, at least " +
                           std::to_string(minimums.pilots) + " wanted");
    for (const HistoricalPilotRecord& record : db.historicalPilots) {
        const std::string where = std::string("pilot ") + record.name;
        bool joins = false;
        int number = 0;
        for (const EventLineRecord* line : linesOf(db, record)) {
            ++number;
            const std::string at = where + ":" + std::to_string(number);
            checkValues(at, *line, 0, problems);
            // Found in a pass of its own before the units are judged, so date= may stand before or
            // after unit= on the line. A date on another line of the pilot does not help.
            bool dated = false;
            for (const Word& word : wordsOf(*line))
                dated = dated || word.key == "date";
            for (const Word& word : wordsOf(*line)) {
                if (word.key != "unit")
                    continue;
                // Set before the unit is judged, so a unit that is unknown or undated is reported
                // as that and not also as missing.
                joins = true;
                if (squadronIds.count(word.value) == 0)
                    problems.push_back(at + ": unit=" + word.value + " has no squadron file");
                if (!dated)
                    problems.push_back(at + ": a unit line without a date never comes due");
            }
        }
        if (!joins)
            problems.push_back(where + ": no unit line, so the ace never joins");
    }
    return problems;
}

// Gives an empty string when there are no problems, so that a comparison with "" prints the whole
// list when it fails.
std::string listed(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& problem : problems)
        text += problem + "\n";
    return text;
}

class CareerDataCheckTest : public WorkingFolderFixture {
protected:
    // A complete, valid folder in small; each case then breaks one thing.
    void writeValidData()
    {
        writeNameLists();
        write("Data/Historical/Squadrons/101003.txt", "date=19150301 until=19161231 action=skin aircraft=nieuport11\r");
        write("Data/Historical/Squadrons/501011.txt", "date=19170101 aircraft=albatrosd3 skin=\r");
        // Refers to squadron 101003, written above: without that file the valid folder would
        // itself have a problem.
        write("Data/Historical/Pilots/Georges Guynemer.txt",
              "date=19151201 until=19170911 action=transfer unit=101003 acelevel=1\r"
              "date=19151201 until=19170911 action=skin aircraft=spad7 skin=\r");
    }
};

TEST_F(CareerDataCheckTest, FindsEachKindOfBrokenData)
{
    // The bytes replace the file of that name in the valid folder, or add one to it. The problem
    // is the exact text of one entry, with the event line's number counted from 1 within its
    // record.
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        const char* problem;
    };
    // The pilot's type case writes a single custom line and expects number 3, as custom lines come
    // after the two historical ones. The name pair case goes over by one byte: 51 + 1 + 12 = 64.
    const Case cases[] = {
        {"type outside the 24", "Data/Historical/Squadrons/101003.txt", "date=19150301 aircraft=sopwith1\r",
         "squadron 101003:1: aircraft=sopwith1 is none of the 24 types"},
        {"type of the other side", "Data/Historical/Squadrons/101003.txt", "date=19150301 aircraft=fokkerdr1\r",
         "squadron 101003:1: aircraft=fokkerdr1 belongs to the other side"},
        {"pilot's type outside the 24", "Data/Custom/Pilots/Georges Guynemer.txt", "aircraft=spad14\r",
         "pilot Georges Guynemer:3: aircraft=spad14 is none of the 24 types"},
        {"unit without a squadron file", "Data/Historical/Pilots/Rene Fonck.txt",
         "date=19170415 unit=101103 acelevel=1\r", "pilot Rene Fonck:1: unit=101103 has no squadron file"},
        {"unit line without a date", "Data/Historical/Pilots/Rene Fonck.txt", "until=19170415 unit=101003\r",
         "pilot Rene Fonck:1: a unit line without a date never comes due"},
        {"squadron without a date", "Data/Historical/Squadrons/102056.txt", "until=19170401 aircraft=se5a\r",
         "squadron 102056: no date= line, so it never enters the war"},
        {"squadron date of three characters", "Data/Custom/Squadrons/102056.txt", "date=191 aircraft=se5a\r",
         "squadron 102056: no date= line, so it never enters the war"},
        {"date before the war", "Data/Historical/Squadrons/101003.txt", "date=19130301 aircraft=nieuport11\r",
         "squadron 101003:1: date=19130301 is no day of 1914 to 1918"},
        {"until after the war", "Data/Historical/Pilots/Georges Guynemer.txt",
         "date=19151201 until=19190101 unit=101003\r",
         "pilot Georges Guynemer:1: until=19190101 is no day of 1914 to 1918"},
        {"date with hyphens", "Data/Historical/Squadrons/101003.txt", "date=1915-03-01 aircraft=nieuport11\r",
         "squadron 101003:1: date=1915-03-01 is no day of 1914 to 1918"},
        {"no such day", "Data/Historical/Squadrons/101003.txt", "date=19170229 aircraft=nieuport11\r",
         "squadron 101003:1: date=19170229 is no day of 1914 to 1918"},
        {"squadron of no nation", "Data/Historical/Squadrons/104001.txt", "date=19170101\r",
         "squadron 104001: country code 104 is none of the four"},
        {"name in UTF-8", "Data/Names/France_2nd.txt", "FranceLast0\r\nLef\xc3\xa8vre\r\n",
         "Data/Names/France_2nd.txt:2: UTF-8, not ISO 8859-1: Lef\xc3\xa8vre"},
        {"double quote", "Data/Names/Germany_1st.txt", "Karl\r\n\"Fritz\"\r\n",
         "Data/Names/Germany_1st.txt:2: double quote in \"Fritz\""},
        {"control byte", "Data/Names/USA_1st.txt", "Frank\r\nJo\x85hn\r\n",
         "Data/Names/USA_1st.txt:2: control byte 133 in \"Jo\x85hn\""},
        {"name pair too long", "Data/Names/England_1st.txt", std::string(51, 'A') + "\r\n",
         "Data/Names/England_1st.txt: longest first name (51) and family name (12) make more than 63 bytes"},
        {"empty list", "Data/Names/USA_2nd.txt", "\r\n", "Data/Names/USA_2nd.txt: 0 names, at least 1 wanted"},
    };

    writeValidData();
    // Checked before the cases: if the unbroken folder had problems, a case could find its text
    // without its own change having caused it.
    ASSERT_EQ(listed(checkCareerData(noMinimums)), "") << "the valid folder must pass";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases add files instead of replacing one, such as Rene Fonck's, and these would
        // otherwise stay for the cases after them.
        std::filesystem::remove_all(folder + "/Data");
        writeValidData();
        write(c.file, c.bytes);
        const std::vector<std::string> problems = checkCareerData(noMinimums);
        // Other problems may stand beside the expected one, as one change can break several rules:
        // date=191 is both no day of the war and no date for the squadron.
        EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end()) << listed(problems);
    }
    // ISO 8859-1 letters are what the lists are written in.
    std::filesystem::remove_all(folder + "/Data");
    writeValidData();
    // 0xE8 is not followed by continuation bytes and 0xFC can start no UTF-8 sequence, and both
    // lie above the control codes, so neither name is reported.
    write("Data/Names/France_2nd.txt", "Lef\xe8vre\r\nM\xfcller\r\n");
    EXPECT_EQ(listed(checkCareerData(noMinimums)), "");
}

TEST_F(CareerDataCheckTest, TheProgramDataPasses)
{
    // The data is read from the working folder, so the test moves to the source's own. It stops if
    // that fails, since the check would then run on some other folder.
    ASSERT_EQ(chdir(ZEL_SOURCE_DIR "/data"), 0);
    const std::vector<std::string> problems = checkCareerData(shippedMinimums);
    EXPECT_EQ(listed(problems), "");
}

} // namespace

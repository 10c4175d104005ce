/*
 * Runs the skins import on small tables in a temporary working folder and compares the history
 * files, the log and the error with what is expected. Most tests go through the fixture's
 * import(), which writes the table, runs the tool and keeps its output; the tests of parsing and
 * names build a tool on a table that does not exist, which leaves an object whose methods can be
 * called alone. Others kill an import midway and let the next one finish it, or bound the work by
 * counting the bytes asked of operator new.
 */
#include "importskins/ImportSkinCSV.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/AddressSanitizer.h"
#include "foundation/Log.h"
#include "importskins/PilotIndex.h"
#include "toolrun/tests/KilledRun.h"

// Bytes asked of operator new while counting is on: the work an import does,
// without a clock. The address sanitizer keeps operator new its own.
#if !defined(ZEL_ADDRESS_SANITIZER)
namespace {
// The sum of all sizes requested while counting is on. Releases do not lower it, so it measures
// work done and not memory held at one time.
std::size_t allocatedBytes = 0;
bool countingAllocations = false;
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (countingAllocations)
        allocatedBytes += size;
    // malloc may answer a request for 0 bytes with null, which would look like exhausted memory
    // here, while operator new must return a pointer; so at least 1 byte is asked for.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
#endif

namespace {

// A file that cannot be opened reads as empty text, the same as an empty file. Where the
// difference matters, a test asks fileExists as well.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    // The stream is a temporary, closed at the end of the statement, so the content is in the file
    // before the next step reads it. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << content;
}

// Only a regular file counts: a folder planted under a file's name gives false, which the test of
// failing imports relies on.
bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::set<std::string> listFiles(const std::string& folder)
{
    std::set<std::string> names;
    // A folder that is not there lists as empty, so a test that removed one can still go through
    // its names.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

const std::string PILOTS = "Data/Historical/Pilots/";
const std::string SQUADRONS = "Data/Historical/Squadrons/";

// Runs each test in a fresh working folder with the two output folders, as the
// tool writes below the current folder.
class ImportSkinCSVTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X, so the pattern has to be an array of its
        // own and not a string literal.
        char pattern[] = "/tmp/importskinsXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        // The working folder belongs to the whole process, so the one before is kept for TearDown
        // to return to; otherwise the next test would start in a removed folder.
        previous = cwd;
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        ::mkdir("Data", 0755);
        ::mkdir("Data/Historical", 0755);
        ::mkdir("Data/Historical/Pilots", 0755);
        ::mkdir("Data/Historical/Squadrons", 0755);
        zel::Log::setDefaultMaxLevel(5);
    }

    void TearDown() override
    {
        // The process leaves the folder before it is removed. One test also calls TearDown and
        // SetUp itself between its cases, so the pair must work more than once in a test.
        ASSERT_EQ(::chdir(previous.c_str()), 0);
        const std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Imports a table; out and log receive what the tool wrote to stdout and stderr.
    // Runs the tool on the table; its error, empty where it wrote.
    std::string import(const std::string& table)
    {
        writeFile("table.csv", table);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Declared outside the block so that the tool is destroyed while the output is still
        // captured, and the error outlives it.
        std::string error;
        {
            ImportSkinCSV tool(zel::String("table.csv"));
            error = tool.getError();
        }
        out = testing::internal::GetCapturedStdout();
        log = testing::internal::GetCapturedStderr();
        return error;
    }

    std::string folder;
    std::string previous;
    std::string out;
    std::string log;
};

// Eight fields, the fewest a row may have. The blanks around the quoted name are trimmed and the
// quotes dropped, leaving "Karl von Berg"; the dates keep only their digits, so 1917-01-15 becomes
// 19170115.
const std::string BERG_ROW =
    "albatrosd3,501011,1917-01-15,1917-06-30,red_one, \"Karl von Berg\" ,x,2\n";
const std::string BERG_LINES =
    "date=19170115 until=19170630 action=transfer unit=501011 acelevel=2\r"
    "date=19170115 until=19170630 action=skin aircraft=albatrosd3 skin=red_one\r";

TEST_F(ImportSkinCSVTest, NamedPilotGetsTransferAndSkinLinesAndItsSquadronAFileWithoutThem)
{
    import(BERG_ROW);
    EXPECT_EQ(readFile(PILOTS + "Karl von Berg.txt"), BERG_LINES);
    // Existence is asked for apart from the content, as readFile gives "" for an absent file too.
    // The squadron was seen in the row but got no line, and since it had no file yet, an empty one
    // is made.
    EXPECT_TRUE(fileExists(SQUADRONS + "501011.txt"));
    EXPECT_EQ(readFile(SQUADRONS + "501011.txt"), "");
    EXPECT_NE(log.find("[ImportSkinCSV] Valid name: von Berg\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[ImportSkinCSV] Creating new pilot Karl von Berg\n"), std::string::npos) << log;
}

// The two rows differ in their action: an empty name gives "skin", a name without a usable last
// part gives "aceskin". In "J. B." the scan from the end stops at the final point, so the last
// part is empty and misses the three characters it needs.
TEST_F(ImportSkinCSVTest, RowsWithoutAUsablePilotNameBecomeSquadronLines)
{
    import("albatrosd3,501011,1917-01-15,1917-06-30,red_one,,x,2\n"
           "albatrosd3,501011,1917-01-15,1917-06-30,red_one,J. B.,x,2\n");
    EXPECT_EQ(readFile(SQUADRONS + "501011.txt"),
              "date=19170115 until=19170630 action=skin aircraft=albatrosd3 skin=red_one\r"
              "date=19170115 until=19170630 action=aceskin aircraft=albatrosd3 skin=red_one\r");
    EXPECT_NE(log.find("Invalid name: J. B.\n"), std::string::npos) << log;
    EXPECT_TRUE(listFiles("Data/Historical/Pilots").empty());
}

TEST_F(ImportSkinCSVTest, ShortRowsAreReportedByTheirNumberAmongNonEmptyLines)
{
    import("\n" + BERG_ROW + "\r\n\r\n" + BERG_ROW + "a,501011,1,2,s,,x\n" +
           "dh2,102024,1916-02-07,1916-11-23,,Lanoe Hawker,x,2,ninth\n");
    // The rows are the two of Berg, then one of 7 fields, which is number 3, then one of 9. Line
    // ends in a row make one break, and a field past the eighth does no harm, so number 4 is not
    // reported.
    EXPECT_NE(log.find("Incorrect number of line 3\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Incorrect number of line 4"), std::string::npos) << log;
    EXPECT_EQ(readFile(PILOTS + "Karl von Berg.txt"), BERG_LINES + BERG_LINES);
    EXPECT_EQ(readFile(PILOTS + "Lanoe Hawker.txt"),
              "date=19160207 until=19161123 action=transfer unit=102024 acelevel=2\r"
              "date=19160207 until=19161123 action=skin aircraft=dh2 skin=\r");
}

TEST_F(ImportSkinCSVTest, LaterFormsOfANameMergeIntoOneFileUnderTheBetterName)
{
    import(BERG_ROW + "albatrosd5,501011,1917-07-01,1917-09-30,red_two,K. von Berg,x,1\n" +
           "albatrosd5,501011,1917-07-01,1917-09-30,blue,Lothar von Berg,x,1\n");
    // "K. von Berg" has one mark and "Karl von Berg" none, and fewer marks win. Lothar shares the
    // last part "Berg", but neither "lothar" nor "karl" begins the other, so he stays a pilot of
    // his own.
    EXPECT_NE(log.find("Merging K. von Berg and Karl von Berg to Karl von Berg\n"), std::string::npos) << log;
    EXPECT_EQ(readFile(PILOTS + "Karl von Berg.txt"),
              BERG_LINES + "date=19170701 until=19170930 action=transfer unit=501011 acelevel=1\r"
                           "date=19170701 until=19170930 action=skin aircraft=albatrosd5 skin=red_two\r");
    EXPECT_TRUE(fileExists(PILOTS + "Lothar von Berg.txt"));
    EXPECT_EQ(listFiles("Data/Historical/Pilots").size(), 2u);
}

// A pilot's record keeps 62 bytes of his name, and so does his file's name:
// two pilots alike that far share the file, and both take their lines there.
TEST_F(ImportSkinCSVTest, PilotsWhoseNamesAreAlikeAsFarAsTheRecordKeepsShareTheirFile)
{
    // "Hans " and seven times "Wilhelm " make 61 characters, so the cut at 62 falls just after the
    // F of Friedrich. The last parts "Aaaa" and "Bbbb" lie beyond it: the rows make two pilots
    // whose stored names, and so whose paths, are equal.
    const std::string given = "Hans Wilhelm Wilhelm Wilhelm Wilhelm Wilhelm Wilhelm Wilhelm Friedrich Karl";
    import("albatrosd3,501011,1917-01-15,1917-06-30,red_one," + given + " Aaaa,x,2\n" +
           "albatrosd3,501011,1917-01-15,1917-06-30,red_two," + given + " Bbbb,x,1\n");
    const std::string lines = readFile(PILOTS + given.substr(0, 62) + ".txt");
    EXPECT_NE(lines.find("skin=red_one\r"), std::string::npos) << lines;
    EXPECT_NE(lines.find("skin=red_two\r"), std::string::npos) << lines;
    EXPECT_EQ(listFiles("Data/Historical/Pilots").size(), 1u);
}

TEST_F(ImportSkinCSVTest, SquadronFieldWithoutSixDigitsWritesNoSquadronFile)
{
    import("albatrosd3,Jasta 11,1917-01-15,1917-06-30,red_one,Karl von Berg,x,2\n"
           "albatrosd3,Jasta 11,1917-01-15,1917-06-30,red_one,,x,2\n");
    // Only the digits of the field make the id: "Jasta 11" gives "11", and an id of 5 digits or
    // fewer gets no file. The transfer line takes the field as it was written, so the pilot still
    // names his unit in full.
    EXPECT_TRUE(listFiles("Data/Historical/Squadrons").empty());
    EXPECT_NE(readFile(PILOTS + "Karl von Berg.txt").find("unit=Jasta 11 acelevel=2\r"), std::string::npos);
}

TEST_F(ImportSkinCSVTest, AppendsAfterExistingLinesAndEndsAnUnfinishedLastLineFirst)
{
    struct Case {
        const char* existing;
        std::string expected;
    };
    // Either line end closes the last line, and an empty file has none to close. Only the last
    // case gets a '\r' put in before the new lines.
    const Case cases[] = {
        {"", BERG_LINES},
        {"date=19160101 unit=501002\r\n", "date=19160101 unit=501002\r\n" + BERG_LINES},
        {"date=19160101 unit=501002\n", "date=19160101 unit=501002\n" + BERG_LINES},
        {"date=19160101 unit=501002", "date=19160101 unit=501002\r" + BERG_LINES},
    };
    for (const Case& c : cases) {
        // The file is set afresh for each case, which also wipes the lines the import before
        // appended to it.
        writeFile(PILOTS + "Karl von Berg.txt", c.existing);
        import(BERG_ROW);
        EXPECT_EQ(readFile(PILOTS + "Karl von Berg.txt"), c.expected) << "existing: " << c.existing;
    }
}

TEST_F(ImportSkinCSVTest, AFileWithoutNewLinesIsLeftAsItIs)
{
    // The text lacks its line end on purpose. The row of a named pilot gives the squadron nothing
    // to add, and then not even the closing '\r' may be written.
    writeFile(SQUADRONS + "501011.txt", "date=19160101 aircraft=albatrosd2");
    import(BERG_ROW);
    EXPECT_EQ(readFile(SQUADRONS + "501011.txt"), "date=19160101 aircraft=albatrosd2");
}

TEST_F(ImportSkinCSVTest, OverlongLinesAreCutAndStayTerminated)
{
    // The words before the skin's name take 66 characters, so of the 300 letters 187 fit into the
    // 253 a line keeps. The '\r' is added after the cut and is not counted in it.
    const std::string skin(300, 'k');
    import("albatrosd3,501011,1917-01-15,1917-06-30," + skin + ",,x,2\n");
    const std::string expected =
        ("date=19170115 until=19170630 action=skin aircraft=albatrosd3 skin=" + skin).substr(0, 253) + "\r";
    EXPECT_EQ(readFile(SQUADRONS + "501011.txt"), expected);
}

// Every file takes its lines or none does, and the reason is told: a half
// import would leave a pilot's skins without his transfers, or the table's
// later rows without the earlier ones.
TEST_F(ImportSkinCSVTest, NothingIsWrittenWhenAnythingCannotBe)
{
    struct Case {
        const char* title;
        // A plain function pointer is enough: the lambdas capture nothing, as PILOTS is a constant
        // of the namespace.
        void (*prepare)();
        // Empty stands for the table that is not there; the loop puts its name in.
        std::string table;
        std::string error;
    };
    const Case cases[] = {
        {"a missing table", [] {}, "", "no-such-table.csv: cannot be read; no file was written"},
        {"a missing folder", [] { ::rmdir("Data/Historical/Pilots"); }, "table.csv",
         PILOTS + "Karl von Berg.txt: No such file or directory; no file was written"},
        {"a folder in a file's place", [] { ::mkdir((PILOTS + "Karl von Berg.txt").c_str(), 0755); }, "table.csv",
         PILOTS + "Karl von Berg.txt: is no file; no file was written"},
        // Read whole, it filled the memory before anything was said.
        {"a file of gigabytes in a file's place",
         [] {
             writeFile(PILOTS + "Karl von Berg.txt", "");
             // Resizing sets the length without writing the bytes. The 4 is widened first, since 4
             // << 30 does not fit an int: it is 4294967296, the number the error must name.
             std::filesystem::resize_file(PILOTS + "Karl von Berg.txt", std::uintmax_t(4) << 30);
         },
         "table.csv",
         PILOTS + "Karl von Berg.txt: it holds 4294967296 bytes, more than the 1048576 bytes such a file may hold; "
                  "no file was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The fixture is taken down and set up again, so that no case meets the folder or file an
        // earlier one planted.
        TearDown();
        SetUp();
        c.prepare();
        // True only for the case of the huge file. Its size is compared instead of its content,
        // which would mean reading gigabytes into memory.
        const bool planted = fileExists(PILOTS + "Karl von Berg.txt");
        const std::uintmax_t plantedSize = planted ? std::filesystem::file_size(PILOTS + "Karl von Berg.txt") : 0;
        writeFile("table.csv", BERG_ROW);
        testing::internal::CaptureStderr();
        const std::string table = c.table.empty() ? "no-such-table.csv" : c.table;
        // Built here and not through import(), which always uses table.csv, while the first case
        // needs another name.
        ImportSkinCSV tool{zel::String(table)};
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(tool.getError(), c.error);
        if (planted)
            EXPECT_EQ(std::filesystem::file_size(PILOTS + "Karl von Berg.txt"), plantedSize);
        else
            EXPECT_FALSE(fileExists(PILOTS + "Karl von Berg.txt"));
        // The squadron's folder is in order in each case, so its file would appear if the files
        // were written one by one until the first failure.
        EXPECT_FALSE(fileExists(SQUADRONS + "501011.txt"));
        for (const char* sub : {"Pilots", "Squadrons"})
            for (const std::string& name : listFiles(std::string("Data/Historical/") + sub))
                EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
    }
}

// An import killed (SIGKILL) once it decided its files and gave one of them
// its name: the next import appends to what the killed one decided, read
// only once that is finished, so that every file holds three imports, as
// after three whole runs. Read before it was finished, one file's lines of
// the killed import were lost again.
TEST_F(ImportSkinCSVTest, TheNextImportAppendsToWhatAKilledImportDecided)
{
    // The second row gives the squadron a line of its own. With the pilot's row alone its file
    // would be empty, and empty text three times over would prove nothing.
    const std::string table = BERG_ROW + "albatrosd3,501011,1917-01-15,1917-06-30,red_one,,x,2\n";
    import(table);
    const std::string pilot = readFile(PILOTS + "Karl von Berg.txt");
    const std::string squadron = readFile(SQUADRONS + "501011.txt");
    ASSERT_FALSE(pilot.empty());
    ASSERT_FALSE(squadron.empty());
    const auto killedImport = [] { ImportSkinCSV tool(zel::String("table.csv")); };
    // This run only finds out at which step the first file is given its name. Index 0 is ruled
    // out, as earlier steps must have prepared the files.
    const int firstTake = toolruntest::indexOf(toolruntest::runUntilKilled(0, killedImport), "take a name");
    ASSERT_GT(firstTake, 0);
    // Both files go back to the text of one import, so whatever the run above did to them does not
    // count. The three expected below are the first import, the killed one and the next.
    writeFile(PILOTS + "Karl von Berg.txt", pilot);
    writeFile(SQUADRONS + "501011.txt", squadron);
    // Steps are counted from 0, so one more than the index stops the run with the first name
    // taken. The number of steps reported shows that it got exactly that far.
    ASSERT_EQ(toolruntest::runUntilKilled(firstTake + 1, killedImport).size(), static_cast<std::size_t>(firstTake + 1));
    import(table);
    EXPECT_EQ(readFile(PILOTS + "Karl von Berg.txt"), pilot + pilot + pilot);
    EXPECT_EQ(readFile(SQUADRONS + "501011.txt"), squadron + squadron + squadron);
    EXPECT_NE(log.find("finished the commit a killed run had begun"), std::string::npos) << log;
    // Besides the content, nothing used on the way to it may stay behind in the folders.
    EXPECT_EQ(listFiles("Data/Historical/Pilots"), std::set<std::string>{"Karl von Berg.txt"});
    EXPECT_EQ(listFiles("Data/Historical/Squadrons"), std::set<std::string>{"501011.txt"});
}

// The tree of an import killed with one of its files given its name, copied
// by a tool that does not keep hard links (cp -r, rsync -a): the stage's
// second names of the files it replaces become files of their own. The
// copy's next import finishes the killed one, as in a copy made with cp -a,
// and says nothing of files put there since, as none was.
TEST_F(ImportSkinCSVTest, AKilledImportCopiedWithoutItsLinksIsFinishedInTheCopy)
{
    // Jean Martin's row adds a second pilot, and a squadron whose file stays empty as no line is
    // its own. Both folders thus hold two files, and several names are still to be taken when the
    // run is killed.
    const std::string table = BERG_ROW + "albatrosd3,501011,1917-01-15,1917-06-30,red_one,,x,2\n" +
                              "spad7,101022,1917-02-01,1917-07-01,blue,Jean Martin,x,1\n";
    import(table);
    const std::set<std::string> pilots = listFiles("Data/Historical/Pilots");
    const std::set<std::string> squadrons = listFiles("Data/Historical/Squadrons");
    // Each path with its text after a single import: the state every copying tool starts from, and
    // the unit the expected threefold text is made of.
    std::vector<std::pair<std::string, std::string>> once;
    for (const auto& [folder, names] : {std::make_pair(PILOTS, pilots), std::make_pair(SQUADRONS, squadrons)})
        for (const std::string& name : names)
            once.emplace_back(folder + name, readFile(folder + name));
    const auto killedImport = [] { ImportSkinCSV tool(zel::String("table.csv")); };
    const int firstTake = toolruntest::indexOf(toolruntest::runUntilKilled(0, killedImport), "take a name");
    ASSERT_GT(firstTake, 0);
    for (const char* copy : {"cp -r", "rsync -a"}) {
        SCOPED_TRACE(copy);
        if (std::string(copy) == "rsync -a" && std::system("command -v rsync >/dev/null") != 0)
            continue;  // rsync, which the test command installs, is missing
        // Each tool needs a tree of its own, since the kill and the import after it change what
        // they work on. The folders are made again, parents first, and filled with the texts of
        // one import.
        ASSERT_EQ(std::system("rm -rf Data copy"), 0);
        for (const char* sub : {"Data", "Data/Historical", "Data/Historical/Pilots", "Data/Historical/Squadrons"})
            ::mkdir(sub, 0755);
        for (const auto& file : once)
            writeFile(file.first, file.second);
        ASSERT_EQ(toolruntest::runUntilKilled(firstTake + 1, killedImport).size(),
                  static_cast<std::size_t>(firstTake + 1));
        ASSERT_EQ(std::system((std::string("mkdir copy && ") + copy + " Data table.csv copy/").c_str()), 0);
        // The tool's paths are relative, so entering the copy is what makes the next import work
        // there. The folder is left again before the checks, whose paths begin with "copy/".
        ASSERT_EQ(::chdir("copy"), 0);
        import(table);
        ASSERT_EQ(::chdir(".."), 0);
        EXPECT_NE(log.find("finished the commit a killed run had begun"), std::string::npos) << log;
        EXPECT_EQ(log.find("put there since"), std::string::npos) << log;
        for (const auto& file : once)
            EXPECT_EQ(readFile("copy/" + file.first), file.second + file.second + file.second) << file.first;
        EXPECT_EQ(listFiles("copy/Data/Historical/Pilots"), pilots);
        EXPECT_EQ(listFiles("copy/Data/Historical/Squadrons"), squadrons);
    }
}

TEST_F(ImportSkinCSVTest, ParseRowsSplitsFieldsOutsideQuotes)
{
    struct Case {
        std::string text;
        std::vector<std::vector<std::string>> rows;
    };
    // The less obvious cases: a quote only switches quoting on or off, so it may stand within a
    // field and a doubled one leaves no quote. Blanks are trimmed but tabs are not. A run of line
    // ends parts two rows once, yet a final line end still yields a row with one empty field, and
    // so does empty text. Between quotes a comma or line end belongs to the field.
    const Case cases[] = {
        {"", {{""}}},
        {"a,b,,c", {{"a", "b", "", "c"}}},
        {"\"a, b\"", {{"a, b"}}},
        {"ab\"c,d\"e", {{"abc,de"}}},
        {"\"\"x\"\"", {{"x"}}},
        {" a \t, b ", {{"a \t", "b"}}},
        {"a\r\n\r\nb", {{"a"}, {"b"}}},
        {"a\n", {{"a"}, {""}}},
        {"\"a\nb\",c", {{"a\nb", "c"}}},
    };
    testing::internal::CaptureStderr();
    // The table cannot be read, so the constructor stops before it processes or writes anything;
    // parseRows fills the vector it is given and needs nothing of the import.
    ImportSkinCSV tool(zel::String("no-such-table.csv"));
    testing::internal::GetCapturedStderr();
    for (const Case& c : cases) {
        std::vector<ImportSkinCSV::Row> rows;
        tool.parseRows(zel::String(c.text), rows);
        std::vector<std::vector<std::string>> texts;
        for (const ImportSkinCSV::Row& row : rows) {
            texts.emplace_back();
            for (const zel::String& field : row)
                texts.back().push_back(field.getText());
        }
        EXPECT_EQ(texts, c.rows) << "text: " << c.text;
    }
}

TEST_F(ImportSkinCSVTest, NameRules)
{
    testing::internal::CaptureStderr();
    ImportSkinCSV tool(zel::String("no-such-table.csv"));
    testing::internal::GetCapturedStderr();

    struct Parts {
        const char* name;
        const char* lastPart;
        const char* familyName;
        bool valid;
    };
    // The last part starts at the last capital, so "MacAllan" gives "Allan", while the family name
    // goes back to a blank or point and takes lower-case words before it along. In "Tom V. Archer"
    // the point is followed by a blank, not a capital, so the start moves to that blank, which is
    // trimmed off again; the capital V ends the scan. "Wu" has a last part, but one too short to
    // be valid.
    const Parts parts[] = {
        {"Karl Freiherr von Berg", "Berg", "von Berg", true},
        {"James MacAllan", "Allan", "MacAllan", true},
        {"Hale-Brook", "Brook", "Hale-Brook", true},
        {"Ace", "Ace", "Ace", true},
        {"Wu", "Wu", "Wu", false},
        {"J. B.", "", "", false},
        {"Tom V. Archer", "Archer", "Archer", true},
        {"Louis Morel", "Morel", "Morel", true},
        {"Mathieu Tenant de la Tour", "Tour", "de la Tour", true},
    };
    for (const Parts& p : parts) {
        EXPECT_EQ(tool.getLastNamePart(zel::String(p.name)).getText(), p.lastPart) << p.name;
        EXPECT_EQ(tool.getFamilyName(zel::String(p.name)).getText(), p.familyName) << p.name;
        EXPECT_EQ(tool.hasLastNamePart(zel::String(p.name)), p.valid) << p.name;
    }

    struct Pair {
        const char* a;
        const char* b;
        bool same;
        const char* better;
    };
    // One pilot's names have equal last parts, compared with their case, and first words of which
    // one begins the other; a hyphen ends a word. Names of two characters or fewer never match,
    // not even themselves. The better name has fewer marks, or else a length nearer 22: "Max
    // Adler" is 13 away and "Maximilian Adler" 6, so the longer wins.
    const Pair pairs[] = {
        {"K. Berg", "Karl Berg", true, "Karl Berg"},
        {"Max Adler", "Maximilian Adler", true, "Maximilian Adler"},
        {"Lothar von Richthofen", "Manfred von Richthofen", false, "Manfred von Richthofen"},
        {"Karl Berg", "Karl Bergmann", false, "Karl Bergmann"},
        {"Jo", "Jo", false, "Jo"},
        {"max adler", "Max Adler", false, "Max Adler"},
        // Equal marks and equal distance from 22 characters: the known name stays.
        {"Hans Adler", "Hanz Adler", false, "Hanz Adler"},
        {"Karl-Heinz Berg", "Karl Berg", true, "Karl Berg"},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(tool.isSamePilot(zel::String(p.a), zel::String(p.b)), p.same) << p.a << " / " << p.b;
        EXPECT_EQ(tool.chooseBetterName(zel::String(p.a), zel::String(p.b)).getText(), p.better)
            << p.a << " / " << p.b;
    }
}

// Of the pilots held, the index finds the first one isSamePilot takes a
// name for, also after a pilot has left it.
TEST_F(ImportSkinCSVTest, PilotIndexFindsTheFirstPilotIsSamePilotTakes)
{
    testing::internal::CaptureStderr();
    ImportSkinCSV tool(zel::String("no-such-table.csv"));
    testing::internal::GetCapturedStderr();

    // Several names share a last part and begin alike, so that more than one pilot matches and the
    // lowest number has to be chosen. "K. Berg" finds pilot 0, then 1 once 0 has left, then 4 once
    // both have.
    const std::vector<std::string> held = {"Karla Berg", "K. Berg", "Max Adler", "Maximilian Adler",
                                           "Karl-Heinz Berg", "Hans Adler", "Manfred von Richthofen",
                                           "Tom V. Archer", "Ace", "Ka Berg"};
    const char* const asked[] = {"K. Berg", "Karl Berg", "Ka Berg", "Karlheinz Berg", "M Adler",
                                 "Max Adler", "Maxi. Adler", "Lothar von Richthofen", "Manfred Richthofen",
                                 "T. Archer", "Ace", "A. Ace", "max adler", "Hanz Adler", "Karl-Heinz Berg",
                                 "Ka", "K Bergmann"};
    PilotIndex index;
    for (std::size_t i = 0; i < held.size(); ++i)
        index.add(i, tool.pilotKey(zel::String(held[i])));
    // The size of the list stands for no removal. The removals add up, so in the third round both
    // 0 and 1 are gone; the test i > left below covers that only because they leave in rising
    // order from 0.
    for (const std::size_t left : {held.size(), std::size_t{0}, std::size_t{1}}) {
        if (left < held.size())
            index.remove(left, tool.pilotKey(zel::String(held[left])));
        for (const char* name : asked) {
            // The import asks the index only for names with a usable last part, and a key is
            // defined only for those; "Ka" is passed over here.
            if (!tool.hasLastNamePart(zel::String(name)))
                continue;
            std::size_t first = PilotIndex::none;
            // Going down from the last pilot, the match noted last is the lowest, which is the one
            // the index must give.
            for (std::size_t i = held.size(); i-- > 0;)
                if ((left >= held.size() || i > left) && tool.isSamePilot(zel::String(name), zel::String(held[i])))
                    first = i;
            EXPECT_EQ(index.find(tool.pilotKey(zel::String(name))), first) << name << " without " << left;
        }
    }
}

TEST_F(ImportSkinCSVTest, CheckNameFoldsLatin1AndReportsEveryOtherByte)
{
    testing::internal::CaptureStderr();
    ImportSkinCSV tool(zel::String("no-such-table.csv"));
    testing::internal::GetCapturedStderr();

    struct Case {
        std::string name;
        std::string cleaned;
        std::string reported; // the table's Latin-1 letters as letters, a control byte escaped
    };
    // A table in UTF-8 loses its umlauts: the two bytes of one letter are refused and reported one
    // by one. An apostrophe is dropped without a report, a digit with one. The literal with \xdf
    // is split because the e after it would be read as a further hex digit.
    const Case cases[] = {
        {"J\xe4ger", "Jager", ""},
        {"J\xc3\xa4ger", "Jger", "invalid char: \xC3\x83\ninvalid char: \xC2\xA4\n"},
        {"Stra\xdf" "e", "Strasse", ""},
        {"Ren\xe9 O'Neil-Smith", "Rene ONeil-Smith", ""},
        {"Jasta 11", "Jasta ", "invalid char: 1\ninvalid char: 1\n"},
        {"\xc4\xd6\xdc\xf6\xfc", "AOUou", ""},
        {"Jo\x1B\x9B\x81", "Jo", "invalid char: \\x1B\ninvalid char: \xE2\x80\xBA\ninvalid char: \\x81\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const zel::String cleaned = tool.checkName(zel::String(c.name));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.reported) << c.name;
        EXPECT_EQ(cleaned.getText(), c.cleaned) << c.name;
    }
}

// A file takes every line its rows give it, however many, or the run fails
// and no file is written.
TEST_F(ImportSkinCSVTest, AFileOfManyRowsTakesEveryLineOrNoneIsWritten)
{
    struct Case {
        const char* pilot; // empty: squadron rows
        int rows;
        std::string file;
        int lines;
    };
    // A squadron row gives one line and a pilot's row two, so 300 and 200 rows make 300 and 400
    // lines, both more than 256.
    const Case cases[] = {
        {"", 300, SQUADRONS + "501011.txt", 300},
        {"Karl von Berg", 200, PILOTS + "Karl von Berg.txt", 400},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::system("rm -f Data/Historical/Pilots/* Data/Historical/Squadrons/*"), 0);
        std::string table;
        for (int i = 0; i < c.rows; ++i)
            table += "albatrosd3,501011,1917-01-15,1917-06-30,skin" + std::to_string(i) + "," + c.pilot + ",x,2\n";
        const std::string error = import(table);
        // Either outcome is accepted, but not one in between: a refusal must name the file and its
        // full count and leave no file, while an import that succeeds must hold every line up to
        // that of the last row.
        if (!error.empty()) {
            EXPECT_FALSE(fileExists(c.file)) << error;
            EXPECT_NE(error.find(c.file + ": would hold " + std::to_string(c.lines) + " lines, more than the 256"),
                      std::string::npos)
                << error;
            continue;
        }
        const std::string text = readFile(c.file);
        EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\r')), c.lines) << c.file;
        EXPECT_NE(text.find("skin=skin" + std::to_string(c.rows - 1) + "\r"), std::string::npos) << c.file;
    }
}

// The program reads 256 lines of a record, its custom file's lines following
// its historical file's: an import that fills the historical file to 256
// pushes the custom lines out of effect without a word.
TEST_F(ImportSkinCSVTest, ARecordWhoseCustomFileWouldPassTheBoundIsRefused)
{
    struct Case {
        std::string historical;
        std::string custom;
        std::string table;
    };
    std::string pilotLines;
    // The pilot's row adds two lines and the squadron's one, hence 254 and 255 here: both
    // historical files would come to exactly 256, which is still allowed alone. The single custom
    // line makes it 257.
    for (int i = 0; i < 254; ++i)
        pilotLines += "date=19170101 note=" + std::to_string(i) + "\r";
    std::string squadronLines;
    for (int i = 0; i < 255; ++i)
        squadronLines += "date=19170101 note=" + std::to_string(i) + "\r";
    const Case cases[] = {
        {PILOTS + "Karl von Berg.txt", "Data/Custom/Pilots/Karl von Berg.txt", BERG_ROW},
        {SQUADRONS + "501011.txt", "Data/Custom/Squadrons/501011.txt",
         "albatrosd3,501011,1917-01-15,1917-06-30,red_one,,x,2\n"},
    };
    ::mkdir("Data/Custom", 0755);
    ::mkdir("Data/Custom/Pilots", 0755);
    ::mkdir("Data/Custom/Squadrons", 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.historical);
        ASSERT_EQ(std::system("rm -f Data/Historical/Pilots/* Data/Historical/Squadrons/* Data/Custom/*/*"), 0);
        const std::string held = c.historical.find(PILOTS) == 0 ? pilotLines : squadronLines;
        writeFile(c.historical, held);
        writeFile(c.custom, "date=19170101 unit=501011\r");
        const std::string error = import(c.table);
        EXPECT_NE(error.find("257 lines"), std::string::npos) << error;
        // A refused import leaves the file with the lines it had, and does not add as many as
        // would fit.
        EXPECT_EQ(readFile(c.historical), held);
    }
}

// A row's name is looked up in work that grows with its length, not with its
// square: a table of one long name would otherwise hold the tool for minutes
// (a 1 MB one: over a minute).
TEST_F(ImportSkinCSVTest, ALongNameCostsWorkInItsLengthNotItsSquare)
{
#if defined(ZEL_ADDRESS_SANITIZER)
    // The counters are declared only where the sanitizer is off, so the rest of the test could not
    // be compiled with it.
    GTEST_SKIP() << "the address sanitizer keeps operator new its own";
#else
    // Taking a copy of every beginning of a name of 65536 letters would ask for about 2.1 billion
    // bytes. The limit of 1000 bytes a letter is about 65 million, well above work that grows with
    // the length and far below its square.
    const std::size_t length = 64 * 1024;
    writeFile("table.csv", "albatrosd3,501011,1917-01-15,1917-06-30,s," + std::string(length, 'a') + ",x,2\n");
    testing::internal::CaptureStderr();
    allocatedBytes = 0;
    // Switched on after the capture has begun and off before it ends, so that only the import is
    // counted.
    countingAllocations = true;
    { ImportSkinCSV tool(zel::String("table.csv")); }
    countingAllocations = false;
    testing::internal::GetCapturedStderr();
    EXPECT_LT(allocatedBytes, 1000 * length);
#endif
}

// The program finds its custom folders whatever their case, as it finds every
// path, and adds their files' lines to the record; so must the count.
TEST_F(ImportSkinCSVTest, ACustomFileInAFolderOfOtherCaseCountsTowardsTheBound)
{
    std::string held;
    for (int i = 0; i < 254; ++i)
        held += "date=19170101 note=" + std::to_string(i) + "\r";
    for (const std::string custom : {"Data/custom/Pilots", "Data/CUSTOM/pilots", "Data/Custom/PILOTS"}) {
        SCOPED_TRACE(custom);
        // The pattern removes the folder of the case before, whatever its letters. Left in place,
        // its file would add a line of its own to the same pilot.
        ASSERT_EQ(std::system("rm -rf Data/[cC]* Data/Historical/Pilots/*"), 0);
        ASSERT_EQ(std::system(("mkdir -p '" + custom + "'").c_str()), 0);
        writeFile(PILOTS + "Karl von Berg.txt", held);
        writeFile(custom + "/Karl von Berg.txt", "date=19170101 unit=501011\r");
        const std::string error = import(BERG_ROW);
        // 254 lines held, two from the row and one from the custom file.
        EXPECT_NE(error.find("257 lines"), std::string::npos) << error;
        EXPECT_TRUE(readFile(PILOTS + "Karl von Berg.txt") == held);
    }
}

// The program cuts a squadron's name to 63 characters: a file whose name is
// cut to the id and listed first makes the record the id's file adds to.
TEST_F(ImportSkinCSVTest, AFileWhoseNameIsCutToTheSquadronsIdCountsTowardsTheBound)
{
    const std::string id(63, '5');
    std::string held;
    for (int i = 0; i < 256; ++i)
        held += "date=19170101 note=" + std::to_string(i) + "\r";
    // Without its extension the name has 64 characters, and the cut to 63 drops the hyphen and
    // leaves the id. The 256 lines therefore belong to the record already, and the one new line
    // makes 257 although the id's own file does not exist yet.
    writeFile(SQUADRONS + id + "-.txt", held);
    import("albatrosd3," + id + ",1917-01-15,1917-06-30,red_one,,x,2\n");
    EXPECT_FALSE(fileExists(SQUADRONS + id + ".txt")) << log;
}

// Each folder is listed once a run, not once a record: 100 records beside
// 2,000 custom files would otherwise list 400 folders of 2,000 names
// (1,000 records beside 20,000 files: 16 s instead of 0.2 s).
TEST_F(ImportSkinCSVTest, ManyRecordsBesideManyCustomFilesCostWorkInTheirSum)
{
    const int records = 100;
    const int files = 2000;
    ::mkdir("Data/Custom", 0755);
    ::mkdir("Data/Custom/Pilots", 0755);
    for (int i = 0; i < files; ++i)
        writeFile("Data/Custom/Pilots/Other Pilot" + std::to_string(i) + ".txt", "date=19170101\r");
    std::string table;
    for (int i = 0; i < records; ++i) {
        // The two letters after the K count i in base 26, so 100 rows give 100 different words of
        // three letters. None begins another, so no two pilots are merged although all are called
        // Berg.
        const std::string first = {'K', static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26)};
        table += "albatrosd3,501011,1917-01-15,1917-06-30,s," + first + " Berg,x,2\n";
    }
    writeFile("table.csv", table);
    testing::internal::CaptureStderr();
#if !defined(ZEL_ADDRESS_SANITIZER)
    allocatedBytes = 0;
    countingAllocations = true;
#endif
    { ImportSkinCSV tool(zel::String("table.csv")); }
#if !defined(ZEL_ADDRESS_SANITIZER)
    countingAllocations = false;
    // 4000 bytes for each record and each file, 8.4 million in all. The limit grows with the sum
    // of the two numbers, as the work should, and not with their product.
    EXPECT_LT(allocatedBytes, std::size_t{4000} * (records + files));
#endif
    testing::internal::GetCapturedStderr();
    // Shows that the import went through, since one refused early would pass the bound on bytes
    // with ease. This holds with the sanitizer too, where nothing is counted.
    EXPECT_EQ(listFiles(PILOTS).size(), static_cast<std::size_t>(records));
}

// The program data's history files are the import of the skins table under tools/.
TEST_F(ImportSkinCSVTest, RegeneratesTheShippedHistoryFromTheTable)
{
    // The root of the source tree, set by the build, as the test itself runs in a temporary
    // folder.
    const std::string source = ZEL_SOURCE_DIR;
    import(readFile(source + "/tools/historical_skins.csv"));
    for (const char* sub : {"Pilots", "Squadrons"}) {
        const std::string shipped = source + "/data/Data/Historical/" + sub;
        const std::string made = std::string("Data/Historical/") + sub;
        // The names are compared first, so a file only one side has ends the test here, and the
        // loop over the made files covers all the shipped ones. A change to the table or to the
        // import's rules that alters a single byte fails until the shipped files are made anew.
        ASSERT_EQ(listFiles(made), listFiles(shipped)) << sub;
        for (const std::string& name : listFiles(made))
            EXPECT_EQ(readFile(made + "/" + name), readFile(shipped + "/" + name)) << name;
    }
    // The tool reports through stderr alone and must leave stdout empty.
    EXPECT_EQ(out, "");
}

} // namespace

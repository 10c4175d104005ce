/*
 * Checks how the language module reads its text files, picks a default language and fills
 * placeholders. Most scenarios are table rows: a Scene names files, locale and preference, and
 * check() builds it in a scratch folder, reads the given languages, then compares texts and the
 * current language. IN_FRESH_PROCESS runs such a scenario in a child process, because the text
 * table is shared by the whole process, and matches the child's log as well. The short read has
 * its own child scenario, while the hostile files and the shipped code table are checked inside
 * the test process itself.
 */
#include "layout/Language.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/HostileFiles.h"
#include "platform/Preferences.h"
#include "platform/System.h"
#include "platform/TestSupport.h"
#include "platform/WholeFile.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::ScopedWorkingFolder;
using testsupport::ScratchFolder;
using testsupport::writeFile;
using zel::Language;
using zel::String;

// The text table lives as long as the process and nothing clears it, and the
// default language is chosen only while it is empty. So every scenario runs in
// a freshly started copy of this program (gtest's "threadsafe" death tests
// re-execute the binary): the child prints what went wrong and exits with 1.
[[noreturn]] void finish(const std::function<std::string()>& body)
{
    // The body has returned before std::exit is called, so its scratch folder, environment and
    // working folder objects are already undone. std::exit does not unwind local objects, so a
    // body that called it itself would leave them behind.
    const std::string problems = body();
    std::fputs(problems.c_str(), stderr);
    std::fflush(stderr);
    std::exit(problems.empty() ? 0 : 1);
}

// The log pattern is matched against the child's standard error.
#define IN_FRESH_PROCESS(logPattern, ...)                                                                          \
    do {                                                                                                           \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                            \
        EXPECT_EXIT(finish(__VA_ARGS__), testing::ExitedWithCode(0), logPattern);                                  \
    } while (0)

// A text number and the exact text getText() must give for it. A number without a text is expected
// as its placeholder, such as "(String 12)" for 12.
struct Lookup {
    int number;
    const char* text;
};

// A working folder of its own with the given files (paths relative to it;
// "../name" lands beside it), a user data folder of its own, and a locale.
struct Scene {
    // Pairs of path and content.
    std::vector<std::pair<std::string, std::string>> files;
    // Becomes LC_ALL, from which the system language is derived.
    const char* locale = "C";
    // Null leaves the "_Language" preference unset.
    const char* languagePreference = nullptr;
    // Codes handed to readLanguage() in this order before any lookup. An empty list leaves the
    // table empty, so the first lookup has to choose the default language.
    std::vector<const char*> reads;
};

// Builds the scene, performs its reads and returns one line for each mismatch, or an empty string
// when all is as expected. The order matters: files, environment and working folder must stand
// before the first read or lookup, and the current language is compared only after the lookups,
// since the first of them may choose it.
std::string check(const Scene& scene, const std::vector<Lookup>& lookups, const char* expectedLanguage,
                  const std::function<std::string()>& more = nullptr)
{
    // Raised before anything is read, because the callers match log messages on standard error.
    zel::Log::setDefaultMaxLevel(5);
    ScratchFolder root;
    // The working folder lies one level below the scratch root, so a file given as "../secret.txt"
    // still lands inside the scratch folder.
    const std::string work = root / "work";
    ::mkdir(work.c_str(), 0777);
    ::mkdir((work + "/Language").c_str(), 0777);
    ::mkdir((root / "user").c_str(), 0777);
    for (const auto& file : scene.files)
        writeFile(work + "/" + file.first, file.second);

    // Set before the preference is stored further down, so that the scene's own user data folder
    // is the one in force.
    ScopedEnv appData("APPDATA", (root / "user").c_str());
    // LC_ALL takes precedence over LC_MESSAGES and LANG. The other two get null, so the locale of
    // the machine running the test does not show through.
    ScopedEnv all("LC_ALL", scene.locale);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", nullptr);
    // Language files are looked up by relative path, so this must come before the reads. Being
    // declared after root, it is also destroyed before it, and the process has left the folder
    // when that is cleaned up.
    ScopedWorkingFolder inside(work);
    if (scene.languagePreference != nullptr)
        zel::Preferences::set("_Language", scene.languagePreference);

    // The return value is not looked at here: a failed read shows in the log, in the texts and in
    // the current language.
    for (const char* code : scene.reads)
        Language::readLanguage(code);
    std::string problems;
    for (const Lookup& lookup : lookups) {
        // With an empty table this call also triggers the choice of the default language, so the
        // first lookup of a scene may do more than look up.
        const String got = Language::getText(lookup.number);
        if (got != lookup.text)
            problems += "text " + std::to_string(lookup.number) + ": expected \"" + lookup.text + "\", got \"" +
                        got.getText() + "\"\n";
    }
    // A null expectation skips this comparison.
    if (expectedLanguage != nullptr && Language::getLanguage() != expectedLanguage)
        problems += std::string("language: expected \"") + expectedLanguage + "\", got \"" +
                    Language::getLanguage().getText() + "\"\n";
    // Runs while the scene's folder and environment are still in place, so it can go on asking the
    // same table.
    if (more)
        problems += more();
    return problems;
}

// Takes the length explicitly, because a string built from the bare pointer would end at the first
// zero byte.
std::string bytes(const char* text, std::size_t size)
{
    return std::string(text, size);
}

// ASCII text as UTF-16LE with its byte-order mark.
std::string utf16(const std::string& text)
{
    // Each character becomes its own byte followed by a zero byte, low byte first: "1:" gives FF
    // FE 31 00 3A 00. This holds for ASCII only.
    std::string out("\xFF\xFE", 2);
    for (const char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

// ---------------------------------------------------------------------------
// Reading language files

struct FileCase {
    const char* name;
    std::string content;
    std::vector<Lookup> lookups;
};

// gtest finds this overload by argument type and prints the case name in failures instead of the
// raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

class LanguageFile : public testing::TestWithParam<FileCase> {};

// Writes the case's content as Language/xx.txt and reads it by its code. The read must be logged
// as a success even where single lines of the file are dropped.
TEST_P(LanguageFile, StoresItsValidLines)
{
    const FileCase& c = GetParam();
    Scene scene;
    scene.files = {{"Language/xx.txt", c.content}};
    scene.reads = {"xx"};
    // In the threadsafe style the child runs this test again from its start, so the captured case
    // and scene are built anew there.
    IN_FRESH_PROCESS("Successfully read language xx", [&] { return check(scene, c.lookups, "xx"); });
}

// Blanks before the number are skipped but a tab is not. Digits are read up to the first other
// character, so "8 8: eight" sets text 8 and leaves 88 missing. A byte-order mark puts a non-digit
// in front of the first line, which is then ignored, while later lines count. Some literals are
// split in two because an escape would otherwise swallow the digit after it: "\0" followed by 2
// would become one octal escape. The 12 in the zero byte case is the full length, 8 bytes before
// the split and 4 after.
const FileCase fileCases[] = {
    {"BlanksAroundNumberAndText", "  12  :  Hello world  \n", {{12, "Hello world"}}},
    {"TabBeforeNumberSpoilsTheLine", "\t12: Tab\n13: ok\n", {{12, "(String 12)"}, {13, "ok"}}},
    {"TabsInsideTheTextStay", "4:\tindented\t\n", {{4, "\tindented\t"}}},
    {"NumberAndColonAloneIsTheEmptyText", "7:\n", {{7, ""}}},
    {"DigitsWithoutColonReplaceAnEarlierText", "5: old\n5\n", {{5, ""}}},
    {"TextKeepsEveryColonAfterTheFirst", "3: a:b: c\n", {{3, "a:b: c"}}},
    {"NumberZeroIsValid", "0: zero\n", {{0, "zero"}}},
    {"LinesNotStartingWithADigitAreIgnored",
     "#1: comment\n-2: minus\n+3: plus\nx4: letter\n: none\n9: kept\n",
     {{1, "(String 1)"}, {-2, "(String -2)"}, {3, "(String 3)"}, {4, "(String 4)"}, {9, "kept"}}},
    {"LeadingDigitsCountAsAtoiReadsThem", "12abc: twelve\n8 8: eight\n", {{12, "twelve"}, {8, "eight"}, {88, "(String 88)"}}},
    {"LaterLineOfTheSameNumberWins", "4: one\n4: two\n", {{4, "two"}}},
    {"ByteOrderMarkSpoilsTheFirstLineOnly", "\xEF\xBB\xBF" "1: first\n2: second\n", {{1, "(String 1)"}, {2, "second"}}},
    {"Utf16OfAsciiReadsLikeItsEightBitForm", utf16("1: first\r\n2: second\r\n3: third"),
     {{1, "(String 1)"}, {2, "second"}, {3, "third"}}},
    {"CarriageReturnAloneEndsLines", "1: a\r2: b\r\r3: c\r", {{1, "a"}, {2, "b"}, {3, "c"}}},
    {"CarriageReturnLineFeedAndBlankLines", "1: a\r\n\r\n\n2: b\r\n", {{1, "a"}, {2, "b"}}},
    {"LastLineNeedsNoLineEnd", "1: a\n2: last", {{1, "a"}, {2, "last"}}},
    {"ZeroBytesAreDropped", bytes("1: a\0b\n\0" "2: c", 12), {{1, "ab"}, {2, "c"}}},
    {"HighBytesPassUnchanged", "6: caf\xC3\xA9 \xFF\n", {{6, "caf\xC3\xA9 \xFF"}}},
    {"HighByteBeforeTheNumberIsNoDigit", "\xB9" "1: x\n", {{1, "(String 1)"}}},
};

// The name field becomes the last part of the test name, so it must be unique within the table and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageFile, testing::ValuesIn(fileCases),
                         [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Which file is read, and what a read does to the table

struct ReadCase {
    // One scene with its expected outcome, used both for explicit reads and for the default
    // choice.
    const char* name;
    Scene scene;
    std::vector<Lookup> lookups;
    // The current language expected after the lookups, spelled as the code was given: reading "DE"
    // leaves "DE".
    const char* language;
    // A regular expression searched for in the child's standard error. An empty one matches
    // whatever is logged, and "first.*second" demands two messages in that order.
    const char* log;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class LanguageRead : public testing::TestWithParam<ReadCase> {};

TEST_P(LanguageRead, Outcome)
{
    const ReadCase& c = GetParam();
    IN_FRESH_PROCESS(c.log, [&] { return check(c.scene, c.lookups, c.language); });
}

// A read adds to the table: after "en" and "de", text 1 is still "One" while text 2 has become
// "Zwei". The path case places secret.txt both in the working folder and beside it, so
// "Language/../secret.txt" and "../secret.txt" would each find a file; the missing text therefore
// shows that the code itself was refused. As the table is still empty then, the lookup goes on to
// the default choice and ends at "en".
const ReadCase readCases[] = {
    {"SecondLanguageOverEnglishKeepsWhatItLacks",
     {{{"Language/en.txt", "1: One\n2: Two\n"}, {"Language/de.txt", "2: Zwei\n"}}, "C", nullptr, {"en", "de"}},
     {{1, "One"}, {2, "Zwei"}},
     "de",
     "Successfully read language en.*Successfully read language de"},
    {"CapitalsReadTheLowerCaseFileAndStayInTheName",
     {{{"Language/de.txt", "1: Eins\n"}}, "C", nullptr, {"DE"}},
     {{1, "Eins"}},
     "DE",
     "Successfully read language DE"},
    {"FallbackToTheWorkingFolder",
     {{{"xx.txt", "1: here\n"}}, "C", nullptr, {"xx"}},
     {{1, "here"}},
     "xx",
     "Successfully read language xx"},
    {"LanguageFolderBeforeTheWorkingFolder",
     {{{"xx.txt", "1: here\n"}, {"Language/xx.txt", "1: folder\n"}}, "C", nullptr, {"xx"}},
     {{1, "folder"}},
     "xx",
     ""},
    {"FailedReadKeepsLanguageAndTexts",
     {{{"Language/en.txt", "1: One\n"}}, "C", nullptr, {"en", "zz"}},
     {{1, "One"}},
     "en",
     "Failed to read language zz"},
    {"FileWithoutValidLineIsStillASuccess",
     // The current language's file opens, so the default choice stops there
     // even though English would have texts.
     {{{"Language/xx.txt", "# nothing\n"}, {"Language/en.txt", "1: One\n"}}, "C", nullptr, {"xx"}},
     {{1, "(String 1)"}},
     "xx",
     "Successfully read language xx"},
    {"EmptyCodeLooksForDotTxt",
     {{{"Language/.txt", "1: nameless\n"}}, "C", nullptr, {""}},
     {{1, "nameless"}},
     "",
     "Successfully read language \n"},
    {"EmptyCodeWithoutFileFails",
     {{{"Language/en.txt", "1: One\n"}}, "C", nullptr, {"en", ""}},
     {{1, "One"}},
     "en",
     "Failed to read language \n"},
    {"CodeWithPathPartsIsRefused",
     {{{"secret.txt", "1: secret\n"}, {"../secret.txt", "1: outside\n"}}, "C", nullptr, {"../secret"}},
     {{1, "(String 1)"}},
     "en",
     "Refused language code \"../secret\".*Failed to read language ../secret"},
    {"CodeWithControlBytesIsRefusedAndLoggedPrintably",
     {{{"Language/en.txt", "1: One\n"}}, "C", nullptr, {"e\nn"}},
     {{1, "One"}},
     "en",
     "Refused language code \"e\\?n\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, LanguageRead, testing::ValuesIn(readCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Default language, chosen at the first lookup into an empty table

const char* const codeTable = "en 1033 2057\nde 1031\nfr 1036\n";

// Uses the same case type as the explicit reads, but its scenes leave the list of reads empty.
class LanguageDefault : public testing::TestWithParam<ReadCase> {};

// The first lookup in check() has to find the language by itself, from the locale, the code table
// and the preference.
TEST_P(LanguageDefault, FirstLookupChooses)
{
    const ReadCase& c = GetParam();
    IN_FRESH_PROCESS(c.log, [&] { return check(c.scene, c.lookups, c.language); });
}

// Must stay above defaultCases: both are filled at program start in the order of their definition,
// and the cases copy this list.
const std::vector<std::pair<std::string, std::string>> threeLanguages = {
    {"Language/langcodes.dat", codeTable},
    {"Language/en.txt", "1: One\n"},
    {"Language/de.txt", "1: Eins\n"},
    {"Language/fr.txt", "1: Un\n"},
};

// Gives a copy of the three-language list that lacks one file. A path that is not in the list
// leaves the copy complete.
std::vector<std::pair<std::string, std::string>> without(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& file : threeLanguages) {
        if (file.first != path)
            files.push_back(file);
    }
    return files;
}

// Takes the list by value, so the caller's list stays as it was. It appends and does not replace,
// which is why the case with another code table first removes the old one through without().
std::vector<std::pair<std::string, std::string>> with(std::vector<std::pair<std::string, std::string>> files,
                                                      const std::string& path, const std::string& content)
{
    files.emplace_back(path, content);
    return files;
}

// The choice goes from the system language to the preference to English, and stops at the first
// whose file opens. With fr_FR, preference "de" and no fr.txt the result is "Eins". Italian has no
// row in the code table and no file, so it_IT passes the choice on to the preference. If no file
// exists at all, the language still becomes "en" and lookups give the numbered placeholders. A
// refused code counts like a missing file: English follows.
const ReadCase defaultCases[] = {
    {"SystemLanguageThroughTheCodeTable", {threeLanguages, "fr_FR.UTF-8", "de", {}}, {{1, "Un"}}, "fr", ""},
    {"PreferenceWhenTheSystemLanguageHasNoFile", {threeLanguages, "it_IT.UTF-8", "de", {}}, {{1, "Eins"}}, "de", ""},
    {"PreferenceWhenTheMappedLanguageHasNoFile",
     {without("Language/fr.txt"), "fr_FR.UTF-8", "de", {}},
     {{1, "Eins"}},
     "de",
     ""},
    {"PreferenceInCapitals", {threeLanguages, "it_IT", "DE", {}}, {{1, "Eins"}}, "DE", ""},
    {"EnglishWithoutSystemFileOrPreference", {threeLanguages, "it_IT", nullptr, {}}, {{1, "One"}}, "en", ""},
    {"EnglishWhenThePreferredFileIsMissing",
     {without("Language/de.txt"), "it_IT", "de", {}},
     {{1, "One"}},
     "en",
     ""},
    {"NoFileAtAll", {{}, "fr_FR", "de", {}}, {{1, "(String 1)"}, {-7, "(String -7)"}}, "en", ""},
    {"EmptyEnglishFileLeavesNumbersMissing",
     {{{"Language/en.txt", ""}}, "C", nullptr, {}},
     {{1, "(String 1)"}},
     "en",
     ""},
    {"PreferenceWithPathPartsIsRefused",
     {with(threeLanguages, "secret.txt", "1: secret\n"), "it_IT", "../secret", {}},
     {{1, "One"}},
     "en",
     "Refused language code \"../secret\""},
    {"CodeTableEntryWithPathPartsIsRefused",
     {with(with(without("Language/langcodes.dat"), "Language/langcodes.dat", "../secret 1031\n"), "secret.txt",
           "1: secret\n"),
      "de_DE",
      nullptr,
      {}},
     {{1, "One"}},
     "en",
     "Refused language code \"../secret\""},
    {"AbsolutePathInThePreferenceIsRefused",
     {threeLanguages, "it_IT", "/tmp/x", {}},
     {{1, "One"}},
     "en",
     "Refused language code \"/tmp/x\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, LanguageDefault, testing::ValuesIn(defaultCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Placeholders

struct PlaceholderCase {
    // The text as it stands in the language file.
    const char* stored;
    // At most eight, the number that getText() takes in the test below.
    std::vector<const char*> arguments;
    const char* expected;
};

// Arguments are filled in one after the other, each at the first occurrence of its placeholder,
// and the work ends at the first number that is not found: "$2 without one" has no $1, so $2
// stays. Inserted text is searched again: "$1 $2" with "$2" and "B" first becomes "$2 $2" and then
// "B $2". An absent argument is empty but still counts, so "a$1b$2c$4d" loses $1 and $2 and keeps
// $4 because $3 is missing. In "$10 items" the $1 is found and the 0 remains.
const PlaceholderCase placeholderCases[] = {
    {"Hello $1!", {"World"}, "Hello World!"},
    {"$1 and $1", {"x"}, "x and $1"},
    {"$2 without one", {"a", "b"}, "$2 without one"},
    {"$1 $2", {"a", "b"}, "a b"},
    {"$2 before $1", {"a", "b"}, "b before a"},
    {"$1 $2", {"$2", "B"}, "B $2"},
    {"$2 $1", {"$2", "B"}, "B $2"},
    {"$10 items", {"x"}, "x0 items"},
    {"a$1b$2c$4d", {}, "abc$4d"},
    {"$1$2$3$4$5$6$7$8", {"1", "2", "3", "4", "5", "6", "7", "8"}, "12345678"},
    {"$8$7$6$5$4$3$2$1", {"a", "b", "c", "d", "e", "f", "g", "h"}, "hgfedcba"},
    {"$9 $1 $0", {"x"}, "$9 x $0"},
    {"cost $", {"x"}, "cost $"},
    {"$$1", {"x"}, "$x"},
    {"$1", {"$1"}, "$1"},
};

TEST(LanguagePlaceholders, FilledAtTheirFirstOccurrenceInOrder)
{
    // The braces of this body contain commas outside parentheses, which the preprocessor would
    // take as separators; the macro collects them all in its variadic part.
    IN_FRESH_PROCESS(
        "", [] {
            std::string file;
            // All rows go into one file under the numbers 100, 101 and so on, so a single child
            // process checks the whole table.
            for (std::size_t i = 0; i < std::size(placeholderCases); ++i)
                file += std::to_string(100 + i) + ": " + placeholderCases[i].stored + "\n";
            Scene scene;
            scene.files = {{"Language/en.txt", file}};
            scene.reads = {"en"};
            return check(scene, {}, "en", [] {
                std::string problems;
                for (std::size_t i = 0; i < std::size(placeholderCases); ++i) {
                    const PlaceholderCase& c = placeholderCases[i];
                    // Places without an argument stay default strings and act as empty arguments.
                    // A row with more than eight arguments would write past this array.
                    String a[8];
                    for (std::size_t k = 0; k < c.arguments.size(); ++k)
                        a[k] = c.arguments[k];
                    const String got = Language::getText(static_cast<int>(100 + i), a[0], a[1], a[2], a[3],
                                                         a[4], a[5], a[6], a[7]);
                    if (got != c.expected)
                        problems += std::string("\"") + c.stored + "\": expected \"" + c.expected + "\", got \"" +
                                    got.getText() + "\"\n";
                }
                return problems;
            });
        });
}

// ---------------------------------------------------------------------------
// A file that ends before its recorded size

// Kernel attribute files report a size of a page but hold a few bytes: the
// reader sees a short read long before the recorded end.
std::string shortReadFile()
{
    // Tries the candidates in turn and gives the first that reports more than 64 bytes but yields
    // between 1 and 63 on reading, or an empty string when none does.
    for (const char* candidate : {"/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "/sys/kernel/profiling",
                                  "/sys/devices/system/cpu/online", "/sys/kernel/ns_last_pid"}) {
        struct stat info;
        // The recorded size must exceed the buffer; otherwise a read that does not fill the buffer
        // would be no sign of a file ending early.
        if (::stat(candidate, &info) != 0 || info.st_size <= 64)
            continue;
        std::FILE* file = std::fopen(candidate, "rb");
        if (file == nullptr)
            continue;
        char buffer[64];
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        // Zero bytes may mean an unreadable file, and a full buffer proves nothing about the end.
        if (got > 0 && got < sizeof buffer)
            return candidate;
    }
    return "";
}

TEST(LanguageReadError, ShortReadEndsTheReadAsAFailure)
{
    const std::string source = shortReadFile();
    // Such files depend on the kernel and its settings, so their absence skips the test and does
    // not fail it.
    if (source.empty())
        GTEST_SKIP() << "no kernel attribute file to read here";
    IN_FRESH_PROCESS(
        "Read error in Language/sy.txt.*Failed to read language sy", [&] {
            // A reader that spins on the failed read is stopped by the alarm.
            ::alarm(static_cast<unsigned>(platformtest::testSeconds() * platformtest::timeScale()));
            // Does not go through check(), because the language file has to be a link to the
            // kernel file and not a file with given content.
            zel::Log::setDefaultMaxLevel(5);
            ScratchFolder root;
            ::mkdir((root / "Language").c_str(), 0777);
            // A link keeps the mismatch between recorded size and content, which a copy would
            // lose.
            if (::symlink(source.c_str(), (root / "Language/sy.txt").c_str()) != 0)
                return std::string("symlink failed\n");
            ScopedWorkingFolder inside(root.path);
            Language::readLanguage("sy");
            // A failed read must leave the current language alone, even though the file did
            // deliver some bytes.
            return Language::getLanguage() == "sy" ? std::string("a failed read made its code current\n")
                                                    : std::string();
        });
}

TEST(LanguageFile, HostileFilesAreRefusedPromptly)
{
    ScratchFolder root;
    ::mkdir((root / "Language").c_str(), 0777);
    ScopedWorkingFolder inside(root.path);
    // The last argument is the probe: it gives true when readFile() refuses the file now lying at
    // that path. The text limit is the size bound the files are measured against.
    hostile::expectRefusedPromptly(root / "Language/fz.txt", zel::WholeFile::textLimit,
                                   [] { return !Language::readFile("fz"); });
}

// ---------------------------------------------------------------------------
// The shipped language code table

struct CodeCase {
    const char* locale;
    // What System::getLanguage() must give under that locale.
    const char* code;
};

// Needs no fresh process, because it asks System for the code and does not touch the text table.
TEST(LanguageCodeTable, ShippedTableNamesTheThreeLanguages)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    const std::string table = testsupport::readFile(data + "/Language/langcodes.dat");
    // Stops here on an empty table, since back() may not be called on an empty string.
    ASSERT_FALSE(table.empty());
    // A last line without a line break is never matched.
    EXPECT_EQ(table.back(), '\n');

    // A locale without a row in the table gives its language number as text, as "1040" for Italian
    // shows.
    const CodeCase cases[] = {
        {"C", "en"},          {"en_US.UTF-8", "en"}, {"en_GB.UTF-8", "en"}, {"en_AU", "en"},
        {"en_CA", "en"},      {"en_IE", "en"},       {"en_NZ", "en"},       {"en_ZA", "en"},
        {"en_IN", "en"},      {"de_DE.UTF-8", "de"}, {"de_AT", "de"},       {"de_CH", "de"},
        {"de_LU", "de"},      {"de_LI", "de"},       {"fr_FR.UTF-8", "fr"}, {"fr_BE", "fr"},
        {"fr_CA", "fr"},      {"fr_CH", "fr"},       {"fr_LU", "fr"},       {"it_IT.UTF-8", "1040"},
    };
    // The table is found by its path relative to the working folder, so the data folder has to be
    // current.
    ScopedWorkingFolder inside(data);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", nullptr);
    for (const CodeCase& c : cases) {
        // Lives for one pass of the loop, so each row sets the locale afresh and the former value
        // returns afterwards.
        ScopedEnv all("LC_ALL", c.locale);
        EXPECT_EQ(zel::System::getLanguage(), c.code) << c.locale;
    }
}

} // namespace

/*
 * Runs zel::Directory against real files and folders on disk and checks what it lists, in which
 * order, and what it reports about each entry. The fixture tests start from the same five entries,
 * then add, replace or link further ones before or after listing. That timing matters: names and
 * kinds are fixed when the folder is listed, while sizes are read on first request. Later tests
 * cover when a listing may be reused, dates, Windows-style paths and the making of folders.
 */
#include "platform/Directory.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include "TestSupport.h"
#include "foundation/Log.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::writeFile;

// The simulator's "data" folder as the finish-mission screen sees it.
class DirectoryListing : public testing::Test {
protected:
    // The names differ just enough to catch a wrong match: with and without brackets, another
    // digit in them, another case. The contents have different lengths, so a size identifies its
    // file. The last entry is a folder whose name looks like a text file's, so that patterns for
    // files match it too.
    void SetUp() override
    {
        writeFile(folder / "a[0].txt", "12345");
        writeFile(folder / "a0.txt", "x");
        writeFile(folder / "B[0].TXT", "1234567890");
        writeFile(folder / "a[1].txt", "x");
        ::mkdir((folder / "c[0].txt").c_str(), 0777);
    }

    // Keeps the listing's own order and any repeats, so comparing the result checks sorting and
    // appending as well as the names found.
    std::vector<std::string> names(const zel::Directory& listing)
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < listing.getCount(); ++i)
            out.push_back(listing.getName(i).getText());
        return out;
    }

    // The test framework builds a new fixture object for each test, so files added by one test are
    // not seen by the next.
    ScratchFolder folder;
};

TEST_F(DirectoryListing, MissionLogPatternFindsBracketNamesSortedByBytes)
{
    // The brackets must match literally: read as a set of characters, [0] would also let a0.txt
    // through. Case is ignored in matching, so .txt finds B[0].TXT, but not in sorting, where 'B'
    // (0x42) comes before 'a' (0x61).
    zel::Directory listing(zel::String(folder.path), zel::String("*[0]*.txt"));
    ASSERT_EQ(names(listing), (std::vector<std::string>{"B[0].TXT", "a[0].txt", "c[0].txt"}));

    EXPECT_FALSE(listing.isDirectory(0));
    EXPECT_EQ(listing.getSize(0), 10);
    EXPECT_EQ(listing.getSecondName(0), folder.path + "\\B[0].TXT");
    EXPECT_EQ(listing.getSize(1), 5);

    // A folder is listed when it matches, without size or time.
    EXPECT_TRUE(listing.isDirectory(2));
    EXPECT_EQ(listing.getSize(2), 0);
    EXPECT_EQ(listing.getDate(2), 0);
    EXPECT_EQ(listing.getTime(2), 0);
}

TEST_F(DirectoryListing, EveryNameForStarDotStarWithoutDotEntries)
{
    // Bytes above 127 sort after ASCII: the order is unsigned.
    writeFile(folder / "\xC3\xA9t\xC3\xA9", "x");
    zel::Directory listing;
    EXPECT_TRUE(listing.list(zel::String(folder.path), zel::String("*.*")));
    // '0' (0x30) sorts before '[' (0x5B), which puts a0.txt ahead of a[0].txt. Compared as signed
    // bytes, 0xC3 would be negative and its name would come first.
    EXPECT_EQ(names(listing), (std::vector<std::string>{"B[0].TXT", "a0.txt", "a[0].txt", "a[1].txt", "c[0].txt",
                                                        "\xC3\xA9t\xC3\xA9"}));
}

TEST_F(DirectoryListing, TrailingBackslashGivesTheSameListing)
{
    struct PathCase {
        std::string given;
        std::string storedPrefix;
    };
    // One trailing separator of either kind is dropped and a backslash is then added before the
    // name. With two backslashes given, one remains and one is added, so the stored prefix still
    // has two.
    const PathCase cases[] = {
        {folder.path, folder.path + "\\"},
        {folder.path + "\\", folder.path + "\\"},
        {folder.path + "/", folder.path + "\\"},
        // Only one is removed.
        {folder.path + "\\\\", folder.path + "\\\\"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.given);
        zel::Directory listing(zel::String(c.given), zel::String("a0.txt"));
        ASSERT_EQ(listing.getCount(), 1u);
        EXPECT_EQ(listing.getSecondName(0), c.storedPrefix + "a0.txt");
        // The size is looked up after listing, so even the path with the doubled backslash has to
        // lead to the file.
        EXPECT_EQ(listing.getSize(0), 1);
    }
}

TEST_F(DirectoryListing, NoMatchOrNoFolderKeepsTheEntries)
{
    zel::Log::setTagMaxLevel("Directory", 5);
    zel::Directory listing(zel::String(folder.path), zel::String("a0.txt"));
    struct FailCase {
        std::string path;
        const char* pattern;
    };
    // Three ways to find nothing: a folder without a match, a folder that does not exist, and a
    // path that names a file. All return false and log the same message with the path as given.
    const FailCase cases[] = {{folder.path, "*.mission"}, {folder / "missing", "*.*"}, {folder / "a0.txt", "*.*"}};
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Capturing starts anew for each case, so a message logged by an earlier case cannot
        // satisfy a later one.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(listing.list(zel::String(c.path), zel::String(c.pattern)));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("[Directory] Path not found: " + c.path), std::string::npos) << log;
        EXPECT_EQ(names(listing), std::vector<std::string>{"a0.txt"});
    }
    // The level belongs to the tag, not to this test's listing, and would otherwise stay at 5 for
    // the tests that follow.
    zel::Log::setTagMaxLevel("Directory", 3);
}

TEST_F(DirectoryListing, ListingTwiceAppendsUntilCleared)
{
    zel::Directory listing(zel::String(folder.path), zel::String("a0.txt"));
    listing.list(zel::String(folder.path), zel::String("*[1]*"));
    EXPECT_EQ(names(listing), (std::vector<std::string>{"a0.txt", "a[1].txt"}));

    zel::Directory copy;
    // The copy has to own its entries: clearing the source afterwards must leave both names in it.
    copy = listing;
    listing.clear();
    EXPECT_EQ(listing.getCount(), 0u);
    EXPECT_EQ(names(copy), (std::vector<std::string>{"a0.txt", "a[1].txt"}));
}

// Files are found by their exact name, in one listing's order or after
// listings appended out of it; a folder of the name is no file.
TEST_F(DirectoryListing, HasFileFindsExactlyTheFilesOfTheName)
{
    const zel::String path(folder.path);
    const zel::Directory inOrder(path, zel::String("*.*"));
    // Ends up as a0.txt, a[0].txt, a[1].txt, B[0].TXT, a[1].txt: out of order and with one name
    // twice. A search that took the whole list to be sorted could miss B[0].TXT.
    zel::Directory appended(path, zel::String("a*"));
    appended.list(path, zel::String("B*"));
    appended.list(path, zel::String("*[1]*"));
    // Listed as a folder, then as the file that replaced it.
    zel::Directory replaced(path, zel::String("c*"));
    ::rmdir((folder / "c[0].txt").c_str());
    writeFile(folder / "c[0].txt", "x");
    // The name now stands in the list twice, first as a folder. The search must not stop at that
    // entry, or the file behind it is missed.
    replaced.list(path, zel::String("c*"));

    struct Case {
        const zel::Directory& listing;
        const char* name;
        bool found;
    };
    // inOrder was filled while c[0].txt was still a folder, so it answers false although a file
    // has that name by now: the answer comes from the listing, not the disk. Unlike patterns,
    // names here are compared with their case. The near misses are a shortened name, one that
    // would sort between two entries, and the empty name, which sorts before all.
    const Case cases[] = {
        {inOrder, "a[0].txt", true},      {inOrder, "B[0].TXT", true},   {inOrder, "a[1].txt", true},
        {inOrder, "b[0].txt", false},     {inOrder, "A[0].TXT", false},  {inOrder, "c[0].txt", false},
        {inOrder, "a[0].tx", false},      {inOrder, "a[2].txt", false},  {inOrder, "", false},
        {appended, "a0.txt", true},       {appended, "B[0].TXT", true},  {appended, "a[1].txt", true},
        {appended, "b[0].txt", false},    {appended, "c[0].txt", false}, {replaced, "c[0].txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.listing.hasFile(zel::String(c.name)), c.found) << c.name;
}

// A link is what it names: a link to a folder is a folder, one to a file
// has the file's size. A file's size is the one it has when first asked for.
TEST_F(DirectoryListing, LinksAreWhatTheyNameAndSizesAreTakenWhenAskedFor)
{
    ASSERT_EQ(::symlink((folder / "c[0].txt").c_str(), (folder / "d[0].txt").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "B[0].TXT").c_str(), (folder / "e[0].txt").c_str()), 0);
    // Nothing named "gone" is made, so this link leads nowhere. It is still listed, as a file of
    // size 0.
    ASSERT_EQ(::symlink((folder / "gone").c_str(), (folder / "f[0].txt").c_str()), 0);
    const zel::Directory listing(zel::String(folder.path), zel::String("*[0]*.txt"));
    ASSERT_EQ(names(listing),
              (std::vector<std::string>{"B[0].TXT", "a[0].txt", "c[0].txt", "d[0].txt", "e[0].txt", "f[0].txt"}));
    // Written after the listing but before any size is asked for, so entry 1 must report 7 bytes,
    // not the 5 it had when listed.
    writeFile(folder / "a[0].txt", "1234567");
    struct Case {
        unsigned index;
        bool folder;
        int size;
    };
    const Case cases[] = {{0, false, 10}, {1, false, 7}, {2, true, 0}, {3, true, 0}, {4, false, 10}, {5, false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(listing.isDirectory(c.index), c.folder) << c.index;
        EXPECT_EQ(listing.getSize(c.index), c.size) << c.index;
    }
    writeFile(folder / "a[0].txt", "12");
    EXPECT_EQ(listing.getSize(1), 7) << "taken once";
}

// A listing stands while no entry of its folder is made, removed or renamed;
// a file that only grows changes nothing. Another folder put at the path, or
// the folder's time put back after a change, is listed again. A folder whose
// time is not a second in the past, or a listing of several, is always
// listed again. Each change comes once the folder's change time can show it.
TEST_F(DirectoryListing, AListingStandsWhileItsFolderKeepsItsNames)
{
    const std::string data = folder / "data";
    ::mkdir(data.c_str(), 0777);
    const timespec past = {::time(nullptr) - 10, 0};
    auto setTime = [](const std::string& path, const timespec& time) {
        // The first of the two times is the access time, which is left alone; only the
        // modification time is set. Setting it also moves the folder's change time to the present,
        // and that one cannot be put back this way.
        const timespec times[2] = {{0, UTIME_OMIT}, time};
        return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool unchanged;
    };
    // Writing into an existing file leaves the folder's own times alone, while making, removing or
    // renaming an entry moves them. The check goes by the folder and not by the pattern, so
    // other.txt counts as a change although *[0]*.txt does not match it.
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"a log grows", [&] { writeFile(data + "/a[0].txt", "grown"); }, true},
        {"a log is made", [&] { writeFile(data + "/b[0].txt", "x"); }, false},
        {"a log is removed", [&] { ::unlink((data + "/a[0].txt").c_str()); }, false},
        {"a log is renamed", [&] { ::rename((data + "/a[0].txt").c_str(), (data + "/A[0].txt").c_str()); }, false},
        {"a file of another name is made", [&] { writeFile(data + "/other.txt", "x"); }, false},
        {"a log is made and the folder's time put back",
         [&] {
             // The modification time ends up as it was when listed, so comparing that alone would
             // miss the new file. The change time gives it away.
             writeFile(data + "/b[0].txt", "x");
             ASSERT_TRUE(setTime(data, past));
         },
         false},
        // The folder listed is kept, so its inode number cannot be handed out again.
        {"another folder of the time listed put at the path",
         [&] {
             const std::string other = folder / "other";
             ASSERT_EQ(::mkdir(other.c_str(), 0777), 0);
             writeFile(other + "/a[0].txt", "x");
             writeFile(other + "/b[0].txt", "x");
             ASSERT_TRUE(setTime(other, past));
             ASSERT_EQ(::rename(data.c_str(), (folder / "listed").c_str()), 0);
             ASSERT_EQ(::rename(other.c_str(), data.c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        ::unlink((data + "/A[0].txt").c_str());
        ::unlink((data + "/b[0].txt").c_str());
        ::unlink((data + "/other.txt").c_str());
        writeFile(data + "/a[0].txt", "x");
        // Must follow the clean-up and the write above, which move the folder's time to now. With
        // a time that recent, even the case where nothing changes would report a change.
        ASSERT_TRUE(setTime(data, past));
        const zel::Directory listing(zel::String(data), zel::String("*[0]*.txt"));
        struct stat listed {};
        // Read after the time was set, since setting it moved the change time that the coming
        // change has to exceed.
        ASSERT_EQ(::stat(data.c_str(), &listed), 0);
        ASSERT_TRUE(platformtest::changeTimePasses(folder.path, listed.st_ctim)) << c.what;
        c.change();
        EXPECT_EQ(listing.isUnchanged(), c.unchanged) << c.what;
    }

    // Ahead of the clock: a time just now could lie a second in the past by
    // the listing, were the test held up between the two.
    writeFile(data + "/c[0].txt", "x");
    ASSERT_TRUE(setTime(data, {::time(nullptr) + 3600, 0}));
    EXPECT_FALSE(zel::Directory(zel::String(data), zel::String("*[0]*.txt")).isUnchanged()) << "changed just now";
    // Back to an old time, so that the refusals below come from the two listings and the clearing,
    // not from a recent folder time.
    ASSERT_TRUE(setTime(data, past));
    zel::Directory twice(zel::String(data), zel::String("a*"));
    twice.list(zel::String(data), zel::String("c*"));
    EXPECT_FALSE(twice.isUnchanged()) << "two listings";
    twice.clear();
    EXPECT_FALSE(twice.isUnchanged()) << "cleared";
    EXPECT_FALSE(zel::Directory(zel::String(folder / "missing"), zel::String("*")).isUnchanged());
}

TEST_F(DirectoryListing, GettersRefuseIndicesPastTheEnd)
{
    zel::Directory listing(zel::String(folder.path), zel::String("a0.txt"));
    // The listing has one entry, so 1 is the first index past the end.
    EXPECT_THROW(listing.getName(1), std::out_of_range);
    EXPECT_THROW(listing.getDate(7), std::out_of_range);
}

TEST_F(DirectoryListing, DateAndTimeAreTheLocalLastWrite)
{
    std::tm local{};
    local.tm_year = 2019 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 7;
    // Lets mktime work out whether daylight saving time applies, so the test holds in any local
    // time zone.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    utimbuf times{when, when};
    ASSERT_EQ(::utime((folder / "a0.txt").c_str(), &times), 0);

    zel::Directory listing(zel::String(folder.path), zel::String("A0.TXT"));
    ASSERT_EQ(listing.getCount(), 1u);
    // The date is packed as year * 10000 + month * 100 + day: 20190000 + 300 + 4. Months in tm
    // count from 0, so the 2 above is March.
    EXPECT_EQ(listing.getDate(0), 20190304);
    EXPECT_EQ(listing.getTime(0), 7) << "no leading zeros";
    EXPECT_EQ(listing.getYear(0), 2019);
    EXPECT_EQ(listing.getSecond(0), 7);
}

TEST_F(DirectoryListing, WindowsStyleFolderPathsAreFound)
{
    ::mkdir((folder / "Data").c_str(), 0777);
    ::mkdir((folder / "Data/Historical").c_str(), 0777);
    writeFile(folder / "Data/Historical/Jasta 11.txt", "x");
    // Neither the separators nor the case match the folders on disk. The stored path keeps the
    // folder part as given, while the file name comes from the disk.
    zel::Directory listing(zel::String(folder.path + "\\data\\HISTORICAL\\"), zel::String("*.*"));
    ASSERT_EQ(listing.getCount(), 1u);
    EXPECT_EQ(listing.getSecondName(0), folder.path + "\\data\\HISTORICAL\\Jasta 11.txt");
    EXPECT_EQ(listing.getSize(0), 1) << "the full path reaches the file";
}

TEST(DirectoryCreate, MakesOneLevel)
{
    ScratchFolder folder;
    // The result is nonzero when the folder was made and 0 when it was not. The order counts: the
    // later calls need Vorn to exist, first as a clash and then as the parent of Saves.
    EXPECT_NE(zel::Directory::create(zel::String(folder / "Vorn")), 0);
    EXPECT_EQ(zel::Directory::create(zel::String(folder / "Vorn")), 0) << "exists already";
    EXPECT_EQ(zel::Directory::create(zel::String(folder / "VORN")), 0) << "exists in another case";
    EXPECT_EQ(zel::Directory::create(zel::String(folder / "a/b")), 0) << "parent missing";
    EXPECT_NE(zel::Directory::create(zel::String(folder.path + "\\Vorn\\Saves")), 0);
    EXPECT_TRUE(testsupport::pathExists(folder / "Vorn/Saves"));
}

} // namespace

#include "screens/ShownKeptFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Listed = ShownKeptFiles::Listed;

// Files kept beside two of the files start-up looks after, whole ones beside
// the first, others beside the second, each of its own identity.
std::vector<Listed> keptFiles(std::size_t whole, std::size_t refused)
{
    std::vector<Listed> files;
    for (std::size_t i = 0; i < whole + refused; ++i) {
        Listed file;
        file.identity.device = 1;
        file.identity.folder = 2;
        file.identity.inode = 100 + i;
        file.identity.changed = 1700000000;
        file.whole = i < whole;
        file.target = file.whole ? 1 : 3;
        file.number = std::to_string(file.whole ? i + 1 : i - whole + 1);
        files.push_back(file);
    }
    return files;
}

std::size_t fileLines(const std::string& note)
{
    std::size_t lines = 0;
    for (std::size_t start = 0; start < note.size();) {
        std::size_t end = note.find('\n', start);
        end = end == std::string::npos ? note.size() : end;
        lines += note.compare(start, 5, "after") != 0 ? 1 : 0;
        start = end + 1;
    }
    return lines;
}

// However many kept files there are and however few the note holds, a page
// at each start names the files in turn: a file that waits to be shown comes
// to a page within as many starts as it takes to show every file once, a
// page that leaves files for later starts is followed by pages that name
// them, the note holds no more than its bound, and where it holds them all
// the pages end.
TEST(ShownKeptFiles, EveryFileComesToAPageWhateverTheCount)
{
    struct Case {
        const char* title;
        std::size_t whole;
        std::size_t refused;
        std::size_t most;
    };
    const Case cases[] = {
        {"fewer than the note holds", 7, 2, 20},
        {"as many as the note holds", 8, 2, 10},
        {"a few past the note's bound", 12, 2, 10},
        {"many times the bound", 40, 11, 10},
    };
    const std::size_t room = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::vector<Listed> files = keptFiles(c.whole, c.refused);
        const std::set<ShownKeptFiles::FolderKey> lookedIn = {{1, 2}};
        const std::size_t lap = (files.size() + room - 1) / room;
        // The start since which each file waits for a page.
        std::vector<std::size_t> waitingSince(files.size(), 0);
        std::string note;
        bool ended = false;
        for (std::size_t start = 0; start < 3 * lap; ++start) {
            const ShownKeptFiles before(note);
            const std::vector<std::size_t> named = before.toName(files, room);
            std::size_t unshown = 0;
            for (std::size_t i = 0; i < files.size(); ++i) {
                const bool waits = !before.wasShown(files[i].identity);
                unshown += waits ? 1 : 0;
                if (!waits)
                    waitingSince[i] = start + 1;
            }
            ASSERT_EQ(named.size(), std::min(room, unshown));
            for (const std::size_t i : named) {
                EXPECT_LT(start - waitingSince[i], lap) << "file " << i << " at start " << start;
                waitingSince[i] = start + 1;
            }
            if (named.empty()) {
                ended = true;
                break;
            }
            std::size_t dropped = 0;
            note = before.after(files, named, lookedIn, c.most, dropped);
            ASSERT_LE(fileLines(note), c.most);
        }
        EXPECT_EQ(ended, files.size() <= c.most);
        for (std::size_t i = 0; i < files.size() && !ended; ++i)
            EXPECT_LT(3 * lap - waitingSince[i], lap) << "file " << i << " waits for ever";
    }
}

// A page names files in turn while their names fit its room, the first of
// them whatever its length: a long name waits for no shorter one and holds
// up none, and the next page goes on from it. A file name (the part after
// the folders) longer than its share of the room, a third of 100 here,
// stands alone however short the rest.
TEST(ShownKeptFiles, APageNamesAsManyFilesAsItsRoomTakes)
{
    struct Lengths {
        std::size_t name;
        std::size_t fileName;
    };
    const Lengths lengths[] = {{10, 10}, {200, 200}, {10, 10}, {10, 10}, {60, 60},
                               {40, 20}, {40, 20},   {40, 20}, {33, 33}, {34, 34}};
    std::vector<Listed> files = keptFiles(std::size(lengths), 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].length = lengths[i].name;
        files[i].fileNameLength = lengths[i].fileName;
    }
    const std::vector<std::vector<std::size_t>> pages = {{0}, {1}, {2, 3}, {4}, {5, 6}, {7, 8}, {9}, {}};
    std::string note;
    for (const std::vector<std::size_t>& page : pages) {
        const ShownKeptFiles before(note);
        const std::vector<std::size_t> named = before.toName(files, 3, 100);
        EXPECT_EQ(named, page);
        std::size_t dropped = 0;
        note = before.after(files, named, {{1, 2}}, 1000, dropped);
    }
}

// Where the last page stopped only orders the files: a place the note holds
// that no file has, or one damaged, hides none.
TEST(ShownKeptFiles, WhereTheLastPageStoppedHidesNoFile)
{
    const std::vector<Listed> files = keptFiles(3, 2);
    for (const char* note : {"after 1 1 3", "after 0 3 2", "after 1 9 99999999999999999999999", "after 0 0 1",
                             "after 2 1 1", "after 1 1 03", "after 1 1", "after 1 1 3 4", "after x y z", "after"}) {
        SCOPED_TRACE(note);
        const ShownKeptFiles before(note);
        std::vector<std::size_t> named = before.toName(files, files.size());
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    }
}

} // namespace

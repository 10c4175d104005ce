/*
 * Pages through kept files a few at a time, remembering in a text note which were named and where
 * the last page stopped. The constructor parses that note, toName picks the files for the next
 * page, and after writes the note for the next run. The indices given to after must point into the
 * same list toName was given. Neither method changes the object, so progress lives only in the
 * returned text.
 */
#include "screens/ShownKeptFiles.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/NumberedNames.h"

namespace {

const char* const stopWord = "after";
// Start-up looks after a handful of files: no place names one past these.
const std::size_t mostTargetDigits = 4;

std::string lineOf(const ShownKeptFiles::Identity& file)
{
    // Four numbers of up to 20 digits, two times of up to 30 characters and five spaces make 145,
    // so a line fits while the nanoseconds stay below one second.
    char line[160];
    std::snprintf(line, sizeof line, "%llu %llu %llu %llu %lld.%09lld %lld.%09lld", file.device, file.folder,
                  file.inode, file.size, file.modified, file.modifiedNs, file.changed, file.changedNs);
    return line;
}

// A line the note does not hold in this form names no file: it hides none.
bool readLine(const std::string& line, ShownKeptFiles::Identity& file)
{
    char after = 0;
    // The last %c catches trailing text: a whole line converts exactly 8 fields, and one with
    // anything after it gives 9 and is refused.
    return std::sscanf(line.c_str(), "%llu %llu %llu %llu %lld.%lld %lld.%lld%c", &file.device, &file.folder,
                       &file.inode, &file.size, &file.modified, &file.modifiedNs, &file.changed, &file.changedNs,
                       &after) == 8;
}

bool isNumber(const std::string& word, std::size_t longest)
{
    // Leading zeros are refused, so each number has one spelling: "0" passes, "07" does not. The
    // length bound on the target also keeps std::stoul within range.
    return !word.empty() && word.size() <= longest && (word[0] != '0' || word.size() == 1) &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

ShownKeptFiles::ShownKeptFiles(const std::string& note)
{
    std::size_t start = 0;
    while (start < note.size()) {
        std::size_t end = note.find('\n', start);
        if (end == std::string::npos)
            end = note.size();
        const std::string line = note.substr(start, end - start);
        start = end + 1;
        Identity file;
        if (readLine(line, file)) {
            if (shown.insert(file).second)
                files.push_back(file);
            continue;
        }
        // Where the last page stopped: "after <whole> <target> <number>".
        std::istringstream words(line);
        std::string word, whole, target, number, more;
        if ((words >> word >> whole >> target >> number) && !(words >> more) && word == stopWord &&
            (whole == "0" || whole == "1") && isNumber(target, mostTargetDigits) &&
            isNumber(number, std::string::npos) && number != "0") {
            stopped = true;
            stop = {whole == "1", static_cast<std::size_t>(std::stoul(target)), number};
        }
    }
}

bool ShownKeptFiles::before(const Place& a, const Place& b)
{
    if (a.whole != b.whole)
        return a.whole;
    if (a.target != b.target)
        return a.target < b.target;
    return zel::NumberedNames::below(a.number, b.number);
}

std::vector<std::size_t> ShownKeptFiles::toName(const std::vector<Listed>& listed, std::size_t room,
                                                std::size_t roomForNames) const
{
    std::vector<std::size_t> unshown;
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (!wasShown(listed[i].identity))
            unshown.push_back(i);
    const auto inOrder = [&listed](std::size_t a, std::size_t b) {
        return before(placeOf(listed[a]), placeOf(listed[b]));
    };
    std::stable_sort(unshown.begin(), unshown.end(), inOrder);
    if (stopped) {
        // Goes on behind the last stop and then round to the start: with a stop at 5, files 3, 7
        // and 9 become 7, 9, 3. When nothing lies behind the stop, the order stays and begins at
        // the front.
        const auto first = std::find_if(unshown.begin(), unshown.end(),
                                        [&](std::size_t i) { return before(stop, placeOf(listed[i])); });
        std::rotate(unshown.begin(), first, unshown.end());
    }
    // A file name longer than its share of the room (a number of many
    // digits) is a word no line breaks but by cutting it: it stands alone.
    const std::size_t share = room == 0 ? 0 : roomForNames / room;
    std::size_t taken = 0;
    std::size_t length = 0;
    // The first file is taken even when it overfills the room, so a page with room never stays
    // empty. With room for 4 files and 200 characters the share is 50: a name of 60 ends the page
    // before it, or fills one by itself.
    for (; taken < unshown.size() && taken < room; ++taken) {
        const Listed& file = listed[unshown[taken]];
        const bool alone = file.fileNameLength > share;
        if (taken > 0 && (alone || length + file.length > roomForNames))
            break;
        length += file.length;
        if (alone) {
            ++taken;
            break;
        }
    }
    unshown.resize(taken);
    // Shown in place order again, so a page that went round no longer has its last pick at the
    // end; after has to work that out.
    std::stable_sort(unshown.begin(), unshown.end(), inOrder);
    return unshown;
}

std::string ShownKeptFiles::after(const std::vector<Listed>& listed, const std::vector<std::size_t>& named,
                                  const std::set<FolderKey>& lookedIn, std::size_t most, std::size_t& dropped) const
{
    std::set<Identity> noted;
    std::string note;
    dropped = 0;
    const auto add = [&](const Identity& file, bool stands) {
        if (!noted.insert(file).second)
            return;
        // The order of the add calls decides who is kept once the bound is reached. Only files
        // known to stand count as dropped.
        if (noted.size() > most) {
            dropped += stands ? 1 : 0;
            return;
        }
        note += "\n" + lineOf(file);
    };
    // The page stopped at the last file it named in turn: of those it named
    // from the first again, having gone round, the furthest; else the
    // furthest of all.
    const auto wentRound = [this](const Listed& file) { return stopped && !before(stop, placeOf(file)); };
    // With a stop at 5 and files 3 and 9 named, 3 was reached by going round, so it is the new
    // stop although 9 is further on.
    const Listed* last = nullptr;
    for (const std::size_t i : named) {
        const Listed& file = listed[i];
        if (last == nullptr || wentRound(file) > wentRound(*last) ||
            (wentRound(file) == wentRound(*last) && before(placeOf(*last), placeOf(file))))
            last = &file;
        add(file.identity, true);
    }
    std::set<Identity> standing;
    for (const Listed& file : listed)
        standing.insert(file.identity);
    for (const Identity& file : files)
        if (standing.count(file) != 0)
            add(file, true);
    // A noted file missing from a folder that was looked in is forgotten; one whose folder was not
    // looked in may still exist and stays.
    for (const Identity& file : files)
        if (lookedIn.count(file.folderKey()) == 0)
            add(file, false);
    // With no file named there is no stop line, and the newline that add puts first is cut off.
    if (last == nullptr)
        return note.empty() ? note : note.substr(1);
    return std::string(stopWord) + " " + (last->whole ? "1" : "0") + " " + std::to_string(last->target) + " " +
           last->number + note;
}

/*
 * Lists the entries of a folder that match a pattern and answers questions about them by index or
 * name. Each list call appends its sorted matches, so several can gather in one object until
 * clear. The size and time of a plain file are looked up by describedEntry when first asked for,
 * then remembered in the entry. Two more pieces of state save work: the name order flag lets
 * hasFile search by halves, and the folder's look, taken while listing, lets isUnchanged tell
 * whether the names may have changed.
 */
#include "platform/Directory.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <utility>
#include <sys/stat.h>

#include "foundation/Log.h"
#include "platform/Path.h"
#include "platform/Wildcard.h"

namespace zel {
namespace {

// Size and time come from stat; a folder, or an entry that cannot be
// examined, keeps zeros.
void describe(Directory::Entry& entry, const std::string& nativePath)
{
    // Set before stat, so an entry that cannot be examined is not tried again at every question.
    entry.described = true;
    struct stat info;
    if (::stat(nativePath.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        entry.isDirectory = true;
        return;
    }
    // Only the low 32 bits are kept: a file of 3 GiB gives -1073741824.
    entry.size = static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(info.st_size)));
    const std::time_t written = info.st_mtime;
    std::tm local;
    if (::localtime_r(&written, &local) == nullptr)
        return;
    entry.year = local.tm_year + 1900;
    entry.month = local.tm_mon + 1;
    entry.day = local.tm_mday;
    entry.hour = local.tm_hour;
    entry.minute = local.tm_min;
    entry.second = local.tm_sec;
}

} // namespace

// Device and inode tell apart another folder put at the same path; the change time moves even
// where a program sets the modification time back.
Directory::FolderLook Directory::lookOf(const struct stat& info)
{
    FolderLook look;
    look.device = static_cast<std::uint64_t>(info.st_dev);
    look.inode = static_cast<std::uint64_t>(info.st_ino);
    look.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    look.nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    look.changeSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
    look.changeNanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
    return look;
}

Directory::Directory() = default;

// The result of list is dropped here; a failed listing shows as a count of 0.
Directory::Directory(const String& folder, const String& pattern)
{
    list(folder, pattern);
}

Directory::~Directory() = default;

bool Directory::list(String folder, String pattern)
{
    const std::string& text = folder.getText();
    if (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        folder = folder.left(folder.length() - 1);
    path = String(folder.getText());

    const std::string nativeFolder = Path::toNative(folder);
    // One look describes one folder, so it is kept only when this listing starts from no entries.
    const bool single = entries.empty();
    listedFolder.clear();
    DIR* dir = ::opendir(nativeFolder.empty() ? "." : nativeFolder.c_str());
    // Each name with its kind as the folder reports it.
    std::vector<std::pair<std::string, unsigned char>> found;
    if (dir != nullptr) {
        // Its time before its names: a change while they are read moves it.
        struct stat info;
        timespec now;
        // A folder changed within the last moments could change again without its time moving
        // visibly. With the clock at second 100, a time of 98 is old enough and 99 is not;
        // listedFolder then stays empty and isUnchanged answers false.
        if (single && ::fstat(::dirfd(dir), &info) == 0 && ::clock_gettime(CLOCK_REALTIME, &now) == 0 &&
            info.st_mtim.tv_sec < now.tv_sec - 1) {
            listedFolder = nativeFolder.empty() ? "." : nativeFolder;
            listedLook = lookOf(info);
        }
        while (const dirent* next = ::readdir(dir)) {
            const std::string name(next->d_name);
            if (name == "." || name == "..")
                continue;
            if (Wildcard::matches(pattern.getText(), name))
                found.emplace_back(name, next->d_type);
        }
        ::closedir(dir);
    }
    // A folder that opens but holds no match ends here too. Entries of earlier lists stay, while
    // path already names this folder.
    if (found.empty()) {
        Log::log("Directory", String("Path not found: ") + path, 5);
        return false;
    }
    // readdir promises no order, and the binary search in hasFile needs one.
    std::sort(found.begin(), found.end());

    const std::string nativePrefix = nativeFolder.empty() ? std::string() : nativeFolder + "/";
    // Both runs are sorted, so comparing where they meet is enough: after "a" and "m", a run
    // starting with "c" clears the flag, which stays cleared until clear.
    if (!entries.empty() && found.front().first < entries.back().name.getText())
        inNameOrder = false;
    entries.reserve(entries.size() + found.size());
    const std::string pathPrefix = path.getText() + "\\";
    std::string fullPath;
    for (const auto& [name, kind] : found) {
        Entry& entry = entries.emplace_back();
        entry.name = String(name);
        fullPath.assign(pathPrefix).append(name);
        entry.fullPath = String(fullPath);
        // A folder keeps zeros. A link, or a folder that does not tell the
        // kind, is looked at now, as a link to a folder is a folder.
        if (kind == DT_DIR) {
            entry.isDirectory = true;
            entry.described = true;
        } else if (kind == DT_LNK || kind == DT_UNKNOWN) {
            describe(entry, nativePrefix + name);
        }
    }
    return true;
}

void Directory::clear()
{
    path = String("");
    entries.clear();
    inNameOrder = true;
    listedFolder.clear();
}

// Adding, removing or renaming an entry moves the folder's time; writing into an existing file
// does not, so sizes already looked up may be old even when this is true.
bool Directory::isUnchanged() const
{
    struct stat info;
    return !listedFolder.empty() && ::stat(listedFolder.c_str(), &info) == 0 && lookOf(info) == listedLook;
}

const Directory::Entry& Directory::describedEntry(unsigned index) const
{
    // An index past the end throws std::out_of_range.
    Entry& entry = entries.at(index);
    if (!entry.described)
        describe(entry, Path::toNative(entry.fullPath));
    return entry;
}

void Directory::add(const Entry& entry)
{
    // Added in any order: a name before the last is searched for one by one.
    if (!entries.empty() && entry.name.getText() < entries.back().name.getText())
        inNameOrder = false;
    entries.push_back(entry);
}

unsigned Directory::getCount() const
{
    return static_cast<unsigned>(entries.size());
}

String Directory::getName(unsigned index) const
{
    return entries.at(index).name;
}

String Directory::getSecondName(unsigned index) const
{
    return entries.at(index).fullPath;
}

bool Directory::isDirectory(unsigned index) const
{
    return entries.at(index).isDirectory;
}

int Directory::getSize(unsigned index) const
{
    return describedEntry(index).size;
}

int Directory::getYear(unsigned index) const
{
    return describedEntry(index).year;
}

int Directory::getMonth(unsigned index) const
{
    return describedEntry(index).month;
}

int Directory::getDay(unsigned index) const
{
    return describedEntry(index).day;
}

int Directory::getHour(unsigned index) const
{
    return describedEntry(index).hour;
}

int Directory::getMinute(unsigned index) const
{
    return describedEntry(index).minute;
}

int Directory::getSecond(unsigned index) const
{
    return describedEntry(index).second;
}

int Directory::getDate(unsigned index) const
{
    const Entry& entry = describedEntry(index);
    // As one number that sorts by date: 7 March 2024 gives 20240307, an entry without a time 0.
    return entry.year * 10000 + entry.month * 100 + entry.day;
}

int Directory::getTime(unsigned index) const
{
    const Entry& entry = describedEntry(index);
    // Packed likewise, without leading zeros: 09:05:30 gives 90530.
    return entry.hour * 10000 + entry.minute * 100 + entry.second;
}

bool Directory::hasFile(const String& name) const
{
    const std::string& wanted = name.getText();
    if (!inNameOrder) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const Entry& entry) { return !entry.isDirectory && entry.name.getText() == wanted; });
    }
    auto byName = [](const Entry& entry, const std::string& text) { return entry.name.getText() < text; };
    // Equal names stand side by side, and a folder may come before a file of the same name, so the
    // whole run is looked through.
    for (auto at = std::lower_bound(entries.begin(), entries.end(), wanted, byName);
         at != entries.end() && at->name.getText() == wanted; ++at) {
        if (!at->isDirectory)
            return true;
    }
    return false;
}

void Directory::print() const
{
    for (unsigned i = 0; i < entries.size(); ++i) {
        const Entry& entry = describedEntry(i);
        Log::say(entry.name, entry.isDirectory ? " (dir)" : "", ' ', entry.size, ' ', getDate(i), ' ', getTime(i));
    }
}

// Gives 1 on success, 0 on failure or for an empty name; a relative path starts at the working
// folder.
int Directory::create(const String& folder)
{
    if (folder.isEmpty())
        return 0;
    return Path::makeFolder(AT_FDCWD, Path::toNative(folder)) == 0 ? 1 : 0;
}

} // namespace zel

#include "platform/Directory.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <iostream>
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
    struct stat info;
    if (::stat(nativePath.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        entry.isDirectory = true;
        return;
    }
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

Directory::Directory() = default;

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
    DIR* dir = ::opendir(nativeFolder.empty() ? "." : nativeFolder.c_str());
    std::vector<std::string> names;
    if (dir != nullptr) {
        while (const dirent* found = ::readdir(dir)) {
            const std::string name(found->d_name);
            if (name == "." || name == "..")
                continue;
            if (Wildcard::matches(pattern.getText(), name))
                names.push_back(name);
        }
        ::closedir(dir);
    }
    if (names.empty()) {
        Log::log("Directory", String("Path not found: ") + path, 5);
        return false;
    }
    std::sort(names.begin(), names.end());

    const std::string nativePrefix = nativeFolder.empty() ? std::string() : nativeFolder + "/";
    entries.reserve(entries.size() + names.size());
    for (const std::string& name : names) {
        Entry entry;
        entry.name = String(name);
        entry.fullPath = path + "\\" + name;
        describe(entry, nativePrefix + name);
        entries.push_back(entry);
    }
    return true;
}

void Directory::clear()
{
    path = String("");
    entries.clear();
}

void Directory::add(const Entry& entry)
{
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
    return entries.at(index).size;
}

int Directory::getYear(unsigned index) const
{
    return entries.at(index).year;
}

int Directory::getMonth(unsigned index) const
{
    return entries.at(index).month;
}

int Directory::getDay(unsigned index) const
{
    return entries.at(index).day;
}

int Directory::getHour(unsigned index) const
{
    return entries.at(index).hour;
}

int Directory::getMinute(unsigned index) const
{
    return entries.at(index).minute;
}

int Directory::getSecond(unsigned index) const
{
    return entries.at(index).second;
}

int Directory::getDate(unsigned index) const
{
    const Entry& entry = entries.at(index);
    return entry.year * 10000 + entry.month * 100 + entry.day;
}

int Directory::getTime(unsigned index) const
{
    const Entry& entry = entries.at(index);
    return entry.hour * 10000 + entry.minute * 100 + entry.second;
}

void Directory::print() const
{
    for (unsigned i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        std::cerr << entry.name << (entry.isDirectory ? " (dir)" : "") << ' ' << entry.size << ' ' << getDate(i)
                  << ' ' << getTime(i) << '\n';
    }
}

int Directory::create(const String& folder)
{
    if (folder.isEmpty())
        return 0;
    return ::mkdir(Path::toNative(folder).c_str(), 0777) == 0 ? 1 : 0;
}

} // namespace zel

#include "platform/FileMove.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/OpenFolder.h"

namespace zel {

namespace {

FileMove::Lacking lacking;

// What a file system answers to a request it has no way to carry out, as
// against a refusal of this one move.
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

const int noWay = -1;

// 0, the system's error number, or noWay where the file system cannot rename
// without replacing.
int renameNotReplacing(int folder, const std::string& from, const std::string& to)
{
    if (lacking.noReplaceRename)
        return noWay;
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return unsupported(errno) ? noWay : errno;
}

int renameToFreeName(int folder, const std::string& from, const std::string& to)
{
    struct stat existing {};
    if (::fstatat(folder, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

// The folder is listed once; only copies made by others since then can take
// the names tried after it.
const int maxNumberedTries = 1000;
// Longer numbers are none of ours, and would not fit.
const std::size_t maxNumberDigits = 18;

// The number of a copy's name: 1 for "<stem>", n for "<stem>.<n>", 0 for any
// other name.
long long numberOf(const std::string& entry, const std::string& stem)
{
    if (entry.compare(0, stem.size(), stem) != 0)
        return 0;
    if (entry.size() == stem.size())
        return 1;
    const std::string digits = entry.substr(stem.size());
    if (digits.size() < 2 || digits.size() > maxNumberDigits + 1 || digits[0] != '.' || digits[1] == '0')
        return 0;
    long long number = 0;
    for (std::size_t i = 1; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return 0;
        number = number * 10 + (digits[i] - '0');
    }
    return number;
}

// One listing, however many copies there are.
long long highestNumber(int folder, const std::string& stem)
{
    long long highest = 0;
    for (const std::string& name : OpenFolder::namesIn(folder)) {
        const long long number = numberOf(name, stem);
        if (number > highest)
            highest = number;
    }
    return highest;
}

// "<stem>" for the first, "<stem>.<n>" for the others.
std::string numberedName(const std::string& stem, long long number)
{
    return stem + (number == 1 ? std::string() : "." + std::to_string(number));
}

} // namespace

std::vector<std::string> FileMove::numberedNamesPast(int folder, const std::string& stem, std::size_t count)
{
    std::vector<std::string> names;
    long long number = highestNumber(folder, stem);
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(numberedName(stem, ++number));
    return names;
}

int FileMove::toNumberedName(int folder, const std::string& from, const std::string& stem, std::string* to)
{
    long long number = highestNumber(folder, stem) + 1;
    int error = EEXIST;
    for (int attempt = 0; attempt < maxNumberedTries && error == EEXIST; ++attempt, ++number) {
        const std::string name = numberedName(stem, number);
        error = withoutReplacing(folder, from, name);
        if (error == 0 && to != nullptr)
            *to = name;
    }
    return error;
}

bool FileMove::isNumberedName(const std::string& name, const std::string& stem)
{
    return numberOf(name, stem) > 0;
}

int FileMove::withoutReplacing(int folder, const std::string& from, const std::string& to)
{
    const int renamed = renameNotReplacing(folder, from, to);
    if (renamed != noWay)
        return renamed;
    if (!lacking.hardLinks) {
        if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
            if (::unlinkat(folder, from.c_str(), 0) == 0)
                return 0;
            const int error = errno;
            ::unlinkat(folder, to.c_str(), 0);
            return error;
        }
        // FAT answers EPERM: it has no hard links at all.
        if (!unsupported(errno) && errno != EPERM && errno != EMLINK)
            return errno;
    }
    return renameToFreeName(folder, from, to);
}

int FileMove::outOfTheWay(int folder, const std::string& from, const std::string& to)
{
    const int renamed = renameNotReplacing(folder, from, to);
    return renamed != noWay ? renamed : renameToFreeName(folder, from, to);
}

void FileMove::pretendLacking(const Lacking& pretended)
{
    lacking = pretended;
}

} // namespace zel

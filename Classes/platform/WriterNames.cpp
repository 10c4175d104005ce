/*
 * Makes, recognises and inspects the file names a writer uses beside its target. moveToOurs builds
 * a name from base, mark and randomSuffix and lets the given move decide whether it is free;
 * isWriters later recognises the same form. Both rest on suffixLetters and nameLetters, so
 * changing either makes names left by an earlier run unrecognisable.
 */
#include "platform/WriterNames.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace zel {

const char* const WriterNames::temporaryMark = ".tmp.";
const char* const WriterNames::waitingMark = ".new.";
const char* const WriterNames::takenMark = ".taken.";
const char* const WriterNames::replacedMark = ".replaced.";
const char* const WriterNames::keptMark = ".kept";
const char* const WriterNames::refusedMark = ".refused";
const char* const WriterNames::movedReason =
    "its folder was moved or replaced while it was written: the path leads elsewhere now";

namespace {

const std::size_t suffixLetters = 6;
const char nameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::uint32_t systemRandom()
{
    std::uint32_t value = 0;
    // A short read counts as a failure too, since value would be filled only in part.
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        // No entropy to be had: the clock and a counter still make the name
        // unlikely to guess, and the exclusive creation keeps it safe anyway.
        static std::uint32_t counter = 0;
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        value = static_cast<std::uint32_t>(now.tv_nsec) ^ static_cast<std::uint32_t>(::getpid()) ^
                (++counter * 2654435761u);
    }
    return value;
}

WriterNames::Source nameSource = systemRandom;

} // namespace

// Replaces the source for the whole process, without a lock.
void WriterNames::setSource(Source source)
{
    nameSource = source != nullptr ? source : systemRandom;
}

std::string WriterNames::randomSuffix()
{
    std::string suffix;
    for (std::size_t i = 0; i < suffixLetters; ++i)
        suffix += nameLetters[nameSource() % (sizeof nameLetters - 1)];
    return suffix;
}

bool WriterNames::isWriters(const std::string& entry, const std::string& base, const char* mark)
{
    const std::string stem = base + mark;
    if (entry.size() != stem.size() + suffixLetters || entry.compare(0, stem.size(), stem) != 0)
        return false;
    // strchr also finds the terminator of nameLetters, so a zero byte in the entry has to be
    // refused separately.
    for (std::size_t i = stem.size(); i < entry.size(); ++i)
        if (entry[i] == '\0' || std::strchr(nameLetters, entry[i]) == nullptr)
            return false;
    return true;
}

// The move must fail with EEXIST when the name is taken, and not overwrite. Other results, 0 for
// success included, end the loop at once. to holds the last name tried, even after a failure.
int WriterNames::moveToOurs(int folder, const std::string& from, const std::string& name, const char* mark,
                            std::string& to, Move move)
{
    for (int attempt = 0; attempt < maxNameTries; ++attempt) {
        to = name + mark + randomSuffix();
        const int error = move(folder, from, to);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// target must end in base: "maps/a.txt" with base "a.txt" keeps "maps/" and gets name appended.
std::string WriterNames::besideTarget(const std::string& target, const std::string& base, const std::string& name)
{
    return target.substr(0, target.size() - base.size()) + name;
}

// False covers errors of fstatat as well, not just a missing entry; info is meaningful only after
// true.
bool WriterNames::lookAt(int folder, const std::string& name, struct stat& info)
{
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool WriterNames::standsAt(int folder, const std::string& name)
{
    struct stat info {};
    return lookAt(folder, name, info);
}

bool WriterNames::isRegular(int folder, const std::string& name)
{
    struct stat info {};
    return lookAt(folder, name, info) && S_ISREG(info.st_mode);
}

bool WriterNames::isFolder(int folder, const std::string& name)
{
    struct stat info {};
    return lookAt(folder, name, info) && S_ISDIR(info.st_mode);
}

} // namespace zel

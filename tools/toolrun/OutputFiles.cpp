#include "toolrun/OutputFiles.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reasonFor(const std::string& path, int error)
{
    return path + ": " + std::strerror(error);
}

// The signals that end a tool by default and that a user or a session sends:
// held for the commit, so that such an end comes before or after it, never
// among its writes and renames.
class HeldSignals {
public:
    HeldSignals()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                                 SIGVTALRM, SIGPROF})
            sigaddset(&held, number);
        pthread_sigmask(SIG_BLOCK, &held, &previous);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous;
};

// The folders of the files, each opened once by the path that named it.
class Folders {
public:
    ~Folders()
    {
        for (const auto& folder : opened)
            ::close(folder.second);
    }
    // The descriptor, or -1 with errno set.
    int open(const std::string& path)
    {
        const auto known = opened.find(path);
        if (known != opened.end())
            return known->second;
        const int descriptor = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (descriptor >= 0)
            opened.emplace(path, descriptor);
        return descriptor;
    }

private:
    std::map<std::string, int> opened;
};

// A name beside name that nothing stood at, taken by make(beside), which
// answers as the call it makes does: -1, with errno set, where it failed.
// Empty, with the reason in failure, where no name could be taken.
template <class Make>
std::string besideName(const std::string& name, const char* kind, const Make& make, int& failure)
{
    static std::uint64_t state = static_cast<std::uint64_t>(::getpid()) << 32 ^
                                 static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string beside = name + kind;
        for (int i = 0; i < 6; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            beside += letters[(state >> 33) % (sizeof letters - 1)];
        }
        if (make(beside) >= 0)
            return beside;
        if (errno != EEXIST) {
            failure = errno;
            return std::string();
        }
    }
    failure = EEXIST;
    return std::string();
}

// Writes the bytes to a new temporary beside name and closes it; its name,
// or an empty one with the reason in failure.
std::string writeTemporary(int folder, const std::string& name, const std::string& bytes, int& failure)
{
    int file = -1;
    const std::string temporary = besideName(
        name, ".tmp.",
        [&](const std::string& beside) {
            return file = ::openat(folder, beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        },
        failure);
    if (temporary.empty())
        return temporary;
    std::size_t written = 0;
    while (failure == 0 && written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count > 0)
            written += static_cast<std::size_t>(count);
        else if (count < 0 && errno != EINTR)
            failure = errno;
        else if (count == 0)
            failure = EIO;
    }
    if (::close(file) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return std::string();
    }
    return temporary;
}

struct Entry {
    int folder = -1;
    std::string name;
    std::string temporary;
    // The file the name held, kept under a second name until every file is in.
    std::string kept;
    // A file stood at the name that could not be kept (a file system without
    // links): it cannot be put back.
    bool unkept = false;
    bool renamed = false;
};

} // namespace

void OutputFiles::add(const std::string& path, std::string bytes)
{
    files.emplace_back(path, std::move(bytes));
}

std::vector<std::string> OutputFiles::paths() const
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

bool OutputFiles::commit(std::string& error)
{
    // The later of two files of one name would take the earlier's place.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (files[i].first == files[j].first) {
                error = files[i].first + ": named twice among the files of one run" + nothingWritten;
                return false;
            }

    const HeldSignals held;
    Folders folders;
    std::vector<Entry> entries(files.size());
    std::size_t failedAt = files.size();
    int failure = 0;
    for (std::size_t i = 0; i < files.size() && failure == 0; ++i) {
        const std::string& path = files[i].first;
        const std::size_t slash = path.find_last_of('/');
        Entry& entry = entries[i];
        entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
        entry.folder = folders.open(slash == std::string::npos ? "." : path.substr(0, slash + 1));
        struct stat info;
        failedAt = i;
        if (entry.folder < 0)
            failure = errno;
        // A folder in a file's place would refuse its rename after others
        // had taken their names: found before anything is written.
        else if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
                 (::fstatat(entry.folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISDIR(info.st_mode)))
            failure = EISDIR;
        else
            entry.temporary = writeTemporary(entry.folder, entry.name, files[i].second, failure);
    }
    for (std::size_t i = 0; i < entries.size() && failure == 0; ++i) {
        Entry& entry = entries[i];
        int linkFailure = 0;
        entry.kept = besideName(
            entry.name, ".old.",
            [&](const std::string& beside) {
                return ::linkat(entry.folder, entry.name.c_str(), entry.folder, beside.c_str(), 0);
            },
            linkFailure);
        entry.unkept = entry.kept.empty() && linkFailure != ENOENT;
    }
    for (std::size_t i = 0; i < entries.size() && failure == 0; ++i) {
        Entry& entry = entries[i];
        if (::renameat(entry.folder, entry.temporary.c_str(), entry.folder, entry.name.c_str()) != 0) {
            failure = errno;
            failedAt = i;
        } else {
            entry.renamed = true;
            entry.temporary.clear();
        }
    }
    if (failure != 0)
        error = reasonFor(files[failedAt].first, failure);
    std::string notPutBack;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        if (!entry.temporary.empty())
            ::unlinkat(entry.folder, entry.temporary.c_str(), 0);
        if (failure != 0 && entry.renamed) {
            const bool back =
                !entry.kept.empty()
                    ? ::renameat(entry.folder, entry.kept.c_str(), entry.folder, entry.name.c_str()) == 0
                    : !entry.unkept && ::unlinkat(entry.folder, entry.name.c_str(), 0) == 0;
            if (!back) {
                notPutBack += "; " + files[i].first + " holds this run's file all the same";
                if (!entry.kept.empty())
                    notPutBack += ", the file it replaced is kept as " + entry.kept;
                continue;
            }
            entry.kept.clear();
        }
        if (!entry.kept.empty())
            ::unlinkat(entry.folder, entry.kept.c_str(), 0);
    }
    if (failure != 0)
        error += notPutBack.empty() ? nothingWritten : notPutBack;
    return failure == 0;
}

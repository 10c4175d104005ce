#include "toolrun/OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reasonFor(const std::string& path, int error)
{
    return path + ": " + std::strerror(error);
}

// Writes the bytes to a new temporary beside path and closes it; its name,
// or an empty one with the reason in error.
std::string writeTemporary(const std::string& path, const std::string& bytes, std::string& error)
{
    std::string name = path + ".tmp.XXXXXX";
    const int file = ::mkstemp(name.data());
    if (file < 0) {
        error = reasonFor(path, errno);
        return std::string();
    }
    // mkstemp makes it for its owner only; an output file is as any other.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    int failure = ::fchmod(file, 0666 & ~mask) == 0 ? 0 : errno;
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
        ::unlink(name.c_str());
        error = reasonFor(path, failure);
        return std::string();
    }
    return name;
}

bool isFolder(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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
    std::vector<std::string> temporaries;
    bool ok = true;
    for (const auto& file : files) {
        // A folder in a file's place would refuse its rename after others
        // had taken their names: found before anything is written.
        if (isFolder(file.first)) {
            error = reasonFor(file.first, EISDIR);
            ok = false;
            break;
        }
        const std::string temporary = writeTemporary(file.first, file.second, error);
        if (temporary.empty()) {
            ok = false;
            break;
        }
        temporaries.push_back(temporary);
    }
    for (std::size_t i = 0; ok && i < temporaries.size(); ++i) {
        if (std::rename(temporaries[i].c_str(), files[i].first.c_str()) != 0) {
            error = reasonFor(files[i].first, errno);
            ok = false;
        } else {
            temporaries[i].clear();
        }
    }
    for (const std::string& temporary : temporaries)
        if (!temporary.empty())
            ::unlink(temporary.c_str());
    return ok;
}

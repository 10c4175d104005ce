#pragma once

#include <string>
#include <vector>

namespace zel {

// A folder known by its descriptor, not by the path that named it: a file
// call made relative to it (openat, renameat2, linkat, unlinkat, fstatat)
// lands in this folder whatever a link on the way leads to by then. Owns its
// descriptor, and closes it when it goes.
class OpenFolder {
public:
    OpenFolder() = default;
    // Takes the descriptor over; path is the folder's name for the log.
    OpenFolder(int descriptor, const std::string& path);
    ~OpenFolder();

    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // Opens the folder the path leads to now, never a file; closed (-1), with
    // errno set, when it cannot be.
    static OpenFolder open(const std::string& nativeFolder);

    bool isOpen() const { return descriptor >= 0; }
    int get() const { return descriptor; }
    // The folder's real path when it was opened, for the log and the pages.
    const std::string& path() const { return real; }
    // A file in it, named for the log and the pages.
    std::string shown(const std::string& name) const;
    // A path that reaches the file through this very descriptor, for readers
    // that take a path: "/proc/self/fd/<n>/<name>". Shown nowhere (see
    // shownPath); the real path where the system has no such paths.
    std::string reach(const std::string& name) const;
    // Whether the path leads to this folder now, links followed.
    bool isAt(const std::string& nativeFolder) const;

    // The names in the folder of the descriptor ("." and ".." aside), from
    // its start whatever its copies have read.
    static std::vector<std::string> namesIn(int folder);

    // A path for the log: one reach gave is named by its folder's real path
    // and its name; any other path as it is.
    static std::string shownPath(const std::string& path);

private:
    void close();

    int descriptor = -1;
    std::string real;
};

} // namespace zel

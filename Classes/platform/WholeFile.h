#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

struct stat;
struct statx;

namespace zel {

// The one way in for files from outside the program: every reader opens them
// here (File's read mode too). A file is opened without blocking, so a FIFO in
// its place cannot hang the program waiting for a writer; only a regular file
// is read, so a link to a device such as /dev/zero cannot feed bytes without
// end; and only up to a size the reader names as fitting what it reads. Such
// a refusal is logged with the file's name and why. The path is already
// native: callers map it through Path first.
class WholeFile {
public:
    // Images, fonts, models and sounds: the program's largest is under a MiB.
    static constexpr std::size_t assetLimit = std::size_t(64) << 20;
    // Scripts, language texts, indices, name lists, settings, history files:
    // a few kilobytes each.
    static constexpr std::size_t textLimit = std::size_t(1) << 20;

    WholeFile(const std::string& nativePath, std::size_t limit);
    // The caller has just looked at the path (stat) and found a regular file:
    // it is opened without a look of its own, checked once open as ever.
    struct SeenRegular {};
    WholeFile(const std::string& nativePath, std::size_t limit, SeenRegular);
    ~WholeFile();

    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    bool isOpen() const { return descriptor >= 0; }
    // Why the file is not open: the system's words for a missing or forbidden
    // file, or ours for a refused one. Empty when it is open.
    const std::string& getReason() const { return reason; }
    // The system's error where it would not look at or open the file; 0
    // when it is open, or refused for what it is.
    int getError() const { return error; }
    // The size when opened: a hint, as the file may change while it is read
    // (and 0 for the kernel's own files, which still have bytes).
    std::size_t getSize() const { return size; }
    // The open file as it stands now (statx of the descriptor): which file
    // it is, its size and times, its birth time where the file system keeps
    // one. False when it is not open or cannot be looked at.
    bool lookNow(struct statx& info) const;

    // Reads up to bytes bytes into to, going on from where the last read
    // stopped; fewer at the end of the file, on a read error, or at the limit.
    std::size_t read(char* to, std::size_t bytes);

    // Gives up the descriptor to the caller, who closes it.
    int release();

    // Appends the file's bytes to out; false, with out as it was (and why in
    // reason, when given), when it cannot be opened or grows past the limit
    // while it is read.
    static bool read(const std::string& nativePath, std::size_t limit, std::string& out,
                     std::string* reason = nullptr);

    // What a file of this kind is ("a pipe"): a folder, pipe, device or
    // socket; null for a regular file or any other kind.
    static const char* kindName(mode_t mode);
    // Why a file of this kind is not read ("it is a pipe, not a regular
    // file"); empty for a regular file.
    static std::string kindRefusal(mode_t mode);

private:
    bool lookedRegular();
    void openRegular();
    void openResolved(const struct stat& walked);
    int openChecked(const char* name, int flags, const struct stat* walked = nullptr);
    std::size_t readRaw(char* to, std::size_t bytes);
    void refuse(const std::string& why);

    std::string path;
    std::string reason;
    int descriptor = -1;
    bool atEnd = false;
    std::size_t size = 0;
    int error = 0;
    std::size_t limit = 0;
    std::size_t consumed = 0;
};

} // namespace zel

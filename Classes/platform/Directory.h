#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/String.h"

struct stat;

namespace zel {

// The entries of one folder whose names match a Windows-style pattern, with
// folder flag, full path, size and local last-write time. Entries are sorted
// by name (byte order), so indices stay stable between listings. A file's
// size and time are looked up when first asked for: the simulator's folder,
// listed every few seconds for the names alone, may hold thousands of logs.
class Directory {
public:
    struct Entry {
        bool isDirectory = false;
        // Size and time looked up, or known to stay zero.
        bool described = false;
        String name;
        String fullPath;
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int size = 0;
    };

    Directory();
    Directory(const String& path, const String& pattern);
    virtual ~Directory();
    Directory(const Directory&) = default;
    Directory& operator=(const Directory&) = default;
    Directory(Directory&&) = default;
    Directory& operator=(Directory&&) = default;

    // Appends the matching entries; callers clear first. False when the folder
    // cannot be read or nothing in it matches.
    bool list(String path, String pattern);
    void clear();
    // Appends one entry as a listing would give it: a listing kept from an
    // earlier run is put back so.
    void add(const Entry& entry);

    unsigned getCount() const;
    // Each getter throws std::out_of_range for an index at or beyond the count.
    String getName(unsigned index) const;
    String getSecondName(unsigned index) const;
    bool isDirectory(unsigned index) const;
    int getSize(unsigned index) const;
    int getYear(unsigned index) const;
    int getMonth(unsigned index) const;
    int getDay(unsigned index) const;
    int getHour(unsigned index) const;
    int getMinute(unsigned index) const;
    int getSecond(unsigned index) const;
    int getDate(unsigned index) const;
    int getTime(unsigned index) const;

    // True when an entry of exactly that name (byte for byte) is no folder.
    // A binary search while the entries stay in name order, as one listing
    // leaves them.
    bool hasFile(const String& name) const;

    // True when listing again would give the same entries: the folder of a
    // single listing has had no entry made, removed or renamed since. Its
    // modification time tells, once that time lay a second in the past when
    // the listing was made: a change within the same tick of the file
    // system's clock would not move it. It must be the same folder (device
    // and inode) with the same change time too, so that another folder put
    // at the path, or the folder's time put back, is listed again whatever
    // inode number the file system handed out.
    bool isUnchanged() const;

    // One line per entry on standard error.
    void print() const;

    // Makes one folder level, for the user alone (Path::userFolderMode);
    // nonzero when it was created.
    static int create(const String& path);

private:
    const Entry& describedEntry(unsigned index) const;

    String path;
    mutable std::vector<Entry> entries;
    bool inNameOrder = true;
    // The folder of a listing that isUnchanged can judge, and what it was
    // then; "" when it cannot judge.
    struct FolderLook {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        std::int64_t changeSeconds = 0;
        std::int64_t changeNanoseconds = 0;
        bool operator==(const FolderLook& other) const
        {
            return device == other.device && inode == other.inode && seconds == other.seconds &&
                   nanoseconds == other.nanoseconds && changeSeconds == other.changeSeconds &&
                   changeNanoseconds == other.changeNanoseconds;
        }
    };
    static FolderLook lookOf(const struct stat& info);
    std::string listedFolder;
    FolderLook listedLook;
};

} // namespace zel

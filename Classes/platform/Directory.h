#pragma once

#include <vector>

#include "foundation/String.h"

namespace zel {

// The entries of one folder whose names match a Windows-style pattern, with
// folder flag, full path, size and local last-write time. Entries are sorted
// by name (byte order), so indices stay stable between listings.
class Directory {
public:
    struct Entry {
        bool isDirectory = false;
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

    // One line per entry on standard error.
    void print() const;

    // Makes one folder level; nonzero when it was created.
    static int create(const String& path);

private:
    String path;
    std::vector<Entry> entries;
};

} // namespace zel

#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The settings' note of the kept files a page has shown, and which files the
// next page names. The note holds what was shown, never what is owed: a lost
// or damaged note only names a file again. It is bounded, so past its bound
// some files shown before are named again; pages name the files in turn,
// going on from where the last page stopped, so that every file comes to a
// page however many there are.
class ShownKeptFiles {
public:
    using FolderKey = std::pair<unsigned long long, unsigned long long>;

    // A kept file as it stands, whatever path led to it. A rename sets the
    // time of the change, so a file kept anew under a name once shown is
    // another file.
    struct Identity {
        unsigned long long device = 0;
        unsigned long long folder = 0;
        unsigned long long inode = 0;
        unsigned long long size = 0;
        long long modified = 0;
        long long modifiedNs = 0;
        long long changed = 0;
        long long changedNs = 0;

        auto tied() const { return std::tie(device, folder, inode, size, modified, modifiedNs, changed, changedNs); }
        bool operator<(const Identity& other) const { return tied() < other.tied(); }
        bool operator==(const Identity& other) const { return tied() == other.tied(); }
        FolderKey folderKey() const { return {device, folder}; }
    };

    // A file the listing found, and its place in the order pages name files
    // in: whole files first, then by the file start-up looks after that it
    // lies beside (the place of that file among them), then by its number.
    struct Listed {
        Identity identity;
        bool whole = false;
        std::size_t target = 0;
        std::string number;
        // How long its name is on the page, and the part of it after its
        // last folder, which a line breaks only by cutting it.
        std::size_t length = 0;
        std::size_t fileNameLength = 0;
    };

    // The note as the settings hold it.
    explicit ShownKeptFiles(const std::string& note);

    bool wasShown(const Identity& file) const { return shown.count(file) != 0; }
    // Of the files listed (each once), the ones not shown before that the
    // next page names, by their place in listed, taken in the order: those
    // that follow the last file a page named, then from the first; at most
    // room of them, and while their names together take no more than
    // roomForNames, though always the first, whatever its length. A file
    // whose name after its folders takes more than its share of that room
    // (roomForNames / room) is named alone.
    std::vector<std::size_t> toName(const std::vector<Listed>& listed, std::size_t room,
                                    std::size_t roomForNames = static_cast<std::size_t>(-1)) const;
    // The note once a page has shown the files named: those first, then the
    // files shown before that still stand where the listing looked, then
    // those of folders it did not look in, to the most the note holds; and
    // where the page stopped. dropped is how many files shown before that
    // stand find no room, to be named again.
    std::string after(const std::vector<Listed>& listed, const std::vector<std::size_t>& named,
                      const std::set<FolderKey>& lookedIn, std::size_t most, std::size_t& dropped) const;

private:
    struct Place {
        bool whole = false;
        std::size_t target = 0;
        std::string number;
    };

    static bool before(const Place& a, const Place& b);
    static Place placeOf(const Listed& file) { return {file.whole, file.target, file.number}; }

    // In the note's order: the latest shown first.
    std::vector<Identity> files;
    std::set<Identity> shown;
    bool stopped = false;
    Place stop;
};

#pragma once

#include <set>
#include <string>
#include <vector>

namespace imagecheck {

// Loads every image file of a program data folder the way the program does
// (the engine's image registry, generic reader, names relative to the folder)
// together with its ".idx" index, and reports what would go wrong at run time:
// log lines of level 3 or more important, unreadable pixels, depths the
// texture upload refuses, rectangles outside their bitmap, index lines the
// registry silently ignores, and layout elements missing from their picture.
class ImageCheck {
public:
    explicit ImageCheck(std::string dataFolder);

    // Every problem, one line each, "file:line: text" where a line is known.
    std::vector<std::string> run();
    int getFilesChecked() const { return filesChecked; }

    // Image file names under the folder, relative to it, sorted. Each folder
    // that cannot be listed adds "<folder>: <reason>" to unlisted; the others
    // are listed still.
    static std::vector<std::string> findImages(const std::string& dataFolder, std::vector<std::string>& unlisted);

private:
    void checkFile(const std::string& name);
    // Returns true when the index names layout elements rather than images.
    bool checkIndexLines(const std::string& indexName, const std::string& indexPath);
    void checkFrames(const std::string& name);
    void checkGroups();
    void checkLayout(const std::string& name);
    void report(const std::string& text);
    void reportLog(const std::string& where, const std::string& captured);

    std::string dataFolder;
    std::vector<std::string> problems;
    std::set<std::string> groupsBefore;
    int filesChecked = 0;
};

} // namespace imagecheck

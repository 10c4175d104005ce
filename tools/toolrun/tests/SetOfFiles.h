#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "toolrun/OutputFiles.h"
#include "toolrun/tests/KilledRun.h"

// A set of output files committed over an earlier one, and what the folders
// hold, for tests of commits and of what their next run mends.
namespace toolruntest {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Contents = std::map<std::string, std::string>;

// Every name in the folder and what it holds; a folder shows as "(folder)".
inline Contents contentsOf(const fs::path& folder)
{
    Contents contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] =
            entry.is_directory() ? std::string("(folder)") : readFile(entry.path());
    return contents;
}

// A set over an earlier one, in one folder or two: two names that held
// files, one that held nothing.
struct SetOfFiles {
    std::vector<fs::path> folders;
    std::vector<Contents> before;
    std::vector<Contents> after;

    void plant() const
    {
        // The folders themselves stay, and with them the order their locks
        // are taken in.
        for (std::size_t f = 0; f < folders.size(); ++f) {
            fs::create_directories(folders[f]);
            for (const auto& entry : fs::directory_iterator(folders[f]))
                fs::remove_all(entry.path());
            for (const auto& file : before[f])
                std::ofstream(folders[f] / file.first, std::ios::binary) << file.second;
        }
    }
    bool commit(std::string& error) const
    {
        OutputFiles out;
        for (std::size_t f = 0; f < folders.size(); ++f)
            for (const auto& file : after[f])
                if (before[f].count(file.first) == 0 || before[f].at(file.first) != file.second)
                    out.add((folders[f] / file.first).string(), file.second);
        return out.commit(error);
    }
    // The step at which a whole commit over the earlier set first gives a
    // file its name.
    int firstTake() const
    {
        plant();
        return indexOf(runUntilKilled(0, [this] { commitAll(); }), "take a name");
    }
    void commitAll() const
    {
        std::string error;
        commit(error);
    }
    // The folder whose names are taken last, a follower of the set: the
    // folders take their names in the order of their locks, by device and
    // number, and the first leads.
    std::size_t takenLast() const
    {
        if (folders.size() < 2)
            return 0;
        struct stat first, second;
        if (::stat(folders[0].c_str(), &first) != 0 || ::stat(folders[1].c_str(), &second) != 0)
            return 0;
        return std::make_pair(first.st_dev, first.st_ino) < std::make_pair(second.st_dev, second.st_ino);
    }
    std::vector<Contents> now() const
    {
        std::vector<Contents> contents;
        for (const fs::path& folder : folders)
            contents.push_back(contentsOf(folder));
        return contents;
    }
};

inline SetOfFiles setIn(const fs::path& root, bool twoFolders)
{
    SetOfFiles set;
    set.folders.push_back(root / "first");
    set.before.push_back({{"kept.txt", "old"}, {"other.txt", "old other"}});
    set.after.push_back({{"kept.txt", "new"}, {"other.txt", "new other"}, {"fresh.txt", "fresh"}});
    if (twoFolders) {
        set.folders.push_back(root / "second");
        set.before.push_back({{"kept.txt", "old second"}});
        set.after.push_back({{"kept.txt", "new second"}, {"fresh.txt", "fresh second"}});
    }
    return set;
}

// The next run on the folders of a set: it holds them and mends what was
// left there before it writes anything. What it said.
inline bool nextRunTakes(const SetOfFiles& set, std::string& error, std::string& said)
{
    OutputFiles next;
    for (const fs::path& folder : set.folders)
        next.add((folder / "next.txt").string(), "next");
    testing::internal::CaptureStderr();
    const bool taken = next.take(error);
    said = testing::internal::GetCapturedStderr();
    return taken;
}

// The next run of the tool that wrote the set, which writes its names again:
// it holds the folders and mends what was left there. What it said.
inline bool nextRunOnItsNames(const SetOfFiles& set, std::string& error, std::string& said)
{
    OutputFiles next;
    for (std::size_t f = 0; f < set.folders.size(); ++f)
        for (const auto& file : set.after[f])
            next.add((set.folders[f] / file.first).string(), "next");
    testing::internal::CaptureStderr();
    const bool taken = next.take(error);
    said = testing::internal::GetCapturedStderr();
    return taken;
}

// The next run on the folders, for a test that looks only at what it left.
inline void nextRun(const SetOfFiles& set)
{
    std::string error;
    std::string said;
    nextRunTakes(set, error, said);
}

} // namespace toolruntest

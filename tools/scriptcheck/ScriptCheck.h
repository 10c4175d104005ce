#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// Checks the menu scripts of a working folder with the program's own
// interpreter: every menu of "Menus/init.lst" is made as the program makes
// it and each of its blocks is run. Problems are collected as lines of
// "file:line: text" (or "file: text"); none means the data holds.
class ScriptCheck {
public:
    // Widgets a career screen writes or answers, by menu. A "!" after a
    // name marks a button whose next menu the screen names, so its script
    // must not name one as well. "name[1-12]" stands for name1 ... name12.
    // False, with the problems noted, when the table cannot be read.
    bool loadWidgetTable(const std::string& path);

    // Runs with "folder" as the working folder, as the program does, and
    // returns to the caller's working folder afterwards.
    void run(const std::string& folder);

    const std::vector<std::string>& getProblems() const { return problems; }

private:
    struct ScreenWidget {
        std::string name;
        bool screenNamesNextMenu = false;
    };

    void checkFolder();
    void note(const std::string& problem) { problems.push_back(problem); }

    std::map<std::string, std::vector<ScreenWidget>> screenWidgets;
    std::vector<std::string> menus;
    std::set<std::string> menuNames;
    std::vector<std::string> problems;
};

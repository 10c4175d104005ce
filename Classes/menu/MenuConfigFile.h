#pragma once

#include <string>
#include <vector>

#include "foundation/String.h"

namespace zel {

class HandledMenu;

// A menu script held in memory: every line of the script and of the files it
// includes, grouped into event blocks headed by ".name:", and the interpreter
// that runs one block's lines against the menu that owns the script.
// Diagnostics go straight to standard output, so no log level can hide them.
class MenuConfigFile {
public:
    // Included files nest at most this deep; deeper includes are refused.
    static const int maxIncludeDepth = 16;

    MenuConfigFile();
    virtual ~MenuConfigFile();

    MenuConfigFile(const MenuConfigFile&) = delete;
    MenuConfigFile& operator=(const MenuConfigFile&) = delete;

    // False when the file cannot be read; the lists then stay as they were.
    bool load(const String& name);
    // True when the event's block holds at least one line after its header.
    bool runEvent(const String& event, HandledMenu* menu);
    void executeLine(String& line, HandledMenu* menu);
    String matchesPlatform(String& line);
    // Whether a window of that size takes the "@tablet" lines rather than the "@phone" ones.
    static bool isTabletSize(int width, int height);
    bool checkArgumentCount(int count, int minimum, int maximum);
    void syntaxError(const String& token);
    static int buttonIdFromName(String name);

    const String& getFileName() const { return fileName; }
    int getLineCount() const { return static_cast<int>(lines.size()); }
    const String& getLine(int index) const { return lines[static_cast<std::size_t>(index)]; }
    const String& getLabel(int index) const { return labels[static_cast<std::size_t>(index)]; }
    int getBlockCount() const { return static_cast<int>(blockHeaders.size()); }
    const String& getBlockHeader(int index) const { return blockHeaders[static_cast<std::size_t>(index)]; }
    int getBlockStart(int index) const { return blockStarts[static_cast<std::size_t>(index)]; }
    int getBlockEnd(int index) const { return blockEnds[static_cast<std::size_t>(index)]; }

private:
    bool loadFile(const String& name, std::vector<std::string>& loading);
    void includeFile(const String& name, int includeLine, std::vector<std::string>& loading);
    void printLine(const String& message, int index) const;

    String fileName;
    std::vector<String> lines;
    std::vector<String> labels;
    std::vector<String> blockHeaders;
    std::vector<int> blockStarts;
    std::vector<int> blockEnds;
    HandledMenu* menu = nullptr;
    int currentLine = 0;
};

} // namespace zel

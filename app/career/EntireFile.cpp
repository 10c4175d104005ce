/*
 * Holds a text file as lines that can be edited by index and written back. loadFile is a clear
 * followed by appendFile, and storeFile writes what text() joins, so line ends read from a file
 * are not kept but written anew. The remembered name changes with loadFile, setFileName and clear,
 * but not with appendFile or storeFile.
 */
#include "career/EntireFile.h"

#include <string>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"

EntireFile::EntireFile() = default;

EntireFile::EntireFile(const zel::String& name)
{
    loadFile(name);
}

EntireFile::~EntireFile() = default;

bool EntireFile::loadFile(const zel::String& name, std::size_t limit)
{
    zel::Log::log("EntireFile", zel::String("loadFile ") + name, 4);
    fileName = name;
    // Emptied before the read, so a failed load does not leave the lines of the earlier file under
    // the new name.
    lines.clear();
    return appendFile(name, limit);
}

bool EntireFile::appendFile(const zel::String& name, std::size_t limit)
{
    zel::Log::log("EntireFile", zel::String("appendFile ") + name, 4);
    zel::File file(name, 0, limit);
    if (file.hasError())
        return false;
    while (file.hasNextLine())
        lines.push_back(file.readLine());
    file.close();
    // An error in the middle of reading gives false, but the lines read up to then stay appended.
    return !file.hasError();
}

bool EntireFile::storeFile(const zel::String& name, zel::String* reason) const
{
    if (name.isEmpty()) {
        zel::File reportsTheEmptyName(name, 1);
        if (reason != nullptr)
            *reason = zel::String("no file name given");
        return false;
    }
    // The generated mission goes through here: written to a temporary file and
    // renamed, so the simulator never finds half a mission.
    const std::string content = text();
    zel::AtomicFile file(name);
    file.write(content.data(), content.size());
    // The outcome rests on commit; the reason has to be taken while file still exists.
    if (file.commit())
        return true;
    if (reason != nullptr)
        *reason = zel::String(file.getReason());
    return false;
}

std::string EntireFile::text() const
{
    std::string content;
    for (const zel::String& line : lines) {
        content += line.getText();
        content += "\r\n";
    }
    return content;
}

void EntireFile::insertLine(int index, const zel::String& line)
{
    // The count itself is a valid place and appends: with 3 lines, index 3 adds a fourth and index
    // 4 is refused.
    if (index < 0 || static_cast<std::size_t>(index) > lines.size()) {
        zel::Log::log("EntireFile", zel::String("insertLine: index ") + index + " outside 0.." +
                                        static_cast<int>(lines.size()) + " in " + fileName,
                      2);
        return;
    }
    lines.insert(lines.begin() + index, line);
}

int EntireFile::getLineCount() const
{
    return static_cast<int>(lines.size());
}

zel::String& EntireFile::getLine(int index)
{
    // Unlike in insertLine, the count itself is refused: with 3 lines the last index is 2. The
    // reference returned lasts only until lines are inserted, appended or cleared.
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) {
        zel::Log::log("EntireFile", zel::String("getLine: index ") + index + " outside 0.." +
                                        static_cast<int>(lines.size()) + " in " + fileName,
                      2);
        // Reset here because an earlier caller may have written through the reference to this
        // shared member.
        outOfRange = zel::String("");
        return outOfRange;
    }
    return lines[static_cast<std::size_t>(index)];
}

void EntireFile::clear()
{
    lines.clear();
    fileName = zel::String("");
}

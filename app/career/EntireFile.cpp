#include "career/EntireFile.h"

#include "foundation/Log.h"
#include "platform/File.h"

EntireFile::EntireFile() = default;

EntireFile::EntireFile(const zel::String& name)
{
    loadFile(name);
}

EntireFile::~EntireFile() = default;

bool EntireFile::loadFile(const zel::String& name)
{
    zel::Log::log("EntireFile", zel::String("loadFile ") + name, 4);
    fileName = name;
    lines.clear();
    return appendFile(name);
}

bool EntireFile::appendFile(const zel::String& name)
{
    zel::Log::log("EntireFile", zel::String("appendFile ") + name, 4);
    zel::File file(name, 0);
    if (!zel::File::exists(name) || file.hasError())
        return false;
    while (file.hasNextLine())
        lines.push_back(file.readLine());
    file.close();
    return !file.hasError();
}

bool EntireFile::storeFile(const zel::String& name) const
{
    zel::File file(name, 1);
    if (file.hasError())
        return false;
    static const char lineEnd[2] = {13, 10};
    for (const zel::String& line : lines) {
        // A zero-byte write counts as a failure in the file layer, so an empty
        // line (only insertLine makes one) writes just its line end.
        if (line.length() > 0)
            file.write(line.c_str(), static_cast<unsigned>(line.length()));
        file.write(lineEnd, 2);
    }
    file.close();
    return !file.hasError();
}

void EntireFile::insertLine(int index, const zel::String& line)
{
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
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) {
        zel::Log::log("EntireFile", zel::String("getLine: index ") + index + " outside 0.." +
                                        static_cast<int>(lines.size()) + " in " + fileName,
                      2);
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

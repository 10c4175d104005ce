#include "level/LevelMap.h"

#include <algorithm>
#include <string_view>

#include "foundation/Log.h"
#include "level/LevelFile.h"
#include "level/LevelGenerator.h"
#include "platform/File.h"

namespace zel {
namespace {

// The generator's rows a level is built from.
constexpr int generatorRows = 11;
// The largest map file: every row at full length with CR LF.
constexpr long long maxMapFileBytes =
    static_cast<long long>(LevelMap::maxRows) * (static_cast<long long>(LevelMap::maxRowLength) + 2);

bool isObjectCell(char c)
{
    return (c >= '1' && c <= '9') || c == 'p' || c == '#' || c == 'x' || c == '&' || c == 'o' || c == 'O' ||
           c == 'h' || c == 'v' || c == 'W' || c == 'S';
}

void refuse(const String& message)
{
    Log::log("LevelMap", message + "; the level is not built", 3);
}

} // namespace

LevelMap::LevelMap() = default;

void LevelMap::start()
{
    reset();
    rows.emplace_back("");
}

void LevelMap::reset()
{
    rows.clear();
    width = 0;
}

void LevelMap::addRow(const String& row)
{
    rows.push_back(row);
    width = std::max(width, row.length());
}

// Adds the bottom border row, pads every row to the longest and puts a blank
// at both ends.
void LevelMap::frame()
{
    rows.emplace_back("");
    for (String& row : rows) {
        std::string framed(" ");
        framed += row.getText();
        framed.resize(static_cast<std::size_t>(width) + 1, ' ');
        framed += ' ';
        row = String(framed);
    }
}

bool LevelMap::loadLevelText(const String& text, int& stage)
{
    start();
    std::vector<String> read;
    const bool complete = LevelFile::read(text, read, stage);
    for (const String& row : read)
        addRow(row);
    frame();
    return complete;
}

bool LevelMap::loadGenerator(const LevelGenerator& generator)
{
    start();
    if (generator.getLineCount() == 0)
        return false;
    for (int index = 0; index < generatorRows; ++index)
        addRow(generator.getLine(index));
    frame();
    return true;
}

bool LevelMap::loadMapFile(const String& fileName)
{
    start();
    File file(fileName, 0);
    bool complete = false;
    const int size = file.getSize();
    if (size > maxMapFileBytes) {
        refuse(fileName + ": " + size + " bytes, more than a map of " + maxRows + " rows of " + maxRowLength +
               " cells");
    } else if (size > 0) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        if (!file.read(bytes.data(), static_cast<unsigned>(size)))
            complete = readMapLines(bytes, fileName);
    }
    file.close();
    frame();
    // As for the file's line reader, an empty file is no map.
    return complete && !file.hasError();
}

bool LevelMap::readMapLines(const std::string& bytes, const String& source)
{
    const std::size_t size = bytes.size();
    int lineNumber = 1;
    int rowsRead = 0;
    std::size_t position = 0;
    while (position < size) {
        std::size_t end = position;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end > position) {
            const std::size_t length = end - position;
            if (rowsRead == maxRows) {
                refuse(source + ":" + lineNumber + ": more than " + maxRows + " rows");
                return false;
            }
            if (length > static_cast<std::size_t>(maxRowLength)) {
                refuse(source + ":" + lineNumber + ": a row of " + static_cast<long long>(length) +
                       " cells, more than " + maxRowLength);
                return false;
            }
            addRow(String(std::string_view(bytes.data() + position, length)));
            ++rowsRead;
        }
        if (end < size) {
            // CR LF, a lone CR and a lone LF each end one line.
            if (bytes[end] == '\n' || end + 1 == size || bytes[end + 1] != '\n')
                ++lineNumber;
            ++end;
        }
        position = end;
    }
    return true;
}

const String& LevelMap::getRow(int index) const
{
    static const String none;
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return none;
    return rows[static_cast<std::size_t>(index)];
}

char LevelMap::cellAt(int x, int y) const
{
    const long long column = static_cast<long long>(x) + 1;
    const long long row = static_cast<long long>(y) + 1;
    if (column < 0 || row < 0 || row >= static_cast<long long>(rows.size()))
        return ' ';
    const String& text = rows[static_cast<std::size_t>(row)];
    if (column >= text.length())
        return ' ';
    return text[static_cast<int>(column)];
}

String LevelMap::neighbourhood(int x, int y) const
{
    std::string cells;
    cells.reserve(9);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            cells.push_back(cellAt(x + dx, y + dy));
    return String(cells);
}

bool LevelMap::saveMap(const String& fileName) const
{
    std::string bytes;
    for (std::size_t index = 1; index + 1 < rows.size(); ++index) {
        const std::string& row = rows[index].getText();
        if (row.size() > 2)
            bytes.append(row, 1, row.size() - 2);
        bytes += "\r\n";
    }
    File file(fileName, 1);
    // The file layer counts a write of no bytes as a failure.
    if (!bytes.empty())
        file.write(bytes.data(), static_cast<unsigned>(bytes.size()));
    file.close();
    return !file.hasError();
}

void LevelMap::addObject(char c, int x, int y)
{
    if (!isObjectCell(c))
        return;
    if (c == 'W' || c == 'S') {
        // Two objects on the lower fields of the cell.
        objects.push_back({c, x, y + 1, x, y + 1, x, y + 1});
        objects.push_back({c, x + 1, y + 1, x + 1, y + 1, x + 1, y + 1});
        return;
    }
    Object object{c, x, y, x, y, x, y};
    const int cx = x / 2;
    const int cy = y / 2;
    if (c == 'h') {
        for (int k = 1; cellAt(cx - k, cy) == '\''; ++k)
            object.minX = 2 * (cx - k);
        for (int k = 1; cellAt(cx + k, cy) == '\''; ++k)
            object.maxX = 2 * (cx + k);
    } else if (c == 'v') {
        for (int k = 1; cellAt(cx, cy - k) == '!'; ++k)
            object.minY = 2 * (cy - k);
        for (int k = 1; cellAt(cx, cy + k) == '!'; ++k)
            object.maxY = 2 * (cy + k);
    }
    objects.push_back(object);
}

void LevelMap::clearObjects()
{
    objects.clear();
}

const LevelMap::Object& LevelMap::objectAt(int index) const
{
    static const Object none{' ', 0, 0, 0, 0, 0, 0};
    if (static_cast<unsigned>(index) >= objects.size()) {
        Log::log("LevelMap",
                 String("Object index ") + index + " is outside the list of " + static_cast<int>(objects.size()) +
                     " objects",
                 3);
        return none;
    }
    return objects[static_cast<std::size_t>(index)];
}

int LevelMap::getObjectX(int index) const
{
    return objectAt(index).x;
}

int LevelMap::getObjectY(int index) const
{
    return objectAt(index).y;
}

char LevelMap::getObjectChar(int index) const
{
    return objectAt(index).character;
}

int LevelMap::getObjectMinX(int index) const
{
    return objectAt(index).minX;
}

int LevelMap::getObjectMinY(int index) const
{
    return objectAt(index).minY;
}

int LevelMap::getObjectMaxX(int index) const
{
    return objectAt(index).maxX;
}

int LevelMap::getObjectMaxY(int index) const
{
    return objectAt(index).maxY;
}

} // namespace zel

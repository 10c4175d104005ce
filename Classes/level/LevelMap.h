#pragma once

#include <string>
#include <vector>

#include "foundation/String.h"

namespace zel {

class LevelGenerator;

// The character map a level is built from and the object cells found in it.
// After a load the map holds the source rows padded with blanks to the length
// of the longest, framed by a one-cell blank border on all four sides. Map
// coordinates count cells from the first one inside the border.
class LevelMap {
public:
    // Level texts and map files are outside input once players share levels.
    static constexpr int maxRows = 4096;
    static constexpr int maxRowLength = 4096;

    struct Object {
        char character = ' ';
        // Level fields of the object and of the range it spans.
        int x = 0;
        int y = 0;
        int minX = 0;
        int minY = 0;
        int maxX = 0;
        int maxY = 0;
    };

    LevelMap();

    // Each load replaces the map. False when the level is not to be built:
    // for a level text when no "CHECKSUM" closed a data section, for a map
    // file when it could not be read; for both past the bounds above. The map
    // then holds, framed, what was read.
    bool loadLevelText(const String& text, int& stage);
    // Lines end at CR or LF and empty lines are skipped; every other byte,
    // a zero byte too, is a cell.
    bool loadMapFile(const String& fileName);
    // The generator's rows 0 to 10, its last row repeated below its end; false
    // and nothing read when it has no rows.
    bool loadGenerator(const LevelGenerator& generator);

    // Empties the map; the object list stays.
    void reset();

    // Rows with their border.
    int getRowCount() const { return static_cast<int>(rows.size()); }
    const String& getRow(int index) const;
    // Cells per source row: the longest source row's length.
    int getWidth() const { return width; }

    // A blank outside the stored rows, (-1, -1) being the upper-left border corner.
    char cellAt(int x, int y) const;
    // The nine cells around map cell (x, y), row by row from the upper left.
    String neighbourhood(int x, int y) const;

    // The rows inside the border, each followed by CR LF.
    bool saveMap(const String& fileName) const;

    // Records the object cell c built at level field (x, y); other characters
    // record nothing. "h" and "v" span the rope or chain track they run on,
    // found in the map two fields per cell.
    void addObject(char c, int x, int y);
    void clearObjects();
    int getObjectCount() const { return static_cast<int>(objects.size()); }
    // An index outside the list logs and gives 0 (a blank for the character).
    int getObjectX(int index) const;
    int getObjectY(int index) const;
    char getObjectChar(int index) const;
    int getObjectMinX(int index) const;
    int getObjectMinY(int index) const;
    int getObjectMaxX(int index) const;
    int getObjectMaxY(int index) const;

private:
    void start();
    bool readMapLines(const std::string& bytes, const String& source);
    void addRow(const String& row);
    void frame();
    const Object& objectAt(int index) const;

    std::vector<String> rows;
    int width = 0;
    std::vector<Object> objects;
};

} // namespace zel

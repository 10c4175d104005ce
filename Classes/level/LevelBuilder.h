#pragma once

#include "foundation/Random.h"
#include "foundation/String.h"
#include "level/LevelMap.h"

namespace zel {

class LevelGenerator;

// Turns a character map into placed tiles and a list of object cells. Each
// map cell covers 2 x 2 level fields (cell mode 1); its tiles are chosen from
// the cell and its eight neighbours by fixed 3 x 3 patterns and looked up by
// name in the tile registry, the tile prefix first. Tiles placed by a build
// stay placed: the builder owns neither them nor the raster they stand on.
class LevelBuilder {
public:
    // tag is kept for the caller; no operation draws from the seeded generator.
    LevelBuilder(int tag, unsigned seed);
    virtual ~LevelBuilder();

    LevelBuilder(const LevelBuilder&) = delete;
    LevelBuilder& operator=(const LevelBuilder&) = delete;

    // Each build starts afresh at origin (0, 0) in cell mode 1, emptying the
    // map and the object list. False when nothing is built; the map then
    // holds, framed, what was read.

    // False when no "CHECKSUM" closed a data section or the map is larger
    // than a map may be. Sets the stage when "STAGE" is followed by a value,
    // built or not.
    bool buildFromLevelText(const String& text);
    // The generator's rows 0 to 10; false when it has no rows.
    bool buildFromGenerator(const LevelGenerator& generator);
    // A text map file as saveMap writes it; false when it cannot be read or
    // is larger than a map may be.
    bool buildFromMapFile(const String& fileName);

    // Origin, cursor and cell mode back to their start; the map emptied. The
    // object list, prefix, stage and gate toggle stay.
    void reset();
    // The map inside its border, CR LF after every row.
    bool saveMap(String fileName) const;
    void setTilePrefix(const String& prefix);
    void setOrigin(int x, int y);
    // Back to the origin's column, one cell down.
    void newLine();
    // 1: a map cell covers 2 x 2 fields; any other value: one field.
    void setCellMode(int mode);

    char cellAt(int x, int y) const;
    const LevelMap& getMap() const { return map; }
    int getStage() const { return stage; }
    int getTag() const { return tag; }
    int getCursorX() const { return cursorX; }
    int getCursorY() const { return cursorY; }

    // Records the object cell c built at level field (x, y); other characters
    // record nothing.
    void addObject(char c, int x, int y);
    void clearObjects();
    int getObjectCount() const;
    // An index outside the list logs and gives 0 (a blank for the character).
    int getObjectX(int index) const;
    int getObjectY(int index) const;
    char getObjectChar(int index) const;
    int getObjectMinX(int index) const;
    int getObjectMinY(int index) const;
    int getObjectMaxX(int index) const;
    int getObjectMaxY(int index) const;

    // "?" matches anything; a blank anything but a brick "+" or a ledge "-";
    // other characters only themselves. A neighbourhood shorter than nine
    // characters matches nothing.
    static bool matchPattern(const String& neighbourhood, const String& pattern);
    // The tile registered as prefix + name, else as name, at the cursor plus
    // (dx, dy); nothing when neither is registered.
    void placeTile(const String& name, int dx, int dy);
    // Places the tiles of one cell from its neighbourhood (nine characters,
    // row by row from the upper left) and moves the cursor to the next cell.
    void chooseTile(const String& neighbourhood);

private:
    void start();
    bool buildLoaded(bool loaded);
    int cellStep() const;
    void placeBrickPieces(const String& neighbourhood, bool ledge);
    void placeBridge(const String& neighbourhood, bool steel);
    void placeGlowingBridge(const String& neighbourhood);
    void placeRopeBridge(int firstPiece);
    void placeGate(const char* fill, const char* gate);

    Random random;
    int originX = 0;
    int originY = 0;
    int cursorX = 0;
    int cursorY = 0;
    String tilePrefix;
    int tag;
    int cellMode = 1;
    int stage = 0;
    bool gateToggle = false;
    // The character map and the object list.
    LevelMap map;
};

} // namespace zel

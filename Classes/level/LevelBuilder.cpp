/*
 * Each build entry point clears the old state, lets the map load one kind of source and then walks
 * the loaded map cell by cell. The cell's character is offered to the object list, and its 3 x 3
 * neighbourhood decides, through a chain of centre tests and the pattern tables, which named tiles
 * are placed. Tiles go to the cursor plus a small offset, and the cursor ties the steps together:
 * choosing a tile moves it right, a new line takes it back to the origin's column and down.
 * Prefix, stage and gate toggle carry over from one build to the next.
 */
#include "level/LevelBuilder.h"

#include <iterator>
#include <string_view>

#include "level/LevelGenerator.h"
#include "level/LevelObject.h"
#include "level/LevelTile.h"

namespace zel {
namespace {

// Index 4 is the cell itself, 1 the one above, 3 and 5 its left and right, 7 the one below. A
// blank in the pattern also accepts letters such as "w", so it means "no brick or ledge here"
// rather than "empty"; the bridge tables depend on this in their order.
bool matches(std::string_view neighbourhood, std::string_view pattern)
{
    if (neighbourhood.size() < 9 || pattern.size() < 9)
        return false;
    for (std::size_t i = 0; i < 9; ++i) {
        const char p = pattern[i];
        const char n = neighbourhood[i];
        if (p == '?')
            continue;
        if (p == ' ') {
            if (n == '+' || n == '-')
                return false;
        } else if (n != p) {
            return false;
        }
    }
    return true;
}

// In the patterns below "\?" is a plain "?", escaped where "??" would start
// a trigraph.

// One quarter of a brick or ledge cell: the first matching rule of a quarter
// places its piece; the quarters follow one another in table order.
struct QuarterRule {
    int dx;
    int dy;
    const char* pattern;
    const char* name;
};

// The upper left quarter looks only at cells 0, 1, 3 and 4, the upper right at 1, 2, 4 and 5, the
// lower two at 3, 4, 6, 7 and 4, 5, 7, 8. A brick between two bricks with blanks above and below,
// "   +++   ", gets BrickTop1, BrickTop2, BrickBottom1 and BrickBottom2.
const QuarterRule brickRules[] = {
    {0, 0, "++?++????", "BrickCenter"},
    {0, 0, "-+?++????", "BrickCenter"},
    {0, 0, "+-?++????", "BrickCenter"},
    {0, 0, "--?++????", "BrickCenter"},
    {0, 0, "? ? +????", "BrickTopLeft"},
    {0, 0, "? ?-+????", "BrickTopLeft"},
    {0, 0, "? ?++????", "BrickTop1"},
    {0, 0, " +?++????", "BrickConjunctionTopLeft"},
    {0, 0, " -?++????", "BrickConjunctionTopLeft"},
    {0, 0, "?+? +????", "BrickLeft"},
    {0, 0, " -? +????", "BrickLeft"},
    {0, 0, " +?-+????", "BrickLeft"},
    {0, 0, " -?-+????", "BrickLeft"},

    {1, 0, "?++?++???", "BrickCenter"},
    {1, 0, "?+-?++???", "BrickCenter"},
    {1, 0, "?-+?++???", "BrickCenter"},
    {1, 0, "?--?++???", "BrickCenter"},
    {1, 0, "? ??+ ???", "BrickTopRight"},
    {1, 0, "? ??+-???", "BrickTopRight"},
    {1, 0, "? ??++???", "BrickTop2"},
    {1, 0, "?+ ?++???", "BrickConjunctionTopRight"},
    {1, 0, "?- ?++???", "BrickConjunctionTopRight"},
    {1, 0, "?+??+ ???", "BrickRight"},
    {1, 0, "?- ?+ ???", "BrickRight"},
    {1, 0, "?+ ?+-???", "BrickRight"},
    {1, 0, "?- ?+-???", "BrickRight"},

    {0, 1, "???++?++?", "BrickCenter"},
    {0, 1, "??? +?? ?", "BrickBottomLeft"},
    {0, 1, "???++?? ?", "BrickBottom1"},
    {0, 1, "???++? +?", "BrickConjunctionBottomLeft"},
    {0, 1, "??\?-+??+?", "BrickConjunctionTopLeft"},
    {0, 1, "??? +??+?", "BrickLeft"},

    {1, 1, "????++?++", "BrickCenter"},
    {1, 1, "????+ ? ?", "BrickBottomRight"},
    {1, 1, "????++? ?", "BrickBottom2"},
    {1, 1, "????++?+ ", "BrickConjunctionBottomRight"},
    {1, 1, "????+-?+?", "BrickConjunctionTopRight"},
    {1, 1, "????+ ?+?", "BrickRight"},
};

// A ledge fills only the lower half of its cell.
const QuarterRule ledgeRules[] = {
    {0, 1, "??? -????", "BrickTopLeft"},
    {0, 1, "??\?--????", "BrickTop1"},
    {0, 1, "???+-????", "BrickTop1"},

    {1, 1, "???\?- ???", "BrickTopRight"},
    {1, 1, "???\?--???", "BrickTop2"},
    {1, 1, "???\?-+???", "BrickTop2"},
};

// A bridge's left and right piece on the lower fields, by what lies beside
// it; a "W" counts as wooden bridge.
struct BridgeRule {
    const char* pattern;
    const char* left;
    const char* right;
};

const BridgeRule woodenRules[] = {
    {"???www???", "WoodenBridgeCenter", "WoodenBridgeCenter"},
    {"???Www???", "WoodenBridgeCenter", "WoodenBridgeCenter"},
    {"???wwW???", "WoodenBridgeCenter", "WoodenBridgeCenter"},
    {"???+ww???", "WoodenBridgeLeft", "WoodenBridgeCenter"},
    {"???+wW???", "WoodenBridgeLeft", "WoodenBridgeCenter"},
    {"???ww+???", "WoodenBridgeCenter", "WoodenBridgeRight"},
    {"???Ww+???", "WoodenBridgeCenter", "WoodenBridgeRight"},
    {"???ww ???", "WoodenBridgeCenter", "WoodenBridgeRight"},
    {"???Ww ???", "WoodenBridgeCenter", "WoodenBridgeRight"},
    {"??? ww???", "WoodenBridgeLeft", "WoodenBridgeCenter"},
    {"??? wW???", "WoodenBridgeLeft", "WoodenBridgeCenter"},
    {"??? w ???", "WoodenBridgeLeft", "WoodenBridgeRight"},
    {"?????????", "WoodenBridgeCenter", "WoodenBridgeCenter"},
};

// Ordered like the wooden table and for the same reason. With a brick on the left and more steel
// on the right, "+ss", the second rule gives SteelBridgeLeft and SteelBridgeCenter.
const BridgeRule steelRules[] = {
    {"???sss???", "SteelBridgeCenter", "SteelBridgeCenter"},
    {"???+ss???", "SteelBridgeLeft", "SteelBridgeCenter"},
    {"???ss+???", "SteelBridgeCenter", "SteelBridgeRight"},
    {"???ss ???", "SteelBridgeCenter", "SteelBridgeRight"},
    {"??? ss???", "SteelBridgeLeft", "SteelBridgeCenter"},
    {"??? s ???", "SteelBridgeLeft", "SteelBridgeRight"},
    {"?????????", "SteelBridgeCenter", "SteelBridgeCenter"},
};

} // namespace

LevelBuilder::LevelBuilder(int builderTag, unsigned seed) : random(seed), tag(builderTag)
{
}

LevelBuilder::~LevelBuilder() = default;

void LevelBuilder::reset()
{
    originX = 0;
    originY = 0;
    cursorX = 0;
    cursorY = 0;
    cellMode = 1;
    map.reset();
}

void LevelBuilder::start()
{
    reset();
    // reset() leaves the object list as it is, so the list needs its own clearing.
    map.clearObjects();
}

bool LevelBuilder::buildFromLevelText(const String& text)
{
    // Has to come before the load, since it empties the map that the load fills.
    start();
    return buildLoaded(map.loadLevelText(text, stage));
}

bool LevelBuilder::buildFromGenerator(const LevelGenerator& generator)
{
    start();
    return buildLoaded(map.loadGenerator(generator));
}

bool LevelBuilder::buildFromMapFile(const String& fileName)
{
    start();
    return buildLoaded(map.loadMapFile(fileName));
}

// Every cell inside the border once, row by row; a row of no cells still
// moves the cursor down.
bool LevelBuilder::buildLoaded(bool loaded)
{
    if (!loaded)
        return false;
    // The count includes a border row at the top and one at the bottom: 12 rows give 10 passes.
    const int rows = map.getRowCount() - 2;
    const int width = map.getWidth();
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            // The object is recorded first, while the cursor still stands on this cell; chooseTile
            // moves it on. In a build, cell (3, 2) is recorded at field (6, 4).
            map.addObject(map.cellAt(x, y), cursorX, cursorY);
            chooseTile(map.neighbourhood(x, y));
        }
        newLine();
    }
    return true;
}

bool LevelBuilder::saveMap(String fileName) const
{
    return map.saveMap(fileName);
}

void LevelBuilder::setTilePrefix(const String& prefix)
{
    tilePrefix = prefix;
}

// The cursor jumps along with the origin. A build sets both back to 0 first, so an origin set here
// counts only for tiles placed by direct calls afterwards.
void LevelBuilder::setOrigin(int x, int y)
{
    originX = x;
    cursorX = x;
    originY = y;
    cursorY = y;
}

int LevelBuilder::cellStep() const
{
    return cellMode == 1 ? 2 : 1;
}

void LevelBuilder::newLine()
{
    cursorX = originX;
    cursorY += cellStep();
}

void LevelBuilder::setCellMode(int mode)
{
    cellMode = mode;
}

char LevelBuilder::cellAt(int x, int y) const
{
    return map.cellAt(x, y);
}

void LevelBuilder::addObject(char c, int x, int y)
{
    map.addObject(c, x, y);
}

void LevelBuilder::clearObjects()
{
    map.clearObjects();
}

int LevelBuilder::getObjectCount() const
{
    return map.getObjectCount();
}

int LevelBuilder::getObjectX(int index) const
{
    return map.getObjectX(index);
}

int LevelBuilder::getObjectY(int index) const
{
    return map.getObjectY(index);
}

char LevelBuilder::getObjectChar(int index) const
{
    return map.getObjectChar(index);
}

int LevelBuilder::getObjectMinX(int index) const
{
    return map.getObjectMinX(index);
}

int LevelBuilder::getObjectMinY(int index) const
{
    return map.getObjectMinY(index);
}

int LevelBuilder::getObjectMaxX(int index) const
{
    return map.getObjectMaxX(index);
}

int LevelBuilder::getObjectMaxY(int index) const
{
    return map.getObjectMaxY(index);
}

bool LevelBuilder::matchPattern(const String& neighbourhood, const String& pattern)
{
    return matches(neighbourhood.getText(), pattern.getText());
}

void LevelBuilder::placeTile(const String& name, int dx, int dy)
{
    // With the prefix "w3_" the name "Rope" is tried as "w3_Rope" and then as "Rope", so a
    // prefixed set needs to register only the tiles that differ.
    LevelTile* tile = LevelTile::getTile(tilePrefix + name);
    if (tile == nullptr)
        tile = LevelTile::getTile(name);
    // An unregistered name leaves its field without this tile and logs nothing here; the rest of
    // the cell is still placed.
    if (tile == nullptr)
        return;
    const int fieldX = cursorX + dx;
    const int fieldY = cursorY + dy;
    const LevelObject* object = tile->getLevelObject();
    // One brick object stands on every brick field; a tile of one dynamic
    // position moves to the latest field it is placed on.
    if (object != nullptr && object->hasMultiplePlacements())
        tile->placeAtField(fieldX, fieldY);
    else
        tile->setPositionToField(fieldX, fieldY, 0.0f, 0.0f);
}

// The first test that fits decides the tiles. Patterns that are "?" except in the middle look at
// the cell's own character alone, so their order is free; only tests that share a centre
// character, or use a blank, depend on their place.
void LevelBuilder::chooseTile(const String& neighbourhood)
{
    const std::string_view cells = neighbourhood.getText();
    const auto is = [cells](const char* pattern) { return matches(cells, pattern); };

    if (is("????~????")) {
        const char* lightning = tilePrefix == "w3_" ? "LightningRed" : "LightningBright";
        placeTile(lightning, 0, 1);
        placeTile(lightning, 1, 1);
    } else if (is("?+??|????")) {
        // A brick above makes the spikes hang down. This test must precede the plain "|" one,
        // which fits the same cell.
        placeTile("SpikesDownwards", 0, 0);
    } else if (is("????|????")) {
        placeTile("SpikesUpwards", 0, 0);
    } else if (is("????\\????")) {
        placeRopeBridge(1);
    } else if (is("????_????")) {
        placeRopeBridge(3);
    } else if (is("???\?/????")) {
        placeRopeBridge(5);
    } else if (is("????E????")) {
        placeGate("Gate1Fill", "Gate1");
    } else if (is("????M????")) {
        placeGate("Gate2Fill", "Gate2");
    } else if (is("????T????")) {
        if (gateToggle)
            placeGate("Gate3FillOther", "Gate3Other");
        else
            placeGate("Gate3Fill", "Gate3");
        // The toggle alternates the two looks from one "T" to the next. It is not reset by a
        // build, so after a map with an odd number of them the next map starts with the other
        // look.
        gateToggle = !gateToggle;
    } else if (is("????g????") || is("????G????") || is("????Q????")) {
        placeGlowingBridge(neighbourhood);
    } else if (is("????w????")) {
        placeBridge(neighbourhood, false);
    } else if (is("????s????")) {
        placeBridge(neighbourhood, true);
    } else if (is("???\?!????") || is("????v????")) {
        placeTile("ChainsLeft", 0, 0);
        placeTile("ChainsRight", 1, 0);
        placeTile("ChainsLeft", 0, 1);
        placeTile("ChainsRight", 1, 1);
    } else if (is("???\?'????") || is("????h????")) {
        placeTile("Rope", 0, 0);
        placeTile("Rope", 1, 0);
    } else if (is("???? ????")) {
        // Neither brick nor ledge: no tile.
    } else if (is("????+????")) {
        // The blank test above takes every character but "+" and "-", so only these two get this
        // far.
        placeBrickPieces(neighbourhood, false);
    } else if (is("???\?-????")) {
        placeBrickPieces(neighbourhood, true);
    }

    // Chains hanging onto a brick end on its top.
    if (is("?!??+????")) {
        // Tested apart from the chain above, because the cell itself is a "+" and has already
        // taken the brick branch; the ends are added to its brick pieces.
        placeTile("ChainsLeftEnd", 0, 0);
        placeTile("ChainsRightEnd", 1, 0);
    }
    // Moves on even when the cell got no tile; otherwise all later cells of the row would shift
    // left.
    cursorX += cellStep();
}

void LevelBuilder::placeBrickPieces(const String& neighbourhood, bool ledge)
{
    const QuarterRule* begin = ledge ? std::begin(ledgeRules) : std::begin(brickRules);
    const QuarterRule* end = ledge ? std::end(ledgeRules) : std::end(brickRules);
    // Indexed by dy, then dx. Once a quarter has its piece, its remaining rules are skipped; a
    // quarter without a fitting rule stays bare, as the upper half of a ledge does.
    bool decided[2][2] = {};
    for (const QuarterRule* rule = begin; rule != end; ++rule) {
        bool& done = decided[rule->dy][rule->dx];
        if (!done && matches(neighbourhood.getText(), rule->pattern)) {
            placeTile(rule->name, rule->dx, rule->dy);
            done = true;
        }
    }
}

void LevelBuilder::placeBridge(const String& neighbourhood, bool steel)
{
    // chooseTile gets here only after a pattern has matched, which takes nine characters. A
    // shorter text would not match even the last rule, and the loop would run off the table.
    const BridgeRule* rule = steel ? std::begin(steelRules) : std::begin(woodenRules);
    // The last rule matches every neighbourhood of nine.
    while (!matches(neighbourhood.getText(), rule->pattern))
        ++rule;
    placeTile(rule->left, 0, 1);
    placeTile(rule->right, 1, 1);
}

// Lit rows cycle through four variants by the field row, so bridges on
// neighbouring rows differ; a negative row that is no multiple of 4 has none.
void LevelBuilder::placeGlowingBridge(const String& neighbourhood)
{
    const std::string_view cells = neighbourhood.getText();
    for (int r = 0; r < 2; ++r) {
        // "g" lights the lower field row of the cell, "G" the upper and "Q" both.
        const bool lit = (matches(cells, "????g????") && r == 1) || (matches(cells, "????G????") && r == 0) ||
                         matches(cells, "????Q????");
        if (!lit)
            continue;
        // In a build the cursor's row is even, so an upper row gets variant 1 or 3 and a lower one
        // 2 or 4: with the cursor at row 4, the lower row is 5, the remainder 1 and the variant 2.
        const int s = r + cursorY;
        const int remainder = s % 4;
        // In C++ the remainder takes the sign of the row: -3 % 4 is -3 and is skipped, while -4 %
        // 4 is 0 and gets variant 1.
        if (remainder < 0)
            continue;
        const int variant = remainder + 1;
        placeTile(String("GlowingBridge") + variant, 0, r);
        placeTile(String("GlowingBridge") + variant, 1, r);
        placeTile(String("GlowingBridgeGlow") + variant, 0, r);
        placeTile(String("GlowingBridgeGlow") + variant, 1, r);
    }
}

// Each shape uses two numbered pieces, one per column: 1 and 2 for a backslash, 3 and 4 for "_", 5
// and 6 for "/". The "T" part goes to the upper field, "B" and "F" share the lower one.
void LevelBuilder::placeRopeBridge(int firstPiece)
{
    const String left = String("RopeBridge") + firstPiece;
    // The parentheses matter: without them the number and the 1 would be appended one after the
    // other, instead of their sum.
    const String right = String("RopeBridge") + (firstPiece + 1);
    placeTile(left + "T", 0, 0);
    placeTile(left + "B", 0, 1);
    placeTile(left + "F", 0, 1);
    placeTile(right + "T", 1, 0);
    placeTile(right + "B", 1, 1);
    placeTile(right + "F", 1, 1);
}

void LevelBuilder::placeGate(const char* fill, const char* gate)
{
    placeTile(fill, 0, 1);
    placeTile(gate, 0, 1);
}

} // namespace zel

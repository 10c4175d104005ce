/*
 * Checks how a level builder turns characters into tile placements, object records and cursor
 * moves. Stub tiles take the names of the builder's pieces and write each placement into one list
 * owned by the fixture, so a test clears that list, drives a builder and compares the strings in
 * order. A cell is one character and, in the usual cell mode, covers two by two fields. Its pieces
 * are chosen from a string of nine characters, read row by row with the cell itself at index 4.
 * The earlier tests feed such neighbourhoods directly, the later ones build whole level texts, map
 * files and a generator's rows.
 */
#include "level/LevelBuilder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelRaster.h"
#include "level/LevelTile.h"
#include "platform/TestSupport.h"
#include "LevelBuilderTestSupport.h"
#include "LevelGeneratorTestSupport.h"
#include "LevelTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::logged;
using zel::LevelBuilder;
using zel::String;
using Placements = std::vector<std::string>;
using namespace std::string_literals;

// A tile that notes where the builder puts it: "Name x,y" for one more fixed
// placement, "Name moved to x,y +ox,oy" for a tile of one dynamic position.
class StubTile : public zel::LevelTile {
public:
    // The list is held by reference, so it must outlive the stub. The name goes to the base class,
    // under which the builder finds the tile, and is kept again as a std::string for the notes.
    StubTile(zel::LevelRaster* raster, const std::string& name, Placements& placements, bool multiple)
        : LevelTile(raster, String(name), 0, multiple, 0, 0.0f, 0.0f), name(name), placements(placements)
    {
    }
    void placeAtField(int x, int y) override
    {
        // The coordinates are fields, not cells: the second cell of a row starts at x 2 in cell
        // mode 1.
        placements.push_back(name + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void setPositionToField(int x, int y, float offsetX, float offsetY) override
    {
        // The offsets are cut to whole numbers, so an offset of 0.5 would read as 0 here.
        placements.push_back(name + " moved to " + std::to_string(x) + "," + std::to_string(y) + " +" +
                             std::to_string(static_cast<int>(offsetX)) + "," +
                             std::to_string(static_cast<int>(offsetY)));
    }

private:
    std::string name;
    // Shared by all stubs of a fixture, which is what makes the order of placements across
    // different tiles visible.
    Placements& placements;
};

// Every tile the builder names, as stubs that stand on many fields.
class LevelBuilderTest : public testing::Test {
protected:
    // Registers one stub per builder piece before a test body runs, so that the builders made
    // there find a tile for the plain names. The log lines of the constructors are captured to
    // keep them out of the test output.
    LevelBuilderTest()
    {
        logged([&] {
            for (const leveltest::BuilderPiece& piece : leveltest::builderPieces())
                stubs.emplace_back(new StubTile(&raster, piece.name, placements, true));
        });
    }
    // A tile of many placements warns as it goes.
    ~LevelBuilderTest() override
    {
        // Emptied by hand because the members would otherwise be destroyed after this body,
        // outside the log capture. The extra stubs go first, in the reverse order of registration.
        logged([&] {
            extra.clear();
            stubs.clear();
        });
    }

    // One more stub, registered over any tile of its name.
    void registerStub(const std::string& name, bool multiple)
    {
        // The last argument picks the way of placing: true notes "Name x,y", false "Name moved to
        // x,y +ox,oy". The stub stays registered until extra is cleared.
        logged([&] { extra.emplace_back(new StubTile(&raster, name, placements, multiple)); });
    }

    // The placements one cell gets, built by a fresh builder at field row y.
    Placements cell(const std::string& neighbourhood, int y = 0, const char* prefix = "")
    {
        // A new builder per call matters because some state outlives a cell: the cursor moves on
        // and the third gate alternates. With a reused builder the result would depend on the rows
        // of the table before it.
        LevelBuilder builder(0, 1);
        builder.setTilePrefix(prefix);
        builder.setOrigin(0, y);
        placements.clear();
        builder.chooseTile(String(neighbourhood));
        // Checked for every neighbourhood, including those that place nothing or are too short:
        // the cursor always goes one cell, or two fields, to the right and stays on its row.
        EXPECT_EQ(builder.getCursorX(), 2) << neighbourhood;
        EXPECT_EQ(builder.getCursorY(), y) << neighbourhood;
        return placements;
    }

    // The order of these members counts. They are built from the top down and destroyed from the
    // bottom up, so the raster and the list that the stubs point to exist for as long as any stub
    // does.
    leveltest::RegisteredTiles atlas;
    zel::LevelRaster raster;
    Placements placements;
    std::vector<std::unique_ptr<StubTile>> stubs;
    std::vector<std::unique_ptr<StubTile>> extra;
};

// Pins down the pattern language the rules are written in. A question mark accepts any character,
// a blank accepts anything but '+' and '-', and other characters stand for themselves. A text
// shorter than nine characters matches nothing, not even nine question marks.
TEST(LevelBuilderMatchTest, BlanksRefuseOnlyBricksAndLedges)
{
    struct Case {
        // A std::string rather than a char pointer, because one row holds a zero byte that would
        // otherwise end the text after four characters.
        std::string neighbourhood;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"+-~|x\\ 'Q", "?????????", true},
        {"+-~|x\\ 'Q", "+-~|x\\ 'Q", true},
        {"xyz~\0!'hQ"s, "         ", true},
        {"    +    ", "         ", false},
        {"       - ", "         ", false},
        {"    +    ", "????+????", true},
        {"    -    ", "????+????", false},
        {"    +    ", "???\?-????", false},
        // Only the first nine characters count.
        {"    +    +", "????+????", true},
        {"    +   ", "????+????", false},
        {"", "?????????", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelBuilder::matchPattern(String(c.neighbourhood), String(c.pattern)), c.matches)
            << "'" << c.neighbourhood << "' against '" << c.pattern << "'";
}

// One row per cell rule and per bridge rule, in the order they are tried.
TEST_F(LevelBuilderTest, EachCellRulePlacesItsPiecesInOrder)
{
    // Each row is given to cell() with the default prefix, and the whole list is compared. A
    // missing piece, an extra one or a different order fails the row.
    struct Case {
        const char* what;
        // Index 4 is the cell, 1 the cell above, 3 the left, 5 the right and 7 the one below. In "
        // +  |    " the '+' at index 1 is therefore a brick above the spikes, which turns them
        // downwards.
        std::string neighbourhood;
        // The field row of the cell's upper half. It matters for the glowing bridges, whose
        // variant follows the row: the expected numbers fit the remainder of the row by 4, plus 1.
        // Rows 6 and 7 give variants 3 and 4, row -4 gives 1. The remainder keeps its sign in C++,
        // so rows -3 and -1 give -2 and 0, for which no piece exists.
        int y;
        Placements expected;
    };
    // Wooden and steel bridges lie on the lower field row, one piece per half, with the neighbours
    // at index 3 and 5 deciding between an end and a centre. A plank between two bricks fits no
    // rule and falls back to two centres. 'W' counts as wood for its neighbours, as in "   Ww
    // ", yet a 'W' cell itself places nothing; 'S' does not count as steel, so "   Ss    " gives a
    // left and a right end.
    const Case cases[] = {
        {"lightning", "    ~    ", 0, {"LightningBright 0,1", "LightningBright 1,1"}},
        {"spikes under a brick", " +  |    ", 0, {"SpikesDownwards 0,0"}},
        {"spikes under a ledge", " -  |    ", 0, {"SpikesUpwards 0,0"}},
        {"spikes", "    |    ", 0, {"SpikesUpwards 0,0"}},
        {"rope bridge 1 and 2",
         "    \\    ",
         0,
         {"RopeBridge1T 0,0", "RopeBridge1B 0,1", "RopeBridge1F 0,1", "RopeBridge2T 1,0", "RopeBridge2B 1,1",
          "RopeBridge2F 1,1"}},
        {"rope bridge 3 and 4",
         "    _    ",
         0,
         {"RopeBridge3T 0,0", "RopeBridge3B 0,1", "RopeBridge3F 0,1", "RopeBridge4T 1,0", "RopeBridge4B 1,1",
          "RopeBridge4F 1,1"}},
        {"rope bridge 5 and 6",
         "    /    ",
         0,
         {"RopeBridge5T 0,0", "RopeBridge5B 0,1", "RopeBridge5F 0,1", "RopeBridge6T 1,0", "RopeBridge6B 1,1",
          "RopeBridge6F 1,1"}},
        {"gate 1", "    E    ", 0, {"Gate1Fill 0,1", "Gate1 0,1"}},
        {"gate 2", "    M    ", 0, {"Gate2Fill 0,1", "Gate2 0,1"}},
        {"gate 3, first", "    T    ", 0, {"Gate3Fill 0,1", "Gate3 0,1"}},
        {"glowing both rows at 6",
         "    Q    ",
         6,
         {"GlowingBridge3 0,6", "GlowingBridge3 1,6", "GlowingBridgeGlow3 0,6", "GlowingBridgeGlow3 1,6",
          "GlowingBridge4 0,7", "GlowingBridge4 1,7", "GlowingBridgeGlow4 0,7", "GlowingBridgeGlow4 1,7"}},
        {"glowing lower row at 6",
         "    g    ",
         6,
         {"GlowingBridge4 0,7", "GlowingBridge4 1,7", "GlowingBridgeGlow4 0,7", "GlowingBridgeGlow4 1,7"}},
        {"glowing upper row at 6",
         "    G    ",
         6,
         {"GlowingBridge3 0,6", "GlowingBridge3 1,6", "GlowingBridgeGlow3 0,6", "GlowingBridgeGlow3 1,6"}},
        {"glowing rows at 0",
         "    Q    ",
         0,
         {"GlowingBridge1 0,0", "GlowingBridge1 1,0", "GlowingBridgeGlow1 0,0", "GlowingBridgeGlow1 1,0",
          "GlowingBridge2 0,1", "GlowingBridge2 1,1", "GlowingBridgeGlow2 0,1", "GlowingBridgeGlow2 1,1"}},
        {"glowing at -4: row -3 has no variant",
         "    Q    ",
         -4,
         {"GlowingBridge1 0,-4", "GlowingBridge1 1,-4", "GlowingBridgeGlow1 0,-4", "GlowingBridgeGlow1 1,-4"}},
        {"glowing upper row at -1", "    G    ", -1, {}},
        {"glowing at -1: row 0 only",
         "    Q    ",
         -1,
         {"GlowingBridge1 0,0", "GlowingBridge1 1,0", "GlowingBridgeGlow1 0,0", "GlowingBridgeGlow1 1,0"}},
        {"wooden www", "   www   ", 0, {"WoodenBridgeCenter 0,1", "WoodenBridgeCenter 1,1"}},
        {"wooden Www", "   Www   ", 0, {"WoodenBridgeCenter 0,1", "WoodenBridgeCenter 1,1"}},
        {"wooden wwW", "   wwW   ", 0, {"WoodenBridgeCenter 0,1", "WoodenBridgeCenter 1,1"}},
        {"wooden +ww", "   +ww   ", 0, {"WoodenBridgeLeft 0,1", "WoodenBridgeCenter 1,1"}},
        {"wooden +wW", "   +wW   ", 0, {"WoodenBridgeLeft 0,1", "WoodenBridgeCenter 1,1"}},
        {"wooden ww+", "   ww+   ", 0, {"WoodenBridgeCenter 0,1", "WoodenBridgeRight 1,1"}},
        {"wooden Ww+", "   Ww+   ", 0, {"WoodenBridgeCenter 0,1", "WoodenBridgeRight 1,1"}},
        {"wooden ww_", "   ww    ", 0, {"WoodenBridgeCenter 0,1", "WoodenBridgeRight 1,1"}},
        {"wooden Ww_", "   Ww    ", 0, {"WoodenBridgeCenter 0,1", "WoodenBridgeRight 1,1"}},
        {"wooden _ww", "    ww   ", 0, {"WoodenBridgeLeft 0,1", "WoodenBridgeCenter 1,1"}},
        {"wooden _wW", "    wW   ", 0, {"WoodenBridgeLeft 0,1", "WoodenBridgeCenter 1,1"}},
        {"wooden _w_", "    w    ", 0, {"WoodenBridgeLeft 0,1", "WoodenBridgeRight 1,1"}},
        {"wooden xwx counts as blanks", "xxxxwxxxx", 0, {"WoodenBridgeLeft 0,1", "WoodenBridgeRight 1,1"}},
        {"wooden +w+ matches none", "   +w+   ", 0, {"WoodenBridgeCenter 0,1", "WoodenBridgeCenter 1,1"}},
        {"wooden -w- matches none", "   -w-   ", 0, {"WoodenBridgeCenter 0,1", "WoodenBridgeCenter 1,1"}},
        {"steel sss", "   sss   ", 0, {"SteelBridgeCenter 0,1", "SteelBridgeCenter 1,1"}},
        {"steel +ss", "   +ss   ", 0, {"SteelBridgeLeft 0,1", "SteelBridgeCenter 1,1"}},
        {"steel ss+", "   ss+   ", 0, {"SteelBridgeCenter 0,1", "SteelBridgeRight 1,1"}},
        {"steel ss_", "   ss    ", 0, {"SteelBridgeCenter 0,1", "SteelBridgeRight 1,1"}},
        {"steel _ss", "    ss   ", 0, {"SteelBridgeLeft 0,1", "SteelBridgeCenter 1,1"}},
        {"steel _s_", "    s    ", 0, {"SteelBridgeLeft 0,1", "SteelBridgeRight 1,1"}},
        {"steel +s+ matches none", "   +s+   ", 0, {"SteelBridgeCenter 0,1", "SteelBridgeCenter 1,1"}},
        {"steel Ss_: a W or S is no steel", "   Ss    ", 0, {"SteelBridgeLeft 0,1", "SteelBridgeRight 1,1"}},
        {"chains", "    !    ", 0, {"ChainsLeft 0,0", "ChainsRight 1,0", "ChainsLeft 0,1", "ChainsRight 1,1"}},
        {"chain runner", "    v    ", 0, {"ChainsLeft 0,0", "ChainsRight 1,0", "ChainsLeft 0,1", "ChainsRight 1,1"}},
        {"rope", "    '    ", 0, {"Rope 0,0", "Rope 1,0"}},
        {"rope runner", "    h    ", 0, {"Rope 0,0", "Rope 1,0"}},
        {"blank among bricks", "++++ ++++", 0, {}},
        {"object cell W", "   wWw   ", 0, {}},
        {"other character", "++++1++++", 0, {}},
        {"lone brick",
         "    +    ",
         0,
         {"BrickTopLeft 0,0", "BrickTopRight 1,0", "BrickBottomLeft 0,1", "BrickBottomRight 1,1"}},
        {"brick inside bricks",
         "+++++++++",
         0,
         {"BrickCenter 0,0", "BrickCenter 1,0", "BrickCenter 0,1", "BrickCenter 1,1"}},
        {"brick between ledges", "   -+-   ", 0, {"BrickTopLeft 0,0", "BrickTopRight 1,0"}},
        {"chains end on a brick",
         " !  +    ",
         0,
         {"BrickTopLeft 0,0", "BrickTopRight 1,0", "BrickBottomLeft 0,1", "BrickBottomRight 1,1",
          "ChainsLeftEnd 0,0", "ChainsRightEnd 1,0"}},
        {"no chain ends above a ledge", " !  -    ", 0, {"BrickTopLeft 0,1", "BrickTopRight 1,1"}},
        {"ledge between bricks", "   +-+   ", 0, {"BrickTop1 0,1", "BrickTop2 1,1"}},
        {"ledge", "    -    ", 0, {"BrickTopLeft 0,1", "BrickTopRight 1,1"}},
        {"eight characters", "    +   ", 0, {}},
    };
    // The description is printed on failure, since many neighbourhoods differ by a single
    // character.
    for (const Case& c : cases)
        EXPECT_EQ(cell(c.neighbourhood, c.y), c.expected) << c.what;
}

// One row per quarter rule of a brick and of a ledge: the piece each
// quarter gets, the first rule of its list that matches deciding.
TEST_F(LevelBuilderTest, EachQuarterOfABrickOrLedgeGetsTheFirstMatchingPiece)
{
    // Looks at one field of the cell at a time, so a failing row names the quarter at fault
    // instead of a list of up to four pieces.
    struct Case {
        std::string neighbourhood;
        // The field within the cell: dx 0 is the left half and 1 the right, dy 0 the upper half
        // and 1 the lower.
        int dx, dy;
        // Null means that no rule of the quarter matches and its field stays empty.
        const char* piece;
    };
    // For the upper left quarter the cells above, to the left and on the diagonal decide. A brick
    // to the left alone gives BrickTop1, one above as well gives BrickConjunctionTopLeft, and with
    // the diagonal filled too, as in "++ ++    ", it becomes BrickCenter. "++ -+    " has the
    // diagonal brick but a ledge to the left, which no rule covers. A ledge fills the lower half
    // only, hence dy 1 in its rows.
    const Case cases[] = {
        {"++ ++    ", 0, 0, "BrickCenter"},
        {"-+ ++    ", 0, 0, "BrickCenter"},
        {"+- ++    ", 0, 0, "BrickCenter"},
        {"-- ++    ", 0, 0, "BrickCenter"},
        {"    +    ", 0, 0, "BrickTopLeft"},
        {"   -+    ", 0, 0, "BrickTopLeft"},
        {"   ++    ", 0, 0, "BrickTop1"},
        {" + ++    ", 0, 0, "BrickConjunctionTopLeft"},
        {" - ++    ", 0, 0, "BrickConjunctionTopLeft"},
        {"++  +    ", 0, 0, "BrickLeft"},
        {" -  +    ", 0, 0, "BrickLeft"},
        {" + -+    ", 0, 0, "BrickLeft"},
        {" - -+    ", 0, 0, "BrickLeft"},
        {"++ -+    ", 0, 0, nullptr},

        {" ++ ++   ", 1, 0, "BrickCenter"},
        {" +- ++   ", 1, 0, "BrickCenter"},
        {" -+ ++   ", 1, 0, "BrickCenter"},
        {" -- ++   ", 1, 0, "BrickCenter"},
        {"    +    ", 1, 0, "BrickTopRight"},
        {"    +-   ", 1, 0, "BrickTopRight"},
        {"    ++   ", 1, 0, "BrickTop2"},
        {" +  ++   ", 1, 0, "BrickConjunctionTopRight"},
        {" -  ++   ", 1, 0, "BrickConjunctionTopRight"},
        {" ++ +    ", 1, 0, "BrickRight"},
        {" -  +    ", 1, 0, "BrickRight"},
        {" +  +-   ", 1, 0, "BrickRight"},
        {" -  +-   ", 1, 0, "BrickRight"},
        {" ++ +-   ", 1, 0, nullptr},

        {"   ++ ++ ", 0, 1, "BrickCenter"},
        {"    +    ", 0, 1, "BrickBottomLeft"},
        {"   ++    ", 0, 1, "BrickBottom1"},
        {"   ++  + ", 0, 1, "BrickConjunctionBottomLeft"},
        {"   -+  + ", 0, 1, "BrickConjunctionTopLeft"},
        {"    +  + ", 0, 1, "BrickLeft"},
        {"   -+    ", 0, 1, nullptr},

        {"    ++ ++", 1, 1, "BrickCenter"},
        {"    +    ", 1, 1, "BrickBottomRight"},
        {"    ++   ", 1, 1, "BrickBottom2"},
        {"    ++ + ", 1, 1, "BrickConjunctionBottomRight"},
        {"    +- + ", 1, 1, "BrickConjunctionTopRight"},
        {"    +  + ", 1, 1, "BrickRight"},
        {"    +-   ", 1, 1, nullptr},

        {"    -    ", 0, 1, "BrickTopLeft"},
        {"   --    ", 0, 1, "BrickTop1"},
        {"   +-    ", 0, 1, "BrickTop1"},
        {"    -    ", 1, 1, "BrickTopRight"},
        {"    --   ", 1, 1, "BrickTop2"},
        {"    -+   ", 1, 1, "BrickTop2"},
    };
    for (const Case& c : cases) {
        // The leading blank belongs to the ending that is searched for: it makes the whole x
        // number match and, once cut off, leaves the bare piece name.
        const std::string field = " " + std::to_string(c.dx) + "," + std::to_string(c.dy);
        // Collects all pieces on the field rather than stopping at the first, so two pieces laid
        // over each other fail as well. The size test comes first because the subtraction after it
        // is unsigned and would wrap around for a shorter text.
        Placements onField;
        for (const std::string& placement : cell(c.neighbourhood))
            if (placement.size() > field.size() && placement.compare(placement.size() - field.size(), field.size(),
                                                                     field) == 0)
                onField.push_back(placement.substr(0, placement.size() - field.size()));
        const Placements expected = c.piece ? Placements{c.piece} : Placements{};
        EXPECT_EQ(onField, expected) << "'" << c.neighbourhood << "' at" << field;
    }
}

// Two choices are involved. The prefix "w3_" selects the red lightning instead of the bright one,
// and then the prefixed name is preferred to the bare one if a tile carries it.
TEST_F(LevelBuilderTest, PrefixedTilesComeFirstAndTheRedLightningBelongsToW3)
{
    // These two names are not among the builder's pieces, so without them no prefixed tile would
    // exist in this test.
    registerStub("w3_LightningRed", true);
    registerStub("w2_LightningBright", true);
    struct Case {
        const char* prefix;
        Placements expected;
    };
    const Case cases[] = {
        {"", {"LightningBright 0,1", "LightningBright 1,1"}},
        {"w3_", {"w3_LightningRed 0,1", "w3_LightningRed 1,1"}},
        {"w2_", {"w2_LightningBright 0,1", "w2_LightningBright 1,1"}},
        // No tile is registered under the prefix: the bare names are used.
        {"w1_", {"LightningBright 0,1", "LightningBright 1,1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell("    ~    ", 0, c.prefix), c.expected) << c.prefix;

    // Destroying the prefixed stubs takes them out of the builder's reach. "w3_" must still lead
    // to the red lightning, now under its bare name, which shows that the choice of colour does
    // not depend on a prefixed tile.
    logged([&] { extra.clear(); });
    EXPECT_EQ(cell("    ~    ", 0, "w3_"), (Placements{"LightningRed 0,1", "LightningRed 1,1"}));
    // Bricks never had a tile under "w3_", so all four quarters use the bare names.
    EXPECT_EQ(cell("    +    ", 0, "w3_"),
              (Placements{"BrickTopLeft 0,0", "BrickTopRight 1,0", "BrickBottomLeft 0,1", "BrickBottomRight 1,1"}));

    // A name without a tile places nothing; the cell's other pieces go on.
    for (auto stub = stubs.begin(); stub != stubs.end(); ++stub)
        if ((*stub)->getImageName() == "BrickTopLeft") {
            // Erasing invalidates the iterator, so the loop has to end right here; going on to the
            // increment would be undefined.
            logged([&] { stubs.erase(stub); });
            break;
        }
    EXPECT_EQ(cell("    +    "), (Placements{"BrickTopRight 1,0", "BrickBottomLeft 0,1", "BrickBottomRight 1,1"}));
}

TEST_F(LevelBuilderTest, ATileOfOnePositionMovesToEachFieldItIsPlacedOn)
{
    // Takes the place of the fixture's Gate1, which stands on many fields. Gate1Fill keeps its
    // fixture stub, so both ways of placing show up within one cell.
    registerStub("Gate1", false);
    LevelBuilder builder(0, 1);
    builder.setOrigin(4, 8);
    placements.clear();
    builder.chooseTile(String("    E    "));
    builder.chooseTile(String("    E    "));
    // From origin (4,8) the gate stands on the lower row, 9, and the second cell starts two fields
    // on, at 6. Both moves go to the same tile, which ends up at the last one.
    EXPECT_EQ(placements, (Placements{"Gate1Fill 4,9", "Gate1 moved to 4,9 +0,0", "Gate1Fill 6,9",
                                      "Gate1 moved to 6,9 +0,0"}));
}

// The choice between the plain and the other gate flips with each third gate the builder places.
// Five gates are placed here, and the expected list runs plain, other, plain, other, plain.
TEST_F(LevelBuilderTest, TheThirdGateAlternatesOverCellsRowsAndBuilds)
{
    testsupport::ScratchFolder folder;
    testsupport::writeFile(folder / "gates.txt", "T\r\nT\r\n");
    LevelBuilder builder(0, 1);
    placements.clear();
    builder.chooseTile(String("    T    "));
    builder.chooseTile(String("    T    "));
    builder.newLine();
    builder.chooseTile(String("    T    "));
    // Brings the cursor back to the start but leaves the alternation alone: the third gate was
    // plain, so the first one of the file is the other kind although it is the first of its build.
    builder.reset();
    ASSERT_TRUE(builder.buildFromMapFile(folder / "gates.txt"));
    EXPECT_EQ(placements, (Placements{"Gate3Fill 0,1", "Gate3 0,1", "Gate3FillOther 2,1", "Gate3Other 2,1",
                                      "Gate3Fill 0,3", "Gate3 0,3", "Gate3FillOther 0,1", "Gate3Other 0,1",
                                      "Gate3Fill 0,3", "Gate3 0,3"}));
}

// Needs no stubs, since cells of nine blanks place nothing and just the cursor is watched.
TEST(LevelBuilderCursorTest, CellModeSetsTheStepOfCellsAndRows)
{
    struct Case {
        int mode;
        int afterCellsX, afterLineY;
    };
    // From (10,4), three cells in mode 1 lead to 10 + 3 * 2 = 16 and a new line to 4 + 2 = 6.
    // Modes 0 and 2 step by one field, giving 13 and 5.
    const Case cases[] = {{1, 16, 6}, {0, 13, 5}, {2, 13, 5}};
    for (const Case& c : cases) {
        LevelBuilder builder(0, 1);
        builder.setCellMode(c.mode);
        builder.setOrigin(10, 4);
        for (int i = 0; i < 3; ++i)
            builder.chooseTile(String("         "));
        EXPECT_EQ(builder.getCursorX(), c.afterCellsX) << c.mode;
        builder.newLine();
        // A new line returns to the x of the origin, not to 0.
        EXPECT_EQ(builder.getCursorX(), 10) << c.mode;
        EXPECT_EQ(builder.getCursorY(), c.afterLineY) << c.mode;
        // The next build is back in cell mode 1 from (0, 0).
        ASSERT_TRUE(builder.buildFromLevelText(String("LEVELDATA,32,32,LINEEND,CHECKSUM,64")));
        // The text has one row, so a cursor row of 2 proves the step of two fields, and x 0 that
        // the origin (10,4) was dropped.
        EXPECT_EQ(builder.getCursorX(), 0);
        EXPECT_EQ(builder.getCursorY(), 2);
    }
}

// The cells of a level text row by row, each with its neighbours; the object
// cell is recorded at the cursor of its cell.
TEST_F(LevelBuilderTest, ALevelTextIsBuiltCellByCellInMapOrder)
{
    LevelBuilder builder(7, 1);
    // Set to be overridden: the placements below start at 0,0, so a build from a text does not
    // begin at an origin given before it.
    builder.setOrigin(10, 10);
    placements.clear();
    // "+-p" above "~".
    ASSERT_TRUE(builder.buildFromLevelText(
        String("QL,GENERATEDLEVEL,STAGE,3,LEVELDATA,43,45,112,LINEEND,126,LINEEND,CHECKSUM,200,FILEEND")));
    EXPECT_EQ(builder.getStage(), 3);
    // The '+' has a ledge to its right, for which the lower right quarter has no rule, so it gets
    // three pieces. The '-' continues the brick on its left with BrickTop1 and ends on the right
    // in BrickTopRight, because the 'p' counts as blank. The '~' is in the second row, whose lower
    // half is field row 3.
    EXPECT_EQ(placements, (Placements{"BrickTopLeft 0,0", "BrickTopRight 1,0", "BrickBottomLeft 0,1",
                                      "BrickTop1 2,1", "BrickTopRight 3,1", "LightningBright 0,3",
                                      "LightningBright 1,3"}));
    ASSERT_EQ(builder.getObjectCount(), 1);
    EXPECT_EQ(builder.getObjectChar(0), 'p');
    // Object positions are fields: the 'p' is cell 2 of its row, so x is 4.
    EXPECT_EQ(builder.getObjectX(0), 4);
    EXPECT_EQ(builder.getObjectY(0), 0);
    EXPECT_EQ(builder.getCursorX(), 0);
    EXPECT_EQ(builder.getCursorY(), 4);
    // cellAt counts cells, not fields. The second row has one cell and reads as blank beyond it,
    // as does the border at -1.
    EXPECT_EQ(builder.cellAt(1, 1), ' ');
    EXPECT_EQ(builder.cellAt(-1, -1), ' ');
    EXPECT_EQ(builder.getTag(), 7);
}

// Runners stand on a track and are recorded with its extent; the cells under them still get rope
// or chains.
TEST_F(LevelBuilderTest, AMapFileRecordsItsRunnersOverTheirTracks)
{
    testsupport::ScratchFolder folder;
    testsupport::writeFile(folder / "map.txt", "h''\r\nv\r\n   W\r\n");
    LevelBuilder builder(0, 1);
    placements.clear();
    ASSERT_TRUE(builder.buildFromMapFile(folder / "map.txt"));
    // A map file carries no stage, so it stays at 0.
    EXPECT_EQ(builder.getStage(), 0);
    EXPECT_EQ(placements, (Placements{"Rope 0,0", "Rope 1,0", "Rope 2,0", "Rope 3,0", "Rope 4,0", "Rope 5,0",
                                      "ChainsLeft 0,2", "ChainsRight 1,2", "ChainsLeft 0,3", "ChainsRight 1,3"}));
    std::vector<std::vector<int>> objects;
    std::string characters;
    for (int i = 0; i < builder.getObjectCount(); ++i) {
        characters += builder.getObjectChar(i);
        // The order within each inner list is x, y, then the smallest x and y, then the largest x
        // and y.
        objects.push_back({builder.getObjectX(i), builder.getObjectY(i), builder.getObjectMinX(i),
                           builder.getObjectMinY(i), builder.getObjectMaxX(i), builder.getObjectMaxY(i)});
    }
    EXPECT_EQ(characters, "hvWW");
    // The 'h' may go from field 0 to 4, the start of the third rope cell. The 'v' has a track of
    // one cell, so its ends coincide. The 'W' is cell 3 of row 2 and is recorded twice, for x 6
    // and 7, on the lower field row 2 * 2 + 1 = 5.
    EXPECT_EQ(objects, (std::vector<std::vector<int>>{
                           {0, 0, 0, 0, 4, 0}, {0, 2, 0, 2, 0, 2}, {6, 5, 6, 5, 6, 5}, {7, 5, 7, 5, 7, 5}}));
    EXPECT_EQ(builder.getCursorY(), 6);
}

// Shared levels may hold any byte: a zero byte is one cell of its row, and
// the cells after it are built and saved like any other.
TEST_F(LevelBuilderTest, AZeroByteIsACellAndCutsNoRow)
{
    testsupport::ScratchFolder folder;
    // The suffix gives the string its full length of four; a plain literal would end at the zero
    // byte and write an empty file.
    testsupport::writeFile(folder / "map.txt", "\0+\r\n"s);
    struct Case {
        const char* what;
        std::function<bool(LevelBuilder&)> build;
    };
    // Both sources describe the same row, a zero byte and a brick, so one set of expectations
    // serves them. The checksum has no number after it, and the build is still expected to
    // succeed.
    const Case cases[] = {
        {"level text", [](LevelBuilder& b) { return b.buildFromLevelText(String("LEVELDATA,0,43,LINEEND,CHECKSUM")); }},
        {"map file", [&](LevelBuilder& b) { return b.buildFromMapFile(folder / "map.txt"); }},
    };
    for (const Case& c : cases) {
        LevelBuilder builder(0, 1);
        placements.clear();
        ASSERT_TRUE(c.build(builder)) << c.what;
        EXPECT_EQ(builder.cellAt(0, 0), '\0') << c.what;
        EXPECT_EQ(builder.cellAt(1, 0), '+') << c.what;
        // The zero byte places nothing but takes up its two fields, which is why the brick starts
        // at x 2. It also counts as blank for the brick, whose left side is closed.
        EXPECT_EQ(placements, (Placements{"BrickTopLeft 2,0", "BrickTopRight 3,0", "BrickBottomLeft 2,1",
                                          "BrickBottomRight 3,1"}))
            << c.what;
        ASSERT_TRUE(builder.saveMap(folder / "saved.txt")) << c.what;
        // The saved file equals the map file byte for byte: the border of the map is left out and
        // each row ends in a carriage return and a line feed.
        EXPECT_EQ(testsupport::readFile(folder / "saved.txt"), "\0+\r\n"s) << c.what;
    }
}

// Rows of no cells are still rows: the cursor moves down for each.
TEST_F(LevelBuilderTest, EmptyRowsMoveTheCursorAndVisitNoCell)
{
    struct Case {
        const char* text;
        int cursorY;
    };
    // In the last text the 43 after the first CHECKSUM is no cell, and the second LEVELDATA adds a
    // further row to the same map: two rows of two fields make 4.
    const Case cases[] = {
        {"LEVELDATA,LINEEND,LINEEND,CHECKSUM,0", 4},
        {"LEVELDATA,CHECKSUM,0", 0},
        {"LEVELDATA,43,LINEEND,CHECKSUM,43,LEVELDATA,LINEEND,CHECKSUM", 4},
    };
    for (const Case& c : cases) {
        LevelBuilder builder(0, 1);
        placements.clear();
        ASSERT_TRUE(builder.buildFromLevelText(String(c.text))) << c.text;
        EXPECT_EQ(builder.getCursorY(), c.cursorY) << c.text;
        EXPECT_EQ(builder.getCursorX(), 0) << c.text;
    }
    // The list is cleared for each case, so this counts the last one: a lone brick with its four
    // quarters. A cell read from behind the checksum would add to it.
    EXPECT_EQ(placements.size(), 4u);
}

// A build that fails builds nothing: no cell is visited and the objects of
// the build before are gone; the map keeps what was read.
TEST_F(LevelBuilderTest, WhatCannotBeBuiltPlacesNothing)
{
    testsupport::ScratchFolder folder;
    std::string tooManyRows = "LEVELDATA,";
    // The row count is the sole reason for this text to fail; its form is otherwise complete, down
    // to the checksum.
    for (int i = 0; i < 4097; ++i)
        tooManyRows += "43,LINEEND,";
    tooManyRows += "CHECKSUM,0";
    // Never told to generate, so it has no rows to offer.
    leveltest::TestGenerator empty(1);

    struct Case {
        const char* what;
        std::function<bool(LevelBuilder&)> build;
        // The stage expected after the failure. It remains 1 from the build before, unless the
        // failing text names its own, as the 5 of the first case does.
        int stage;
        // The cells (0,0) and (1,0) after the failure, showing whether the map holds rows that
        // were read or is blank.
        std::vector<char> firstCells;
    };
    // A text without LEVELDATA fails, while one with LEVELDATA and no rows succeeds, as the test
    // of empty rows shows. FILEEND ends the reading, so a CHECKSUM behind it does not help. The
    // lambdas capture the folder, the long text and the generator by reference and run within this
    // scope.
    const Case cases[] = {
        {"no checksum",
         [](LevelBuilder& b) { return b.buildFromLevelText(String("STAGE,5,LEVELDATA,43,112,LINEEND")); },
         5,
         {'+', 'p'}},
        {"ended by FILEEND",
         [](LevelBuilder& b) { return b.buildFromLevelText(String("LEVELDATA,43,LINEEND,FILEEND,CHECKSUM,0")); },
         1,
         {'+', ' '}},
        {"empty text", [](LevelBuilder& b) { return b.buildFromLevelText(String("")); }, 1, {' ', ' '}},
        {"no data", [](LevelBuilder& b) { return b.buildFromLevelText(String("QL,CHECKSUM,0,FILEEND")); }, 1,
         {' ', ' '}},
        {"more rows than a map holds",
         [&](LevelBuilder& b) { return b.buildFromLevelText(String(tooManyRows)); },
         1,
         {'+', ' '}},
        {"missing map file", [&](LevelBuilder& b) { return b.buildFromMapFile(folder / "missing.txt"); }, 1,
         {' ', ' '}},
        {"generator without rows", [&](LevelBuilder& b) { return b.buildFromGenerator(empty); }, 1, {' ', ' '}},
    };
    for (const Case& c : cases) {
        LevelBuilder builder(0, 1);
        // A successful build comes first so that the failure has something to clear: character 49,
        // a '1', is recorded as an object.
        ASSERT_TRUE(builder.buildFromLevelText(String("STAGE,1,LEVELDATA,49,LINEEND,CHECKSUM,49")));
        ASSERT_EQ(builder.getObjectCount(), 1);
        placements.clear();
        // Starts as true so that the expectation below can be met by the build's own answer alone.
        bool built = true;
        logged([&] { built = c.build(builder); });
        EXPECT_FALSE(built) << c.what;
        EXPECT_EQ(placements, Placements{}) << c.what;
        EXPECT_EQ(builder.getObjectCount(), 0) << c.what;
        EXPECT_EQ(builder.getStage(), c.stage) << c.what;
        EXPECT_EQ(builder.cellAt(0, 0), c.firstCells[0]) << c.what;
        EXPECT_EQ(builder.cellAt(1, 0), c.firstCells[1]) << c.what;
        EXPECT_EQ(builder.getCursorY(), 0) << c.what;
    }
}

// Walks one builder through its states, from new over a map of mere border rows to a reset one, so
// the order of the steps is part of the test.
TEST_F(LevelBuilderTest, ResetKeepsTheObjectsAndAnIndexOutsideThemIsNeutral)
{
    testsupport::ScratchFolder folder;
    LevelBuilder builder(0, 1);
    EXPECT_EQ(builder.cellAt(0, 0), ' ');
    EXPECT_EQ(builder.getObjectCount(), 0);
    EXPECT_TRUE(builder.saveMap(folder / "fresh.txt"));
    EXPECT_EQ(testsupport::readFile(folder / "fresh.txt"), "");

    // Only the border rows: nothing to save.
    ASSERT_TRUE(builder.buildFromLevelText(String("LEVELDATA,CHECKSUM,0")));
    // The row count includes the border above and below the level, hence 2 for a level of no rows.
    ASSERT_EQ(builder.getMap().getRowCount(), 2);
    EXPECT_TRUE(builder.saveMap(folder / "border.txt"));
    EXPECT_EQ(testsupport::readFile(folder / "border.txt"), "");

    ASSERT_TRUE(builder.buildFromLevelText(String("LEVELDATA,112,LINEEND,CHECKSUM,112")));
    builder.setOrigin(6, 6);
    // Drops the map, the origin and the cursor. The row count falls to 0, not to the 2 of an empty
    // level, and the 'p' stays recorded until clearObjects.
    builder.reset();
    EXPECT_EQ(builder.getCursorX(), 0);
    EXPECT_EQ(builder.getCursorY(), 0);
    EXPECT_EQ(builder.cellAt(0, 0), ' ');
    EXPECT_EQ(builder.getMap().getRowCount(), 0);
    ASSERT_EQ(builder.getObjectCount(), 1);

    // With one object, index 1 is the first one past the end. Each of the two lookups gives a
    // neutral value, a blank or 0, and logs one line.
    std::vector<std::string> log = logged([&] {
        EXPECT_EQ(builder.getObjectChar(1), ' ');
        EXPECT_EQ(builder.getObjectMaxY(-1), 0);
    });
    EXPECT_EQ(log.size(), 2u);
    builder.clearObjects();
    EXPECT_EQ(builder.getObjectCount(), 0);
}

// Generated, written as a level file, and built from the generator, the file
// and the map the builder saves: the same map, objects and tiles each time.
TEST_F(LevelBuilderTest, AGeneratedLevelBuildsAlikeFromEverySource)
{
    testsupport::ScratchFolder folder;
    leveltest::TestGenerator generator(2024);
    // The first number is the stage that the level text is later expected to carry.
    generator.setLevel(3, 2, 1);
    generator.generate(60, 11);
    ASSERT_EQ(generator.getLineCount(), 11);
    ASSERT_TRUE(generator.writeLevelFile(String(folder / "level.txt")));

    struct Build {
        int stage;
        std::vector<std::string> rows;
        std::string objectCharacters;
        std::vector<std::vector<int>> objects;
        Placements placements;
    };
    // Copies what a builder holds into plain values and empties the shared placement list, so the
    // next build starts with a clean one. It must run directly after its build.
    const auto record = [&](LevelBuilder& builder) {
        Build build{builder.getStage(), {}, "", {}, placements};
        const zel::LevelMap& map = builder.getMap();
        // The row count includes both border rows and the width leaves the border columns out. For
        // 60 by 11 cells, y runs from -1 to 11 and x from -1 to 60, which gives 13 rows of 62
        // characters.
        for (int y = -1; y <= map.getRowCount() - 2; ++y) {
            std::string row;
            for (int x = -1; x <= map.getWidth(); ++x)
                row += builder.cellAt(x, y);
            build.rows.push_back(row);
        }
        for (int i = 0; i < builder.getObjectCount(); ++i) {
            build.objectCharacters += builder.getObjectChar(i);
            build.objects.push_back({builder.getObjectX(i), builder.getObjectY(i), builder.getObjectMinX(i),
                                     builder.getObjectMinY(i), builder.getObjectMaxX(i), builder.getObjectMaxY(i)});
        }
        placements.clear();
        return build;
    };

    // Each source gets a builder of its own, because the alternation of the third gate outlives a
    // build and would make the later placements differ.
    LevelBuilder fromGenerator(0, 1);
    placements.clear();
    ASSERT_TRUE(fromGenerator.buildFromGenerator(generator));
    const Build generated = record(fromGenerator);
    // Saved here since the third build reads this file.
    ASSERT_TRUE(fromGenerator.saveMap(folder / "map.txt"));

    LevelBuilder fromText(0, 1);
    ASSERT_TRUE(fromText.buildFromLevelText(String(testsupport::readFile(folder / "level.txt"))));
    const Build read = record(fromText);

    LevelBuilder fromMap(0, 1);
    ASSERT_TRUE(fromMap.buildFromMapFile(folder / "map.txt"));
    const Build mapped = record(fromMap);

    // The generator's rows in a blank frame.
    std::vector<std::string> framed = {std::string(62, ' ')};
    std::string objectCharacters;
    // Works out the expected objects from the generator's rows, top to bottom and left to right.
    // 'W' and 'S' are counted twice, as such a cell is recorded as two objects.
    for (int y = 0; y < 11; ++y) {
        const std::string line = generator.getLine(y).getText();
        framed.push_back(" " + line + " ");
        for (const char c : line)
            if (std::string("123456789p#x&oOhvWS").find(c) != std::string::npos)
                objectCharacters += std::string(c == 'W' || c == 'S' ? 2 : 1, c);
    }
    framed.push_back(std::string(62, ' '));
    EXPECT_EQ(generated.rows, framed);
    EXPECT_EQ(generated.objectCharacters, objectCharacters);
    // Guards the comparisons below, which would also hold if no build had placed anything.
    EXPECT_FALSE(generated.placements.empty());
    EXPECT_EQ(generated.stage, 0);
    // The stage is checked apart from the rest because it is the one value that differs: the level
    // text names it, the generator build and the map file leave it at 0.
    EXPECT_EQ(read.stage, 3);
    EXPECT_EQ(mapped.stage, 0);

    // Both are compared with the build from the generator, whose rows and object characters were
    // checked against the generator itself above.
    for (const Build* other : {&read, &mapped}) {
        EXPECT_EQ(other->rows, generated.rows);
        EXPECT_EQ(other->objectCharacters, generated.objectCharacters);
        EXPECT_EQ(other->objects, generated.objects);
        EXPECT_EQ(other->placements, generated.placements);
    }
}

} // namespace

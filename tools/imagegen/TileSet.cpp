/*
 * Draws the tile sheet in rows: three functions fill 48-pixel rows with squares, shapes and
 * animations, a fourth adds moving parts, and the last puts small particles below. Each drawing is
 * paired with an entry for the same rectangle, and the two are kept in step by hand, so moving one
 * means moving the other. Plain rectangles overwrite pixels directly, while discs, polygons and
 * rings go through InkPen. The order of the calls sets the order of the index.
 */
#include "TileSet.h"

#include "InkPen.h"

namespace imagegen {

namespace {

// The widest row uses ten cells, 480 of 512 pixels. Four rows of cells end at 192 and the
// particles at 208, within the height of 256.
constexpr int cell = 48;
constexpr int particle = 16;

// Colours given as the 8-bit values they are written as.
Colour rgb(int r, int g, int b)
{
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

Colour darker(Colour c)
{
    return {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f};
}

// Overwrites whatever was drawn before, with hard edges. A zero or negative size draws nothing,
// and parts outside the picture are dropped by set.
void rect(Picture& picture, int x, int y, int width, int height, Colour colour)
{
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i)
            picture.set(i, j, colour, 1.0f);
}

// A flat square with a 3-pixel border of the same colour, darker.
void square(Picture& picture, int x, int y, int width, int height, Colour colour)
{
    // The dark square goes down first and the inner one covers all but its rim. At a width or
    // height of 6 or less, only the dark one remains.
    rect(picture, x, y, width, height, darker(colour));
    rect(picture, x + 3, y + 3, width - 6, height - 6, colour);
}

// Sets only the colour and leaves the rest of the style at its defaults.
InkStyle clean(Colour colour)
{
    InkStyle style;
    style.colour = colour;
    return style;
}

void disc(Picture& picture, float cx, float cy, float radius, Colour colour)
{
    InkPen(picture, clean(colour)).disc({cx, cy}, radius);
}

void polygon(Picture& picture, const std::vector<Point>& points, Colour colour)
{
    InkPen(picture, clean(colour)).polygon(points);
}

struct Square {
    const char* name;
    Colour colour;
};

void squares(Sheet& sheet)
{
    const Square row[] = {
        {"Ground", rgb(115, 76, 38)}, {"Brick", rgb(178, 51, 38)},  {"Grass", rgb(64, 153, 51)},
        {"Stone", rgb(128, 128, 133)}, {"Water", rgb(51, 102, 204)}, {"Sky", rgb(153, 204, 242)},
        {"Gold", rgb(230, 191, 51)},   {"Night", rgb(26, 26, 51)},
    };
    // Advances by one cell for both drawing and entry; eight tiles end at 384.
    int x = 0;
    for (const Square& s : row) {
        square(sheet.getPicture(), x, 0, cell, cell, s.colour);
        sheet.addImage(s.name, x, 0, cell, cell);
        x += cell;
    }
}

void shapes(Sheet& sheet)
{
    Picture& p = sheet.getPicture();
    const float y = cell;
    // Centred in its cell with a radius of 20, so about 4 clear pixels remain at each side. Ink
    // past the cell's edge would show up in the neighbouring image.
    disc(p, 24, y + 24, 20, rgb(240, 240, 240));
    sheet.addImage("Disc", 0, cell, cell, cell);
    polygon(p, {{72, y + 4}, {92, y + 24}, {72, y + 44}, {52, y + 24}}, rgb(200, 40, 200));
    sheet.addImage("Diamond", 48, cell, cell, cell);
    polygon(p, {{120, y + 4}, {142, y + 44}, {98, y + 44}}, rgb(250, 140, 20));
    sheet.addImage("Triangle", 96, cell, cell, cell);
    InkPen(p, clean(rgb(40, 200, 220))).ring({168, y + 24}, 18, 6);
    sheet.addImage("Ring", 144, cell, cell, cell);
    // Only the top 12 rows are drawn, but the entry covers the full cell, so the image has 36
    // clear rows below the plank.
    square(p, 192, cell, cell, 12, rgb(180, 140, 60));
    sheet.addImage("Plank", 192, cell, cell, cell);
    // A figure: a body and a head, clear around them.
    rect(p, 240 + 14, cell + 18, 20, 28, rgb(40, 40, 160));
    // The head's centre is 58 rows down with radius 8, so it ends at row 66, exactly where the
    // body starts. Both are centred on x = 264.
    disc(p, 264, y + 10, 8, rgb(230, 190, 150));
    sheet.addImage("Figure", 240, cell, cell, cell);
}

void animations(Sheet& sheet)
{
    Picture& p = sheet.getPicture();
    const int y = 2 * cell;
    const Colour blink[] = {rgb(220, 30, 30), rgb(30, 200, 30), rgb(30, 60, 220), rgb(250, 250, 250)};
    for (int k = 0; k < 4; ++k)
        square(p, k * cell, y, cell, cell, blink[k]);
    sheet.addAnimation("Blink", 0, y, cell, cell, 4);

    // Frame 0 is empty: the bolt is off.
    const float bx = 5 * cell;
    // Drawn in cell 5 while the entry starts at cell 4, which is what leaves the first frame
    // clear.
    polygon(p, {{bx + 28, static_cast<float>(y) + 2}, {bx + 14, static_cast<float>(y) + 26},
                {bx + 24, static_cast<float>(y) + 26}, {bx + 18, static_cast<float>(y) + 46},
                {bx + 36, static_cast<float>(y) + 18}, {bx + 26, static_cast<float>(y) + 18}},
            rgb(255, 230, 40));
    sheet.addAnimation("Bolt", 4 * cell, y, cell, cell, 2);

    // A door in its frame, the panel narrowing as it opens.
    for (int k = 0; k < 4; ++k) {
        const int x = (6 + k) * cell;
        rect(p, x, y, cell, cell, rgb(60, 40, 20));
        // The panel is 40, 28, 16 and 4 pixels wide over the four frames. It reaches the cell's
        // bottom, so the surround shows only at the top and sides.
        rect(p, x + 4, y + 4, 40 - k * 12, 44, rgb(120, 70, 30));
    }
    sheet.addAnimation("Door", 6 * cell, y, cell, cell, 4);
}

void mechanisms(Sheet& sheet)
{
    Picture& p = sheet.getPicture();
    const int y = 3 * cell;
    const Colour steel = rgb(190, 190, 200);
    for (int k = 0; k < 2; ++k) {
        const int x = k * cell;
        // Frame 0 is pressed down and frame 1 stretched out; the base at row 42 stays put. Coils
        // stand every 4 rows between plate and base, 3 in the first frame and 8 in the second, the
        // last one ending where the base begins.
        const int top = k == 0 ? 28 : 8;
        rect(p, x + 4, y + 42, 40, 6, steel);
        rect(p, x + 4, y + top, 40, 4, steel);
        for (int coil = y + top + 4; coil < y + 42; coil += 4)
            rect(p, x + 12, coil, 24, 2, darker(steel));
    }
    sheet.addAnimation("Spring", 0, y, cell, cell, 2);

    // A brick that cracks: each frame opens more clear gaps.
    for (int k = 0; k < 3; ++k) {
        const int x = (2 + k) * cell;
        square(p, x, y, cell, cell, rgb(178, 51, 38));
        // Frames have 0, 2 and 4 gaps, each 3 by 20 pixels and set 6 right and 5 down from the one
        // before, so the last still lies inside the cell. They are cut with set at alpha 0,
        // because blend can never lower a pixel's alpha.
        for (int gap = 0; gap < k * 2; ++gap)
            for (int j = y + 4 + gap * 5; j < y + 24 + gap * 5; ++j)
                for (int i = x + 6 + gap * 6; i < x + 9 + gap * 6; ++i)
                    p.set(i, j, {0, 0, 0}, 0.0f);
    }
    sheet.addAnimation("Crumble", 2 * cell, y, cell, cell, 3);

    // Two cells wide and half a cell high, ending at x = 336, where the wheel's cell starts.
    square(p, 5 * cell, y, 2 * cell, 24, rgb(90, 160, 90));
    sheet.addImage("Platform", 5 * cell, y, 2 * cell, 24);

    // A wheel with one dark spoke, so its turning shows.
    disc(p, 7 * cell + 24, static_cast<float>(y) + 24, 22, rgb(200, 200, 60));
    // Runs from near the rim down to the centre only; a bar across the full wheel would look the
    // same after half a turn.
    rect(p, 7 * cell + 22, y + 4, 4, 20, rgb(60, 60, 20));
    sheet.addImage("Wheel", 7 * cell, y, cell, cell);
}

void particles(Sheet& sheet)
{
    Picture& p = sheet.getPicture();
    const int y = 4 * cell;
    // The spark shrinks through radii 7, 5.5, 4 and 2.5.
    for (int k = 0; k < 4; ++k)
        disc(p, static_cast<float>(k * particle) + 8.0f, static_cast<float>(y) + 8.0f, 7.0f - 1.5f * k,
             rgb(255, 220, 60));
    sheet.addAnimation("Spark", 0, y, particle, particle, 4);
    // The second frame is wider and flatter, 12 by 6 after 8 by 8, and starts 2 pixels further
    // left to stay centred across its cell.
    for (int k = 0; k < 2; ++k)
        rect(p, (4 + k) * particle + 4 - k * 2, y + 4, 8 + k * 4, 8 - k * 2, rgb(115, 76, 38));
    sheet.addAnimation("Debris", 4 * particle, y, particle, particle, 2);
    disc(p, 6 * particle + 8.0f, static_cast<float>(y) + 8.0f, 6.0f, rgb(255, 255, 255));
    sheet.addImage("Dot", 6 * particle, y, particle, particle);
}

} // namespace

Sheet TileSet::build()
{
    // Four channels on a ground of alpha 0, so pixels nobody draws stay clear.
    Sheet sheet("LevelTiles", 512, 256, 4, {0, 0, 0}, 0.0f);
    squares(sheet);
    shapes(sheet);
    animations(sheet);
    mechanisms(sheet);
    particles(sheet);
    return sheet;
}

} // namespace imagegen

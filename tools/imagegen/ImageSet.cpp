/*
 * Draws the menu images in code and returns them as five sheets: three paper backgrounds, one
 * sheet of buttons and one of ornaments. Each sheet builder draws into its sheet's picture and
 * registers named rectangles at the same coordinates, so a shape and its addImage call must be
 * moved together. The drawing helpers below them keep no state and work only on the pen or picture
 * they are given. Noise seeds are fixed numbers, chosen so that separate marks get separate ink
 * patterns.
 */
#include "ImageSet.h"

#include "Paper.h"

namespace imagegen {

namespace {

const Colour blueBlackInk = {0.13f, 0.14f, 0.20f};
const Colour fadedInk = {0.44f, 0.41f, 0.37f};
const Colour sepiaInk = {0.25f, 0.19f, 0.14f};
const Colour stampRed = {0.56f, 0.15f, 0.13f};

// Nearly even ink for rules and ornaments. Before voids, the opacity lies between 0.88 * (1 -
// 0.15) = 0.748 and 0.88.
InkStyle printed(std::uint32_t seed)
{
    InkStyle style;
    style.colour = sepiaInk;
    style.strength = 0.88f;
    style.variation = 0.15f;
    style.voidLevel = 0.05f;
    style.voidSize = 1.5f;
    style.seed = seed;
    return style;
}

// Four floats stand side by side here, so the compiler will not notice two swapped arguments.
// voidSize is used as a divisor when voidLevel is above 0 and must not be 0 then.
InkStyle stamped(Colour colour, float strength, float variation, float voidLevel, float voidSize,
                 std::uint32_t seed)
{
    InkStyle style;
    style.colour = colour;
    style.strength = strength;
    style.variation = variation;
    style.voidLevel = voidLevel;
    style.voidSize = voidSize;
    style.seed = seed;
    return style;
}

// A quadratic curve as short straight pieces; enough for strokes a few
// pixels wide.
std::vector<Point> curve(Point a, Point control, Point b)
{
    std::vector<Point> points;
    const int pieces = 16;
    // Counting up to and including 16 gives 17 points, with t exactly 0 at the first and 1 at the
    // last, so the curve meets both of its end points.
    for (int i = 0; i <= pieces; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(pieces);
        const float u = 1.0f - t;
        points.push_back({u * u * a.x + 2.0f * u * t * control.x + t * t * b.x,
                          u * u * a.y + 2.0f * u * t * control.y + t * t * b.y});
    }
    return points;
}

// cos and sin of multiples of 36 and 22.5 degrees, written out so the shapes
// do not depend on the maths library.
const float cos36[10] = {1.0f, 0.80901699f, 0.30901699f, -0.30901699f, -0.80901699f,
                         -1.0f, -0.80901699f, -0.30901699f, 0.30901699f, 0.80901699f};
const float sin36[10] = {0.0f, 0.58778525f, 0.95105652f, 0.95105652f, 0.58778525f,
                         0.0f, -0.58778525f, -0.95105652f, -0.95105652f, -0.58778525f};
const float cos22[16] = {1.0f, 0.92387953f, 0.70710678f, 0.38268343f, 0.0f, -0.38268343f,
                         -0.70710678f, -0.92387953f, -1.0f, -0.92387953f, -0.70710678f, -0.38268343f,
                         0.0f, 0.38268343f, 0.70710678f, 0.92387953f};

// The sine is the cosine a quarter turn earlier: 4 steps back, written as 12 forward so the index
// stays positive. For k = 4, 16 % 16 = 0 gives 1. k must not be below -12.
float sin22(int k)
{
    return cos22[(k + 12) % 16];
}

} // namespace

std::vector<Sheet> ImageSet::build()
{
    std::vector<Sheet> sheets;
    sheets.push_back(paper("Paper", 0));
    sheets.push_back(paper("Ledger", 1));
    sheets.push_back(paper("Columns", 2));
    sheets.push_back(buttons());
    sheets.push_back(ornaments());
    return sheets;
}

// A frames value of 0 leaves the paper plain, 1 draws one wide frame, and any other positive
// number draws two columns. fileName serves both as the sheet's name and as the name of its single
// image.
Sheet ImageSet::paper(const char* fileName, int frames)
{
    Sheet sheet(fileName, 1024, 768, 3, Paper::ground, 1.0f);
    // One sheet of paper under all three backgrounds, so a menu that changes
    // background does not change its paper.
    Paper::paint(sheet.getPicture(), 1918u);
    if (frames > 0) {
        InkPen pen(sheet.getPicture(), printed(7u));
        headerRule(pen, 512.0f, 92.0f, 320.0f, 0.8f);
        if (frames == 1) {
            frame(pen, 32.0f, 112.0f, 992.0f, 680.0f);
        } else {
            // The two columns keep the outer edges of the single frame, 32 and 992, and leave a
            // gap of 16 pixels between 504 and 520.
            frame(pen, 32.0f, 112.0f, 504.0f, 680.0f);
            frame(pen, 520.0f, 112.0f, 992.0f, 680.0f);
        }
    }
    sheet.addImage(fileName, 0, 0, 1024, 768);
    return sheet;
}

Sheet ImageSet::buttons()
{
    // The transparent ground carries the ink's colour, so filtering at the edge of a mark does not
    // mix in a foreign one.
    Sheet sheet("Buttons", 512, 512, 4, blueBlackInk, 0.0f);
    struct Size {
        const char* name;
        int x;
        int width;
    };
    // Columns are 8 pixels apart: 300 to 308 and 458 to 466. The last one ends at 506, inside the
    // 512 pixel sheet.
    const Size sizes[] = {{"Button", 0, 300}, {"ButtonSmall", 308, 150}, {"ButtonSquare", 466, 40}};
    const struct {
        const char* suffix;
        Look look;
    } looks[] = {{"Active", Look::Active}, {"Over", Look::Over}, {"Down", Look::Down}, {"Inactive", Look::Inactive}};
    // The twelve buttons use seeds 40 to 51, so no two wear alike. The offsets of 100 and 200 for
    // second inks in button() stay clear of that range.
    std::uint32_t seed = 40u;
    for (const Size& size : sizes) {
        for (int row = 0; row < 4; ++row) {
            // Rows are 40 pixels high with 8 between them. The image name joins size and look,
            // such as ButtonSmallDown.
            const int y = row * 48;
            button(sheet.getPicture(), size.x, y, size.width, 40, looks[row].look, seed++);
            sheet.addImage(std::string(size.name) + looks[row].suffix, size.x, y, size.width, 40);
        }
    }
    return sheet;
}

Sheet ImageSet::ornaments()
{
    Sheet sheet("Ornaments", 512, 256, 4, sepiaInk, 0.0f);
    {
        InkPen pen(sheet.getPicture(), printed(11u));
        headerRule(pen, 256.0f, 16.0f, 244.0f, 1.2f);
        sheet.addImage("HeaderOrnament", 0, 0, 512, 32);
    }
    {
        InkPen pen(sheet.getPicture(), printed(12u));
        divider(pen, 0.0f, 40.0f);
        sheet.addImage("Divider", 0, 40, 256, 16);
    }
    // The stamp's own square is cleared to its ink colour first, so its edge
    // texels filter towards red, not towards the sepia around it.
    for (int y = 64; y < 192; ++y)
        for (int x = 0; x < 128; ++x)
            sheet.getPicture().set(x, y, stampRed, 0.0f);
    // The centre is the middle of the cleared square. The outer ring reaches 58 + 1.6 = 59.6
    // pixels from it, within the 64 available.
    stamp(sheet.getPicture(), 64.0f, 128.0f, 13u);
    sheet.addImage("Stamp", 0, 64, 128, 128);
    return sheet;
}

void ImageSet::headerRule(InkPen& pen, float cx, float cy, float halfLength, float s)
{
    // The rules start at 12 * s, just beyond the diamond's tips at 10 * s, and thin out towards
    // the ends. halfLength is not scaled by s.
    pen.taperedRule({cx - 12.0f * s, cy}, {cx - halfLength, cy}, 2.4f * s, 0.5f);
    pen.taperedRule({cx + 12.0f * s, cy}, {cx + halfLength, cy}, 2.4f * s, 0.5f);
    pen.polygon({{cx, cy - 6.5f * s}, {cx + 10.0f * s, cy}, {cx, cy + 6.5f * s}, {cx - 10.0f * s, cy}});
    // One flourish is mirrored into four by the two signs; y grows downwards, so up = -1 is the
    // upper one. Halfway along, its curve stands 0.25 * 1.5 + 0.5 * 10 + 0.25 * 2.5 = 6 units of s
    // from the rule.
    for (float side : {-1.0f, 1.0f}) {
        for (float up : {-1.0f, 1.0f}) {
            const Point from = {cx + side * 11.0f * s, cy + up * 1.5f * s};
            const Point control = {cx + side * 30.0f * s, cy + up * 10.0f * s};
            const Point to = {cx + side * 50.0f * s, cy + up * 2.5f * s};
            pen.polyline(curve(from, control, to), 1.6f * s, 0.6f * s);
            pen.disc({to.x + side * 1.0f * s, to.y}, 1.3f * s);
        }
        pen.disc({cx + side * 62.0f * s, cy}, 2.0f * s);
    }
}

void ImageSet::frame(InkPen& pen, float left, float top, float right, float bottom)
{
    // The outer rule covers 0 to 2.2 pixels from the edge and the inner one starts at 5. The
    // corner squares, centred at 2.8 and reaching 2.2 each way, span 0.6 to 5 and so bridge the
    // gap.
    pen.border(left, top, right, bottom, 1.0f, 2.2f);
    pen.border(left + 5.0f, top + 5.0f, right - 5.0f, bottom - 5.0f, 0.5f, 1.0f);
    // Small squares in the corners between the two rules, as on printed forms.
    for (float x : {left + 2.8f, right - 2.8f})
        for (float y : {top + 2.8f, bottom - 2.8f})
            pen.polygon({{x, y - 2.2f}, {x + 2.2f, y}, {x, y + 2.2f}, {x - 2.2f, y}});
}

// Shapes keep at least 1 pixel inside the rectangle, which leaves room for the soft edge, so no
// ink falls on neighbouring buttons.
void ImageSet::button(Picture& picture, int x, int y, int width, int height, Look look, std::uint32_t seed)
{
    const float left = static_cast<float>(x);
    const float top = static_cast<float>(y);
    const float right = left + static_cast<float>(width);
    const float bottom = top + static_cast<float>(height);
    switch (look) {
    case Look::Active: {
        InkPen pen(picture, stamped(blueBlackInk, 0.92f, 0.25f, 0.16f, 1.6f, seed));
        pen.border(left + 1.0f, top + 1.0f, right - 1.0f, bottom - 1.0f, 3.0f, 2.6f);
        pen.border(left + 6.0f, top + 6.0f, right - 6.0f, bottom - 6.0f, 1.5f, 1.0f);
        break;
    }
    case Look::Over: {
        // The faint wash goes on before the outline, which then lies on top at full strength. Its
        // separate seed keeps its patches from following those of the outline.
        InkPen wash(picture, stamped(blueBlackInk, 0.16f, 0.4f, 0.0f, 2.0f, seed + 100u));
        wash.box(left + 3.0f, top + 3.0f, right - 3.0f, bottom - 3.0f, 2.0f);
        InkPen pen(picture, stamped(blueBlackInk, 1.0f, 0.12f, 0.06f, 1.6f, seed));
        pen.border(left + 1.0f, top + 1.0f, right - 1.0f, bottom - 1.0f, 3.0f, 2.8f);
        pen.border(left + 6.0f, top + 6.0f, right - 6.0f, bottom - 6.0f, 1.5f, 1.2f);
        break;
    }
    case Look::Down: {
        InkPen pen(picture, stamped(blueBlackInk, 0.93f, 0.2f, 0.10f, 1.3f, seed));
        // The solid block has to come first, because the light rim is blended over it.
        pen.box(left + 1.0f, top + 1.0f, right - 1.0f, bottom - 1.0f, 3.0f);
        // A paper-coloured line inside the block, as the raised rim of the
        // stamp leaves it.
        InkPen rim(picture, stamped(Paper::ground, 0.75f, 0.2f, 0.0f, 2.0f, seed + 200u));
        rim.border(left + 5.0f, top + 5.0f, right - 5.0f, bottom - 5.0f, 1.5f, 1.0f);
        break;
    }
    case Look::Inactive: {
        // Weakest ink of the four, with the most voids: 0.55 at best, and 0.55 * 0.55 = 0.3025
        // where patches are strongest, before voids.
        InkPen pen(picture, stamped(fadedInk, 0.55f, 0.45f, 0.30f, 2.2f, seed));
        pen.border(left + 1.0f, top + 1.0f, right - 1.0f, bottom - 1.0f, 3.0f, 2.4f);
        pen.border(left + 6.0f, top + 6.0f, right - 6.0f, bottom - 6.0f, 1.5f, 1.0f);
        break;
    }
    }
}

void ImageSet::divider(InkPen& pen, float x, float y)
{
    // The divider fills a box of 256 x 16 whose top left corner is (x, y). Its marks are
    // symmetrical about x + 128.
    const float cy = y + 8.0f;
    for (float offset : {-1.5f, 1.5f}) {
        pen.taperedRule({x + 116.0f, cy + offset}, {x + 24.0f, cy + offset}, 1.0f, 0.4f);
        pen.taperedRule({x + 140.0f, cy + offset}, {x + 232.0f, cy + offset}, 1.0f, 0.4f);
    }
    pen.disc({x + 128.0f, cy}, 2.6f);
    pen.disc({x + 121.0f, cy}, 1.2f);
    pen.disc({x + 135.0f, cy}, 1.2f);
}

void ImageSet::stamp(Picture& picture, float cx, float cy, std::uint32_t seed)
{
    InkPen pen(picture, stamped(stampRed, 0.85f, 0.35f, 0.22f, 2.5f, seed));
    pen.ring({cx, cy}, 58.0f, 3.2f);
    pen.ring({cx, cy}, 46.5f, 1.4f);
    // The dots sit midway between the two rings: (58 + 46.5) / 2 = 52.25.
    for (int k = 0; k < 16; ++k)
        pen.disc({cx + 52.25f * cos22[k], cy + 52.25f * sin22(k)}, 1.4f);
    std::vector<Point> star;
    for (int k = 0; k < 10; ++k) {
        // Outer and inner corners alternate, five of each, which makes a five-pointed star.
        const float r = (k % 2 == 0) ? 30.0f : 12.0f;
        // Points start straight up: angle -90 + 36k degrees.
        star.push_back({cx + r * sin36[k], cy - r * cos36[k]});
    }
    pen.polygon(star);
}

} // namespace imagegen

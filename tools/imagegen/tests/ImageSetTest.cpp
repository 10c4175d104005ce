/*
 * Tests the generated sheets without writing files: the rectangles must fit, be uniquely named and
 * not overlap, buttons must have the expected opacity, the index text its exact form, and a
 * repeated drawing the same bytes. Most tests read one shared set of sheets, built on first use
 * and not changed afterwards. Lookups by name throw when nothing matches, which ends the test as a
 * failure.
 */
#include "ImageSet.h"
#include "TileSet.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using imagegen::ImageSet;
using imagegen::Sheet;

const std::vector<Sheet>& sheets()
{
    // A local static, so the drawing is done once per process. The references handed out by the
    // lookups stay valid because the vector is never modified after this.
    static const std::vector<Sheet> built = [] {
        std::vector<Sheet> all = ImageSet::build();
        all.push_back(imagegen::TileSet::build());
        return all;
    }();
    return built;
}

const Sheet& sheetNamed(const std::string& name)
{
    for (const Sheet& sheet : sheets())
        if (sheet.getFileName() == name)
            return sheet;
    throw std::runtime_error("no sheet " + name);
}

// The returned reference points into the sheet passed in, so that sheet must outlive it.
const Sheet::Entry& entryNamed(const Sheet& sheet, const std::string& name)
{
    for (const Sheet::Entry& entry : sheet.getEntries())
        if (entry.name == name)
            return entry;
    throw std::runtime_error("no image " + name);
}

// Subtracting 1 flips the lowest set bit and those below it, so only a power of two shares no bit
// with the result: 64 & 63 is 0, but 96 & 95 is 64. Zero would pass that test and is excluded
// first.
bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

TEST(ImageSetTest, EveryImageLiesInsideItsSheetUnderAUniqueName)
{
    // Declared outside the loop, so a name must be unique across all sheets, not just within its
    // own.
    std::set<std::string> names;
    for (const Sheet& sheet : sheets()) {
        SCOPED_TRACE(sheet.getFileName());
        const int width = sheet.getPicture().getWidth();
        const int height = sheet.getPicture().getHeight();
        EXPECT_TRUE(isPowerOfTwo(width));
        // Three-channel sheets are exempt: the backgrounds are 768 high, which is not a power of
        // two.
        if (sheet.getChannels() == 4) {
            EXPECT_TRUE(isPowerOfTwo(height));
        }
        for (const Sheet::Entry& e : sheet.getEntries()) {
            SCOPED_TRACE(e.name);
            EXPECT_TRUE(names.insert(e.name).second);
            EXPECT_GE(e.x, 0);
            EXPECT_GE(e.y, 0);
            EXPECT_GT(e.width, 0);
            EXPECT_GT(e.height, 0);
            EXPECT_GE(e.frames, 1);
            // Frames run to the right, so the whole strip has to fit, not just the first frame.
            EXPECT_LE(e.x + e.width * e.frames, width);
            EXPECT_LE(e.y + e.height, height);
        }
    }
}

TEST(ImageSetTest, ImagesOfOneSheetDoNotOverlap)
{
    for (const Sheet& sheet : sheets()) {
        const auto& entries = sheet.getEntries();
        // Starting j after i compares each pair once and never an entry with itself.
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (std::size_t j = i + 1; j < entries.size(); ++j) {
                const auto& a = entries[i];
                const auto& b = entries[j];
                // Two strips are apart when one ends at or before the other's start on either
                // axis. Touching is allowed: a cell ending at 48 may sit beside one starting
                // there.
                const bool apart = a.x + a.width * a.frames <= b.x || b.x + b.width * b.frames <= a.x ||
                                   a.y + a.height <= b.y || b.y + b.height <= a.y;
                EXPECT_TRUE(apart) << a.name << " and " << b.name;
            }
    }
}

// The looks the menus rely on: the paper shows through a button's active and
// over looks and is hidden by the down look; the ground between buttons is
// clear; backgrounds are opaque.
TEST(ImageSetTest, ButtonLooksKeepTheirPromises)
{
    const Sheet& buttons = sheetNamed("Buttons");
    const imagegen::Picture& picture = buttons.getPicture();
    struct Case {
        const char* name;
        int width;
        float centreMin;
        float centreMax;
    };
    // The limits are for the alpha at the button's centre: almost none for the active and inactive
    // looks, a light tint for over, and mostly opaque for down.
    const Case cases[] = {
        {"ButtonActive", 300, 0.0f, 0.01f},     {"ButtonOver", 300, 0.05f, 0.3f},
        {"ButtonDown", 300, 0.6f, 1.0f},        {"ButtonInactive", 300, 0.0f, 0.01f},
        {"ButtonSmallActive", 150, 0.0f, 0.01f}, {"ButtonSmallDown", 150, 0.6f, 1.0f},
        {"ButtonSquareOver", 40, 0.05f, 0.3f},  {"ButtonSquareDown", 40, 0.6f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sheet::Entry& e = entryNamed(buttons, c.name);
        EXPECT_EQ(e.width, c.width);
        EXPECT_EQ(e.height, 40);
        const float centre = picture.alphaAt(e.x + e.width / 2, e.y + 20);
        EXPECT_GE(centre, c.centreMin);
        EXPECT_LE(centre, c.centreMax);
        // The outer rule is inked somewhere along the top edge.
        float rule = 0.0f;
        // The ends are left out by 10 pixels. Taking the strongest alpha means that one well inked
        // pixel is enough, so an uneven or broken line still passes.
        for (int x = e.x + 10; x < e.x + e.width - 10; ++x)
            rule = std::max(rule, picture.alphaAt(x, e.y + 2));
        EXPECT_GT(rule, 0.3f);
        // The gap below the button is clear.
        EXPECT_EQ(picture.alphaAt(e.x + e.width / 2, e.y + 44), 0.0f);
    }
    for (const char* name : {"Paper", "Ledger", "Columns"}) {
        const Sheet& background = sheetNamed(name);
        // Three channels mean the file carries no alpha at all, which is how a background is known
        // to be opaque.
        EXPECT_EQ(background.getChannels(), 3);
        EXPECT_EQ(background.getPicture().getWidth(), 1024);
        EXPECT_EQ(background.getPicture().getHeight(), 768);
    }
}

TEST(ImageSetTest, IndexCutsTheNamedRectanglesAfterAWholeSheetLine)
{
    // A small sheet of its own, so the expected text does not depend on the real layouts.
    Sheet sheet("Test", 64, 32, 4, {0, 0, 0}, 0.0f);
    sheet.addImage("One", 0, 0, 16, 8);
    sheet.addImage("Two words", 16, 8, 4, 2);
    sheet.addAnimation("Three", 20, 16, 8, 8, 3);
    const std::string text = sheet.indexText();
    // Drops the heading line, whose wording is free except that it starts with '#' and holds no
    // '=', the sign that separates key and value in the other lines.
    const std::string body = text.substr(text.find('\n') + 1);
    EXPECT_EQ(text[0], '#');
    EXPECT_EQ(text.substr(0, text.find('\n')).find('='), std::string::npos);
    // A name with a space is written unquoted. The animation's three frames step by their width of
    // 8, from x = 20 to 28 and 36.
    EXPECT_EQ(body, "dims=0 0 64 32\nimage=One\ndims=0 0 16 8\nimage=Two words\ndims=16 8 4 2\n"
                    "image=Three\ndims=20 16 8 8\ndims=28 16 8 8\ndims=36 16 8 8\n");
}

TEST(ImageSetTest, DrawingTwiceGivesTheSameBytes)
{
    // Drawn anew after, or apart from, the shared copy, so state carried over from one drawing to
    // the next would show. Comparing PNG bytes covers the encoder as well.
    const Sheet again = ImageSet::ornaments();
    EXPECT_EQ(again.pngBytes(), sheetNamed("Ornaments").pngBytes());
}

} // namespace

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "foundation/TickSource.h"
#include "render/Bitmap.h"
#include "render/DrawTestSupport.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "widgets/Font.h"

namespace texttest {

// One record of a font's chars block.
struct Glyph {
    std::uint32_t id;
    int x, y, width, height;
    int xoffset, yoffset, xadvance;
    int page = 0;
};

struct FontRecipe {
    int lineHeight = 20;
    // Sizes of the page images, one per page.
    std::vector<std::pair<int, int>> pageSizes = std::vector<std::pair<int, int>>(1, std::pair<int, int>(128, 64));
    std::vector<Glyph> glyphs;
    // Contents of the description file; none when empty.
    std::string description;
};

// Every byte from 32 to 126 with the same advance, cut from a grid of cells
// on page 0: the widths of a text are then its length times the advance.
inline FontRecipe monospaced(int advance, int lineHeight)
{
    FontRecipe recipe;
    recipe.lineHeight = lineHeight;
    for (std::uint32_t id = 32; id <= 126; ++id) {
        const int cell = static_cast<int>(id - 32);
        recipe.glyphs.push_back({id, (cell % 8) * 16, (cell / 8) * 5, advance - 1, lineHeight - 4, 0, 2, advance});
    }
    return recipe;
}

using testsupport::putU16;
using testsupport::putU32;
using testsupport::putU8;

// A BMFont binary version 3 file with the given pages and glyphs, no kerning.
inline std::string encodeFont(const FontRecipe& recipe)
{
    std::string out = "BMF";
    putU8(out, 3);
    const std::string face = "Test";
    putU8(out, 1);
    putU32(out, static_cast<std::uint32_t>(14 + face.size() + 1));
    putU16(out, static_cast<unsigned>(recipe.lineHeight));
    for (int i = 0; i < 2; ++i)
        putU8(out, 0);
    putU16(out, 100);
    for (int i = 0; i < 8; ++i)
        putU8(out, 0);
    out += face;
    putU8(out, 0);

    putU8(out, 2);
    putU32(out, 15);
    putU16(out, static_cast<unsigned>(recipe.lineHeight));
    putU16(out, static_cast<unsigned>(recipe.lineHeight - 4));
    putU16(out, 256);
    putU16(out, 256);
    putU16(out, static_cast<unsigned>(recipe.pageSizes.size()));
    for (int i = 0; i < 5; ++i)
        putU8(out, 0);

    std::string names;
    for (std::size_t p = 0; p < recipe.pageSizes.size(); ++p) {
        names += "page" + std::to_string(p);
        names.push_back('\0');
    }
    putU8(out, 3);
    putU32(out, static_cast<std::uint32_t>(names.size()));
    out += names;

    putU8(out, 4);
    putU32(out, static_cast<std::uint32_t>(20 * recipe.glyphs.size()));
    for (const Glyph& g : recipe.glyphs) {
        putU32(out, g.id);
        putU16(out, static_cast<unsigned>(g.x));
        putU16(out, static_cast<unsigned>(g.y));
        putU16(out, static_cast<unsigned>(g.width));
        putU16(out, static_cast<unsigned>(g.height));
        putU16(out, static_cast<unsigned>(static_cast<std::uint16_t>(g.xoffset)));
        putU16(out, static_cast<unsigned>(static_cast<std::uint16_t>(g.yoffset)));
        putU16(out, static_cast<unsigned>(static_cast<std::uint16_t>(g.xadvance)));
        putU8(out, static_cast<unsigned>(g.page));
        putU8(out, 15);
    }
    return out;
}

// Fonts written to a temporary folder and read back by zel::Font, with page
// images of the requested sizes that the fixture owns. The pages count as
// queued for loading, so drawing never uploads a texture: whether a page is
// drawn is what the bitmap fake says of its texture names.
class FontMaker {
public:
    ~FontMaker() { zel::Font::setPageLoader(zel::Font::defaultPageLoader()); }

    zel::Font* make(const FontRecipe& recipe)
    {
        const std::string name = "font" + std::to_string(fonts.size());
        testsupport::writeFile(folder / (name + ".fnt"), toBytes(encodeFont(recipe)));
        if (!recipe.description.empty())
            testsupport::writeFile(folder / (name + ".cfg"), toBytes(recipe.description));
        std::size_t page = 0;
        zel::Font::setPageLoader([this, &recipe, &page](const zel::String& path) -> zel::Bitmap* {
            const auto size = recipe.pageSizes.at(page++);
            const std::string file = path.getText() + ".zg";
            testsupport::writeFile(file, rendertest::zgFile(static_cast<unsigned>(size.first),
                                                            static_cast<unsigned>(size.second), 32, {}));
            bitmaps.emplace_back(new zel::Bitmap(zel::String(file), 0));
            bitmaps.back()->queued = 1;
            return bitmaps.back().get();
        });
        fonts.emplace_back(new zel::Font(zel::String(folder / (name + ".fnt"))));
        zel::Font::setPageLoader(zel::Font::defaultPageLoader());
        return fonts.back().get();
    }

    // A texture ready under the given name for every page of the font.
    static void texturesReady(zel::Font* font, unsigned int firstTexture = 1)
    {
        for (int p = 0; p < font->getPageCount(); ++p) {
            zel::Bitmap* bitmap = font->getPage(static_cast<unsigned>(p));
            drawtest::fakeBitmaps[bitmap].texture = firstTexture + static_cast<unsigned>(p);
            drawtest::fakeBitmaps[bitmap].uploaded = firstTexture + static_cast<unsigned>(p);
        }
    }

    std::string fileName(std::size_t index) const { return folder / ("font" + std::to_string(index) + ".fnt"); }

private:
    static rendertest::Bytes toBytes(const std::string& text) { return rendertest::Bytes(text.begin(), text.end()); }

    testsupport::ScratchFolder folder;
    std::vector<std::unique_ptr<zel::Bitmap>> bitmaps;
    std::vector<std::unique_ptr<zel::Font>> fonts;
};

// The drawing recorder with the byte colour entry the text lines use.
inline const zel::GLDispatch& textRecorder()
{
    static const zel::GLDispatch table = [] {
        zel::GLDispatch t = drawtest::recorder();
        t.color4ub = [](unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
            drawtest::note("color4ub", int(r), int(g), int(b), int(a));
        };
        return t;
    }();
    return table;
}

// A tick count the test sets; the text lines' fade clock reads it.
inline std::uint32_t ticks = 0;

class ScopedClock {
public:
    ScopedClock()
    {
        ticks = 1000;
        zel::TickSource::set([] { return ticks; });
    }
    ~ScopedClock() { zel::TickSource::set(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace texttest

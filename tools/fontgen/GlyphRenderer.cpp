/*
 * Reads a font file into memory, lets FreeType draw each requested character and copies the
 * results out as plain bitmaps, metrics and kerning pairs. renderFace does this in a fixed order:
 * library, face, character map, pixel size, then one walk over the codes for the glyphs and one
 * over their pairs for the kerning. The two small owner structs release the FreeType handles on
 * whichever return is taken. A failure puts its reason in error and returns false, and out may
 * then be partly filled.
 */
#include "GlyphRenderer.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/WholeFile.h"

namespace fontgen {

namespace {

// Must be declared before the Face that uses it: locals are destroyed in reverse order, and
// FT_Done_FreeType also destroys faces that are still open, so a face released after it would be
// freed twice.
struct Library {
    FT_Library handle = nullptr;
    ~Library() {
        if (handle)
            FT_Done_FreeType(handle);
    }
};

struct Face {
    FT_Face handle = nullptr;
    ~Face() {
        if (handle)
            FT_Done_Face(handle);
    }
};

// FreeType measures in 26.6 fixed point, 64 units to a pixel. Adding 63 before the shift rounds
// up: 64 gives 1, 65 gives 2.
int ceil26_6(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }
// Adding half a pixel rounds to the nearest one, with halves going up: 95 gives 1, 96 gives 2,
// -128 gives -2.
int round26_6(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

// Offsets, advances and kerning amounts end up in signed 16-bit fields, so a value outside that
// range would change when it is narrowed.
bool fitsInt16(int v) {
    return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

}  // namespace

bool renderFace(const std::string& fontPath, int pixelSize, const std::vector<uint32_t>& codes,
                RenderedFace& out, std::string& error) {
    // Clears what an earlier call left, since glyphs and kernings are only appended below.
    out = RenderedFace{};
    if (pixelSize < 1 || pixelSize > 1000) {
        error = "pixel size " + std::to_string(pixelSize) + " is out of range 1..1000";
        return false;
    }
    Library library;
    if (FT_Init_FreeType(&library.handle) != 0) {
        error = "FreeType could not be initialised";
        return false;
    }
    // FreeType would wait on a pipe for a writer, and read a device as a
    // broken font: only a file is read, as the program reads its own, once,
    // and FreeType is given its bytes, not the path, which could lead to
    // something else by then. The bytes outlive the face.
    std::string bytes;
    std::string reason;
    if (!zel::WholeFile::read(fontPath, zel::WholeFile::assetLimit, bytes, &reason)) {
        error = fontPath + ": " + reason;
        return false;
    }
    // Declared after both library and bytes, so it is destroyed before them. FreeType does not
    // copy the memory given to FT_New_Memory_Face and may read it until the face is done.
    Face face;
    if (FT_New_Memory_Face(library.handle, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face.handle) != 0) {
        error = fontPath + ": not a font FreeType can read";
        return false;
    }
    if (FT_Select_Charmap(face.handle, FT_ENCODING_UNICODE) != 0) {
        error = fontPath + ": the face has no Unicode character map";
        return false;
    }
    // A width of 0 tells FreeType to use the height for both directions.
    if (FT_Set_Pixel_Sizes(face.handle, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        error = fontPath + ": the face cannot be set to " + std::to_string(pixelSize) + " pixels";
        return false;
    }

    const FT_Size_Metrics& metrics = face.handle->size->metrics;
    out.familyName = face.handle->family_name ? face.handle->family_name : "";
    out.bold = (face.handle->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    out.italic = (face.handle->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    out.pixelSize = pixelSize;
    // Rounded up, so a fraction of a pixel above the baseline still gets a whole row. The glyph
    // offsets below are measured against this rounded value.
    out.base = ceil26_6(metrics.ascender);
    out.lineHeight = ceil26_6(metrics.height);

    // Runs parallel to codes: entry i is the glyph of codes[i]. This holds because a code that
    // fails ends the whole call instead of being skipped, and the kerning loop relies on it.
    std::vector<FT_UInt> glyphIndices;
    for (uint32_t code : codes) {
        FT_UInt index = FT_Get_Char_Index(face.handle, code);
        if (index == 0) {
            error = fontPath + ": the face has no glyph for code " + std::to_string(code);
            return false;
        }
        if (FT_Load_Glyph(face.handle, index, FT_LOAD_TARGET_LIGHT) != 0 ||
            FT_Render_Glyph(face.handle->glyph, FT_RENDER_MODE_LIGHT) != 0) {
            error = fontPath + ": code " + std::to_string(code) + " cannot be rendered";
            return false;
        }
        // A face has a single glyph slot that the next FT_Load_Glyph overwrites, so everything
        // needed is copied out within this pass of the loop.
        const FT_GlyphSlot slot = face.handle->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        GlyphImage glyph;
        glyph.code = code;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.xoffset = slot->bitmap_left;
        // bitmap_top counts upwards from the baseline, yoffset downwards from the top of the line.
        // With a base of 24 and a bitmap_top of 20 the glyph starts 4 rows down; one that rises
        // above base gets a negative offset.
        glyph.yoffset = out.base - slot->bitmap_top;
        glyph.xadvance = round26_6(slot->advance.x);
        if (glyph.width > 0 && glyph.height > 0) {
            // Rendering mode light always gives 8-bit grey rows top-down; anything else
            // would be copied wrongly, so refuse it.
            if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < glyph.width) {
                error = fontPath + ": code " + std::to_string(code) + " rendered in an unexpected pixel layout";
                return false;
            }
            glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
            // Copied row by row because pitch, the step between source rows, may be larger than
            // the width. The coverage buffer has no such padding.
            for (int row = 0; row < glyph.height; ++row) {
                const unsigned char* src = bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch;
                std::copy(src, src + glyph.width, glyph.coverage.begin() + static_cast<size_t>(row) * glyph.width);
            }
        } else {
            // A character without ink, such as the space, is kept for its advance. Both sides are
            // zeroed so that a bitmap with just one empty side also counts as having no pixels.
            glyph.width = 0;
            glyph.height = 0;
        }
        if (glyph.width > 0xFFFF || glyph.height > 0xFFFF || !fitsInt16(glyph.xoffset) ||
            !fitsInt16(glyph.yoffset) || !fitsInt16(glyph.xadvance)) {
            error = fontPath + ": code " + std::to_string(code) + " is too large for the font format";
            return false;
        }
        out.glyphs.push_back(std::move(glyph));
        glyphIndices.push_back(index);
    }

    if (FT_HAS_KERNING(face.handle)) {
        // Tries every ordered pair, because "AV" and "VA" are kerned separately. The cost grows
        // with the square of the code count: 200 codes take 40,000 lookups.
        for (size_t a = 0; a < codes.size(); ++a) {
            for (size_t b = 0; b < codes.size(); ++b) {
                FT_Vector delta{0, 0};
                // Unlike a missing glyph, a failed kerning lookup is not fatal: the pair is left
                // unkerned.
                if (FT_Get_Kerning(face.handle, glyphIndices[a], glyphIndices[b], FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                int amount = round26_6(delta.x);
                if (amount != 0 && fitsInt16(amount))
                    out.kernings.push_back(BmKerning{codes[a], codes[b], static_cast<int16_t>(amount)});
            }
        }
    }
    if (out.lineHeight < 1 || out.lineHeight > 0xFFFF || out.base < 0 || out.base > 0xFFFF) {
        error = fontPath + ": line metrics out of range";
        return false;
    }
    return true;
}

}  // namespace fontgen

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "widgets/FontChar.h"

namespace zel {

class Bitmap;
class File;

// One bitmap font: an AngelCode BMFont binary file (version 3) with its page
// images, and the description file beside it ("cfg" in place of the
// extension) that corrects the spacing of single characters. The font reads
// both in its constructor and draws nothing; text lines cut their glyphs from
// its records and pages. A font file that cannot be trusted in full is
// refused as a whole: an invalid font has no records and no pages, so a text
// in it is empty rather than wrong.
class Font {
public:
    // Fetches the page image at a path. The image registry owns what it
    // answers; null when there is no registry to ask.
    using PageLoader = std::function<Bitmap*(const String& path)>;

    explicit Font(const String& fileName);
    virtual ~Font();

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool isValid() const;
    int getLineHeight() const;
    int getPageCount() const;
    // Range-checked: an index at or past the page count throws std::out_of_range.
    Bitmap* getPage(unsigned index) const;

    // Position of the record with that id, -1 when the font has none.
    int getCharIndex(unsigned id) const;
    int getCharCount() const;
    const FontChar& getChar(int index) const;

    int getCharOffset() const;
    int getSingleCharOffset(unsigned char c) const;
    int getSingleCharAdvance(unsigned char c) const;
    // -1 when the character keeps the advance of its record.
    int getWidthOfChar(unsigned char c) const;
    String getFileName() const;

    void setCharOffset(int spacing);
    void setSingleCharOffset(unsigned char c, int offset, int advance);
    void setWidthOfChar(unsigned char c, int width);

    // Opens a font file for reading and says when it is not there.
    static std::unique_ptr<File> openFontFile(const String& name);

    // Page images come through this loader, one call per page in page order,
    // and only for a font read in full. The image registry answers them
    // unless another loader is set; with an empty loader pages are null.
    static void setPageLoader(PageLoader loader);
    // The registry's loader: each page a persistent bitmap of the image registry.
    static PageLoader defaultPageLoader();

    // Largest character id accepted: the last Unicode code point. It bounds
    // the character index, which has one entry per id up to the largest.
    static constexpr std::uint32_t maxCharId = 0x10FFFF;
    // Larger files are refused at opening, before anything is allocated for them.
    static constexpr int maxFileSize = 64 * 1024 * 1024;

private:
    bool readFontFile(File* file);
    bool readDescriptionFile(const String& descriptionName);
    void forgetFontFile();

    static PageLoader pageLoader;

    bool valid = false;

    std::uint16_t fontSize = 0;
    std::uint8_t infoBitField = 0;
    std::uint8_t charSet = 0;
    std::uint16_t stretchH = 0;
    std::uint8_t aa = 0;
    std::uint8_t paddingUp = 0;
    std::uint8_t paddingRight = 0;
    std::uint8_t paddingDown = 0;
    std::uint8_t paddingLeft = 0;
    std::uint8_t spacingHoriz = 0;
    std::uint8_t spacingVert = 0;
    std::uint8_t outline = 0;
    String fontName;

    std::uint16_t lineHeight = 0;
    std::uint16_t base = 0;
    std::uint16_t scaleW = 0;
    std::uint16_t scaleH = 0;
    std::uint16_t pageCount = 0;
    std::uint8_t commonBitField = 0;
    std::uint8_t alphaChnl = 0;
    std::uint8_t redChnl = 0;
    std::uint8_t greenChnl = 0;
    std::uint8_t blueChnl = 0;

    std::vector<FontChar> chars;
    std::vector<std::int32_t> charIndex;
    String fileName;
    std::int32_t charSpacing = 0;
    String pageFolder;
    std::vector<Bitmap*> pages;
    std::vector<std::int32_t> singleCharOffsets;
    std::vector<std::int32_t> singleCharAdvances;
    std::vector<std::int32_t> charWidths;
};

} // namespace zel

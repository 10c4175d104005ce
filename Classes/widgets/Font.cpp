/*
 * Loads a bitmap font from a binary file and an optional text file beside it, then answers lookups
 * from memory. The constructor does the loading: readFontFile() walks the blocks in order through
 * a ByteReader, holds their declared sizes against the bytes present and loads the page bitmaps
 * last, while a failed check empties what was read. readDescriptionFile() runs whatever the
 * outcome and keeps its spacing, offset and width adjustments in separate tables. A lookup goes
 * from a character id through getCharIndex() to getChar(), and with that record's page to
 * getPage().
 */
#include "widgets/Font.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/Log.h"
#include "platform/File.h"
#include "render/ImageHandler.h"

namespace zel {
namespace {

// Bytes of one record as the chars loop reads it: 4 for the id, 8 for position and size, 6 for the
// two offsets and the advance, 1 each for page and chnl.
const int charRecordSize = 20;
const int kerningPairSize = 10;
// Info fields ahead of the font name: 2 for fontSize, 1 each for infoBitField and charSet, 2 for
// stretchH, 1 for aa, 4 for padding, 2 for spacing and 1 for outline.
const int infoFixedSize = 14;
// Five 16-bit fields and five single bytes: 10 + 5.
const int commonBlockSize = 15;
// The key and up to three arguments, as many as singlecharoffset takes.
const int descriptionWords = 4;

// Little-endian reads from a font file held in memory. Every read answers
// false instead of reading past the end, so no count taken from the file can
// carry the reader outside the bytes that are really there.
class ByteReader {
public:
    // Keeps a reference, so the vector must outlive the reader.
    explicit ByteReader(const std::vector<unsigned char>& bytes) : bytes(bytes) {}

    std::size_t position() const { return at; }
    // Cannot wrap below zero, because at moves only after a check that the bytes are there.
    std::size_t remaining() const { return bytes.size() - at; }

    bool readU8(std::uint8_t& value)
    {
        if (remaining() < 1)
            return false;
        value = bytes[at++];
        return true;
    }

    bool readU16(std::uint16_t& value)
    {
        if (remaining() < 2)
            return false;
        // Low byte first: 0x2C 0x01 gives 300. A read that fails leaves value and position as they
        // were.
        value = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return true;
    }

    bool readS16(std::int16_t& value)
    {
        std::uint16_t raw = 0;
        if (!readU16(raw))
            return false;
        // The same two bytes taken as signed, so 0xFFFE becomes -2; offsets in a character record
        // can be negative.
        value = static_cast<std::int16_t>(raw);
        return true;
    }

    bool readU32(std::uint32_t& value)
    {
        if (remaining() < 4)
            return false;
        // Each byte is widened before the shift; as a plain int, a top byte of 128 or more shifted
        // by 24 would overflow into the sign.
        value = static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8)
                | (static_cast<std::uint32_t>(bytes[at + 2]) << 16)
                | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
        at += 4;
        return true;
    }

    bool skip(std::size_t count)
    {
        // Compares count with what is left instead of adding it to at, a sum that could wrap.
        if (remaining() < count)
            return false;
        at += count;
        return true;
    }

private:
    const std::vector<unsigned char>& bytes;
    std::size_t at = 0;
};

String number(std::size_t value)
{
    return String(static_cast<unsigned long long>(value));
}

// Index of the first byte below 32 or DEL, -1 when there is none. Such bytes
// have no place in a face or file name, and would reach the log as they are.
int findControlByte(const String& text)
{
    for (int i = 0; i < text.length(); ++i) {
        // Where char is signed, bytes above 127 would otherwise be negative and pass for control
        // bytes.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c == 127)
            return i;
    }
    return -1;
}

// A page name is joined to the font's folder, so it must stay inside it: no
// root, no drive and no ".." step, with either kind of slash (the program
// data comes from Windows, and the path adapter turns "\" into "/").
bool leavesFontFolder(const String& name)
{
    const std::string& text = name.getText();
    if (text.empty())
        return false;
    if (text[0] == '/' || text[0] == '\\')
        return true;
    if (text.size() >= 2 && text[1] == ':')
        return true;
    // Whole path steps are compared, so "a/../b" is refused while "..a" passes. The step after the
    // last slash is tested too, and the loop ends before start could pass the end of the text and
    // make compare() throw.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Words of a description line: blanks and tabs separate them, single or
// double quotes group them and are dropped. Unlike String::getToken a quoted
// blank is a word of its own, so '"  " 4' can name the blank character.
std::vector<String> splitDescriptionLine(const String& line)
{
    // The answer has exactly four words, missing ones being empty, so the caller can index 0 to 3
    // unchecked. Quotes join the text around them: a"b c"d is the one word ab cd.
    std::vector<String> words;
    std::string word;
    bool inWord = false;
    char quote = '\0';
    for (char c : line.getText()) {
        // Only the mark that opened the quotes closes them, so '"' names the double quote itself.
        // Quotes left open run to the end of the line.
        if (quote != '\0') {
            if (c == quote)
                quote = '\0';
            else
                word.push_back(c);
        } else if (c == '"' || c == '\'') {
            quote = c;
            // Set even if nothing follows inside the quotes, so "" counts as an empty word and the
            // later words keep their places.
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words.push_back(String(word));
                word.clear();
                inWord = false;
            }
        } else {
            word.push_back(c);
            inWord = true;
        }
        // The rest of the line after a fourth word is ignored.
        if (static_cast<int>(words.size()) == descriptionWords)
            return words;
    }
    if (inWord)
        words.push_back(String(word));
    while (static_cast<int>(words.size()) < descriptionWords)
        words.push_back(String(""));
    return words;
}

} // namespace

// Shared by all fonts and used only while one is constructed, so replacing it leaves existing
// fonts as they are.
Font::PageLoader Font::pageLoader = Font::defaultPageLoader();

Font::PageLoader Font::defaultPageLoader()
{
    // Pages are persistent bitmaps: their textures survive every sweep of
    // unused textures when a menu is left.
    return [](const String& path) -> Bitmap* {
        // The handler is fetched when a page is loaded, not when the loader is made, since
        // pageLoader is filled during static initialisation.
        return ImageHandler::getInstance()->loadBitmap(path, 1, ImageHandler::LIFETIME_PERSISTENT, 1.0f);
    };
}

Font::Font(const String& name)
    : fontName(""), fileName(name), pageFolder("")
{
    // The folder keeps its slash, so "fonts/a.fnt" gives "fonts/" and a page name can simply be
    // appended.
    const int slash = fileName.lastIndexOf('/');
    if (slash >= 0)
        pageFolder = fileName.left(slash + 1);

    {
        // The inner scope destroys this File before the description file is opened. The limit
        // passed here also bounds the buffer that readFontFile() allocates.
        File file(fileName, 0, static_cast<std::size_t>(maxFileSize));
        if (file.canRead())
            valid = readFontFile(&file);
    }

    const int point = fileName.lastIndexOf('.');
    const String descriptionName = point >= 0 ? fileName.left(point + 1) + "cfg" : fileName + "cfg";
    // The result is ignored because a font works without a description; "fonts/a.fnt" looks for
    // "fonts/a.cfg".
    readDescriptionFile(descriptionName);
}

Font::~Font() = default;

void Font::setPageLoader(PageLoader loader)
{
    // An empty loader is accepted; the pages are then null pointers.
    pageLoader = std::move(loader);
}

std::unique_ptr<File> Font::openFontFile(const String& name)
{
    // The File is handed back even when it cannot be read, so the caller has to ask canRead()
    // rather than test for null.
    std::unique_ptr<File> file(new File(name, 0));
    if (!file->canRead())
        Log::log("Font", String("Font ") + name + " not found", 3);
    return file;
}

bool Font::readFontFile(File* file)
{
    // The opener has refused anything larger than maxFileSize.
    const int size = file->getSize();
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    // A true result from read() means failure. An empty file skips the read and is refused by the
    // length test below.
    if (size > 0 && file->read(bytes.data(), static_cast<unsigned>(size))) {
        Log::log("Font", String("Font ") + fileName + " invalid: the file could not be read", 2);
        return false;
    }

    // The length is tested first, so a shorter file is never indexed.
    if (bytes.size() < 4 || bytes[0] != 'B' || bytes[1] != 'M' || bytes[2] != 'F' || bytes[3] != 3) {
        Log::log("Font", String("Font ") + fileName + " invalid", 2);
        return false;
    }

    ByteReader in(bytes);
    in.skip(4);
    // Later failures all leave through here, so fields that were already filled do not survive in
    // a refused font.
    auto refuse = [this](const String& why) {
        Log::log("Font", String("Font ") + fileName + " invalid: " + why, 2);
        forgetFontFile();
        return false;
    };
    // A failed read does not move the reader, so the reported position is where the field that did
    // not fit begins.
    auto endsInside = [&in](const char* what) {
        return String("the file ends at byte ") + number(in.position()) + " inside " + what;
    };

    std::uint8_t type = 0;
    std::uint32_t blockSize = 0;

    // Info block. Its fields are kept as read; nothing else uses them.
    std::size_t blockStart = in.position();
    // The chain reads from left to right, so its order is the byte order in the file and must stay
    // as it is.
    if (!in.readU8(type) || !in.readU32(blockSize) || !in.readU16(fontSize) || !in.readU8(infoBitField)
        || !in.readU8(charSet) || !in.readU16(stretchH) || !in.readU8(aa) || !in.readU8(paddingUp)
        || !in.readU8(paddingRight) || !in.readU8(paddingDown) || !in.readU8(paddingLeft)
        || !in.readU8(spacingHoriz) || !in.readU8(spacingVert) || !in.readU8(outline))
        return refuse(endsInside("the info block"));
    std::string face;
    // The name carries no length, so it runs to its zero byte. Five letters make the whole block
    // 14 + 5 + 1 = 20 bytes, the size it must have declared.
    for (std::uint8_t c = 0;;) {
        if (!in.readU8(c))
            return refuse(endsInside("the font name, before its terminating zero"));
        if (c == 0)
            break;
        face.push_back(static_cast<char>(c));
    }
    fontName = String(face);
    const int faceControl = findControlByte(fontName);
    if (faceControl >= 0)
        return refuse(String("the font name holds the control byte ")
                      + static_cast<int>(static_cast<unsigned char>(face[faceControl])));
    // The blocks are read in a fixed order without their sizes; a block whose
    // size disagrees with its fields would shift every field after it.
    if (blockSize != static_cast<std::uint32_t>(infoFixedSize + face.size() + 1))
        return refuse(String("the info block at byte ") + number(blockStart) + " declares " + number(blockSize)
                      + " bytes, its fields and font name take " + number(infoFixedSize + face.size() + 1));

    // Common block.
    blockStart = in.position();
    if (!in.readU8(type) || !in.readU32(blockSize))
        return refuse(endsInside("the common block"));
    if (blockSize != static_cast<std::uint32_t>(commonBlockSize))
        return refuse(String("the common block at byte ") + number(blockStart) + " declares " + number(blockSize)
                      + " bytes, not " + commonBlockSize);
    // The rest of the parsing depends on pageCount: it sets how many names must follow and which
    // page numbers a character may use.
    if (!in.readU16(lineHeight) || !in.readU16(base) || !in.readU16(scaleW) || !in.readU16(scaleH)
        || !in.readU16(pageCount) || !in.readU8(commonBitField) || !in.readU8(alphaChnl) || !in.readU8(redChnl)
        || !in.readU8(greenChnl) || !in.readU8(blueChnl))
        return refuse(endsInside("the common block"));

    // Pages block: one zero-terminated name per page; the last may instead
    // end with the block.
    blockStart = in.position();
    std::uint32_t pagesLeft = 0;
    if (!in.readU8(type) || !in.readU32(pagesLeft))
        return refuse(endsInside("the pages block"));
    // Once the declared size is known to fit, the reads inside the block cannot fail and pagesLeft
    // alone limits them.
    if (pagesLeft > in.remaining())
        return refuse(String("the pages block at byte ") + number(blockStart) + " declares " + number(pagesLeft)
                      + " bytes, only " + number(in.remaining()) + " follow");
    std::vector<String> pagePaths;
    for (int page = 0; page < pageCount; ++page) {
        // Too few names would leave pages shorter than pageCount. Each name uses up at least one
        // byte, so a large count over a small block ends here early.
        if (pagesLeft == 0)
            return refuse(String("the pages block at byte ") + number(blockStart) + " names " + page
                          + " page(s), the common block counts " + static_cast<int>(pageCount));
        std::string name;
        while (pagesLeft > 0) {
            std::uint8_t c = 0;
            in.readU8(c);
            --pagesLeft;
            if (c == 0)
                break;
            name.push_back(static_cast<char>(c));
        }
        const String pageName(name);
        const int control = findControlByte(pageName);
        if (control >= 0)
            return refuse(String("the name of page ") + page + " holds the control byte "
                          + static_cast<int>(static_cast<unsigned char>(name[control])));
        if (leavesFontFolder(pageName))
            return refuse(String("the name of page ") + page + " leaves the font's folder: " + pageName);
        pagePaths.push_back(pageFolder + pageName);
    }
    // Bytes left after the last name are stepped over so that the next block is read from its
    // start.
    in.skip(pagesLeft);

    // Chars block: whole 20-byte records, each naming an existing page.
    blockStart = in.position();
    std::uint32_t charsLeft = 0;
    if (!in.readU8(type) || !in.readU32(charsLeft))
        return refuse(endsInside("the chars block"));
    if (charsLeft % charRecordSize != 0)
        return refuse(String("the chars block at byte ") + number(blockStart) + " has " + number(charsLeft)
                      + " bytes, not a whole number of " + charRecordSize + "-byte records");
    if (charsLeft > in.remaining())
        return refuse(String("the chars block at byte ") + number(blockStart) + " declares " + number(charsLeft)
                      + " bytes, only " + number(in.remaining()) + " follow");
    // The size was held against the bytes present, so the file's own length limits this
    // allocation: 4000 bytes reserve 200 records.
    chars.reserve(charsLeft / charRecordSize);
    for (; charsLeft > 0; charsLeft -= charRecordSize) {
        const std::size_t recordStart = in.position();
        FontChar record;
        // These results need no test, because whole records are known to fit.
        in.readU32(record.id);
        in.readU16(record.x);
        in.readU16(record.y);
        in.readU16(record.width);
        in.readU16(record.height);
        in.readS16(record.xoffset);
        in.readS16(record.yoffset);
        in.readS16(record.xadvance);
        in.readU8(record.page);
        in.readU8(record.chnl);
        // The id decides the size of charIndex below, so without this limit one record could
        // demand billions of entries.
        if (record.id > maxCharId)
            return refuse(String("the character at byte ") + number(recordStart) + " has the id "
                          + number(record.id) + ", past the largest " + number(maxCharId));
        // Pages count from 0, so a font with two accepts 0 and 1. This keeps the number a valid
        // index for getPage().
        if (record.page >= pageCount)
            return refuse(String("character ") + number(record.id) + " at byte " + number(recordStart)
                          + " is on page " + static_cast<int>(record.page) + " of a font with "
                          + static_cast<int>(pageCount) + " page(s)");
        // Gaps hold -1: a first record with id 65 makes 66 entries and puts position 0 in the
        // last.
        if (record.id >= charIndex.size())
            charIndex.resize(static_cast<std::size_t>(record.id) + 1, -1);
        // A repeated id overwrites the earlier position, so a lookup finds the last record, while
        // both stay in chars.
        charIndex[record.id] = static_cast<std::int32_t>(chars.size());
        chars.push_back(record);
    }

    // Kerning block. Text placement applies no kerning, so the pairs are only
    // checked and passed over; a file that ends right after the chars block
    // simply has none.
    if (in.remaining() > 0) {
        blockStart = in.position();
        std::uint32_t kerningLeft = 0;
        if (!in.readU8(type) || !in.readU32(kerningLeft))
            return refuse(endsInside("the kerning block's header"));
        if (kerningLeft % kerningPairSize != 0)
            return refuse(String("the kerning block at byte ") + number(blockStart) + " has "
                          + number(kerningLeft) + " bytes, not a whole number of " + kerningPairSize
                          + "-byte pairs");
        // With 25 bytes left of 40 declared, the message names pair 25 / 10 + 1 = 3 of 4.
        if (kerningLeft > in.remaining())
            return refuse(String("the file ends at byte ") + number(bytes.size()) + " inside kerning pair "
                          + number(in.remaining() / kerningPairSize + 1) + " of "
                          + number(kerningLeft / kerningPairSize));
        in.skip(kerningLeft);
    }

    // Loading waits until nothing can be refused any more, so a bad file requests no bitmap. Null
    // results keep their place, or later page numbers would shift.
    pages.reserve(pagePaths.size());
    for (const String& path : pagePaths)
        pages.push_back(pageLoader ? pageLoader(path) : nullptr);
    return true;
}

void Font::forgetFontFile()
{
    // Only what the font file supplied is reset; the file name and page folder stay.
    fontSize = 0;
    infoBitField = 0;
    charSet = 0;
    stretchH = 0;
    aa = 0;
    paddingUp = 0;
    paddingRight = 0;
    paddingDown = 0;
    paddingLeft = 0;
    spacingHoriz = 0;
    spacingVert = 0;
    outline = 0;
    fontName = String("");
    lineHeight = 0;
    base = 0;
    scaleW = 0;
    scaleH = 0;
    pageCount = 0;
    commonBitField = 0;
    alphaChnl = 0;
    redChnl = 0;
    greenChnl = 0;
    blueChnl = 0;
    // Swapping with an empty vector releases the memory, which clear() need not do.
    std::vector<FontChar>().swap(chars);
    std::vector<std::int32_t>().swap(charIndex);
    std::vector<Bitmap*>().swap(pages);
}

bool Font::readDescriptionFile(const String& descriptionName)
{
    File file(descriptionName, 0, WholeFile::textLimit);
    if (!file.canRead())
        return false;
    // Lines apply in order, so a later one for the same character replaces the earlier.
    while (file.hasNextLine()) {
        std::vector<String> words = splitDescriptionLine(file.readLine());
        const String key = words[0].toLowerCase();
        String& word1 = words[1];
        // "(65)" names the character by its code; done before the key is
        // looked at, so "charoffset (5)" reads the character 5, not the number.
        const int length = word1.length();
        if (length >= 2 && word1[0] == '(' && word1[length - 1] == ')') {
            // "(65)" has length 4, and the two characters between the brackets give 65, the letter
            // A. The mask keeps one byte, so 321 also ends up as 65.
            const int code = word1.substring(1, length - 2).toInt();
            word1 = String(std::string(1, static_cast<char>(code & 0xFF)));
        }
        if (key == "charoffset") {
            if (!word1.isEmpty())
                charSpacing = word1.toInt();
        } else if (key == "singlecharoffset") {
            if (!word1.isEmpty() && !words[2].isEmpty())
                setSingleCharOffset(static_cast<unsigned char>(word1[0]), words[2].toInt(), words[3].toInt());
        } else if (key == "widthofchar") {
            // Without a width the line is skipped and the character's entry stays as it was.
            if (!word1.isEmpty() && !words[2].isEmpty())
                setWidthOfChar(static_cast<unsigned char>(word1[0]), words[2].toInt());
        }
    }
    file.close();
    return true;
}

bool Font::isValid() const
{
    return valid;
}

int Font::getLineHeight() const
{
    return lineHeight;
}

int Font::getPageCount() const
{
    return pageCount;
}

Bitmap* Font::getPage(unsigned index) const
{
    // An index past the last page throws std::out_of_range; a valid one can still give null.
    return pages.at(index);
}

int Font::getCharIndex(unsigned id) const
{
    // Ids past the table and gaps inside it both answer -1, so test the result before calling
    // getChar().
    return id < charIndex.size() ? charIndex[id] : -1;
}

int Font::getCharCount() const
{
    return static_cast<int>(chars.size());
}

const FontChar& Font::getChar(int index) const
{
    // A negative index turns into a huge one, so the -1 of getCharIndex() throws here just like an
    // index past the end.
    return chars.at(static_cast<std::size_t>(index));
}

int Font::getCharOffset() const
{
    return charSpacing;
}

int Font::getSingleCharOffset(unsigned char c) const
{
    // The table reaches only as far as the highest character set so far; the others have no shift.
    return c < singleCharOffsets.size() ? singleCharOffsets[c] : 0;
}

int Font::getSingleCharAdvance(unsigned char c) const
{
    return c < singleCharAdvances.size() ? singleCharAdvances[c] : 0;
}

int Font::getWidthOfChar(unsigned char c) const
{
    // Absence is -1 because 0 is a width that can be set.
    return c < charWidths.size() ? charWidths[c] : -1;
}

String Font::getFileName() const
{
    return fileName;
}

void Font::setCharOffset(int spacing)
{
    charSpacing = spacing;
}

void Font::setSingleCharOffset(unsigned char c, int offset, int advance)
{
    // The two tables are sized separately, and both must reach c before the writes below.
    if (c >= singleCharOffsets.size())
        singleCharOffsets.resize(static_cast<std::size_t>(c) + 1, 0);
    if (c >= singleCharAdvances.size())
        singleCharAdvances.resize(static_cast<std::size_t>(c) + 1, 0);
    singleCharOffsets[c] = offset;
    singleCharAdvances[c] = advance;
}

void Font::setWidthOfChar(unsigned char c, int width)
{
    // Filling with -1 keeps the characters below c without a width of their own; zeros would give
    // them one.
    if (c >= charWidths.size())
        charWidths.resize(static_cast<std::size_t>(c) + 1, -1);
    charWidths[c] = width;
}

} // namespace zel

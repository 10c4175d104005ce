/*
 * Produces a list of damaged font files from one good font. The good font is encoded once, and the
 * encoder reports where each block lies. Faults in the file structure are then cut or patched into
 * a copy of those bytes at the reported positions, while faults in the values are set in a copy of
 * the BmFont, which is encoded again so that its sizes stay consistent. An empty list means
 * failure, with the reason in error.
 */
#include "MalformedFonts.h"

#include <algorithm>
#include <cstddef>

namespace fontgen {

namespace {

// The pointer leads into the given vector, so that vector must not grow or go away while the
// result is in use.
const BmBlock* findBlock(const std::vector<BmBlock>& blocks, uint8_t type) {
    for (const BmBlock& b : blocks)
        if (b.type == type)
            return &b;
    return nullptr;
}

// Writes the low byte first: 0xFFFFFFF0 becomes F0 FF FF FF. The four bytes must already exist, as
// nothing is appended.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Takes its bytes by value, so the caller's copy stays whole. The limit matters because resize
// would otherwise pad a short file with zeros instead of cutting it.
std::vector<uint8_t> cutAt(std::vector<uint8_t> bytes, size_t length) {
    bytes.resize(std::min(length, bytes.size()));
    return bytes;
}

// The record a text is most likely to use: "A", else the first.
size_t probeCharIndex(const BmFont& font) {
    for (size_t i = 0; i < font.chars.size(); ++i)
        if (font.chars[i].id == 'A')
            return i;
    // Index 0 is valid here because makeMalformedFonts refuses a font with fewer than two records.
    return 0;
}

}  // namespace

std::vector<MalformedFont> makeMalformedFonts(const BmFont& validIn, std::string& error) {
    std::vector<MalformedFont> out;
    // Two records are needed because one variant is cut inside the second, and an added kerning
    // pair takes its ids from the first two.
    if (validIn.pageNames.empty() || validIn.common.pages == 0 || validIn.chars.size() < 2) {
        error = "the valid font needs a page and at least two characters";
        return out;
    }
    // Works on a copy, since a kerning pair may have to be added: without any pair the encoder
    // writes no kerning block, and the check further down would fail.
    BmFont valid = validIn;
    if (valid.kernings.empty())
        valid.kernings.push_back(BmKerning{valid.chars[0].id, valid.chars[1].id, -1});

    std::vector<BmBlock> blocks;
    const std::vector<uint8_t> good = encodeBmFont(valid, &blocks);
    // The numbers are the block types of the file format. A block is one type byte, four size
    // bytes and then its content, so start + 1 is the size field and start + 5 the first content
    // byte in the offsets below.
    const BmBlock* info = findBlock(blocks, 1);
    const BmBlock* common = findBlock(blocks, 2);
    const BmBlock* pages = findBlock(blocks, 3);
    const BmBlock* chars = findBlock(blocks, 4);
    const BmBlock* kerning = findBlock(blocks, 5);
    if (!info || !common || !pages || !chars || !kerning) {
        error = "the encoder left out a block";
        return out;
    }
    auto add = [&](const char* kind, const char* description, std::vector<uint8_t> bytes) {
        out.push_back(MalformedFont{kind, description, std::move(bytes)});
    };
    auto fromFont = [&](const BmFont& font) { return encodeBmFont(font); };

    {
        std::vector<uint8_t> b = good;
        // The file opens with the three letters of the signature, at 0 to 2, followed by the
        // version byte at 3.
        b[3] = 2;
        add("wrong-version", "signature BMF with version byte 2", b);
    }
    {
        std::vector<uint8_t> b = good;
        b[2] = 'G';
        add("wrong-signature", "signature BMG with version byte 3", b);
    }
    add("empty", "a file of no bytes", {});
    add("truncated-signature", "ends after the first two signature bytes", cutAt(good, 2));
    // Inside the font name, before its terminating zero.
    add("truncated-info", "ends inside the font name of the info block",
        cutAt(good, info->start + 5 + 14 + std::min<size_t>(2, valid.info.fontName.size())));
    // The block's content is 15 bytes: five 16-bit values, then five single bytes. Stopping after
    // 7 leaves the fourth value, the page height, with one of its two bytes.
    add("truncated-common", "ends in the middle of the common block", cutAt(good, common->start + 5 + 7));
    // The limit covers names shorter than three characters. For a name of one character the file
    // ends right after it, still before the zero.
    add("truncated-pages", "ends inside the first page name, before its zero",
        cutAt(good, pages->start + 5 + std::min<size_t>(3, valid.pageNames[0].size())));
    // One whole record and 9 bytes of the next: its id, x and y, and half of its width.
    add("truncated-chars", "ends in the middle of the second char record",
        cutAt(good, chars->start + 5 + BmCharRecordSize + 9));
    {
        // Seven more bytes, counted by the size: the block is self-consistent but a
        // reader that steps by whole records overshoots it.
        std::vector<uint8_t> b = good;
        // The end is taken from the unpatched size. Inserting there leaves the size field, which
        // lies earlier, at its place. Two records make the size 40, patched to 47.
        const size_t end = chars->start + 5 + chars->size;
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), 7, uint8_t{0});
        putU32(b, chars->start + 1, chars->size + 7);
        add("chars-size-not-multiple-of-20", "chars block size is 20 x records + 7, with those 7 bytes present", b);
    }
    {
        std::vector<uint8_t> b = good;
        // Added to an offset in 32 bits this size wraps around and lands 16 bytes before it, so a
        // bounds check done in 32 bits would pass.
        putU32(b, chars->start + 1, 0xFFFFFFF0u);  // a multiple of 20, far past the end
        add("chars-size-past-end", "chars block size 4294967280, a whole number of records, past the end of the file",
            b);
    }
    {
        BmFont f = valid;
        // The largest signed 32-bit value: a reader that sizes a table by the highest id would
        // need over two billion entries.
        f.chars.back().id = 0x7FFFFFFFu;
        add("huge-char-id", "last char record has id 2147483647", fromFont(f));
    }
    {
        BmFont f = valid;
        f.chars.back().id = 0xFFFFFFFFu;  // id + 1 wraps to 0 in 32 bits
        add("max-char-id", "last char record has id 4294967295", fromFont(f));
    }
    {
        BmFont f = valid;
        // Pages count from 0, so the count itself is the first number without a page: with a
        // single page the record names page 1.
        f.chars[probeCharIndex(f)].page = static_cast<uint8_t>(std::min<unsigned>(f.common.pages, 255));
        add("page-out-of-range", "the record of \"A\" names a page equal to the page count", fromFont(f));
    }
    {
        BmFont f = valid;
        f.common.pages = 0xFFFF;
        add("page-count-huge", "common block counts 65535 pages, the pages block holds the valid font's names",
            fromFont(f));
    }
    {
        BmFont f = valid;
        // A longer name changes the size of the pages block and moves everything behind it, which
        // is why this font is encoded again instead of being patched in the bytes.
        f.pageNames[0] = "/tmp/" + f.pageNames[0];
        add("page-name-absolute", "first page name is an absolute path", fromFont(f));
    }
    {
        BmFont f = valid;
        f.pageNames[0] = "../" + f.pageNames[0];
        add("page-name-dotdot", "first page name climbs out of the font folder with ../", fromFont(f));
    }
    {
        BmFont f = valid;
        // A check that looks only for forward slashes does not notice this one.
        f.pageNames[0] = "..\\" + f.pageNames[0];
        add("page-name-dotdot-backslash", "first page name climbs out of the font folder with ..\\", fromFont(f));
    }
    {
        BmFont f = valid;
        f.pageNames[0] = "\\tmp\\" + f.pageNames[0];
        add("page-name-absolute-backslash", "first page name is an absolute path written with backslashes",
            fromFont(f));
    }
    // The kerning block is last: cutting the file cuts its last record.
    add("kerning-record-cut", "the file ends after the two ids of the last kerning record",
        cutAt(good, good.size() - 2));
    add("kerning-record-cut-in-ids", "the file ends inside the second id of the last kerning record",
        cutAt(good, good.size() - 7));
    return out;
}

}  // namespace fontgen

/*
 * Serialises a BmFont into the bytes of a binary BMFont file. encodeBmFont() passes the fields one
 * by one to Writer, which appends them low byte first, so neither struct padding nor the host's
 * byte order reaches the file. Blocks do not nest: each is opened by beginBlock() and closed by
 * endBlock() before the next, and the returned spans form the optional block list. The order of
 * the calls is the file layout.
 */
#include "BmFont.h"

namespace fontgen {

namespace {

// Holds only a reference, so the vector must outlive the writer.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v & 0xFF));
        u8(static_cast<uint8_t>(v >> 8));
    }
    // The cast keeps the two's complement bits: -2 is written as FE FF.
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v & 0xFFFF));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void cString(const std::string& s) {
        out_.insert(out_.end(), s.begin(), s.end());
        u8(0);
    }

    // The size field is patched once the content is written.
    size_t beginBlock(uint8_t type) {
        size_t start = out_.size();
        u8(type);
        u32(0);
        return start;
    }
    // The 5 leaves out the type byte and the size field itself. Two kerning pairs grow the output
    // by 25 bytes, so the size is 20, stored as 14 00 00 00.
    BmBlock endBlock(size_t start) {
        uint32_t size = static_cast<uint32_t>(out_.size() - start - 5);
        for (int i = 0; i < 4; ++i)
            out_[start + 1 + i] = static_cast<uint8_t>(size >> (8 * i));
        return BmBlock{out_[start], start, size};
    }

private:
    std::vector<uint8_t>& out_;
};

}  // namespace

std::vector<uint8_t> encodeBmFont(const BmFont& font, std::vector<BmBlock>* blocks) {
    std::vector<uint8_t> out;
    std::vector<BmBlock> spans;
    Writer w(out);
    w.u8('B');
    w.u8('M');
    w.u8('F');
    w.u8(3);

    size_t start = w.beginBlock(1);
    const BmInfo& info = font.info;
    w.i16(info.fontSize);
    w.u8(info.bitField);
    w.u8(info.charSet);
    w.u16(info.stretchH);
    w.u8(info.aa);
    w.u8(info.paddingUp);
    w.u8(info.paddingRight);
    w.u8(info.paddingDown);
    w.u8(info.paddingLeft);
    w.u8(info.spacingHoriz);
    w.u8(info.spacingVert);
    w.u8(info.outline);
    w.cString(info.fontName);
    spans.push_back(w.endBlock(start));

    start = w.beginBlock(2);
    const BmCommon& common = font.common;
    w.u16(common.lineHeight);
    w.u16(common.base);
    w.u16(common.scaleW);
    w.u16(common.scaleH);
    w.u16(common.pages);
    w.u8(common.bitField);
    w.u8(common.alphaChnl);
    w.u8(common.redChnl);
    w.u8(common.greenChnl);
    w.u8(common.blueChnl);
    spans.push_back(w.endBlock(start));

    start = w.beginBlock(3);
    for (const std::string& name : font.pageNames)
        w.cString(name);
    spans.push_back(w.endBlock(start));

    start = w.beginBlock(4);
    for (const BmChar& c : font.chars) {
        // One record is 4 + 4 * 2 + 3 * 2 + 2 = 20 bytes, which must stay equal to
        // BmCharRecordSize.
        w.u32(c.id);
        w.u16(c.x);
        w.u16(c.y);
        w.u16(c.width);
        w.u16(c.height);
        w.i16(c.xoffset);
        w.i16(c.yoffset);
        w.i16(c.xadvance);
        w.u8(c.page);
        w.u8(c.chnl);
    }
    spans.push_back(w.endBlock(start));

    if (!font.kernings.empty()) {
        start = w.beginBlock(5);
        for (const BmKerning& k : font.kernings) {
            w.u32(k.first);
            w.u32(k.second);
            w.i16(k.amount);
        }
        spans.push_back(w.endBlock(start));
    }

    if (blocks)
        *blocks = spans;
    return out;
}

}  // namespace fontgen

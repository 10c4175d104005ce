/*
 * Encodes text for a form body byte by byte, so a multi-byte character becomes several escapes.
 */
#include "foundation/FormText.h"

namespace zel {

namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

} // namespace

std::string encodeFormText(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char byte : text) {
        // Plain char may be signed: byte 0xE9 would then give a negative index into hex instead of
        // "%E9".
        const unsigned char c = static_cast<unsigned char>(byte);
        if (isUnreserved(c)) {
            out += byte;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace zel

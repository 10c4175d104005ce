#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Path.h"
#include "platform/WholeFile.h"
#include "platform/WinePrefix.h"

namespace zel {
namespace {

// Wine's system.reg of a long-used prefix runs to tens of megabytes.
constexpr std::size_t fileLimit = std::size_t(64) << 20;

// What a Windows query would fit: 1023 bytes of data, terminating zero included.
constexpr std::size_t maximumData = 1023;
// A logical line (continuations joined) longer than this cannot hold a value
// we could return; it is passed over rather than held in memory.
constexpr std::size_t maximumLine = 64 * 1024;

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return Path::equalsIgnoreCase(a, b);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Wine's escapes: C escapes, "\xHHHH" for a UTF-16 unit, "\ooo" octal, and a
// backslash before "\", the quote or the bracket. Stops after the unescaped
// terminator; false when the text ends first.
bool unescape(const std::string& line, std::size_t& i, char terminator, std::string& out)
{
    while (i < line.size()) {
        const char c = line[i++];
        if (c == terminator)
            return true;
        if (c != '\\' || i >= line.size()) {
            out += c;
            continue;
        }
        const char e = line[i++];
        switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'v': out += '\v'; break;
        case 'f': out += '\f'; break;
        case 'r': out += '\r'; break;
        case 'e': out += '\x1b'; break;
        case 'x': {
            unsigned code = 0;
            int digits = 0;
            while (digits < 4 && i < line.size() && hexDigit(line[i]) >= 0) {
                code = code * 16 + static_cast<unsigned>(hexDigit(line[i++]));
                ++digits;
            }
            appendUtf8(out, code);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned code = static_cast<unsigned>(e - '0');
                for (int digits = 1; digits < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++digits)
                    code = code * 8 + static_cast<unsigned>(line[i++] - '0');
                appendUtf8(out, code);
            } else {
                out += e;
            }
            break;
        }
    }
    return false;
}

bool startsWith(const std::string& text, std::size_t at, const char* prefix)
{
    return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The data of a value line after its "=", as the bytes a query would return.
// False for a form this reader does not know.
bool parseData(const std::string& line, std::size_t i, std::string& data)
{
    if (startsWith(line, i, "str(")) {
        const std::size_t colon = line.find("):", i);
        if (colon == std::string::npos)
            return false;
        i = colon + 2;
    }
    if (i < line.size() && line[i] == '"') {
        ++i;
        if (!unescape(line, i, '"', data))
            return false;
        data += '\0';
        return true;
    }
    if (startsWith(line, i, "dword:")) {
        i += 6;
        unsigned value = 0;
        int digits = 0;
        for (; digits < 8 && i < line.size() && hexDigit(line[i]) >= 0; ++digits)
            value = value * 16 + static_cast<unsigned>(hexDigit(line[i++]));
        if (digits == 0)
            return false;
        for (int b = 0; b < 4; ++b)
            data += static_cast<char>((value >> (8 * b)) & 0xFF);
        return true;
    }
    if (!startsWith(line, i, "hex"))
        return false;
    i += 3;
    // A value's type is a 32-bit number: more digits name none.
    std::uint32_t type = 3;
    if (i < line.size() && line[i] == '(') {
        type = 0;
        int digits = 0;
        for (++i; i < line.size() && hexDigit(line[i]) >= 0; ++i, ++digits) {
            if (digits == 8)
                return false;
            type = type * 16 + static_cast<std::uint32_t>(hexDigit(line[i]));
        }
        if (i >= line.size() || line[i] != ')')
            return false;
        ++i;
    }
    if (i >= line.size() || line[i] != ':')
        return false;
    std::string bytes;
    for (++i; i < line.size(); ++i) {
        if (hexDigit(line[i]) < 0)
            continue;
        if (i + 1 >= line.size() || hexDigit(line[i + 1]) < 0)
            return false;
        bytes += static_cast<char>(hexDigit(line[i]) * 16 + hexDigit(line[i + 1]));
        ++i;
    }
    // Text types are stored as UTF-16; the 8-bit query hands them over converted.
    if (type == 1 || type == 2 || type == 7) {
        for (std::size_t b = 0; b + 1 < bytes.size(); b += 2)
            appendUtf8(data, static_cast<unsigned char>(bytes[b]) | (static_cast<unsigned char>(bytes[b + 1]) << 8));
    } else {
        data = bytes;
    }
    return true;
}

std::string trimBackslashes(const std::string& key)
{
    std::size_t first = key.find_first_not_of('\\');
    if (first == std::string::npos)
        return std::string();
    std::size_t last = key.find_last_not_of('\\');
    return key.substr(first, last - first + 1);
}

// One logical line starting at pos (continuations ending in "\" joined), CR
// dropped; pos moves past it. Overlong lines come back flagged.
bool nextLine(const std::string& file, std::size_t& pos, std::string& line, bool& overlong)
{
    if (pos >= file.size())
        return false;
    line.clear();
    overlong = false;
    bool continued = true;
    bool first = true;
    while (continued && pos < file.size()) {
        std::size_t end = file.find('\n', pos);
        if (end == std::string::npos)
            end = file.size();
        std::size_t start = pos;
        std::size_t stop = end;
        pos = end + 1;
        if (stop > start && file[stop - 1] == '\r')
            --stop;
        if (!first) {
            while (start < stop && (file[start] == ' ' || file[start] == '\t'))
                ++start;
        }
        first = false;
        continued = stop > start && file[stop - 1] == '\\';
        if (continued)
            --stop;
        if (overlong || line.size() + (stop - start) > maximumLine) {
            overlong = true;
            line.clear();
        } else {
            line.append(file, start, stop - start);
        }
    }
    return true;
}

} // namespace

Registry::Registry() = default;

Registry::~Registry() = default;

String Registry::getMachineString(const String& keyPath, const String& valueName)
{
    const std::string prefix = WinePrefix::getPath();
    if (prefix.empty())
        return String("");
    return getStringFromFile(String(prefix + "/system.reg"), keyPath, valueName);
}

String Registry::getUserString(const String& keyPath, const String& valueName)
{
    const std::string prefix = WinePrefix::getPath();
    if (prefix.empty())
        return String("");
    return getStringFromFile(String(prefix + "/user.reg"), keyPath, valueName);
}

String Registry::getStringFromFile(const String& registryFile, const String& keyPath, const String& valueName)
{
    std::string file;
    if (!WholeFile::read(Path::toNative(registryFile), fileLimit, file))
        return String("");

    const std::string wantedKey = trimBackslashes(keyPath.getText());
    bool inKey = false;
    std::size_t pos = 0;
    std::string line;
    bool overlong = false;
    while (nextLine(file, pos, line, overlong)) {
        if (overlong || line.empty())
            continue;
        if (line[0] == '[') {
            if (inKey)
                break;
            std::size_t i = 1;
            std::string key;
            if (unescape(line, i, ']', key))
                inKey = sameIgnoringCase(trimBackslashes(key), wantedKey);
            continue;
        }
        if (!inKey)
            continue;
        std::string name;
        std::size_t i = 0;
        if (line[0] == '"') {
            i = 1;
            if (!unescape(line, i, '"', name))
                continue;
        } else if (line[0] == '@') {
            i = 1;
        } else {
            continue;
        }
        if (i >= line.size() || line[i] != '=' || !sameIgnoringCase(name, valueName.getText()))
            continue;
        std::string data;
        if (!parseData(line, i + 1, data) || data.size() > maximumData)
            return String("");
        const std::size_t zero = data.find('\0');
        const std::string text = zero == std::string::npos ? data : data.substr(0, zero);
        return WinePrefix::toLinuxPath(String(text));
    }
    return String("");
}

} // namespace zel

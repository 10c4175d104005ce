#include "career/CombatReport.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "foundation/Log.h"
#include "platform/Path.h"
#include "platform/WholeFile.h"

CombatReport* CombatReport::instance = nullptr;
zel::Directory CombatReport::logFolderBefore;
zel::Directory CombatReport::logFolderNow;

namespace {

const char* const tag = "CombatReport";

// The log's bytes keep this many readable bytes after the last line, so the
// scanners below may load whole blocks past a line's end and drop the excess.
const std::size_t scanSlack = 64;

// Index of the first CR, LF or zero byte in [at, end); end when none. The
// bytes up to end + scanSlack must be readable.
std::size_t findLineByte(const char* bytes, std::size_t at, std::size_t end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const auto hitsIn = [&](std::size_t from) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)), _mm_cmpeq_epi8(block, zero));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    // Two blocks a step: most lines end within a few of them.
    for (; at < end; at += 32) {
        const unsigned mask = hitsIn(at) | hitsIn(at + 16) << 16;
        if (mask != 0)
            return std::min(end, at + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
    return end;
#else
    for (; at < end; ++at) {
        const char c = bytes[at];
        if (c == '\0' || c == '\r' || c == '\n')
            return at;
    }
    return end;
#endif
}

// Where a token ends (its first blank, or the line's end), its first ":" and
// its last "(" before that end (n when none), and whether it holds a quote.
struct TokenScan {
    std::size_t end;
    std::size_t colon;
    std::size_t lastParen;
    bool quote;
};

// Bytes of the line from at on, in blocks of 16: bytes up to readable may be
// loaded, the ones past n are dropped from the masks.
TokenScan scanToken(const char* s, std::size_t at, std::size_t n, std::size_t readable)
{
    TokenScan scan{n, n, n, false};
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i colonByte = _mm_set1_epi8(':');
    const __m128i open = _mm_set1_epi8('(');
    const __m128i single = _mm_set1_epi8('\'');
    const __m128i twin = _mm_set1_epi8('"');
    for (; at < n; at += 16) {
        __m128i block;
        if (readable - at >= 16) {
            block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        } else {
            char tail[16] = {};
            std::memcpy(tail, s + at, n - at);
            block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
        }
        unsigned inside = 0xFFFFu;
        if (n - at < 16)
            inside = (1u << (n - at)) - 1;
        const unsigned blanks =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, space), _mm_cmpeq_epi8(block, tab)))) &
            inside;
        // The bits before the first blank belong to the token.
        const unsigned token = blanks != 0 ? (blanks & (0u - blanks)) - 1 : inside;
        const unsigned colons = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, colonByte))) & token;
        const unsigned parens = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, open))) & token;
        const unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(
                                    _mm_or_si128(_mm_cmpeq_epi8(block, single), _mm_cmpeq_epi8(block, twin)))) &
                                token;
        if (colons != 0 && scan.colon == n)
            scan.colon = at + static_cast<std::size_t>(__builtin_ctz(colons));
        if (parens != 0)
            scan.lastParen = at + static_cast<std::size_t>(31 - __builtin_clz(parens));
        if (quotes != 0)
            scan.quote = true;
        if (blanks != 0) {
            scan.end = at + static_cast<std::size_t>(__builtin_ctz(blanks));
            return scan;
        }
    }
#else
    (void)readable;
    for (; at < n; ++at) {
        const char c = s[at];
        if (c == ' ' || c == '\t') {
            scan.end = at;
            return scan;
        }
        if (c == ':' && scan.colon == n)
            scan.colon = at;
        else if (c == '(')
            scan.lastParen = at;
        else if (c == '\'' || c == '"')
            scan.quote = true;
    }
#endif
    return scan;
}

// ASCII upper case to lower case in all eight bytes at once.
std::uint64_t lowerEight(std::uint64_t bytes)
{
    const std::uint64_t high = 0x8080808080808080u;
    const std::uint64_t ones = 0x0101010101010101u;
    const std::uint64_t low = bytes & ~high;
    const std::uint64_t atLeastA = low + ones * (0x80 - 'A');
    const std::uint64_t pastZ = low + ones * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~pastZ & ~bytes & high;
    return bytes | (upper >> 2);
}

std::string_view trimmed(std::string_view text, char c)
{
    while (!text.empty() && text.front() == c)
        text.remove_prefix(1);
    while (!text.empty() && text.back() == c)
        text.remove_suffix(1);
    return text;
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// zel::String::toInt on a slice of the parsed texts: the leading decimal
// number, saturated at the int limits; a zero byte ends the text as it does
// for the C string that toInt reads.
int wholeNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    // Nine digits stay below either limit.
    for (const std::size_t safe = std::min(n, i + 9); i < safe && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value >= limit)
            value = limit;
    }
    return static_cast<int>(negative ? -value : value);
}

// A text of at most seven bytes as one number: its bytes, first lowest, and
// its length in the top byte, so texts compare as numbers. Longer texts give
// a code no short one has.
constexpr std::uint64_t textCode(std::string_view text)
{
    if (text.size() > 7)
        return ~std::uint64_t(0);
    std::uint64_t code = static_cast<std::uint64_t>(text.size()) << 56;
    for (std::size_t i = 0; i < text.size(); ++i)
        code |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return code;
}

// textCode of size bytes at text, of which eight may be read.
std::uint64_t shortCode(const char* text, std::size_t size)
{
    if (size == 0)
        return 0;
    if (size > 7)
        return ~std::uint64_t(0);
    std::uint64_t bytes;
    std::memcpy(&bytes, text, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    bytes = __builtin_bswap64(bytes);
#endif
    const std::uint64_t kept = ~std::uint64_t(0) >> (64 - 8 * size);
    return (bytes & kept) | static_cast<std::uint64_t>(size) << 56;
}

// The keys that the events read; every other key is otherKey.
enum EventKey : std::uint8_t {
    otherKey,
    atypeKey,
    pidKey,
    plidKey,
    idKey,
    nameKey,
    typeKey,
    countryKey,
    aidKey,
    tidKey,
    dmgKey,
    botidKey,
    eventKeyCount
};

EventKey eventKeyOf(std::string_view key)
{
    switch (textCode(key)) {
    case textCode("atype"):
        return atypeKey;
    case textCode("pid"):
        return pidKey;
    case textCode("plid"):
        return plidKey;
    case textCode("id"):
        return idKey;
    case textCode("name"):
        return nameKey;
    case textCode("type"):
        return typeKey;
    case textCode("country"):
        return countryKey;
    case textCode("aid"):
        return aidKey;
    case textCode("tid"):
        return tidKey;
    case textCode("dmg"):
        return dmgKey;
    case textCode("botid"):
        return botidKey;
    default:
        return otherKey;
    }
}

// The values of the event keys of one line: values[key] is the line's last
// value of that key when present has the key's bit.
struct LineFields {
    const std::string_view* values;
    unsigned present;

    bool has(EventKey key) const { return (present >> key & 1u) != 0; }
    std::string_view operator[](EventKey key) const { return has(key) ? values[key] : std::string_view(); }
    int number(EventKey key) const { return wholeNumber((*this)[key]); }
};

[[gnu::noinline]] char* growInto(std::unique_ptr<char[]>& bytes, std::size_t& capacity, std::size_t used,
                                  std::size_t extra)
{
    if (extra > std::numeric_limits<std::size_t>::max() / 2 - used)
        throw std::length_error("mission log too large");
    const std::size_t wanted = std::max(used + extra, 2 * capacity);
    std::unique_ptr<char[]> larger(new char[wanted]);
    if (used > 0)
        std::memcpy(larger.get(), bytes.get(), used);
    bytes = std::move(larger);
    capacity = wanted;
    return bytes.get() + used;
}

// Room for extra more bytes after the used ones, keeping them; the new
// storage is left uninitialised, as it is written before it is read. Called
// once a line: the check stays inline, the copy does not.
inline char* grow(std::unique_ptr<char[]>& bytes, std::size_t& capacity, std::size_t used, std::size_t extra)
{
    if (extra > capacity - used)
        return growInto(bytes, capacity, used, extra);
    return bytes.get() + used;
}

// Base and suffix of the continuation files: "x[0].txt" continues as
// "x[1].txt", "x[2].txt" ... The "[0]" is looked for in the file name only, so
// a bracket in a folder name ("Games [SSD]") cannot take its place.
void splitLogName(const std::string& path, std::string& base, std::string& suffix)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t bracket = path.find("[0]", nameStart);
    if (bracket == std::string::npos)
        bracket = path.find('[', nameStart);
    if (bracket == std::string::npos) {
        base = path;
        suffix.clear();
        return;
    }
    base = path.substr(0, bracket);
    const std::string rest = path.substr(bracket + 1);
    suffix = rest.size() > 2 ? rest.substr(2) : std::string();
}

// A line of the report for standard error. The lines of one analysis are
// written together: nothing else is logged between them, and a write per
// line cost more than the rest of a short log's analysis.
void say(std::string& report, const zel::String& line)
{
    report += line.getText();
    report += '\n';
}

} // namespace

CombatReport::CombatReport()
{
    forgetKeys();
    instance = this;
}

CombatReport::~CombatReport()
{
    if (instance == this)
        instance = nullptr;
}

bool CombatReport::loadLog(zel::String fileName)
{
    log.clear();
    lines.clear();
    // The base file goes through EntireFile, which keeps its name for the
    // booking and says what it read.
    const bool baseRead = log.loadFile(fileName);
    // The parsed lines of an unreadable log's predecessor stay, and their
    // values lie in these bytes.
    if (baseRead)
        texts.size = 0;
    for (int i = 0; i < log.getLineCount(); ++i)
        addLine(log.getLine(i).getText());
    logEnd = texts.size;
    if (!baseRead)
        return false;

    std::string base;
    std::string suffix;
    splitLogName(fileName.getText(), base, suffix);
    zel::Log::log(tag, zel::String("Base Filename: ") + base, 4);
    zel::Log::log(tag, zel::String("Appendix Filename: ") + suffix, 4);

    // The first continuation that cannot be read ends the log, even when
    // later numbers exist.
    for (int n = 1;; ++n) {
        if (!appendLogFile(zel::String(base) + "[" + n + "]" + suffix))
            break;
    }
    logEnd = texts.size;
    zel::Log::log(tag, zel::String("Total Lines Read: ") + static_cast<int>(lines.size()), 4);
    return analyse();
}

// Reads a continuation file as EntireFile::appendFile would, with its log
// line, but in one read into the log's bytes instead of a string per line.
// The log screen reads hundreds of them every few seconds: a stdio stream
// would add a seek, a second fstat and a read split at its buffer to each.
bool CombatReport::appendLogFile(const zel::String& name)
{
    zel::Log::log("EntireFile", zel::String("appendFile ") + name, 4);
    // The path as written names the file whenever it exists as written, and
    // then Path would only have checked that: the resolution of its case is
    // left to the names that do not open, the last of the log among them.
    std::string native = name.getText();
    std::replace(native.begin(), native.end(), '\\', '/');
    std::optional<zel::WholeFile> file;
    file.emplace(native);
    if (!file->isOpen()) {
        const std::string resolved = zel::Path::toNative(name);
        if (resolved != native)
            file.emplace(resolved);
    }
    if (!file->isOpen() || file->isFolder())
        return false;
    // The engine's files stop short of 2 GB.
    const std::size_t size = std::min<std::size_t>(file->getSize(), INT_MAX);
    if (size == 0)
        return false;
    const std::size_t start = texts.size;
    char* bytes = growBytes(size);
    const std::size_t got = file->read(bytes, size);
    texts.size += got;
    addLines(start);
    // Shorter than at opening: its lines count, but the log ends here.
    return got == size;
}

// Room for extra bytes after the used ones, and scanSlack more to scan past
// them. Moves the bytes: views into them end here.
char* CombatReport::growBytes(std::size_t extra)
{
    return grow(texts.bytes, texts.capacity, texts.size, extra + scanSlack);
}

void CombatReport::addLine(std::string_view text)
{
    char* to = growBytes(text.size());
    if (!text.empty())
        std::memcpy(to, text.data(), text.size());
    lines.push_back({texts.size, text.size()});
    texts.size += text.size();
}

// The lines of the bytes from the offset on, cut as zel::File's line reader
// cuts them: CR, LF or any run of them ends a line, empty lines are skipped,
// zero bytes at a line's start are dropped and one inside a line ends its text.
// Without zero bytes a line is a run of bytes other than CR and LF, found 64
// bytes a step; a file with one is cut again byte by byte.
void CombatReport::addLines(std::size_t from)
{
    const char* const bytes = texts.bytes.get();
    const std::size_t end = texts.size;
    const std::size_t linesBefore = lines.size();
    bool inLine = false;
    std::size_t begin = 0;
    std::uint64_t zeros = 0;
    for (std::size_t chunk = from; chunk < end; chunk += 64) {
        std::uint64_t breaks = 0;
#if defined(__SSE2__)
        for (int block = 0; block < 4; ++block) {
            const __m128i bytesOfBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + chunk + 16 * block));
            const __m128i lineEnds = _mm_or_si128(_mm_cmpeq_epi8(bytesOfBlock, _mm_set1_epi8('\r')),
                                                  _mm_cmpeq_epi8(bytesOfBlock, _mm_set1_epi8('\n')));
            breaks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lineEnds))) << (16 * block);
            zeros |= static_cast<std::uint64_t>(static_cast<unsigned>(
                         _mm_movemask_epi8(_mm_cmpeq_epi8(bytesOfBlock, _mm_setzero_si128()))))
                     << (16 * block);
        }
#else
        for (std::size_t i = 0; i < 64; ++i) {
            const char c = bytes[chunk + i];
            breaks |= static_cast<std::uint64_t>(c == '\r' || c == '\n') << i;
            zeros |= static_cast<std::uint64_t>(c == '\0') << i;
        }
#endif
        // The bytes past the end, read but not the file's, end the last line.
        if (end - chunk < 64) {
            breaks |= ~std::uint64_t(0) << (end - chunk);
            zeros &= ~(~std::uint64_t(0) << (end - chunk));
        }
        // The bits from here on, past the last line start or end found.
        std::uint64_t ahead = ~std::uint64_t(0);
        while (true) {
            const std::uint64_t next = (inLine ? breaks : ~breaks) & ahead;
            if (next == 0)
                break;
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(next));
            if (inLine)
                lines.push_back({begin, chunk + at - begin});
            else
                begin = chunk + at;
            inLine = !inLine;
            ahead = ~std::uint64_t(0) << at;
        }
    }
    if (inLine)
        lines.push_back({begin, end - begin});
    if (zeros != 0) {
        lines.resize(linesBefore);
        addLinesWithZeros(from);
    }
}

void CombatReport::addLinesWithZeros(std::size_t from)
{
    const char* const bytes = texts.bytes.get();
    std::size_t at = from;
    const std::size_t end = texts.size;
    while (at < end) {
        if (bytes[at] == '\r' || bytes[at] == '\n') {
            ++at;
            continue;
        }
        while (at < end && bytes[at] == '\0')
            ++at;
        const std::size_t begin = at;
        at = findLineByte(bytes, at, end);
        const std::size_t textEnd = at;
        while (at < end && bytes[at] != '\r' && bytes[at] != '\n')
            ++at;
        if (textEnd > begin)
            lines.push_back({begin, textEnd - begin});
    }
}

std::string_view CombatReport::lineText(std::size_t index) const
{
    return std::string_view(texts.bytes.get() + lines[index].offset, lines[index].length);
}

const EntireFile& CombatReport::getLog() const
{
    for (std::size_t i = static_cast<std::size_t>(log.getLineCount()); i < lines.size(); ++i)
        log.insertLine(static_cast<int>(i), zel::String(lineText(i)));
    return log;
}

// The line joins the bytes past the log, so its values can point into it.
void CombatReport::tokenizeLine(const zel::String& line)
{
    const std::string& text = line.getText();
    char* to = growBytes(text.size());
    if (!text.empty())
        std::memcpy(to, text.data(), text.size());
    const std::size_t offset = texts.size;
    texts.size += text.size();
    splitLine(offset, text.size());
}

// Appends the text to the bytes, in room made before; its offset.
std::size_t CombatReport::copyToEnd(std::string_view text)
{
    if (text.size() > texts.capacity - texts.size)
        throw std::logic_error("combat report: no room made for a copied value");
    const std::size_t start = texts.size;
    if (!text.empty())
        std::memcpy(texts.bytes.get() + start, text.data(), text.size());
    texts.size += text.size();
    return start;
}

// Keys are few and short: a sighting answers one of up to seven bytes from
// its bytes as read, without lower-casing it into a string first. The key's
// bytes lie in texts.bytes, readable eight bytes on.
inline CombatReport::KeyRef CombatReport::keyId(const char* key, std::size_t size)
{
    if (size > 7)
        return keyIdOfLong(std::string_view(key, size));
    const std::uint64_t code = shortCode(key, size);
    const KeySighting& sighting = keySightings[(code * 0x9E3779B97F4A7C15u) >> 56];
    if (sighting.code == code)
        return sighting.key;
    std::uint64_t bytes;
    std::memcpy(&bytes, key, 8);
    bytes = lowerEight(bytes);
    return keyIdOfShort(code, std::string_view(reinterpret_cast<const char*>(&bytes), size));
}

CombatReport::KeyRef CombatReport::keyIdOfShort(std::uint64_t code, std::string_view lower)
{
    const auto found = keyIds.find(lower);
    const std::uint32_t id = found != keyIds.end() ? found->second : newKeyId(lower);
    KeySighting& sighting = keySightings[(code * 0x9E3779B97F4A7C15u) >> 56];
    sighting.code = code;
    sighting.key = {id, keyEvents[id]};
    return sighting.key;
}

CombatReport::KeyRef CombatReport::keyIdOfLong(std::string_view key)
{
    std::string lower(key);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    const auto found = keyIds.find(lower);
    const std::uint32_t id = found != keyIds.end() ? found->second : newKeyId(lower);
    return {id, keyEvents[id]};
}

std::uint32_t CombatReport::newKeyId(std::string_view key)
{
    const auto id = static_cast<std::uint32_t>(texts.keyNames.size());
    texts.keyNames.emplace_back(key);
    keyIds.emplace(std::string(key), id);
    keyEvents.push_back(eventKeyOf(key));
    return id;
}

void CombatReport::forgetKeys()
{
    texts.keyNames.clear();
    keyIds.clear();
    keyEvents.clear();
    // No short key has this code: its length byte would be 255.
    keySightings.fill({~std::uint64_t(0), {0, 0}});
}

// The value lies in texts.bytes. The value of an event key is noted for the
// line's event as well; the bytes do not move before that is applied.
[[gnu::always_inline]] inline void CombatReport::addPair(KeyRef key, std::string_view value)
{
    lineEventValues[key.event] = value;
    lineEvents |= 1u << key.event;
    texts.pairs.push_back({static_cast<std::size_t>(value.data() - texts.bytes.get()),
                           static_cast<std::uint32_t>(value.size()), key.id});
}

// A word without blanks needs no trimming, and one without "(" in its value
// no position rule; the answers are the same, found sooner. The word lies in
// texts.bytes, and every part of it stays a stretch of it.
void CombatReport::addWord(std::string_view word, std::size_t colonAt, bool hasBlank, bool hasParen)
{
    std::string_view key = word.substr(0, colonAt);
    std::string_view value = word.substr(colonAt + 1);
    if (hasBlank) {
        key = trimmed(key, ' ');
        value = trimmed(value, ' ');
    }

    // Rule of the glued position word: "PID:7 POS(1,2,3)" arrives as the
    // value "7 POS(1,2,3)"; the position becomes its own pair before it.
    const std::size_t paren = hasParen ? value.find('(') : std::string_view::npos;
    if (paren != std::string_view::npos && paren + 1 < value.size()) {
        std::string_view position = value.substr(paren + 1);
        value = trimmed(trimmed(trimmed(value.substr(0, paren), ' '), ')'), ' ');
        if (value.size() > 3 && value.compare(value.size() - 3, 3, "POS") == 0)
            value.remove_suffix(3);
        position = trimmed(trimmed(trimmed(position, ')'), ' '), ')');
        value = trimmed(value, ' ');
        static const char pos[8] = "pos";
        addPair(keyId(pos, 3), position);
    }
    addPair(keyId(key.data(), key.size()), value);
}

// The words of a line as zel::String::getToken delivers them (blanks and tabs
// separate, quotes group and are dropped); a word without ":" is glued to the
// word before it with one blank. Without quotes a word is a stretch of the
// line itself, unless blanks other than a single one glued it: then it is
// copied past the log.
void CombatReport::splitLine(std::size_t offset, std::size_t n)
{
    const std::size_t firstPair = texts.pairCount();
    lineEvents = 0;
    // A pair keeps its value's size in 32 bits.
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("mission log line too long");
    // Room for the copies, which take at most the line's bytes.
    growBytes(n);
    const std::size_t copiesFrom = texts.size;
    const char* const s = texts.bytes.get() + offset;
    const std::size_t readable = texts.capacity - offset;

    bool haveWord = false;
    bool wordCopied = false;
    bool wordHasBlank = false;
    bool wordHasParen = false;
    std::size_t wordStart = 0;
    std::size_t wordEnd = 0;
    std::size_t wordColon = 0;
    std::size_t copyStart = 0;
    std::size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    while (true) {
        const std::size_t tokenStart = i;
        TokenScan token{n, n, n, false};
        if (i < n) {
            token = scanToken(s, i, n, readable);
            if (token.quote) {
                // Quotes regroup the words: start the line over the slow way.
                texts.pairs.resize(firstPair);
                lineEvents = 0;
                texts.size = copiesFrom;
                splitQuotedLine(offset, n);
                return;
            }
            i = token.end;
        }
        const bool startsWord = token.colon < token.end;
        // A word ends at the next token with a ":" or at the line's end.
        if (haveWord && (startsWord || tokenStart >= n)) {
            if (!wordHasBlank && !wordHasParen) {
                const char* const word = s + wordStart;
                addPair(keyId(word, wordColon),
                        std::string_view(word + wordColon + 1, wordEnd - wordStart - wordColon - 1));
            } else if (wordCopied) {
                addWord(std::string_view(texts.bytes.get() + copyStart, texts.size - copyStart), wordColon, true,
                        wordHasParen);
            } else {
                addWord(std::string_view(s + wordStart, wordEnd - wordStart), wordColon, wordHasBlank, wordHasParen);
            }
        }
        if (tokenStart >= n)
            break;
        if (startsWord) {
            haveWord = true;
            wordCopied = false;
            wordHasBlank = false;
            // Only a "(" in the value counts for the position rule.
            wordHasParen = token.lastParen < token.end && token.lastParen > token.colon;
            wordStart = tokenStart;
            wordEnd = i;
            wordColon = token.colon - tokenStart;
        } else if (haveWord) {
            wordHasParen = wordHasParen || token.lastParen < token.end;
            wordHasBlank = true;
            if (!wordCopied && tokenStart == wordEnd + 1 && s[wordEnd] == ' ') {
                wordEnd = i;
            } else {
                if (!wordCopied)
                    copyStart = copyToEnd(std::string_view(s + wordStart, wordEnd - wordStart));
                wordCopied = true;
                copyToEnd(" ");
                copyToEnd(std::string_view(s + tokenStart, i - tokenStart));
            }
        }
        while (i < n && (s[i] == ' ' || s[i] == '\t'))
            ++i;
    }

    if (texts.pairCount() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("mission log has too many pairs");
    parsedLines.emplace_back(&texts, static_cast<std::uint32_t>(firstPair),
                             static_cast<std::uint32_t>(texts.pairCount() - firstPair));
}

void CombatReport::splitQuotedLine(std::size_t offset, std::size_t n)
{
    const std::size_t firstPair = texts.pairCount();
    std::vector<std::string>& words = wordBuffer;
    std::size_t count = 0;
    std::string token;
    auto finishToken = [&]() {
        if (token.empty())
            return;
        if (token.find(':') != std::string::npos) {
            if (count == words.size())
                words.emplace_back();
            words[count++].assign(token);
        } else if (count > 0) {
            words[count - 1] += ' ';
            words[count - 1] += token;
        }
        token.clear();
    };
    // The simulator writes names as the mission gave them, so "O'Connor"
    // reaches the log bare: an apostrophe between two letters is part of the
    // word, or it would swallow the rest of the line as a quote.
    auto isLetter = [](char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b >= 0xC0;
    };
    const char* const line = texts.bytes.get() + offset;
    char open = '\0';
    for (std::size_t at = 0; at < n; ++at) {
        const char c = line[at];
        const bool isBlank = c == ' ' || c == '\t';
        const bool apostrophe =
            c == '\'' && open == '\0' && at > 0 && at + 1 < n && isLetter(line[at - 1]) && isLetter(line[at + 1]);
        if (apostrophe) {
            token.push_back(c);
        } else if (open != '\0' && c == open) {
            open = '\0';
        } else if (open == '\0' && (c == '\'' || c == '"')) {
            open = c;
        } else if (isBlank && open != '\0') {
            if (!token.empty())
                token.push_back(c);
        } else if (isBlank) {
            finishToken();
        } else {
            token.push_back(c);
        }
    }
    finishToken();
    // The words are copied past the log, so their values can point at them.
    std::size_t wordBytes = 0;
    for (std::size_t w = 0; w < count; ++w)
        wordBytes += words[w].size();
    growBytes(wordBytes);
    for (std::size_t w = 0; w < count; ++w) {
        const std::size_t start = copyToEnd(words[w]);
        addWord(std::string_view(texts.bytes.get() + start, words[w].size()), words[w].find(':'), true, true);
    }

    if (texts.pairCount() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("mission log has too many pairs");
    parsedLines.emplace_back(&texts, static_cast<std::uint32_t>(firstPair),
                             static_cast<std::uint32_t>(texts.pairCount() - firstPair));
}

void CombatReport::noteId(int id)
{
    const std::uint32_t bit = (static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> 20;
    idFilter[bit >> 6] |= std::uint64_t(1) << (bit & 63);
}

bool CombatReport::mayHoldId(int id) const
{
    const std::uint32_t bit = (static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> 20;
    return (idFilter[bit >> 6] >> (bit & 63) & 1) != 0;
}

int CombatReport::findEntry(int id) const
{
    if (id < 0 || !mayHoldId(id))
        return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].objectId == id || entries[i].bodyId == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool CombatReport::isPilotId(int id) const
{
    const int index = findEntry(id);
    if (index < 0)
        return false;
    const CombatReportEntry& entry = entries[static_cast<std::size_t>(index)];
    return entry.objectId != id && entry.bodyId == id;
}

int CombatReport::findCrewOwner(int id) const
{
    const auto found = crewOwners.find(id);
    return found == crewOwners.end() ? -1 : found->second;
}

// The event of the line split last, on the entries built so far.
void CombatReport::applyLineEvent()
{
    static_assert(eventKeyCount <= eventKeySlots, "one slot per event key");
    const LineFields fields{lineEventValues.data(), lineEvents};
    // The action type compared as text: "12" matches, "012" does not.
    const std::uint64_t atype = shortCode(fields[atypeKey].data(), fields[atypeKey].size());

    if (atype == textCode("12")) {
        const int pid = fields.number(pidKey);
        const int id = fields.number(idKey);
        if (pid < 0) {
            bool known = false;
            for (const CombatReportEntry& entry : entries)
                known = known || entry.objectId == id;
            if (!known) {
                CombatReportEntry entry;
                entry.name = zel::String(fields[nameKey]);
                entry.type = zel::String(fields[typeKey]);
                entry.country = fields.number(countryKey);
                entry.objectId = id;
                entries.push_back(entry);
                noteId(id);
            }
            return;
        }
        int owner = -1;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].objectId == pid) {
                entries[i].bodyId = id;
                noteId(id);
                if (owner < 0)
                    owner = static_cast<int>(i);
            }
        }
        if (owner < 0) {
            zel::Log::log(tag, zel::String("Plane with ID ") + pid + " was not found", 3);
            owner = findCrewOwner(pid);
        }
        // A turret or gunner spawned after the pilot takes over bodyId, so
        // the pilot's later events are found through this table.
        if (owner >= 0)
            crewOwners[id] = owner;
    } else if (atype == textCode("3")) {
        const int targetId = fields.number(tidKey);
        const int t = findEntry(targetId);
        const int a = findEntry(fields.number(aidKey));
        if (t < 0)
            return;
        CombatReportEntry& target = entries[static_cast<std::size_t>(t)];
        if (target.shotDownBy < 0) {
            if (t == a) {
                target.shotDown = 1;
            } else if (a >= 0 && entries[static_cast<std::size_t>(a)].country == target.country) {
                target.shotDownByOwn = a;
                target.shotDown = 1;
            } else {
                target.shotDownBy = a;
                target.shotDown = 1;
                if (a >= 0)
                    entries[static_cast<std::size_t>(a)].kills.push_back(t);
            }
        }
        if (isPilotId(targetId))
            target.pilotKilled += 1;
    } else if (atype == textCode("2") || atype == textCode("1")) {
        const int targetId = fields.number(tidKey);
        const int t = findEntry(targetId);
        if (t < 0)
            return;
        const int a = findEntry(fields.number(aidKey));
        if (atype == textCode("2")) {
            const float damage = zel::String(fields[dmgKey]).toFloat();
            if (isPilotId(targetId))
                entries[static_cast<std::size_t>(t)].injury += damage;
            else
                entries[static_cast<std::size_t>(t)].damage += damage;
        }
        if (a >= 0) {
            entries[static_cast<std::size_t>(a)].damagedEntries.push_back(t);
            entries[static_cast<std::size_t>(t)].damagedBy.push_back(a);
        }
    } else if (atype == textCode("5") || atype == textCode("6")) {
        const int e = findEntry(fields.number(pidKey));
        if (e >= 0)
            entries[static_cast<std::size_t>(e)].flightState = atype == textCode("5") ? 2 : 1;
    } else if (atype == textCode("10")) {
        // The simulator names the player's plane in "PLID" and its crew in
        // "PID"; the plane is the sure way, the crew may have been replaced.
        int e = -1;
        if (fields.has(plidKey))
            e = findEntry(fields.number(plidKey));
        if (e < 0) {
            const int pid = fields.number(pidKey);
            e = findEntry(pid);
            if (e < 0)
                e = findCrewOwner(pid);
        }
        if (e >= 0)
            entries[static_cast<std::size_t>(e)].humanPlayer = 1;
    } else if (atype == textCode("16")) {
        const int botId = fields.number(botidKey);
        int e = findEntry(botId);
        if (e < 0)
            e = findCrewOwner(botId);
        if (e >= 0)
            entries[static_cast<std::size_t>(e)].finishedMission = 1;
    }
}

bool CombatReport::analyse()
{
    parsedLines.clear();
    texts.pairs.clear();
    texts.size = logEnd;
    forgetKeys();
    entries.clear();
    crewOwners.clear();
    idFilter.fill(0);
    parsedLines.reserve(lines.size());
    // Each line's event right after its split, while its pairs are at hand.
    for (const LineSpan& line : lines) {
        splitLine(line.offset, line.length);
        applyLineEvent();
    }

    std::string report;
    bool missionFinished = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CombatReportEntry& entry = entries[i];
        if (entry.shotDown == 1 && entry.shotDownBy < 0 && !entry.damagedBy.empty()) {
            const int h = entry.damagedBy.back();
            if (entries[static_cast<std::size_t>(h)].country != entry.country) {
                entry.shotDownBy = h;
                entries[static_cast<std::size_t>(h)].kills.push_back(static_cast<int>(i));
            } else if (entry.shotDownByOwn < 0) {
                entry.shotDownByOwn = h;
            }
        }
        if (entry.humanPlayer == 1 && entry.finishedMission == 1) {
            say(report, "HUMAN PLAYER FINISHED MISSION");
            missionFinished = true;
        }
        const float injury = entry.injury;
        if (entry.pilotKilled != 0) {
            entry.dead = 1;
            entry.injuryPercent = 100;
        } else {
            if (injury > 0.977f)
                entry.dead = 1;
            if (injury > 0.0f) {
                // Truncated in double precision: 0.29 gives 28, not 29. Compared
                // before the conversion, so a huge sum cannot overflow the int.
                const double percent = static_cast<double>(injury) * 100.0;
                entry.injuryPercent = percent > 100.0 ? 100 : static_cast<int>(percent);
            }
        }
        if (entry.humanPlayer == 1 && entry.dead == 1) {
            say(report, "HUMAN PLAYER DIED");
            missionFinished = true;
        }
    }

    dumpEntries(report);
    const int count = mapToCareerPilots(report);
    say(report, zel::String("MISSION FINISHED: ") + (missionFinished ? 1 : 0));
    say(report, zel::String("MATCHING PILOTS: ") + count);
    std::cerr.write(report.data(), static_cast<std::streamsize>(report.size()));
    std::cerr.flush();
    return missionFinished && count > 0;
}

void CombatReport::dumpEntries(std::string& report) const
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CombatReportEntry& entry = entries[i];
        say(report, zel::String("PILOT ") + static_cast<int>(i));
        say(report, zel::String("Name: ") + entry.name);
        if (entry.humanPlayer == 1)
            say(report, "(HUMAN PLAYER)");
        if (entry.finishedMission == 1)
            say(report, "(HAS FINISHED MISSION)");
        say(report, zel::String("CountryID: ") + entry.country);
        say(report, zel::String("PlaneID: ") + entry.objectId);
        say(report, zel::String("BodyID: ") + entry.bodyId);
        say(report, zel::String("Kills: ") + static_cast<int>(entry.kills.size()));
        if (entry.shotDown == 0)
            say(report, "Survived");
        else if (entry.shotDownBy >= 0)
            say(report, zel::String("Shotdown By: ") + entries[static_cast<std::size_t>(entry.shotDownBy)].name);
        else if (entry.shotDownByOwn >= 0)
            say(report, zel::String("Shotdown/Collision By Own: ") +
                entries[static_cast<std::size_t>(entry.shotDownByOwn)].name);
        else
            say(report, "Crashed");
        if (entry.flightState == 1)
            say(report, "Has landed");
        else if (entry.flightState == 2)
            say(report, "Has taken off");
        if (entry.damage > 0.0f)
            say(report, zel::String("Damage taken: ") + static_cast<double>(entry.damage));
        if (entry.injury > 0.0f)
            say(report, zel::String("Injury: ") + static_cast<double>(entry.injury));
        if (entry.pilotKilled != 0)
            say(report, "KILLED BY HEADSHOT");
        if (entry.pilotKilled != 0 || entry.injury > 0.977f)
            say(report, "PILOT DIED");
        say(report, "");
    }
}

int CombatReport::mapToCareerPilots(std::string& report)
{
    const MissionGenerator* generator = MissionGenerator::instance;
    if (generator == nullptr)
        return 0;
    int count = 0;
    for (const FlightEntry& flight : generator->flights) {
        const zel::String cut = nameBeforeSlash(flight.name);
        for (CombatReportEntry& entry : entries) {
            const bool sameName =
                entry.name == flight.name || cut == entry.name.trim(' ') || cut == nameBeforeSlash(entry.name);
            if (!sameName || entry.country != flight.country)
                continue;
            entry.careerPilot = flight.pilot;
            entry.skill = flight.skill;
            entry.careerKills = flight.kills;
            entry.careerMissions = flight.missions;
            say(report, zel::String("MAPPING FOR ") + flight.name + " TO " + flight.pilot + " SUCCESSFUL");
            ++count;
        }
    }
    return count;
}

bool CombatReport::applyToDatabase()
{
    const zel::String& fileName = log.getFileName();
    if (!fileName.isEmpty() && bookedLogs.count(fileName) != 0) {
        zel::Log::log(tag, zel::String("Mission log ") + fileName + " is booked already; not booking it again", 2);
        return false;
    }
    Database* db = Database::instance;
    bool result = false;
    bool booked = false;
    for (const CombatReportEntry& entry : entries) {
        if (entry.careerPilot < 0)
            continue;
        result = true;
        if (db == nullptr)
            continue;
        if (static_cast<std::size_t>(entry.careerPilot) >= db->pilots.size()) {
            zel::Log::log(tag, zel::String("Career pilot ") + entry.careerPilot + " of " + entry.name +
                                   " is not in the career (" + static_cast<int>(db->pilots.size()) +
                                   " pilots); not booked",
                          2);
            continue;
        }
        PilotRecord& pilot = db->pilots[static_cast<std::size_t>(entry.careerPilot)];
        // Saturate rather than wrap the 16-bit counters of the save format.
        const std::size_t kills = pilot.kills + entry.kills.size();
        pilot.kills = static_cast<std::uint16_t>(kills > 0xFFFFu ? 0xFFFFu : kills);
        if (pilot.missions < 0xFFFFu)
            pilot.missions = static_cast<std::uint16_t>(pilot.missions + 1);
        if (entry.dead != 0)
            pilot.alive = 0;
        booked = true;
    }
    if (booked && !fileName.isEmpty())
        bookedLogs.insert(fileName);
    return result;
}

bool CombatReport::hasBooked(const zel::String& fileName) const
{
    return bookedLogs.count(fileName) != 0;
}

void CombatReport::clear()
{
    wordBuffer.clear();
    log.clear();
    lines.clear();
    texts.size = 0;
    texts.pairs.clear();
    forgetKeys();
    logEnd = 0;
    entries.clear();
    parsedLines.clear();
    crewOwners.clear();
    idFilter.fill(0);
}

zel::String CombatReport::nameBeforeSlash(const zel::String& text)
{
    const zel::String trimmed = text.trim(' ');
    const int slash = trimmed.indexOf('/');
    const zel::String before = slash < 0 ? trimmed : trimmed.left(slash).trim(' ');
    return before.length() > 0 ? before : trimmed;
}

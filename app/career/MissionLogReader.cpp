#include "career/MissionLogReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

#if defined(__SSE2__) && defined(__SIZEOF_INT128__)
#include <emmintrin.h>
#define MISSION_LOG_FAST_SCAN 1
#endif

#include "foundation/Log.h"
#include "platform/Path.h"
#include "platform/WholeFile.h"

#ifdef MISSION_LOG_FAST_SCAN
bool MissionLogReader::fastScan = true;
#else
bool MissionLogReader::fastScan = false;
#endif

namespace {

using Fields = MissionLogReader::EventFields;

// Logged under the tag of the combat report, which reads its logs through here.
const char* const tag = "CombatReport";

// The log's bytes keep this many readable bytes after the last line or copy:
// the scanners load whole blocks past a line's end and drop the excess, and a
// value is read eight bytes at a time however short it is.
const std::size_t scanSlack = 128;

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

// wholeNumber of a value in the log's bytes, which stay readable eight bytes
// past its start. A value of one to eight digits, every id of a log, is
// converted in one 64-bit word: the digits are padded in front with "0"s to
// eight, checked to be digits all at once, and summed in three multiplications
// that each join neighbouring groups (digits into pairs by 10, pairs into
// fours by 100, fours into the eight by 10000). Anything else takes the
// digit-by-digit way.
int logNumber(std::string_view text)
{
    const std::size_t n = text.size();
    if (n == 0 || n > 8)
        return wholeNumber(text);
    std::uint64_t bytes;
    std::memcpy(&bytes, text.data(), 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    bytes = __builtin_bswap64(bytes);
#endif
    // The text's bytes last, "0"s before them: eight digits of the same value.
    const std::uint64_t zeros = 0x3030303030303030u;
    const std::uint64_t digits = bytes << (8 * (8 - n)) | (n == 8 ? 0 : zeros >> (8 * n));
    // A byte is a digit when its high half is 3 and adding 6 keeps it 3.
    const std::uint64_t high = 0xF0F0F0F0F0F0F0F0u;
    if ((digits & high) != zeros || ((digits + 0x0606060606060606u) & high) != zeros)
        return wholeNumber(text);
    std::uint64_t value = (digits & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
    value = (value & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
    return static_cast<int>((value & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32);
}

// ASCII upper case to lower case in all eight bytes at once: a byte is upper
// case when adding (0x80 - 'A') sets its high bit and adding (0x80 - 'Z' - 1)
// does not; its 0x20 bit is then set.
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

// textCode of at most seven bytes at text, of which eight may be read.
inline std::uint64_t codeOfShort(const char* text, std::size_t size)
{
    std::uint64_t bytes;
    std::memcpy(&bytes, text, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    bytes = __builtin_bswap64(bytes);
#endif
    static constexpr std::uint64_t kept[8] = {
        0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF,
    };
    return (bytes & kept[size]) | static_cast<std::uint64_t>(size) << 56;
}

// textCode of size bytes at text, of which eight may be read when size is
// not 0.
std::uint64_t shortCode(const char* text, std::size_t size)
{
    // One test for both ends: size 0 wraps round.
    if (size - 1 >= 7)
        return size == 0 ? 0 : ~std::uint64_t(0);
    return codeOfShort(text, size);
}

Fields::Key eventKeyOf(std::string_view key)
{
    switch (Fields::textCode(key)) {
    case Fields::textCode("atype"):
        return Fields::atype;
    case Fields::textCode("pid"):
        return Fields::pid;
    case Fields::textCode("plid"):
        return Fields::plid;
    case Fields::textCode("id"):
        return Fields::id;
    case Fields::textCode("name"):
        return Fields::name;
    case Fields::textCode("type"):
        return Fields::type;
    case Fields::textCode("country"):
        return Fields::country;
    case Fields::textCode("aid"):
        return Fields::aid;
    case Fields::textCode("tid"):
        return Fields::tid;
    case Fields::textCode("dmg"):
        return Fields::dmg;
    case Fields::textCode("botid"):
        return Fields::botid;
    default:
        return Fields::other;
    }
}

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

zel::String partName(const std::string& base, int part, const std::string& suffix)
{
    return zel::String(base) + "[" + part + "]" + suffix;
}

// The path as written names the file whenever it exists as written, and then
// Path would only have checked that: the resolution of its case is left to
// the names that do not exist, the last of the log among them.
std::string logFilePath(const zel::String& name)
{
    std::string native = name.getText();
    std::replace(native.begin(), native.end(), '\\', '/');
    struct stat info;
    if (::stat(native.c_str(), &info) == 0)
        return native;
    return zel::Path::toNative(name);
}

// A file of the log, open for reading; none when it cannot be opened, is no
// regular file, holds more than limit bytes, or is empty (a size to read by
// is needed).
bool openLogFile(const zel::String& name, std::size_t limit, std::optional<zel::WholeFile>& file)
{
    file.emplace(logFilePath(name), limit);
    if (!file->isOpen() || file->getSize() == 0)
        file.reset();
    return file.has_value();
}

std::uint64_t bytesOf(const MissionLogReader::Stamp& stamp)
{
    std::uint64_t total = 0;
    for (const MissionLogReader::FileStamp& file : stamp)
        if (file.regular && file.size > 0)
            total += static_cast<std::uint64_t>(file.size);
    return total;
}

// Index of the first CR, LF or zero byte in [at, end); end when none.
std::size_t findLineBytePlainly(const char* bytes, std::size_t at, std::size_t end)
{
    for (; at < end; ++at) {
        const char c = bytes[at];
        if (c == '\0' || c == '\r' || c == '\n')
            return at;
    }
    return end;
}

} // namespace

// ---- fast paths --------------------------------------------------------------
//
// A block of 16 bytes is compared with a byte in every lane at once
// (_mm_cmpeq_epi8), and the lanes that match become the bits of a mask
// (_mm_movemask_epi8): bit i for byte i. Lines, blanks, colons and the bytes
// that need care are then found by bit arithmetic on the masks instead of a
// test per byte.

#ifdef MISSION_LOG_FAST_SCAN

namespace {

using Bits128 = unsigned __int128;

// Index of the first CR, LF or zero byte in [at, end); end when none. The
// bytes up to end + scanSlack must be readable.
std::size_t findLineByteFast(const char* bytes, std::size_t at, std::size_t end)
{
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
}

// The lowest count bits, count below 128.
inline Bits128 lowBits(std::size_t count)
{
    return (Bits128(1) << count) - 1;
}

// Index of the lowest set bit; the mask is not zero.
inline std::size_t lowestBit(std::uint64_t bits)
{
    return static_cast<std::size_t>(__builtin_ctzll(bits));
}

inline std::size_t lowestBit(Bits128 bits)
{
    const auto low = static_cast<std::uint64_t>(bits);
    return low != 0 ? lowestBit(low) : 64 + lowestBit(static_cast<std::uint64_t>(bits >> 64));
}

// One past the highest set bit; 0 for no bit.
inline std::size_t pastHighestBit(std::uint64_t bits)
{
    return bits != 0 ? 64 - static_cast<std::size_t>(__builtin_clzll(bits)) : 0;
}

inline std::size_t pastHighestBit(Bits128 bits)
{
    const auto high = static_cast<std::uint64_t>(bits >> 64);
    return high != 0 ? 64 + pastHighestBit(high) : pastHighestBit(static_cast<std::uint64_t>(bits));
}

// Masks of the 16-byte blocks First to Last - 1 of 64 bytes, bit i for byte
// i, added to the masks given: blanks, colons, and the bytes at or below "("
// other than the blank. Those are the line ends (CR, LF, zero) and the bytes
// that take a line the general way (tab, quotes, "("), with a few rare ones
// ("!", "#" to "&") that only cost a line the slower split. A byte is at or
// below "(" when the unsigned minimum of it and "(" is the byte itself.
template <int First, int Last>
inline void scanBlocks(const char* s, std::uint64_t& blanks, std::uint64_t& colons, std::uint64_t& stops)
{
    for (int block = First; block < Last; ++block) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * block));
        const auto maskOf = [block](__m128i hits) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * block);
        };
        const std::uint64_t blank = maskOf(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')));
        blanks |= blank;
        colons |= maskOf(_mm_cmpeq_epi8(b, _mm_set1_epi8(':')));
        stops |= maskOf(_mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8('(')), b)) & ~blank;
    }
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
    return scan;
}

} // namespace

// The masks of scanBlocks for the 128 bytes from a line's start, of as many
// as were scanned.
struct LogByteWindow {
    std::uint64_t blanks[2] = {0, 0};
    std::uint64_t colons[2] = {0, 0};
    std::uint64_t stops[2] = {0, 0};
};

#endif

// ---- the event fields --------------------------------------------------------

int MissionLogReader::EventFields::number(Key key) const
{
    return logNumber((*this)[key]);
}

std::uint64_t MissionLogReader::EventFields::code(Key key) const
{
    const std::string_view value = (*this)[key];
    return shortCode(value.data(), value.size());
}

// ---- reading the files --------------------------------------------------------

MissionLogReader::MissionLogReader()
{
    forgetKeys();
}

MissionLogReader::Stamp MissionLogReader::stampOf(const zel::String& fileName)
{
    std::string base;
    std::string suffix;
    splitLogName(fileName.getText(), base, suffix);
    Stamp stamp;
    for (int n = 0;; ++n) {
        FileStamp& file = stamp.emplace_back();
        struct stat info;
        if (::stat(logFilePath(n == 0 ? fileName : partName(base, n, suffix)).c_str(), &info) == 0) {
            file.regular = S_ISREG(info.st_mode);
            file.size = static_cast<std::int64_t>(info.st_size);
            file.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
            file.nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
        }
        if (!file.regular || file.size <= 0)
            return stamp;
    }
}

bool MissionLogReader::read(const zel::String& fileName, Listener& listener)
{
    zel::Log::log("EntireFile", zel::String("loadFile ") + fileName, 4);
    log.clear();
    // The name stays, even of a log that cannot be read: it is booked by it.
    log.setFileName(fileName);
    lines.clear();
    // Measured whole before anything is read: a log too large is refused,
    // not cut short and booked as if it ended there.
    const std::uint64_t total = bytesOf(stampOf(fileName));
    std::optional<zel::WholeFile> baseFile;
    if (total > sizeLimit) {
        zel::Log::log(tag, zel::String("Mission log ") + fileName + " not read: its files hold " +
                               zel::String(std::to_string(total)) + " bytes, more than the " +
                               zel::String(std::to_string(sizeLimit)) + " bytes a mission log may hold",
                      2);
    }
    if (total > sizeLimit || !openLogFile(fileName, sizeLimit, baseFile)) {
        // The records of the last log stay, and their values lie in the
        // bytes up to here.
        logEnd = texts.size;
        return false;
    }
    logEnd = 0;
    beginLines(listener);

    std::string base;
    std::string suffix;
    splitLogName(fileName.getText(), base, suffix);
    zel::Log::log(tag, zel::String("Base Filename: ") + base, 4);
    zel::Log::log(tag, zel::String("Appendix Filename: ") + suffix, 4);

    // Each file's lines are split as soon as it is read, while its bytes are
    // still in the cache; the copies the splitting makes lie between files.
    // The first continuation that cannot be read ends the log, even when
    // later numbers exist; so does one that would take the log past its
    // limit, having grown since it was measured.
    std::size_t budget = sizeLimit - baseFile->getSize();
    if (readLogFile(*baseFile, listener)) {
        for (int n = 1;; ++n) {
            const zel::String name = partName(base, n, suffix);
            zel::Log::log("EntireFile", zel::String("appendFile ") + name, 4);
            std::optional<zel::WholeFile> file;
            if (!openLogFile(name, budget, file) || !readLogFile(*file, listener))
                break;
            budget -= file->getSize();
        }
    }
    logEnd = texts.size;
    zel::Log::log(tag, zel::String("Total Lines Read: ") + static_cast<int>(lines.size()), 4);
    return true;
}

// The records, pairs and keys start afresh on the log's bytes, and so does the listener.
void MissionLogReader::beginLines(Listener& listener)
{
    parsedLines.clear();
    texts.pairs.clear();
    texts.size = logEnd;
    forgetKeys();
    listener.beginLines();
}

void MissionLogReader::splitAgain(Listener& listener)
{
    beginLines(listener);
    parsedLines.reserve(lines.size());
    for (const LineSpan& line : lines) {
        splitLine(line.offset, line.length);
        tellListener(listener);
    }
}

// Reads the file in one read into the log's bytes, instead of a string per
// line, and splits its lines. False when the file came up shorter than at
// opening: its lines count, but the log ends there.
bool MissionLogReader::readLogFile(zel::WholeFile& file, Listener& listener)
{
    // The engine's files stop short of 2 GB.
    const std::size_t size = std::min<std::size_t>(file.getSize(), INT_MAX);
    const std::size_t start = texts.size;
    char* bytes = growBytes(size);
    const std::size_t got = file.read(bytes, size);
    texts.size += got;
#ifdef MISSION_LOG_FAST_SCAN
    if (fastScan)
        cutLinesFast(start, listener);
    else
#endif
        cutLinesPlainly(start, listener);
    return got == size;
}

// Room for extra bytes after the used ones, and scanSlack more to scan past
// them. Moves the bytes: views into them end here.
char* MissionLogReader::growBytes(std::size_t extra)
{
    return grow(texts.bytes, texts.capacity, texts.size, extra + scanSlack);
}

// ---- cutting lines -------------------------------------------------------------

// The lines of the bytes from the offset on, cut as zel::File's line reader
// cuts them: CR, LF or any run of them ends a line, empty lines are skipped,
// zero bytes at a line's start are dropped and one inside a line ends its
// text. Each line is split and handed on as soon as it is found.
void MissionLogReader::cutLinesPlainly(std::size_t from, Listener& listener)
{
    const std::size_t end = texts.size;
    std::size_t at = from;
    while (at < end) {
        if (texts.bytes[at] == '\r' || texts.bytes[at] == '\n')
            ++at;
        else
            at = cutLine(at, end, listener);
    }
}

// The line that starts at at, cut byte by byte; where the next one is looked for.
std::size_t MissionLogReader::cutLine(std::size_t at, std::size_t end, Listener& listener)
{
    // Splitting may move the bytes.
    const char* const bytes = texts.bytes.get();
    while (at < end && bytes[at] == '\0')
        ++at;
    const std::size_t begin = at;
#ifdef MISSION_LOG_FAST_SCAN
    at = fastScan ? findLineByteFast(bytes, at, end) : findLineBytePlainly(bytes, at, end);
#else
    at = findLineBytePlainly(bytes, at, end);
#endif
    const std::size_t textEnd = at;
    while (at < end && bytes[at] != '\r' && bytes[at] != '\n')
        ++at;
    if (textEnd > begin) {
        addLineSpan(begin, textEnd - begin);
        splitLine(begin, textEnd - begin);
        tellListener(listener);
    }
    return at;
}

#ifdef MISSION_LOG_FAST_SCAN
// As cutLinesPlainly, but the masks of the bytes that find the end of a
// usual line also find its words.
void MissionLogReader::cutLinesFast(std::size_t from, Listener& listener)
{
    const std::size_t end = texts.size;
    std::size_t at = from;
    while (at < end) {
        // Splitting may move the bytes.
        const char* const bytes = texts.bytes.get();
        if (bytes[at] == '\r' || bytes[at] == '\n') {
            ++at;
            continue;
        }
        // The line ends at its first stop byte or at the end of the bytes
        // read; a CR or LF there leaves the usual line, anything else the
        // byte-wise cut.
        const std::size_t left = end - at;
        LogByteWindow window;
        // Most lines end within 80 bytes: the rest is scanned only when not.
        scanBlocks<0, 4>(bytes + at, window.blanks[0], window.colons[0], window.stops[0]);
        scanBlocks<0, 1>(bytes + at + 64, window.blanks[1], window.colons[1], window.stops[1]);
        // The bytes past the end, read but not the file's, stop the line.
        const Bits128 pastEnd = left < 128 ? ~lowBits(left) : 0;
        Bits128 stops = (Bits128(window.stops[1]) << 64 | window.stops[0]) | pastEnd;
        if ((stops & lowBits(80)) == 0) {
            scanBlocks<1, 4>(bytes + at + 64, window.blanks[1], window.colons[1], window.stops[1]);
            stops = (Bits128(window.stops[1]) << 64 | window.stops[0]) | pastEnd;
        }
        const std::size_t n = stops != 0 ? lowestBit(stops) : 128;
        if (n < 128 && (n == left || bytes[at + n] == '\r' || bytes[at + n] == '\n')) {
            addLineSpan(at, n);
            if (!splitUsualLine(at, n, window))
                splitGeneralLine(at, n);
            tellListener(listener);
            at += n;
            continue;
        }
        // A long line, or one with a zero byte or another stop byte.
        at = cutLine(at, end, listener);
    }
}
#endif

// Field by field, as the pairs: a span built aside and copied in whole stalls
// every line.
inline void MissionLogReader::addLineSpan(std::size_t offset, std::size_t length)
{
    LineSpan& line = lines.emplace_back();
    line.offset = offset;
    line.length = length;
}

std::string_view MissionLogReader::lineText(std::size_t index) const
{
    return std::string_view(texts.bytes.get() + lines[index].offset, lines[index].length);
}

const EntireFile& MissionLogReader::getLog() const
{
    for (std::size_t i = static_cast<std::size_t>(log.getLineCount()); i < lines.size(); ++i)
        log.insertLine(static_cast<int>(i), zel::String(lineText(i)));
    return log;
}

inline void MissionLogReader::tellListener(Listener& listener) const
{
    static_assert(EventFields::keyCount <= eventKeySlots, "one slot per event key");
    listener.takeLine(EventFields(lineEventStarts.data(), lineEventSizes.data(), lineEvents));
}

// ---- splitting lines -----------------------------------------------------------
//
// A line splits into words as zel::String::getToken delivers them (blanks and
// tabs separate, quotes group and are dropped); a word without ":" is glued
// to the word before it with one blank, and words before the first with ":"
// are dropped. Each word is a pair: the key before its first ":", lower-cased,
// and the value after it, both trimmed of blanks; a "(" in the value starts a
// position (the pair "pos") of its own.

// The line joins the bytes past the log, so its values can point into it.
void MissionLogReader::tokenizeLine(const zel::String& line)
{
    const std::string& text = line.getText();
    char* to = growBytes(text.size());
    if (!text.empty())
        std::memcpy(to, text.data(), text.size());
    const std::size_t offset = texts.size;
    texts.size += text.size();
    splitLine(offset, text.size());
}

void MissionLogReader::splitLine(std::size_t offset, std::size_t n)
{
#ifdef MISSION_LOG_FAST_SCAN
    if (fastScan) {
        splitLineFast(offset, n);
        return;
    }
#endif
    splitLinePlainly(offset, n);
}

// The rules word by word; every word is copied past the log, so its value can
// point at it.
void MissionLogReader::splitLinePlainly(std::size_t offset, std::size_t n)
{
    const std::size_t firstPair = texts.pairCount();
    lineEvents = 0;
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
    std::size_t wordBytes = 0;
    for (std::size_t w = 0; w < count; ++w)
        wordBytes += words[w].size();
    growBytes(wordBytes);
    for (std::size_t w = 0; w < count; ++w) {
        const std::size_t start = copyToEnd(words[w]);
        addWord(std::string_view(texts.bytes.get() + start, words[w].size()), words[w].find(':'), true, true);
    }
    addRecord(firstPair);
}

#ifdef MISSION_LOG_FAST_SCAN
void MissionLogReader::splitLineFast(std::size_t offset, std::size_t n)
{
    if (n > 0 && n < 128 && texts.capacity - offset >= 128) {
        const char* const s = texts.bytes.get() + offset;
        LogByteWindow window;
        scanBlocks<0, 4>(s, window.blanks[0], window.colons[0], window.stops[0]);
        if (n >= 64)
            scanBlocks<0, 4>(s + 64, window.blanks[1], window.colons[1], window.stops[1]);
        if (splitUsualLine(offset, n, window))
            return;
    }
    splitGeneralLine(offset, n);
}

// The usual line: single blanks between its tokens, no tab, quote or "(".
// A word then runs from a token with a ":" up to the blank before the next
// such token, or to the line's end, and every part of it is a stretch of the
// line: the words are found from the masks of its blanks and colons alone.
// The window holds the masks of the bytes from the line's start, of 128
// bytes when the line is longer than 64. False, having done nothing, for any
// other line.
[[gnu::always_inline]] inline bool MissionLogReader::splitUsualLine(std::size_t offset, std::size_t n,
                                                                   const LogByteWindow& window)
{
    if (n == 0 || n >= 128)
        return false;
    const auto join = [](const std::uint64_t* halves) { return Bits128(halves[1]) << 64 | halves[0]; };
    const char* const s = texts.bytes.get() + offset;
    const Bits128 inside = lowBits(n);
    const Bits128 blanks = join(window.blanks) & inside;
    const Bits128 colons = join(window.colons) & inside;
    if ((join(window.stops) & inside) != 0 || (blanks & blanks << 1) != 0 || s[n - 1] == ' ')
        return false;

    // Token starts: bytes that are no blank, after a blank or first. Adding
    // them to the bytes that are neither colon nor token end carries each
    // start on to its token's first colon, or to its end when it has none
    // (a blank, or the bit past the line): the carries mark the first colon
    // of every token that begins a word.
    const Bits128 ends = blanks | Bits128(1) << n;
    const Bits128 starts = (blanks << 1 | 1) & ~blanks & inside;
    Bits128 wordColons = (~(colons | ends) + starts) & colons;

    const std::size_t firstPair = texts.pairCount();
    // In a register: the pairs' 32-bit fields could alias the member.
    unsigned events = 0;
    if (wordColons != 0) {
        std::size_t colon = lowestBit(wordColons);
        // Tokens before the first word are dropped.
        std::size_t start = pastHighestBit(blanks & lowBits(colon));
        while (true) {
            wordColons &= wordColons - 1;
            const std::size_t nextColon = wordColons != 0 ? lowestBit(wordColons) : n;
            // The next word starts after the blank before its colon; a word
            // ends at that blank, the last one at the line's end.
            const std::size_t nextStart =
                wordColons != 0 ? pastHighestBit(blanks & lowBits(nextColon)) : n + 1;
            const std::size_t wordEnd = nextStart - 1;
            std::size_t valueStart = colon + 1;
            // A value glued to its key's token by a blank ("A: x") starts after it.
            if (valueStart < wordEnd && s[valueStart] == ' ')
                ++valueStart;
            addPair(keyId(s + start, colon - start), std::string_view(s + valueStart, wordEnd - valueStart), events);
            if (wordColons == 0)
                break;
            start = nextStart;
            colon = nextColon;
        }
    }
    lineEvents = events;
    addRecord(firstPair);
    return true;
}

// Any line, token by token from block scans. Without quotes a word is a
// stretch of the line itself, unless blanks other than a single one glued
// it: then it is copied past the log. A quote regroups the words, and the
// line is split plainly instead.
void MissionLogReader::splitGeneralLine(std::size_t offset, std::size_t n)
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
                texts.pairs.resize(firstPair);
                texts.size = copiesFrom;
                splitLinePlainly(offset, n);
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
                        std::string_view(word + wordColon + 1, wordEnd - wordStart - wordColon - 1), lineEvents);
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
    addRecord(firstPair);
}
#endif

// The record of the line whose pairs start at firstPair.
inline void MissionLogReader::addRecord(std::size_t firstPair)
{
    if (texts.pairCount() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("mission log has too many pairs");
    parsedLines.emplace_back(&texts, static_cast<std::uint32_t>(firstPair),
                             static_cast<std::uint32_t>(texts.pairCount() - firstPair));
}

// Appends the text to the bytes, in room made before; its offset.
std::size_t MissionLogReader::copyToEnd(std::string_view text)
{
    if (text.size() > texts.capacity - texts.size)
        throw std::logic_error("mission log reader: no room made for a copied value");
    const std::size_t start = texts.size;
    if (!text.empty())
        std::memcpy(texts.bytes.get() + start, text.data(), text.size());
    texts.size += text.size();
    return start;
}

// A word without blanks needs no trimming, and one without "(" in its value
// no position rule; the answers are the same, found sooner. The word lies in
// texts.bytes, and every part of it stays a stretch of it.
void MissionLogReader::addWord(std::string_view word, std::size_t colonAt, bool hasBlank, bool hasParen)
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
        addPair(keyId(pos, 3), position, lineEvents);
    }
    addPair(keyId(key.data(), key.size()), value, lineEvents);
}

// The value lies in texts.bytes. The value of an event key is noted for the
// line's fields as well; the bytes do not move before they are handed on.
[[gnu::always_inline]] inline void MissionLogReader::addPair(KeyRef key, std::string_view value, unsigned& events)
{
    lineEventStarts[key.event] = value.data();
    lineEventSizes[key.event] = value.size();
    events |= 1u << key.event;
    // Field by field: a pair built aside and copied in whole is written in
    // two halves and read back at once, which stalls every pair.
    ParsedLogLine::Texts::Pair& pair = texts.pairs.emplace_back();
    pair.valueStart = static_cast<std::size_t>(value.data() - texts.bytes.get());
    pair.valueSize = static_cast<std::uint32_t>(value.size());
    pair.key = key.id;
}

// ---- keys ----------------------------------------------------------------------

// Keys are few and short: a sighting answers one of up to seven bytes from
// its bytes as read, without lower-casing it into a string first. The table
// is indexed by a multiplicative hash of the code (its top byte); a clash
// only sends the key the slower way. The key's bytes lie in texts.bytes,
// readable eight bytes on.
inline MissionLogReader::KeyRef MissionLogReader::keyId(const char* key, std::size_t size)
{
    if (size > 7)
        return keyIdOfLong(std::string_view(key, size));
    const std::uint64_t code = codeOfShort(key, size);
    const KeySighting& sighting = keySightings[(code * 0x9E3779B97F4A7C15u) >> 56];
    if (sighting.code == code)
        return sighting.key;
    std::uint64_t bytes;
    std::memcpy(&bytes, key, 8);
    bytes = lowerEight(bytes);
    return keyIdOfShort(code, std::string_view(reinterpret_cast<const char*>(&bytes), size));
}

MissionLogReader::KeyRef MissionLogReader::keyIdOfShort(std::uint64_t code, std::string_view lower)
{
    const auto found = keyIds.find(lower);
    const std::uint32_t id = found != keyIds.end() ? found->second : newKeyId(lower);
    KeySighting& sighting = keySightings[(code * 0x9E3779B97F4A7C15u) >> 56];
    sighting.code = code;
    sighting.key = {id, keyEvents[id]};
    return sighting.key;
}

MissionLogReader::KeyRef MissionLogReader::keyIdOfLong(std::string_view key)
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

std::uint32_t MissionLogReader::newKeyId(std::string_view key)
{
    const auto id = static_cast<std::uint32_t>(texts.keyNames.size());
    texts.keyNames.emplace_back(key);
    keyIds.emplace(std::string(key), id);
    keyEvents.push_back(eventKeyOf(key));
    return id;
}

void MissionLogReader::forgetKeys()
{
    texts.keyNames.clear();
    keyIds.clear();
    keyEvents.clear();
    // No short key has this code: its length byte would be 255.
    keySightings.fill({~std::uint64_t(0), {0, 0}});
}

void MissionLogReader::clear()
{
    wordBuffer.clear();
    log.clear();
    lines.clear();
    texts.size = 0;
    texts.pairs.clear();
    forgetKeys();
    logEnd = 0;
    parsedLines.clear();
}

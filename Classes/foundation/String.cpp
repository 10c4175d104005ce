/*
 * Does the work behind the engine's byte-string value: searching, cutting, converting case,
 * reading numbers out of text and writing them into it. Searches give int positions, with -1 for
 * no match, and the cutting methods build on them: find serves getKey and getValue, findAll serves
 * split, and one scanner serves both getToken and getTokenCount. Methods that change a text return
 * a new String and leave this one as it was; += is the exception. The append functions write to
 * the end of a string the header's templates pass in. Number readers report no error: text without
 * a number reads as 0.
 */
#include "foundation/String.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <locale>
#include <sstream>

namespace zel {

namespace {

// The process locale may have been switched by a library; numbers are always
// read the "C" way.
locale_t classicLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Only the ASCII letters change, whatever the locale, so the bytes of a multi-byte UTF-8 character
// pass through whole.
char upperByte(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char lowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int toPosition(std::size_t position) {
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

// Pads to two digits but never cuts: 7 gives "07" and 120 gives "120". The value must not be
// negative, or the zero would land before the minus sign; formatDuration takes the sign off first.
void appendClockField(std::string& out, long long value) {
    if (value < 10) {
        out.push_back('0');
    }
    out += std::to_string(value);
}

} // namespace

String::String() {
    setSeparator('=');
}

String::String(const String& other) = default;

String::String(String&& other) noexcept = default;

// The separator starts empty here; only the default constructor sets "=". An empty separator is
// found at position 0, so getKey gives nothing and getValue the whole text until setSeparator is
// called. Many methods below return texts built this way.
String::String(std::string&& bytes) noexcept : text(std::move(bytes)) {}

String& String::operator=(const String& other) = default;

String& String::operator=(String&& other) noexcept = default;

String::~String() = default;

void String::setSeparator(char separator) {
    this->separator.assign(1, separator);
}

void String::setSeparator(const std::string& separator) {
    this->separator = separator;
}

void String::copyTo(char* buffer, int size) const {
    if (size < 3) {
        return;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    // One byte stays back for the ending zero that the memset has already written: with size 4,
    // "hello" arrives as "hel".
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
}

// The caller owns the result and must test it for null, which means malloc failed. Zero bytes
// inside the text are copied too, so a C reader stops at the first of them.
char* String::toCString() const {
    char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
    if (buffer == nullptr) {
        return nullptr;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return buffer;
}

void String::operator+=(const String& other) {
    text += other.text;
}

String String::operator+(const String& other) const {
    std::string joined;
    joined.reserve(text.size() + other.text.size());
    joined.append(text).append(other.text);
    return String(std::move(joined));
}

void String::appendInteger(std::string& out, long long value) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room and its error code needs no test. It writes no ending zero; result.ptr marks the end.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, result.ptr);
}

void String::appendUnsigned(std::string& out, unsigned long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, result.ptr);
}

void String::appendDouble(std::string& out, double value) {
    // Infinity and NaN must leave here, since the code below takes for granted a decimal number
    // with an optional exponent.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // %g with precision 6, then the exponent widened to at least three digits.
    char digits[48];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::general, 6);
    const std::string_view written(digits, static_cast<std::size_t>(result.ptr - digits));
    const std::size_t e = written.find('e');
    if (e == std::string_view::npos) {
        out.append(written);
        return;
    }
    // Keeps the "e" and the sign after it, then pads the digits: 1234567 is written as
    // "1.23457e+06" and goes out as "1.23457e+006". An exponent of three digits, as in 1e+100,
    // stays as it is.
    out.append(written.substr(0, e + 2));
    const std::string_view exponent = written.substr(e + 2);
    for (std::size_t n = exponent.size(); n < 3; ++n) {
        out.push_back('0');
    }
    out.append(exponent);
}

void String::appendPointer(std::string& out, const void* pointer) {
    if (pointer == nullptr) {
        out.push_back('0');
        return;
    }
    char digits[24];
    const auto result =
        std::to_chars(digits, digits + sizeof(digits), reinterpret_cast<std::uintptr_t>(pointer), 16);
    out += "0x";
    out.append(digits, result.ptr);
}

// The fallback for types without a formatter of their own. The caller's function knows the real
// type behind the pointer, so this body need not be a template.
void String::appendStreamed(std::string& out, void (*write)(std::ostream&, const void*), const void* value) {
    std::ostringstream stream;
    // A new stream takes the global locale, which could put grouping marks into numbers; the
    // classic one keeps the text the same everywhere.
    stream.imbue(std::locale::classic());
    write(stream, value);
    out += stream.str();
}

int String::find(const std::string& pattern, int start) const {
    if (start < 0) {
        return -1;
    }
    return toPosition(text.find(pattern, static_cast<std::size_t>(start)));
}

int String::findLastOf(const std::string& set) const {
    return toPosition(text.find_last_of(set));
}

std::vector<int> String::findAll(const std::string& pattern) const {
    std::vector<int> positions;
    // An empty pattern would match at the same place forever.
    if (pattern.empty()) {
        return positions;
    }
    std::size_t position = text.find(pattern);
    while (position != std::string::npos) {
        positions.push_back(static_cast<int>(position));
        // Steps over the whole match, so matches never overlap: "aa" in "aaaa" is found at 0 and
        // 2. splitAt needs this, as it cuts from the end of one match to the start of the next.
        position = text.find(pattern, position + pattern.size());
    }
    return positions;
}

int String::indexOf(char c) const {
    return toPosition(text.find(c));
}

int String::lastIndexOf(char c) const {
    return toPosition(text.rfind(c));
}

String String::toUpperCase() const {
    String result;
    result.text.reserve(text.size());
    for (char c : text) {
        result.text.push_back(upperByte(c));
    }
    return result;
}

String String::toLowerCase() const {
    std::string lowered(text);
    for (char& c : lowered) {
        c = lowerByte(c);
    }
    return String(std::move(lowered));
}

String String::replace(char from, char to) const {
    std::string replaced(text);
    for (char& c : replaced) {
        if (c == from) {
            c = to;
        }
    }
    return String(std::move(replaced));
}

// The cases are Latin-1 codes, one byte a letter, and each is replaced by one byte, so the length
// stays the same. In UTF-8 these letters are two bytes, neither of them listed here, and stay as
// they are.
String String::replaceUmlauts() const {
    std::string replaced(text);
    for (char& c : replaced) {
        switch (static_cast<unsigned char>(c)) {
        case 0xE4: c = 'a'; break;
        case 0xF6: c = 'o'; break;
        case 0xFC: c = 'u'; break;
        case 0xC4: c = 'A'; break;
        case 0xD6: c = 'O'; break;
        case 0xDC: c = 'U'; break;
        case 0xDF: c = 's'; break;
        default: break;
        }
    }
    return String(std::move(replaced));
}

String String::removeNonAscii() const {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x80) {
            kept.push_back(c);
        }
    }
    return String(std::move(kept));
}

// Takes off only the given character, not white space in general. A text made of nothing else
// comes back empty, because begin stops at end.
String String::trim(char c) const {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == c) {
        ++begin;
    }
    while (end > begin && text[end - 1] == c) {
        --end;
    }
    return String(text.substr(begin, end - begin));
}

// Tests the characters, not the form: an empty text and "1.2.3" pass, while "-5" and "1e3" do not.
bool String::isNumber() const {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.')) {
            return false;
        }
    }
    return true;
}

int String::toInt() const {
    const char* p = text.c_str();
    while (isCSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate towards the sign's limit so a long run of digits saturates
    // instead of overflowing.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value >= limit) {
            value = limit;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

double String::toDouble() const {
    const locale_t locale = classicLocale();
    if (locale != static_cast<locale_t>(nullptr)) {
        return strtod_l(text.c_str(), nullptr, locale);
    }
    // No locale object (out of memory): from_chars is locale-free too, but
    // takes no white space or '+', and leaves overflow at 0.
    const char* p = text.c_str();
    while (isCSpace(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // A sign has been taken already. from_chars would accept a second minus and read "+-5" as -5,
    // where strtod finds no number and gives 0.
    if (*p == '+' || *p == '-') {
        return 0.0;
    }
    double value = 0.0;
    std::from_chars(p, p + std::strlen(p), value);
    return negative ? -value : value;
}

float String::toFloat() const {
    return static_cast<float>(toDouble());
}

// Skips whatever is no hex digit, so "0x1F" and "#1F" both give 31. The unsigned arithmetic wraps,
// so of more than eight digits the last eight count, and "FFFFFFFF" gives -1.
int String::hexToInt() const {
    std::uint32_t value = 0;
    for (char c : text) {
        const char lower = lowerByte(c);
        if (lower >= '0' && lower <= '9') {
            value = value * 16u + static_cast<std::uint32_t>(lower - '0');
        } else if (lower >= 'a' && lower <= 'f') {
            value = value * 16u + static_cast<std::uint32_t>(lower - 'a' + 10);
        }
    }
    return static_cast<int>(value);
}

String String::left(int count) const {
    if (count < 0) {
        return String(std::string());
    }
    return String(text.substr(0, static_cast<std::size_t>(count)));
}

String String::right(int count) const {
    if (count < 0) {
        return String(std::string());
    }
    // More than the text holds gives the whole text (one caller asks right(2) of one digit).
    const std::size_t n = std::min(static_cast<std::size_t>(count), text.size());
    return String(text.substr(text.size() - n));
}

String String::substring(int start, int length) const {
    if (length < 0) {
        return String(std::string());
    }
    const long long size = static_cast<long long>(text.size());
    // A negative start becomes 0 without shortening the length: substring(-2, 3) of "abcdef" is
    // "abc". A start past the end becomes the size, which substr accepts, where a larger one would
    // throw.
    const long long from = std::min(std::max<long long>(start, 0), size);
    return String(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(length)));
}

String String::substring(int start) const {
    const long long rest = static_cast<long long>(text.size()) - start;
    if (rest < 0) {
        return String(std::string());
    }
    return substring(start, rest > INT_MAX ? INT_MAX : static_cast<int>(rest));
}

String String::shorten(int maximum, const String& suffix) const {
    // As unsigned, a negative maximum becomes huge, so the text comes back whole.
    if (static_cast<unsigned int>(maximum) >= text.size()) {
        return String(std::string(text));
    }
    // The suffix counts towards the maximum: "Hello World" cut to 8 with "..." is "Hello...". With
    // a suffix longer than the maximum, left gets a negative count and gives nothing, so the
    // suffix stands alone.
    return left(maximum - suffix.length()) + suffix;
}

String String::formatDuration(int seconds) {
    // 64 bits, so the negation of the smallest int fits.
    long long rest = seconds;
    std::string result;
    if (rest < 0) {
        result.push_back('-');
        rest = -rest;
    }
    // For 3725 seconds s is 5, minutes 62, m 2 and h 1, which gives "01:02:05". Hours are not
    // turned into days, so they can grow past two digits.
    const long long s = rest % 60;
    const long long minutes = (rest - s) / 60;
    const long long m = minutes % 60;
    const long long h = (minutes - m) / 60;
    appendClockField(result, h);
    result.push_back(':');
    appendClockField(result, m);
    result.push_back(':');
    appendClockField(result, s);
    return String(std::move(result));
}

// Cuts at the first separator: "a=b=c" has the key "a" and the value "b=c". Without a separator
// the whole text is the key and the value is empty.
String String::getKey() const {
    const int p = find(separator, 0);
    if (p < 0) {
        return *this;
    }
    return String(text.substr(0, static_cast<std::size_t>(p)));
}

String String::getValue() const {
    const int p = find(separator, 0);
    if (p < 0) {
        return String(std::string());
    }
    return String(text.substr(static_cast<std::size_t>(p) + separator.size()));
}

// Scans once for both uses: a token is returned as soon as its number comes up, while index -1
// matches none, runs to the end and returns the count as text for getTokenCount. Quotes are
// dropped and do not end a token, so a"b c"d is the one token "ab cd". Inside one kind of quote
// the other is an ordinary character.
String String::parseToken(int index) const {
    String token;
    char quote = '\0';
    int finished = 0;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t';
        if (quote != '\0' && c == quote) {
            quote = '\0';
        } else if (quote == '\0' && (c == '\'' || c == '"')) {
            quote = c;
        } else if (blank && quote != '\0') {
            // Inside quotes a blank still counts only once the token has begun.
            if (!token.text.empty()) {
                token.text.push_back(c);
            }
        } else if (blank) {
            // Only a token with content counts, so a run of blanks or an empty pair of quotes adds
            // none.
            if (!token.text.empty()) {
                if (finished == index) {
                    return token;
                }
                ++finished;
            }
            token.text.clear();
        } else {
            token.text.push_back(c);
        }
    }
    // The last token has no blank after it to close it, so it is counted here; a quote left open
    // ends here too.
    if (!token.text.empty()) {
        if (finished == index) {
            return token;
        }
        ++finished;
    }
    if (index < 0) {
        return String(std::to_string(finished));
    }
    return String(std::string());
}

String String::getToken(int index) const {
    return parseToken(index);
}

int String::getTokenCount() const {
    return parseToken(-1).toInt();
}

// Positions must rise and not overlap, as findAll gives them. There is always one piece more than
// positions, and empty ones are kept: "a,,b" gives "a", "" and "b", and an empty text gives one
// empty piece.
std::vector<String> String::splitAt(const std::string& delimiter, const std::vector<int>& positions) const {
    std::vector<String> pieces;
    pieces.reserve(positions.size() + 1);
    std::size_t from = 0;
    for (int position : positions) {
        const std::size_t at = static_cast<std::size_t>(position);
        pieces.push_back(String(text.substr(from, at - from)));
        from = at + delimiter.size();
    }
    pieces.push_back(String(text.substr(from)));
    return pieces;
}

std::vector<String> String::split(const std::string& delimiter) const {
    return splitAt(delimiter, findAll(delimiter));
}

// Splits at spaces outside double quotes; tabs and single quotes are ordinary here, unlike in
// parseToken. Quotes come off only at the two ends of a word, so those in its middle stay.
std::vector<String> String::splitQuoted() const {
    std::vector<String> words;
    const std::size_t size = text.size();
    std::size_t wordStart = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            const std::size_t begin = text[wordStart] == '"' ? wordStart + 1 : wordStart;
            const std::size_t end = (i > 0 && text[i - 1] == '"') ? i - 1 : i;
            // Between two spaces in a row begin equals end, and no word is added.
            if (end > begin) {
                words.push_back(String(text.substr(begin, end - begin)));
            }
            wordStart = i + 1;
        }
    }
    const std::size_t begin = (wordStart < size && text[wordStart] == '"') ? wordStart + 1 : wordStart;
    if (size > 0 && text[size - 1] == '"') {
        if (size - 1 > begin) {
            words.push_back(String(text.substr(begin, size - 1 - begin)));
        }
    } else {
        // Added even when empty, so an empty text gives one empty word and a space at the end adds
        // one.
        words.push_back(String(text.substr(begin)));
    }
    return words;
}

String twoDigits(int value) {
    // As unsigned, a negative value is far above 9, so one test keeps it from being padded.
    if (static_cast<unsigned int>(value) <= 9u) {
        return String("0") + String(value);
    }
    return String(value);
}

} // namespace zel

#pragma once

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zel {

class String;

namespace detail {

template <class T, class = void>
struct IsStreamable : std::false_type {};

template <class T>
struct IsStreamable<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<const T&>())>>
    : std::true_type {};

template <class T>
constexpr bool isCharLike = std::is_same<T, char>::value || std::is_same<T, signed char>::value ||
                            std::is_same<T, unsigned char>::value;

// Anything a stream can write, except String itself: the copy constructor and
// the String overloads of the operators handle that, keeping every byte.
template <class T>
using EnableIfValue = std::enable_if_t<
    !std::is_same<std::decay_t<T>, String>::value &&
        (IsStreamable<T>::value || std::is_same<T, std::nullptr_t>::value),
    int>;

} // namespace detail

// The engine's text value: a byte string (zero bytes allowed) and the separator
// at which getKey/getValue cut it. Made from any streamable value, whose text is
// what a default "C"-locale stream writes (numbers through our own formatter).
class String {
public:
    String();
    String(const String& other);
    String(String&& other) noexcept;
    // The bytes taken over: the text the generic constructor would copy, as a
    // converted name or a joined line is handed on without a second copy.
    String(std::string&& bytes) noexcept;
    template <class T, detail::EnableIfValue<T> = 0>
    String(const T& value) {
        appendTextOf(text, value);
    }
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    virtual ~String();

    void setSeparator(char separator);
    void setSeparator(const std::string& separator);

    // Size below 3 leaves the buffer alone; otherwise it is zeroed and gets at
    // most size - 1 bytes, so it always ends with a zero byte.
    void copyTo(char* buffer, int size) const;
    // malloc'ed copy with a terminating zero; release with free.
    char* toCString() const;

    int length() const { return static_cast<int>(text.size()); }
    bool isEmpty() const { return text.empty(); }
    const std::string& getText() const { return text; }
    const std::string& getSeparator() const { return separator; }
    // Zero-terminated view of the text (a zero byte inside ends it early).
    const char* c_str() const { return text.c_str(); }

    bool operator==(const String& other) const { return text == other.text; }
    bool operator!=(const String& other) const { return text != other.text; }
    template <class T, detail::EnableIfValue<T> = 0>
    bool operator==(const T& value) const {
        return equalsTextOf(value);
    }
    template <class T, detail::EnableIfValue<T> = 0>
    bool operator!=(const T& value) const {
        return !equalsTextOf(value);
    }

    // Unsigned byte order, shorter text first on a common prefix; the key order
    // of every table keyed by String, so it stays inline and allocation-free.
    bool operator<(const String& other) const {
        const std::size_t a = text.size();
        const std::size_t b = other.text.size();
        const int c = std::memcmp(text.data(), other.text.data(), a < b ? a : b);
        return c != 0 ? c < 0 : a < b;
    }

    // No bounds test: the caller keeps the index inside the text.
    char& operator[](int index) { return text[static_cast<std::size_t>(index)]; }
    const char& operator[](int index) const { return text[static_cast<std::size_t>(index)]; }

    void operator+=(const String& other);
    template <class T, detail::EnableIfValue<T> = 0>
    void operator+=(const T& value) {
        appendTextOf(text, value);
    }

    String operator+(const String& other) const;
    template <class T, detail::EnableIfValue<T> = 0>
    String operator+(const T& value) const {
        std::string joined(text);
        appendTextOf(joined, value);
        return String(std::move(joined));
    }

    int find(const std::string& pattern, int start = 0) const;
    int findLastOf(const std::string& set) const;
    // An empty pattern gives no positions.
    std::vector<int> findAll(const std::string& pattern) const;
    int indexOf(char c) const;
    int lastIndexOf(char c) const;

    String toUpperCase() const;
    String toLowerCase() const;
    String replace(char from, char to) const;
    String replaceUmlauts() const;
    String removeNonAscii() const;
    String trim(char c) const;

    bool isNumber() const;
    int toInt() const;
    float toFloat() const;
    double toDouble() const;
    int hexToInt() const;

    String left(int count) const;
    String right(int count) const;
    String substring(int start, int length) const;
    String substring(int start) const;
    String shorten(int maximum, const String& suffix) const;

    static String formatDuration(int seconds);

    String getKey() const;
    String getValue() const;
    String getToken(int index) const;
    int getTokenCount() const;
    std::vector<String> split(const std::string& delimiter) const;
    std::vector<String> splitQuoted() const;

private:
    String parseToken(int index) const;
    std::vector<String> splitAt(const std::string& delimiter, const std::vector<int>& positions) const;

    static void appendInteger(std::string& out, long long value);
    static void appendUnsigned(std::string& out, unsigned long long value);
    static void appendDouble(std::string& out, double value);
    static void appendPointer(std::string& out, const void* pointer);
    static void appendStreamed(std::string& out, void (*write)(std::ostream&, const void*), const void* value);

    // Texts that exist as bytes already, without formatting.
    template <class T>
    static constexpr bool hasBytes() {
        if constexpr (std::is_array<T>::value) {
            return detail::isCharLike<std::remove_cv_t<std::remove_extent_t<T>>> && std::rank<T>::value == 1;
        } else if constexpr (std::is_pointer<T>::value) {
            return detail::isCharLike<std::remove_cv_t<std::remove_pointer_t<T>>>;
        } else {
            return std::is_same<T, std::string>::value || std::is_same<T, std::string_view>::value ||
                   std::is_same<T, std::nullptr_t>::value;
        }
    }

    template <class T>
    static std::string_view bytesOf(const T& value) {
        if constexpr (std::is_array<T>::value) {
            // Fixed-width fields need not hold a zero byte: never read past the array.
            const char* p = reinterpret_cast<const char*>(value);
            const void* zero = std::memchr(p, 0, sizeof(T));
            return std::string_view(p, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - p) : sizeof(T));
        } else if constexpr (std::is_pointer<T>::value) {
            if (value == nullptr) {
                return std::string_view();
            }
            return std::string_view(reinterpret_cast<const char*>(value));
        } else if constexpr (std::is_same<T, std::nullptr_t>::value) {
            return std::string_view();
        } else {
            return std::string_view(value.data(), value.size());
        }
    }

    template <class T>
    static void appendTextOf(std::string& out, const T& value) {
        if constexpr (hasBytes<T>()) {
            out.append(bytesOf(value));
        } else if constexpr (std::is_same<T, bool>::value) {
            out.push_back(value ? '1' : '0');
        } else if constexpr (detail::isCharLike<T>) {
            out.push_back(static_cast<char>(value));
        } else if constexpr (std::is_integral<T>::value && std::is_signed<T>::value && sizeof(T) <= sizeof(long long)) {
            appendInteger(out, static_cast<long long>(value));
        } else if constexpr (std::is_integral<T>::value && std::is_unsigned<T>::value &&
                             sizeof(T) <= sizeof(unsigned long long) && !std::is_same<T, wchar_t>::value &&
                             !std::is_same<T, char16_t>::value && !std::is_same<T, char32_t>::value) {
            appendUnsigned(out, static_cast<unsigned long long>(value));
        } else if constexpr (std::is_same<T, float>::value || std::is_same<T, double>::value) {
            appendDouble(out, static_cast<double>(value));
        } else if constexpr (std::is_pointer<T>::value && !std::is_function<std::remove_pointer_t<T>>::value) {
            appendPointer(out, static_cast<const void*>(value));
        } else {
            appendStreamed(
                out, [](std::ostream& stream, const void* p) { stream << *static_cast<const T*>(p); },
                static_cast<const void*>(&value));
        }
    }

    template <class T>
    bool equalsTextOf(const T& value) const {
        if constexpr (hasBytes<T>()) {
            return std::string_view(text) == bytesOf(value);
        } else {
            std::string other;
            appendTextOf(other, value);
            return text == other;
        }
    }

    std::string text;
    std::string separator;
};

// Writes the text up to its first zero byte, as a stream writes a C string.
// A template so that only a String matches: no implicit conversion sneaks in.
template <class S, std::enable_if_t<std::is_same<S, String>::value, int> = 0>
std::ostream& operator<<(std::ostream& stream, const S& string) {
    return stream << string.c_str();
}

// "0" before a value from 0 to 9, otherwise the value's plain decimal text.
String twoDigits(int value);

} // namespace zel

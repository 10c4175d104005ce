#include "foundation/Log.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/ShownText.h"
#include "foundation/TickSource.h"

namespace zel {
namespace {

struct LogSettings {
    bool disabled = false;
    int defaultMaxLevel = 3;
    std::map<String, int> tagMaxLevels;
};

// Built on first use, so another file's static initialiser may already log,
// and never destroyed, so a static destructor running at exit may still log.
LogSettings& settings()
{
    static LogSettings* instance = new LogSettings();
    return *instance;
}

const char* levelMarker(int level)
{
    switch (level) {
    case 1:
    case 2:
        return "!! ";
    case 3:
        return " w ";
    case 5:
        return "d  ";
    default:
        return "   ";
    }
}

void writeToStandardError(const std::string& text)
{
    // Another file's static initialiser may log before the standard streams
    // of this file are set up.
    static const std::ios_base::Init streamsReady;
    // Through the stream's buffer, not the stream: a write the stream saw
    // fail once (its file on a full disk, a full pipe that does not wait)
    // would fail it until cleared, and its count of what went is lost.
    std::streambuf* const out = std::cerr.rdbuf();
    if (out == nullptr)
        return;
    std::size_t written = 0;
    while (written < text.size()) {
        errno = 0;
        const std::streamsize count =
            out->sputn(text.data() + written, static_cast<std::streamsize>(text.size() - written));
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        // Standard error set not to wait, by a program that shares it, and
        // full for a moment: the line waits for room as on any other.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else if (errno != EINTR)
            break;
    }
    // One flush a line: a second cost as much as the escaping of a line of names.
    out->pubsync();
}

// The decimal digits of the value at out, which has room for ten; their count.
std::size_t writeUnsigned(char* out, std::uint32_t value)
{
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    return count;
}

} // namespace

void Log::log(const String& tag, const String& message, int level)
{
    write(tag, message, level);
}

bool Log::isLogged(const String& tag, int level)
{
    return shouldLog(tag, level);
}

void Log::setDefaultMaxLevel(int level)
{
    settings().defaultMaxLevel = level;
}

void Log::setTagMaxLevel(const String& tag, int level)
{
    settings().tagMaxLevels[tag] = level;
}

void Log::enable()
{
    settings().disabled = false;
}

void Log::disable()
{
    settings().disabled = true;
}

void Log::write(const String& tag, const String& message, int level)
{
    if (!shouldLog(tag, level))
        return;

    // One write per line, so a line is never split by other output to the
    // stream. A zero byte shows as any other control byte does: the words
    // after it are the program's own as often as not.
    const std::string& tagText = tag.getText();
    const std::string& text = message.getText();
    char head[3 + 10 + 2];
    std::memcpy(head, levelMarker(level), 3);
    std::size_t headSize = 3 + writeUnsigned(head + 3, TickSource::get());
    head[headSize++] = ' ';
    head[headSize++] = '[';
    std::string line;
    line.reserve(headSize + tagText.size() + text.size() + 3);
    line.append(head, headSize);
    ShownText::append(line, tagText);
    line.append("] ", 2);
    ShownText::append(line, text);
    line += '\n';
    writeToStandardError(line);
}

std::string Log::shown(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    ShownText::append(out, text);
    return out;
}

void Log::Lines::add(std::string_view text)
{
    ShownText::append(shown, text);
    shown += '\n';
}

void Log::Lines::add(std::string_view label, std::string_view text)
{
    ShownText::append(shown, label);
    add(text);
}

void Log::Lines::write() const
{
    writeToStandardError(shown);
}

void Log::writeLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size() + 1);
    ShownText::append(line, text);
    line += '\n';
    writeToStandardError(line);
}

bool Log::shouldLog(const String& tag, int level)
{
    if (settings().disabled)
        return false;
    return isLevelEnabled(tag, level);
}

bool Log::isLevelEnabled(const String& tag, int level)
{
    const LogSettings& current = settings();
    auto entry = current.tagMaxLevels.find(tag);
    if (entry != current.tagMaxLevels.end())
        return level <= entry->second;
    return level <= current.defaultMaxLevel;
}

} // namespace zel

#include "foundation/Log.h"

#include <iostream>
#include <map>
#include <string>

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

void appendUnsigned(std::string& out, std::uint32_t value)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        out.push_back(digits[--count]);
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
    // stream. Tag and message stop at a zero byte, as the stream output of
    // a String does.
    std::string line;
    line.reserve(32 + tag.getText().size() + message.getText().size());
    line += levelMarker(level);
    appendUnsigned(line, TickSource::get());
    line += " [";
    line += tag.c_str();
    line += "] ";
    line += message.c_str();
    line += '\n';
    writeText(line);
}

void Log::writeText(const std::string& text)
{
    // Another file's static initialiser may log before the standard streams
    // of this file are set up.
    static const std::ios_base::Init streamsReady;
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cerr.flush();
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

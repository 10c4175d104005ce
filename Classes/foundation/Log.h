#pragma once

#include <locale>
#include <sstream>
#include <string>
#include <string_view>

#include "foundation/String.h"

namespace zel {

// Tagged, level-filtered log lines on standard error, one flushed line per
// call. Levels: 1 and 2 errors, 3 warnings, 4 information, 5 debug; a smaller
// number is more important. A tag's own maximum replaces the default maximum
// in both directions.
//
// Lines carry names and texts from files, listings and the system: every
// line written here shows a control byte, a byte that is not UTF-8 and a
// character that moves or hides text as "\xHH" per byte, so nothing a line
// carries can break it, move the cursor or drive the terminal.
class Log {
public:
    static void log(const String& tag, const String& message, int level);
    static bool isLogged(const String& tag, int level);

    static void setDefaultMaxLevel(int level);
    static void setTagMaxLevel(const String& tag, int level);

    static void enable();
    static void disable();

    // A diagnostic line of its own form beside the log lines: the parts as a
    // "C"-locale stream writes them and an end of line, in one flushed write
    // to standard error; no marker, time or tag, and never filtered.
    template <class... Parts> static void say(const Parts&... parts)
    {
        std::ostringstream line;
        line.imbue(std::locale::classic());
        (put(line, parts), ...);
        writeLine(line.str());
    }
    // The text as a line written here shows it, for what a tool prints of
    // names and texts from files on standard output.
    static std::string shown(std::string_view text);

    // Lines gathered and written together in one flushed write, each shown
    // as a log line shows its text: a line end in a name it carries is
    // escaped too, so no text can start a line of its own.
    class Lines {
    public:
        void add(std::string_view text);
        void add(std::string_view label, std::string_view text);
        void write() const;

    private:
        std::string shown;
    };

private:
    template <class Part> static void put(std::ostream& line, const Part& part) { line << part; }
    // A String's every byte, where its stream output stops at a zero byte.
    static void put(std::ostream& line, const String& part) { line << part.getText(); }

    static void writeLine(const std::string& text);
    static void write(const String& tag, const String& message, int level);
    static bool shouldLog(const String& tag, int level);
    static bool isLevelEnabled(const String& tag, int level);
};

} // namespace zel

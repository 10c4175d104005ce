#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "career/FlightEntry.h"

class CareerIdentity;

namespace zel {
class Directory;
}

// The kept mission's file as text: a first line, the career's date, what the
// career was born as, the flight, the log folder's listing, the mission file's
// bytes and "end". Lines a window adds stand behind the mission as written:
// "saved <log>", a log booked into a save of the career, the flight of this
// mission or of another, carried into the file of each later mission; and
// at most one "unkept <year> <month> <day>", a mission written into the
// simulator after this one and not kept, as no save came after it. Files of
// an earlier version may hold "taken <mark>" and "booked <log>" there too;
// they are read and decide nothing.
struct PendingMissionText {
    static const char* const firstLine;
    // A flight has a few planes a side.
    static constexpr std::size_t mostPlanes = 64;
    // The logs listed before the mission: more than a log folder holds in
    // years of flying, and a bound on what a planted file costs to read.
    static constexpr std::size_t mostLogs = 1 << 18;
    // The mission file's lines, ended by CR LF: more than a mission holds,
    // and a bound on what a planted file of empty lines costs to hold.
    static constexpr std::size_t mostMissionLines = 1 << 20;
    // What a window adds behind a mission, which must keep its file within
    // its bound: the line of a log's name (255 bytes at most, escaped to
    // three times that).
    static const std::size_t roomBehind;

    std::int32_t date[3] = {};
    // The career it was written for: the names of its first pilots, and its
    // digest, which files of an earlier version lack.
    std::vector<std::string> marks;
    std::string career;
    std::vector<FlightEntry> flights;
    std::vector<std::string> logs;
    // The mission file's bytes; none in a file of an earlier version.
    std::string mission;
    bool hasMission = false;
    // Where the mission as written ends and what windows added begins; the
    // lines there are only checked (a file at its bound holds some millions
    // of them).
    std::size_t written = 0;
    // The day of the mission written after it and not kept; none when 0.
    std::int32_t unkept[3] = {};

    // Parses the whole file; why names the first line that is wrong. The
    // mission's text is taken as the number of bytes its line gives.
    bool parse(const std::string& bytes, std::string& why);

    // The file of a mission as written, ending in "end".
    static std::string compose(const std::int32_t (&date)[3], const CareerIdentity& career,
                               const std::vector<FlightEntry>& flights, const zel::Directory& logFolder,
                               const std::string* missionText);
    // The lines of a mission's text, each ended by CR LF but the last.
    static std::size_t lineCount(const std::string& text);
    // The line that says a log was booked into a save.
    static std::string savedLine(const std::string& logName);
    // The line that says a mission of that day was written and not kept.
    static std::string unkeptLine(const std::int32_t (&date)[3]);
    // Of a file parse read whole, whose mission as written ends at the
    // offset given: its "saved" lines, in their order; every line behind the
    // mission but "unkept" and "end", which a rewrite of the same mission
    // carries; and, of its "saved" lines escaped otherwise than savedLine
    // escapes, the lines savedLine writes for the logs they name.
    static std::string savedLines(const std::string& bytes, std::size_t written);
    // The logs the "saved" lines of a text of such lines name.
    static std::vector<std::string> savedLogs(const std::string& lines);
    static std::string linesBehind(const std::string& bytes, std::size_t written);
    static std::string savedOtherwise(const std::string& bytes, std::size_t written);
};

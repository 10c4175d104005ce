/*
 * Writes a mission with its date, career marks, planes and log listing as lines of text, and reads
 * such text back. compose lays down the mission's own part and closes it with "end"; savedLine and
 * unkeptLine give the lines that may stand between that part and the "end". parse checks the whole
 * text, fills the object's members and sets written, the offset where the mission's own part
 * stops. savedLines, linesBehind and savedOtherwise need that offset, so parse comes before them.
 * Names pass through escaped and unescaped, so that a blank or newline in them can't split a field
 * or line.
 */
#include "career/PendingMissionText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "career/Calendar.h"
#include "career/CareerIdentity.h"
#include "platform/Directory.h"

const char* const PendingMissionText::firstLine = "VORN PENDING MISSION 1";
// Comes to 772 bytes: 7 for the key, its blank and the newline, and 765 for a name of 255 bytes
// when each is escaped to three characters.
const std::size_t PendingMissionText::roomBehind = std::strlen("saved \n") + 3 * 255;

namespace {

// Names hold any byte but the ones that would end a field or a line.
std::string escaped(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative, pass the test for 0x20 and
        // give a wrong index into hex.
        const unsigned char byte = static_cast<unsigned char>(c);
        // The percent sign is escaped too, or unescaped would take it for the start of a code: "a
        // b%" becomes "a%20b%25".
        if (byte <= 0x20 || byte == '%' || byte == 0x7F) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Takes capital digits only, as escaped writes them; a lowercase one gives -1, which makes the
// name broken.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Also decodes codes that escaped would never write, such as "%41" for "A", so two spellings can
// give one name; savedOtherwise deals with those. On false, out holds only the part decoded so
// far.
bool unescaped(const std::string& field, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // Both digits must be there: in "ab%4" the sign is at 2 and the size is 4, so the name is
        // refused.
        if (i + 2 >= field.size())
            return false;
        const int high = hexValue(field[i + 1]);
        const int low = hexValue(field[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool number(const std::string& field, std::int32_t& value)
{
    // strtol makes 0 of an empty text and stops at its end, so without this test a missing number
    // would pass as zero.
    if (field.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(field.c_str(), &end, 10);
    // Text left over, as in "12x", is refused. The comparison with the 32-bit limits matters where
    // long is wider, since errno then stays 0 for such values.
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

// No line of the file has more than ten fields: the eleventh holds the rest
// of a longer line, which no key accepts, so a line of blanks costs its size.
const std::size_t mostFields = 10;

std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The bound includes the line's size, so an empty line still gives one empty field, which lets
    // parse call front(), and "log " gives two, the second empty.
    while (start <= line.size()) {
        std::size_t end = fields.size() == mostFields ? std::string::npos : line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// A career's digest has 32 lowercase hexadecimal digits, a window's mark 16.
bool isLowerHex(const std::string& text, std::size_t digits)
{
    if (text.size() != digits)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Each "saved" line from the offset on, by where it begins and where its
// newline stands, until each answers false.
template <typename Each>
void eachSavedLine(const std::string& bytes, std::size_t from, Each each)
{
    // Must start at the beginning of a line. A last line without its newline is not handed on.
    for (std::size_t at = from; at < bytes.size();) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            return;
        if (bytes.compare(at, std::strlen("saved "), "saved ") == 0 && !each(at, end))
            return;
        at = end + 1;
    }
}

} // namespace

// Adds to the members without clearing them, and refuses a career, mission or unkept day already
// set, so it needs a fresh object. On false, why tells the reason and the members keep what was
// read up to there.
bool PendingMissionText::parse(const std::string& bytes, std::string& why)
{
    if (!bytes.empty() && bytes.back() != '\n') {
        why = "it ends inside a line";
        return false;
    }
    std::size_t at = 0;
    std::size_t n = 0;
    auto nextLine = [&](std::string& line) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            return false;
        line = bytes.substr(at, end - at);
        at = end + 1;
        ++n;
        return true;
    };
    std::string line;
    if (!nextLine(line) || line != firstLine) {
        why = "it is no pending mission of this version";
        return false;
    }
    // Names are escaped and a mission holds text only, so Vorn writes no zero
    // byte: one is damage, which a number read up to it would hide.
    if (const std::size_t zero = bytes.find('\0'); zero != std::string::npos) {
        why = "it holds a zero byte at offset " + std::to_string(zero);
        return false;
    }
    bool ended = false;
    bool dated = false;
    bool behind = false;
    bool logged = false;
    bool taken = false;
    std::size_t lineStart = at;
    // lineStart is taken after the body has run, so behind a mission it stands after the mission's
    // text, which the body skips by moving at.
    for (; nextLine(line); lineStart = at) {
        auto wrong = [&](const std::string& what) {
            why = "line " + std::to_string(n) + ": " + what;
            return false;
        };
        if (ended)
            return wrong("text after the end");
        const std::vector<std::string> fields = fieldsOf(line);
        const std::string& key = fields.front();
        if (key == "end" && fields.size() == 1) {
            ended = true;
            // With nothing added behind the mission, its own part stops where "end" begins;
            // otherwise the first added line has already set the offset.
            if (!behind)
                written = lineStart;
        } else if (key == "unkept" && fields.size() == 4) {
            if (!behind)
                written = lineStart;
            behind = true;
            // A year of 0 means that no day was given, which is why the numbers below must be
            // above zero.
            if (unkept[0] != 0)
                return wrong("a mission not kept is given twice");
            for (int i = 0; i < 3; ++i)
                if (!number(fields[static_cast<std::size_t>(i) + 1], unkept[i]) || unkept[i] <= 0)
                    return wrong("the day of a mission not kept is no three numbers");
            // The month is tested first, so daysInMonth is asked only for months 1 to 12.
            if (unkept[0] > 9999 || unkept[1] > 12 || unkept[2] > Calendar::daysInMonth(unkept[0], unkept[1]))
                return wrong("the day of a mission not kept is no day of the calendar");
        } else if ((key == "taken" || key == "booked" || key == "saved") && fields.size() == 2) {
            if (!behind)
                written = lineStart;
            behind = true;
            std::string name;
            // The mark may come only once and before each booked or saved line; an unkept line may
            // stand on either side of it.
            if (key == "taken" && (taken || logged || !isLowerHex(fields[1], 16)))
                return wrong("the mark of the window that took it up is broken or given twice");
            if (key != "taken" && (!unescaped(fields[1], name) || name.empty()))
                return wrong("a booked log's name is broken");
            taken = taken || key == "taken";
            logged = logged || key != "taken";
        } else if (behind) {
            return wrong("the mission goes on after what was added behind it");
        } else if (key == "date" && fields.size() == 4) {
            for (int i = 0; i < 3; ++i)
                if (!number(fields[static_cast<std::size_t>(i) + 1], date[i]))
                    return wrong("the date is no three numbers");
            dated = true;
        } else if (key == "mark" && fields.size() == 2) {
            std::string name;
            if (marks.size() >= CareerIdentity::keptNames || !unescaped(fields[1], name))
                return wrong("a pilot's name too many or broken");
            marks.push_back(name);
        } else if (key == "career" && fields.size() == 2) {
            if (!career.empty() || !isLowerHex(fields[1], 32))
                return wrong("the career is given twice or is no digest");
            career = fields[1];
        } else if (key == "flight" && fields.size() == 10) {
            FlightEntry entry;
            // The order here must match the order in which compose writes the numbers. With the
            // key, the type and the name they make ten fields, the limit of fieldsOf.
            std::int32_t* numbers[7] = {&entry.pilot,    &entry.country,  &entry.skill,          &entry.kills,
                                        &entry.missions, &entry.squadron, &entry.historicalPilot};
            for (std::size_t i = 0; i < 7; ++i)
                if (!number(fields[i + 1], *numbers[i]))
                    return wrong("a plane's numbers are broken");
            std::string type;
            std::string name;
            if (!unescaped(fields[8], type) || !unescaped(fields[9], name))
                return wrong("a plane's type or pilot is broken");
            if (flights.size() >= mostPlanes)
                return wrong("more planes than a flight has");
            entry.aircraftType = zel::String(type);
            entry.name = zel::String(name);
            flights.push_back(entry);
        } else if (key == "log" && fields.size() == 2) {
            std::string name;
            if (!unescaped(fields[1], name))
                return wrong("a log's name is broken");
            if (logs.size() >= mostLogs)
                return wrong("more logs listed than a log folder holds");
            logs.push_back(name);
        } else if (key == "mission" && fields.size() == 2) {
            std::int32_t size = 0;
            if (hasMission || !number(fields[1], size) || size < 0)
                return wrong("the mission's size is broken or given twice");
            // Subtracting from the size can't wrap, as at never passes the end, while adding a
            // large size to at might.
            if (static_cast<std::size_t>(size) > bytes.size() - at)
                return wrong("the mission runs past the end of the file");
            // Taken by its count of bytes, not by lines, so mission text that looks like a key or
            // like "end" is not read as one.
            mission = bytes.substr(at, static_cast<std::size_t>(size));
            if (lineCount(mission) > mostMissionLines)
                return wrong("the mission has more lines than a mission file holds");
            hasMission = true;
            at += static_cast<std::size_t>(size);
        } else {
            return wrong("unknown text \"" + line.substr(0, 40) + "\"");
        }
    }
    // A mission's text is not required, and hasMission tells whether there was one; a date and at
    // least one plane are.
    if (!ended || !dated || flights.empty()) {
        why = "it is incomplete";
        return false;
    }
    return true;
}

std::string PendingMissionText::compose(const std::int32_t (&date)[3], const CareerIdentity& career,
                                        const std::vector<FlightEntry>& flights, const zel::Directory& logFolder,
                                        const std::string* missionText)
{
    std::string text = std::string(firstLine) + "\n";
    text += "date " + std::to_string(date[0]) + " " + std::to_string(date[1]) + " " + std::to_string(date[2]) + "\n";
    for (const std::string& mark : career.getFirstNames())
        text += "mark " + escaped(mark) + "\n";
    // An empty digest gets no line at all, since parse accepts only 32 digits.
    if (!career.getDigest().empty())
        text += "career " + career.getDigest() + "\n";
    for (const FlightEntry& entry : flights)
        text += "flight " + std::to_string(entry.pilot) + " " + std::to_string(entry.country) + " " +
                std::to_string(entry.skill) + " " + std::to_string(entry.kills) + " " +
                std::to_string(entry.missions) + " " + std::to_string(entry.squadron) + " " +
                std::to_string(entry.historicalPilot) + " " + escaped(entry.aircraftType.getText()) + " " +
                escaped(entry.name.getText()) + "\n";
    for (unsigned i = 0; i < logFolder.getCount(); ++i)
        if (!logFolder.isDirectory(i))
            text += "log " + escaped(logFolder.getName(i).getText()) + "\n";
    // No newline is added after the text: for "A\r\nB" the size is 4 and "end" follows the B
    // directly. The size must therefore be exact, or parse would look for the next key in the
    // wrong place.
    if (missionText != nullptr)
        text += "mission " + std::to_string(missionText->size()) + "\n" + *missionText;
    return text + "end\n";
}

std::string PendingMissionText::savedLine(const std::string& logName)
{
    return "saved " + escaped(logName) + "\n";
}

std::string PendingMissionText::unkeptLine(const std::int32_t (&date)[3])
{
    return "unkept " + std::to_string(date[0]) + " " + std::to_string(date[1]) + " " + std::to_string(date[2]) + "\n";
}

std::string PendingMissionText::savedLines(const std::string& bytes, std::size_t written)
{
    std::string lines;
    // Starting at written keeps out lines of the mission's text that happen to begin with "saved
    // ". The lines are copied as spelled, newline included.
    eachSavedLine(bytes, written, [&](std::size_t at, std::size_t end) {
        lines.append(bytes, at, end + 1 - at);
        return true;
    });
    return lines;
}

std::vector<std::string> PendingMissionText::savedLogs(const std::string& lines)
{
    std::vector<std::string> logs;
    std::string name;
    eachSavedLine(lines, 0, [&](std::size_t at, std::size_t end) {
        const std::size_t from = at + std::strlen("saved ");
        // A broken or empty name is passed over and the rest are still read; a name listed twice
        // is returned twice.
        if (unescaped(lines.substr(from, end - from), name) && !name.empty())
            logs.push_back(name);
        return true;
    });
    return logs;
}

std::string PendingMissionText::linesBehind(const std::string& bytes, std::size_t written)
{
    // parse took the file whole: "end" is its last line, and at most one
    // "unkept" line stands behind the mission.
    const std::size_t end = bytes.size() >= written + 4 ? bytes.size() - 4 : written;
    std::string lines = bytes.substr(written, end - written);
    for (std::size_t at = lines.find("unkept "); at != std::string::npos; at = lines.find("unkept ", at + 1)) {
        if (at == 0 || lines[at - 1] == '\n') {
            const std::size_t next = lines.find('\n', at);
            lines.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
            break;
        }
    }
    return lines;
}

std::string PendingMissionText::savedOtherwise(const std::string& bytes, std::size_t written)
{
    const std::size_t key = std::strlen("saved ");
    std::string lines;
    std::string name;
    eachSavedLine(bytes, written, [&](std::size_t at, std::size_t end) {
        const std::string field = bytes.substr(at + key, end - at - key);
        // Gives only names whose spelling differs from the one savedLine writes: "saved %41.log"
        // yields "saved A.log", while a line already spelled that way yields nothing.
        if (unescaped(field, name) && escaped(name) != field)
            lines += savedLine(name);
        return true;
    });
    return lines;
}

std::size_t PendingMissionText::lineCount(const std::string& text)
{
    std::size_t lines = 0;
    std::size_t start = 0;
    // Only "\r\n" ends a line here; a lone newline doesn't count. Text after the last one is a
    // line too: "A\r\nB" gives 2, "A\r\n" gives 1 and an empty text 0.
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        ++lines;
        start = end + 2;
    }
    return lines + (start < text.size() ? 1 : 0);
}

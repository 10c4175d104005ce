#include "career/PendingMission.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "career/Calendar.h"
#include "career/CareerIdentity.h"
#include "career/Database.h"
#include "career/EarlierFile.h"
#include "career/EntireFile.h"
#include "career/SaveGame.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "platform/AtomicFile.h"
#include "platform/Directory.h"
#include "platform/FolderLock.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"
#include "platform/System.h"
#include "platform/WholeFile.h"

const char* const PendingMission::fileName = "Saves/pendingmission.txt";

std::string PendingMission::nativePath()
{
    return zel::Path::toNative(SaveGame::path(zel::String(fileName)));
}

namespace {

const char* const tag = "PendingMission";
const char* const firstLine = "VORN PENDING MISSION 1";
const std::size_t mostPlanes = 64;
// What windows add behind a mission must keep its file within the bound, or
// no reader would take it again: a mark, and the one log booked, whose name
// (a file name, 255 bytes at most) may be escaped to three times its bytes.
const std::size_t roomBehind = std::strlen("taken 0123456789abcdef\n") + std::strlen("booked \n") + 3 * 255;

// Names hold any byte but the ones that would end a field or a line.
std::string escaped(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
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

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unescaped(const std::string& field, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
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
    if (field.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(field.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

const CareerIdentity& careerOf(const Database& db)
{
    return db.bornAs();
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

// What the file holds.
struct Kept {
    std::int32_t date[3] = {};
    // The career it was written for: the names of its first pilots, and
    // its digest, which files of an earlier version lack.
    std::vector<std::string> marks;
    std::string career;
    std::vector<FlightEntry> flights;
    std::vector<std::string> logs;
    // The mission file's bytes; none in a file of an earlier version.
    std::string mission;
    bool hasMission = false;
    // Added behind the mission as written, by the window that holds it: the
    // mark of the window that took it up last, and the logs booked for it,
    // counted: their names are only checked (a file at its bound holds some
    // millions of them). Where they start, the mission as written ends.
    std::string taken;
    std::size_t booked = 0;
    std::size_t written = 0;
    bool behind = false;
};

// Parses the whole file; why names the first line that is wrong. The
// mission's text is taken as the number of bytes its line gives.
bool parse(const std::string& bytes, Kept& kept, std::string& why)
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
    std::size_t lineStart = at;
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
            if (!kept.behind)
                kept.written = lineStart;
        } else if ((key == "taken" || key == "booked") && fields.size() == 2) {
            if (!kept.behind)
                kept.written = lineStart;
            kept.behind = true;
            std::string name;
            if (key == "taken" && (!kept.taken.empty() || kept.booked != 0 || !isLowerHex(fields[1], 16)))
                return wrong("the mark of the window that took it up is broken or given twice");
            if (key == "booked" && (!unescaped(fields[1], name) || name.empty()))
                return wrong("a booked log's name is broken");
            if (key == "taken")
                kept.taken = fields[1];
            else
                ++kept.booked;
        } else if (kept.behind) {
            return wrong("the mission goes on after what was added behind it");
        } else if (key == "date" && fields.size() == 4) {
            for (int i = 0; i < 3; ++i)
                if (!number(fields[static_cast<std::size_t>(i) + 1], kept.date[i]))
                    return wrong("the date is no three numbers");
            dated = true;
        } else if (key == "mark" && fields.size() == 2) {
            std::string name;
            if (kept.marks.size() >= CareerIdentity::keptNames || !unescaped(fields[1], name))
                return wrong("a pilot's name too many or broken");
            kept.marks.push_back(name);
        } else if (key == "career" && fields.size() == 2) {
            if (!kept.career.empty() || !isLowerHex(fields[1], 32))
                return wrong("the career is given twice or is no digest");
            kept.career = fields[1];
        } else if (key == "flight" && fields.size() == 10) {
            FlightEntry entry;
            std::int32_t* numbers[7] = {&entry.pilot,    &entry.country,  &entry.skill,          &entry.kills,
                                        &entry.missions, &entry.squadron, &entry.historicalPilot};
            for (std::size_t i = 0; i < 7; ++i)
                if (!number(fields[i + 1], *numbers[i]))
                    return wrong("a plane's numbers are broken");
            std::string type;
            std::string name;
            if (!unescaped(fields[8], type) || !unescaped(fields[9], name))
                return wrong("a plane's type or pilot is broken");
            if (kept.flights.size() >= mostPlanes)
                return wrong("more planes than a flight has");
            entry.aircraftType = zel::String(type);
            entry.name = zel::String(name);
            kept.flights.push_back(entry);
        } else if (key == "log" && fields.size() == 2) {
            std::string name;
            if (!unescaped(fields[1], name))
                return wrong("a log's name is broken");
            kept.logs.push_back(name);
        } else if (key == "mission" && fields.size() == 2) {
            std::int32_t size = 0;
            if (kept.hasMission || !number(fields[1], size) || size < 0)
                return wrong("the mission's size is broken or given twice");
            if (static_cast<std::size_t>(size) > bytes.size() - at)
                return wrong("the mission runs past the end of the file");
            kept.mission = bytes.substr(at, static_cast<std::size_t>(size));
            kept.hasMission = true;
            at += static_cast<std::size_t>(size);
        } else {
            return wrong("unknown text \"" + line.substr(0, 40) + "\"");
        }
    }
    if (!ended || !dated || kept.flights.empty()) {
        why = "it is incomplete";
        return false;
    }
    return true;
}

// A pilot of the flight as the career holds him; nullptr when the career
// has no such pilot (one who came into it after the save).
const PilotRecord* heldPilot(const Database& db, const FlightEntry& entry)
{
    if (entry.pilot < 0 || static_cast<std::size_t>(entry.pilot) >= db.pilots.size())
        return nullptr;
    const PilotRecord& pilot = db.pilots[static_cast<std::size_t>(entry.pilot)];
    return fieldText(pilot.name) == entry.name.getText() ? &pilot : nullptr;
}

long dayNumber(std::int32_t year, std::int32_t month, std::int32_t day)
{
    return year * 10000L + month * 100L + day;
}

// How the career as held stands to the kept mission. The career only moves
// forward: days, missions and kills grow and the dead stay dead, so a career
// ahead of the mission's flight has booked it (or passed it by), and one that
// lacks what the flight shows was saved before the mission was written.
struct Standing {
    enum { booked, unsaved, current } kind = current;
    // For unsaved progress on the day of the save: what the save lacks.
    std::string lacking;
};

Standing standing(const Database& db, const Kept& kept)
{
    Standing result;
    const long keptDay = dayNumber(kept.date[0], kept.date[1], kept.date[2]);
    const long careerDay = dayNumber(db.year, db.month, db.day);
    if (keptDay != careerDay) {
        result.kind = keptDay < careerDay ? Standing::booked : Standing::unsaved;
        return result;
    }
    for (const FlightEntry& entry : kept.flights) {
        const PilotRecord* pilot = heldPilot(db, entry);
        if (pilot != nullptr && (pilot->alive == 0 || pilot->missions > entry.missions || pilot->kills > entry.kills)) {
            result.kind = Standing::booked;
            return result;
        }
    }
    const FlightEntry& player = kept.flights.front();
    const PilotRecord* held = heldPilot(db, player);
    if (held == nullptr || db.playerPilot != player.pilot)
        result.lacking = "the player flew another pilot";
    else if (held->squadron != player.squadron)
        result.lacking = "the player's pilot served in another squadron";
    else if (held->missions < player.missions)
        result.lacking = "the player's pilot had flown fewer missions";
    for (std::size_t i = 1; i < kept.flights.size() && result.lacking.empty(); ++i) {
        const FlightEntry& entry = kept.flights[i];
        const PilotRecord* pilot = heldPilot(db, entry);
        if (pilot == nullptr || pilot->squadron != entry.squadron || pilot->missions != entry.missions ||
            pilot->kills != entry.kills)
            result.lacking = "pilots of its flight stood otherwise";
    }
    if (!result.lacking.empty())
        result.kind = Standing::unsaved;
    return result;
}

// The text storeFile wrote, line by line again.
void takeLines(const std::string& text, EntireFile& lines)
{
    lines.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.insertLine(lines.getLineCount(), zel::String(text.substr(start, end - start)));
        start = end + 2;
    }
}

// What a file found at the kept mission's name is to the career as held:
// one this window wrote or read there, or the very bytes written now, is its
// own; a mission of this career with other bytes is another window's,
// another machine's, or one written after the save continued, and is never
// this window's to replace or remove.
struct Found {
    enum Kind { own, sameCareer, otherCareer, noMission, unread } kind = noMission;
    Kept kept;
    // Of the career this window left for a new one (SaveGame::careerLeft).
    bool careerLeft = false;
};

Found find(const Database& db, const std::string& taken, const std::string* written)
{
    Found found;
    std::string bytes;
    if (!zel::WholeFile::read(taken, PendingMission::largestFile, bytes)) {
        if (EarlierFile::unreadForNow(taken, PendingMission::largestFile))
            found.kind = Found::unread;
        return found;
    }
    if ((!db.pendingAs.empty() && db.pendingAs == PendingMission::nativePath() && bytes == db.pendingBytes) ||
        (written != nullptr && bytes == *written)) {
        found.kind = Found::own;
        return found;
    }
    std::string why;
    if (!parse(bytes, found.kept, why))
        return found;
    // A link keeps no bytes of its own: it is set aside as it is.
    struct stat entry {};
    const bool regular = ::lstat(taken.c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
    const CareerIdentity career(found.kept.career, found.kept.marks);
    const bool ofThisCareer = career.sameCareer(careerOf(db));
    found.careerLeft = !ofThisCareer && career.sameCareer(SaveGame::careerLeft(db));
    found.kind = !ofThisCareer && !found.careerLeft ? Found::otherCareer
                 : regular                          ? Found::sameCareer
                                                    : Found::noMission;
    return found;
}

zel::AtomicFile::Earlier verdictOn(const Found& found)
{
    switch (found.kind) {
    case Found::own:
    case Found::otherCareer:
        return zel::AtomicFile::Earlier::replaced;
    case Found::sameCareer:
        return zel::AtomicFile::Earlier::kept;
    case Found::noMission:
        return zel::AtomicFile::Earlier::refused;
    case Found::unread:
        break;
    }
    return zel::AtomicFile::Earlier::unread;
}

// Said in the log and, when asked, to the player: where a kept mission of this
// career went instead of being replaced or removed.
void sayKept(const Found& found, const std::string& keptAs, zel::String* note)
{
    const std::int32_t* date = found.kept.date;
    const zel::String day = zel::String(date[2]) + "." + date[1] + "." + date[0];
    zel::Log::log(tag, zel::String("The pending mission ") + PendingMission::nativePath() +
                           (found.careerLeft ? zel::String(" held a mission, of ") + day +
                                                   ", of the career this window left for a new one"
                                             : zel::String(" held a mission of this career of ") + day +
                                                   ", not the one this window last wrote or took up there") +
                           ": it is kept as " + keptAs + ", not replaced",
                  2);
    if (note == nullptr)
        return;
    const std::string shown = zel::Path::folderOf(std::string(PendingMission::fileName));
    *note = *note + (note->isEmpty() ? "" : " ") +
            zel::String(found.careerLeft ? "A mission of the career left" : "Another mission of this career") +
            ", kept on " + date[2] + " " + Calendar::monthName(date[1]) + " " + date[0] + ", is kept as " +
            zel::String(shown + "/" + zel::Path::nameOf(keptAs)) + " rather than replaced.";
}

bool tooLarge(zel::String* reason)
{
    if (reason != nullptr)
        *reason = zel::String("the mission is larger than the ") + static_cast<int>(PendingMission::largestFile >> 20) +
                  " MB kept beside the save";
    return false;
}

} // namespace

bool PendingMission::store(Database& db, const std::vector<FlightEntry>& flights, const EntireFile& mission,
                           const zel::Directory& logFolderBefore, zel::String* reason, zel::String* note)
{
    std::string text = std::string(firstLine) + "\n";
    text += "date " + std::to_string(db.year) + " " + std::to_string(db.month) + " " + std::to_string(db.day) + "\n";
    const CareerIdentity career = careerOf(db);
    for (const std::string& mark : career.getFirstNames())
        text += "mark " + escaped(mark) + "\n";
    if (!career.getDigest().empty())
        text += "career " + career.getDigest() + "\n";
    for (const FlightEntry& entry : flights)
        text += "flight " + std::to_string(entry.pilot) + " " + std::to_string(entry.country) + " " +
                std::to_string(entry.skill) + " " + std::to_string(entry.kills) + " " +
                std::to_string(entry.missions) + " " + std::to_string(entry.squadron) + " " +
                std::to_string(entry.historicalPilot) + " " + escaped(entry.aircraftType.getText()) + " " +
                escaped(entry.name.getText()) + "\n";
    for (unsigned i = 0; i < logFolderBefore.getCount(); ++i)
        if (!logFolderBefore.isDirectory(i))
            text += "log " + escaped(logFolderBefore.getName(i).getText()) + "\n";
    if (mission.getLineCount() > 0) {
        const std::string missionText = mission.text();
        if (text.size() + missionText.size() + roomBehind > largestFile)
            return tooLarge(reason);
        text += "mission " + std::to_string(missionText.size()) + "\n" + missionText;
    }
    text += "end\n";
    if (text.size() + roomBehind > largestFile)
        return tooLarge(reason);

    zel::FolderLock::createFolders(zel::Path::toNative(zel::System::getDataFolder() + "Saves"));
    zel::AtomicFile out(SaveGame::path(zel::String(fileName)));
    out.write(text.data(), text.size());
    std::vector<Found> keptMissions;
    const zel::AtomicFile::Judge judge = [&](const std::string& taken) {
        Found found = find(db, taken, &text);
        const zel::AtomicFile::Earlier verdict = verdictOn(found);
        if (found.kind == Found::sameCareer)
            keptMissions.push_back(std::move(found));
        return verdict;
    };
    if (!out.commit(judge)) {
        if (reason != nullptr)
            *reason = zel::String(out.getReason());
        return false;
    }
    // The judge kept these in the order the writer did.
    const std::vector<std::string>& kept = out.getKeptEarlier();
    for (std::size_t i = 0; i < kept.size() && i < keptMissions.size(); ++i)
        sayKept(keptMissions[i], kept[i], note);
    db.pendingAs = nativePath();
    db.pendingBytes = std::move(text);
    return true;
}

PendingMission::Outcome PendingMission::restore(Database& db, std::vector<FlightEntry>& flights,
                                                EntireFile& mission, zel::Directory& logFolderBefore,
                                                zel::String* why)
{
    const std::string path = nativePath();
    // Nothing kept, or a folder in its place, is no pending mission; any
    // other file there is read within the bound, or refused and said.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return Outcome::none;
    std::string bytes;
    Kept kept;
    std::string problem;
    const bool tooLarge = S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > largestFile;
    const bool read = !tooLarge && zel::WholeFile::read(path, largestFile, bytes);
    if (tooLarge)
        problem = "it is larger than any pending mission";
    else if (!read)
        problem = "it cannot be read";
    else if (!parse(bytes, kept, problem))
        problem = problem.empty() ? std::string("it cannot be read") : problem;
    if (!problem.empty()) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " is damaged: " + problem, 2);
        if (read)
            zel::RefusedFiles::note(zel::String(path), zel::Fingerprint(bytes.data(), bytes.size()));
        else
            zel::RefusedFiles::note(zel::String(path));
        if (why != nullptr)
            *why = zel::String(problem);
        return Outcome::unreadable;
    }
    zel::RefusedFiles::forget(zel::String(path));
    const std::string known = db.pendingAs == path ? db.pendingBytes : std::string();
    db.pendingAs = path;
    db.pendingBytes = bytes;
    if (!CareerIdentity(kept.career, kept.marks).sameCareer(careerOf(db))) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " was written for another career", 3);
        return Outcome::otherCareer;
    }
    // Its flight is in the career of the window that booked it, saved or not:
    // booked here again it would stand in two continuations of the career.
    if (kept.booked != 0) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " has a log booked for it already", 4);
        return Outcome::booked;
    }
    const Standing stands = standing(db, kept);
    if (stands.kind == Standing::unsaved) {
        // Another window's later state, as far as anything here tells,
        // unless this window wrote it: never this window's to replace.
        if (bytes != known)
            db.pendingAs.clear();
        const std::string lacking = stands.lacking.empty() ? std::string() : ", when " + stands.lacking;
        zel::Log::log(tag, zel::String("The pending mission ") + path + " was written on " + kept.date[2] + "." +
                               kept.date[1] + "." + kept.date[0] + " after the career was last saved (on " + db.day +
                               "." + db.month + "." + db.year + lacking +
                               "): Vorn closed without saving it, so its log cannot be booked",
                      3);
        return Outcome::afterTheSave;
    }
    if (stands.kind == Standing::booked) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " is booked in the career already", 4);
        return Outcome::booked;
    }

    flights = kept.flights;
    takeLines(kept.mission, mission);
    zel::Directory listing;
    for (const std::string& name : kept.logs) {
        zel::Directory::Entry entry;
        entry.name = zel::String(name);
        listing.add(entry);
    }
    logFolderBefore = listing;
    zel::Log::log(tag, zel::String("The mission written before Vorn closed is back: ") +
                           static_cast<int>(kept.flights.size()) + " planes, " + static_cast<int>(kept.logs.size()) +
                           " logs listed before it",
                  4);
    return Outcome::resumed;
}

namespace {

// The file at the kept mission's name as it is now; false when it is gone or
// unreadable. Compared with what this window holds before it is parsed: a
// file at its bound takes seconds to parse.
bool readNow(std::string& bytes)
{
    return zel::WholeFile::read(PendingMission::nativePath(), PendingMission::largestFile, bytes);
}

} // namespace

PendingMission::Held PendingMission::held(const Database& db)
{
    Held result;
    Kept mine;
    std::string why;
    if (db.pendingAs != nativePath() || !parse(db.pendingBytes, mine, why))
        return result;
    std::string bytes;
    if (!readNow(bytes))
        return result;
    if (bytes == db.pendingBytes) {
        result.same = result.ours = true;
        result.unbooked = mine.booked == 0;
        return result;
    }
    Kept now;
    if (!parse(bytes, now, why))
        return result;
    // The same mission is the same bytes as written: the date, the career,
    // the flight, the listing and the text. Written again alike elsewhere, it
    // is the same flight to book.
    result.same = now.written == mine.written && bytes.compare(0, now.written, db.pendingBytes, 0, mine.written) == 0;
    result.unbooked = result.same && now.booked == 0;
    return result;
}

namespace {

// Replaces the kept mission's file with text, only while it holds the bytes
// this window last wrote or read there; anything put there since stays.
bool replaceOwn(Database& db, std::string text, const char* what)
{
    const std::string path = PendingMission::nativePath();
    if (text.size() > PendingMission::largestFile) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " would grow past " +
                               static_cast<int>(PendingMission::largestFile >> 20) + " MB: " + what +
                               " is not added to it",
                      2);
        return false;
    }
    std::string bytes;
    if (!readNow(bytes) || bytes != db.pendingBytes) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " holds no longer what this window " +
                               "wrote or read there: " + what + " is not added to it",
                      3);
        return false;
    }
    zel::AtomicFile out(SaveGame::path(zel::String(PendingMission::fileName)));
    out.write(text.data(), text.size());
    const zel::AtomicFile::Judge judge = [&](const std::string& taken) {
        std::string found;
        if (zel::WholeFile::read(taken, PendingMission::largestFile, found) && found == db.pendingBytes)
            return zel::AtomicFile::Earlier::replaced;
        errno = EBUSY;
        return zel::AtomicFile::Earlier::unread;
    };
    if (!out.commit(judge)) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " could not be written with " + what + ": " +
                               out.getReason(),
                      2);
        return false;
    }
    db.pendingBytes = std::move(text);
    return true;
}

// Sixteen hexadecimal digits no other window draws alike.
std::string newMark()
{
    const std::uint64_t value = zel::Random::freshValue();
    static const char hex[] = "0123456789abcdef";
    std::string mark(16, '0');
    for (int i = 0; i < 16; ++i)
        mark[static_cast<std::size_t>(i)] = hex[(value >> (60 - 4 * i)) & 15];
    return mark;
}

} // namespace

bool PendingMission::takeUp(Database& db)
{
    Kept mine;
    std::string why;
    if (db.pendingAs != nativePath() || !parse(db.pendingBytes, mine, why) || mine.booked != 0)
        return false;
    return replaceOwn(db, db.pendingBytes.substr(0, mine.written) + "taken " + newMark() + "\nend\n",
                      "the mark of the window that took it up");
}

bool PendingMission::markBooked(Database& db, const std::string& logName)
{
    Kept mine;
    std::string why;
    if (db.pendingAs != nativePath() || !parse(db.pendingBytes, mine, why))
        return false;
    const std::string text =
        db.pendingBytes.substr(0, db.pendingBytes.size() - std::strlen("end\n")) + "booked " + escaped(logName) +
        "\nend\n";
    return replaceOwn(db, text, "the log booked");
}

bool PendingMission::isWhole(const std::string& path)
{
    std::string bytes;
    Kept kept;
    std::string why;
    return zel::WholeFile::read(path, largestFile, bytes) && parse(bytes, kept, why);
}

void PendingMission::discard(Database& db, zel::String* note)
{
    const std::string path = nativePath();
    // A kept record that could not be read is set aside, not deleted, and
    // one of this career that this window did not write is kept.
    Found judged;
    const zel::AtomicFile::Judge judge = [&](const std::string& taken) {
        judged = find(db, taken, nullptr);
        return verdictOn(judged);
    };
    std::string keptAs;
    const int error = zel::AtomicFile::remove(zel::String(path), judge, &keptAs);
    if (error == 0 && !keptAs.empty())
        sayKept(judged, keptAs, note);
    if (error == 0)
        db.pendingAs.clear();
    // In a folder another copy holds the writer has said why already.
    if (error != 0 && error != EBUSY)
        zel::Log::log(tag,
                      zel::String("The pending mission ") + path + " could not be removed: " + std::strerror(error), 2);
}

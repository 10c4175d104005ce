#include "career/PendingMission.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "career/Calendar.h"
#include "career/CareerIdentity.h"
#include "career/Database.h"
#include "career/EarlierFile.h"
#include "career/EntireFile.h"
#include "career/PendingMissionText.h"
#include "career/SaveGame.h"
#include "foundation/Log.h"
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

template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

const CareerIdentity& careerOf(const Database& db)
{
    return db.bornAs();
}

CareerIdentity careerOf(const PendingMissionText& kept)
{
    return CareerIdentity(kept.career, kept.marks);
}

// The mission's day as the pages write dates, and as the log does.
zel::String dayText(const std::int32_t (&date)[3])
{
    return zel::String(date[2]) + " " + Calendar::monthName(date[1]) + " " + date[0];
}

zel::String logDay(const std::int32_t (&date)[3])
{
    return zel::String(date[2]) + "." + date[1] + "." + date[0];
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
// lacks what the flight shows was saved before the mission was written (or,
// held in a window, has moved since).
struct Standing {
    enum { booked, unsaved, current } kind = current;
    // For unsaved progress on the day of the save: what the save lacks, in
    // the log's words and in the player's.
    std::string lacking;
    std::string shown;
};

Standing standing(const Database& db, const PendingMissionText& kept)
{
    Standing result;
    const long keptDay = dayNumber(kept.date[0], kept.date[1], kept.date[2]);
    const long careerDay = dayNumber(db.year, db.month, db.day);
    if (keptDay != careerDay) {
        result.kind = keptDay < careerDay ? Standing::booked : Standing::unsaved;
        result.shown = "your career is on another day than the one it was written for";
        return result;
    }
    for (const FlightEntry& entry : kept.flights) {
        const PilotRecord* pilot = heldPilot(db, entry);
        if (pilot != nullptr && (pilot->alive == 0 || pilot->missions > entry.missions || pilot->kills > entry.kills)) {
            result.kind = Standing::booked;
            result.shown = "pilots of its flight have flown since it was written";
            return result;
        }
    }
    const FlightEntry& player = kept.flights.front();
    const PilotRecord* held = heldPilot(db, player);
    const auto lack = [&result](const char* lacking, const char* shown) {
        result.lacking = lacking;
        result.shown = shown;
    };
    if (held == nullptr || db.playerPilot != player.pilot)
        lack("the player flew another pilot", "you fly another pilot than the one it was written for");
    else if (held->squadron != player.squadron)
        lack("the player's pilot served in another squadron",
             "your pilot serves in another squadron than the one it was written for");
    else if (held->missions < player.missions)
        lack("the player's pilot had flown fewer missions", "your pilot had flown more missions when it was written");
    for (std::size_t i = 1; i < kept.flights.size() && result.lacking.empty(); ++i) {
        const FlightEntry& entry = kept.flights[i];
        const PilotRecord* pilot = heldPilot(db, entry);
        if (pilot == nullptr || pilot->squadron != entry.squadron || pilot->missions != entry.missions ||
            pilot->kills != entry.kills)
            lack("pilots of its flight stood otherwise", "pilots of its flight stand otherwise now");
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

// The same mission is the same bytes as written: the date, the career, the
// flight, the listing and the text, whatever windows added behind them.
// Written again alike elsewhere, it is the same flight to book.
bool sameMission(const PendingMissionText& a, const std::string& aBytes, const PendingMissionText& b,
                 const std::string& bBytes)
{
    return a.written == b.written && aBytes.compare(0, a.written, bBytes, 0, b.written) == 0;
}

// What a file found at the kept mission's name is to the career as held:
// one this window wrote or read there, or the very bytes written now, is its
// own; a mission of this career with other bytes is another window's,
// another machine's, or one written after the save continued, and is never
// this window's to replace or remove while it could still be flown.
struct Found {
    enum Kind { own, sameCareer, otherCareer, noMission, unread } kind = noMission;
    PendingMissionText kept;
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
    if (!found.kept.parse(bytes, why))
        return found;
    // A link keeps no bytes of its own: it is set aside as it is.
    struct stat entry {};
    const bool regular = ::lstat(taken.c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
    const CareerIdentity career = careerOf(found.kept);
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
    zel::Log::log(tag, zel::String("The pending mission ") + PendingMission::nativePath() +
                           (found.careerLeft ? zel::String(" held a mission, of ") + logDay(found.kept.date) +
                                                   ", of the career this window left for a new one"
                                             : zel::String(" held a mission of this career of ") +
                                                   logDay(found.kept.date) +
                                                   ", not the one this window last wrote or took up there") +
                           ": it is kept as " + keptAs + ", not replaced",
                  2);
    if (note == nullptr)
        return;
    const std::string shown = zel::Path::folderOf(std::string(PendingMission::fileName));
    *note = *note + (note->isEmpty() ? "" : " ") +
            zel::String(found.careerLeft ? "A mission of the career left" : "Another mission of this career") +
            ", kept on " + dayText(found.kept.date) + ", is kept as " +
            zel::String(shown + "/" + zel::Path::nameOf(keptAs)) + " rather than replaced.";
}

std::string tooLarge(zel::String* reason)
{
    if (reason != nullptr)
        *reason = zel::String("the mission is larger than the ") + static_cast<int>(PendingMission::largestFile >> 20) +
                  " MB kept beside the save";
    return std::string();
}

// The file at the kept mission's name as it is now; false when it is gone or
// unreadable. Compared with what this window holds before it is parsed: a
// file at its bound takes seconds to parse.
bool readNow(std::string& bytes)
{
    return zel::WholeFile::read(PendingMission::nativePath(), PendingMission::largestFile, bytes);
}

// The file as it stands, while it holds the mission this window holds
// (mine, its bytes parsed), with whatever other windows or machines added
// behind it since.
bool holdsMine(const Database& db, const PendingMissionText& mine, std::string& bytes)
{
    if (!readNow(bytes))
        return false;
    if (bytes == db.pendingBytes)
        return true;
    PendingMissionText now;
    std::string why;
    return now.parse(bytes, why) && sameMission(now, bytes, mine, db.pendingBytes);
}

// Whether this window's booking waits for a save to be named in the file:
// the file it holds is of the career it books into; mine is that file read.
bool bookingWaits(const Database& db, PendingMissionText& mine)
{
    std::string why;
    return !db.pendingBooked.empty() && db.pendingAs == PendingMission::nativePath() &&
           mine.parse(db.pendingBytes, why) && careerOf(mine).sameCareer(careerOf(db));
}

} // namespace

std::string PendingMission::recordOf(const Database& db, const std::vector<FlightEntry>& flights,
                                     const EntireFile& mission, const zel::Directory& logFolderBefore,
                                     zel::String* reason)
{
    if (logFolderBefore.getCount() > PendingMissionText::mostLogs) {
        if (reason != nullptr)
            *reason = zel::String("the simulator's log folder holds more than ") +
                      static_cast<int>(PendingMissionText::mostLogs) + " files";
        return std::string();
    }
    if (static_cast<std::size_t>(mission.getLineCount()) > PendingMissionText::mostMissionLines) {
        if (reason != nullptr)
            *reason = zel::String("the mission has more than ") +
                      static_cast<int>(PendingMissionText::mostMissionLines) + " lines";
        return std::string();
    }
    const bool hasMission = mission.getLineCount() > 0;
    const std::string missionText = hasMission ? mission.text() : std::string();
    if (missionText.size() + PendingMissionText::roomBehind > largestFile)
        return tooLarge(reason);
    const std::int32_t date[3] = {db.year, db.month, db.day};
    std::string text = PendingMissionText::compose(date, careerOf(db), flights, logFolderBefore,
                                                   hasMission ? &missionText : nullptr);
    if (text.size() + PendingMissionText::roomBehind > largestFile)
        return tooLarge(reason);
    return text;
}

bool PendingMission::store(Database& db, const std::string& record, zel::String* reason, zel::String* note)
{
    // The logs booked into saves of this career stay named: a window of it
    // that holds an earlier mission would book one of them again.
    std::string text = record;
    PendingMissionText mine;
    std::string why;
    if (db.pendingAs == nativePath() && mine.parse(db.pendingBytes, why) && careerOf(mine).sameCareer(careerOf(db))) {
        const std::string carried = mine.savedLines(db.pendingBytes);
        if (record.size() + carried.size() + PendingMissionText::roomBehind <= largestFile)
            text = record.substr(0, record.size() - std::strlen("end\n")) + carried + "end\n";
    }

    zel::FolderLock::createFolders(zel::Path::toNative(zel::System::getDataFolder() + "Saves"));
    zel::AtomicFile out(SaveGame::path(zel::String(fileName)));
    out.write(text.data(), text.size());
    std::vector<Found> keptMissions;
    const zel::AtomicFile::Judge judge = [&](const std::string& taken) {
        Found found = find(db, taken, &text);
        const zel::AtomicFile::Earlier verdict = verdictOn(found);
        if (verdict == zel::AtomicFile::Earlier::kept)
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
    // A booking noted was of the mission replaced.
    db.pendingBooked.clear();
    return true;
}

PendingMission::Outcome PendingMission::restore(Database& db, std::vector<FlightEntry>& flights,
                                                EntireFile& mission, zel::Directory& logFolderBefore,
                                                zel::String* why, zel::String* day)
{
    // A continued career starts from its save: no booking of this window
    // stands in it.
    db.pendingBooked.clear();
    const std::string path = nativePath();
    // Nothing kept, or a folder in its place, is no pending mission; any
    // other file there is read within the bound, or refused and said.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return Outcome::none;
    std::string bytes;
    PendingMissionText kept;
    std::string problem;
    const bool tooLarge = S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > largestFile;
    const bool read = !tooLarge && zel::WholeFile::read(path, largestFile, bytes);
    if (tooLarge)
        problem = "it is larger than any pending mission";
    else if (!read)
        problem = "it cannot be read";
    else if (!kept.parse(bytes, problem))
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
    if (!careerOf(kept).sameCareer(careerOf(db))) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " was written for another career", 3);
        return Outcome::otherCareer;
    }
    if (day != nullptr)
        *day = dayText(kept.date);
    const Standing stands = standing(db, kept);
    if (stands.kind == Standing::booked) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " is booked in the career already", 4);
        return Outcome::booked;
    }
    if (stands.kind == Standing::unsaved) {
        // Another window's later state, as far as anything here tells,
        // unless this window wrote it: never this window's to replace.
        if (bytes != known)
            db.pendingAs.clear();
        const std::string lacking = stands.lacking.empty() ? std::string() : ", when " + stands.lacking;
        zel::Log::log(tag, zel::String("The pending mission ") + path + " was written on " + logDay(kept.date) +
                               " after the career was last saved (on " + db.day + "." + db.month + "." + db.year +
                               lacking + "): Vorn closed without saving it, so its log cannot be booked",
                      3);
        return Outcome::afterTheSave;
    }

    flights = kept.flights;
    takeLines(kept.mission, mission);
    // Searched by name: a listing written in another order is put in order.
    std::sort(kept.logs.begin(), kept.logs.end());
    zel::Directory listing;
    for (std::string& name : kept.logs) {
        zel::Directory::Entry entry;
        entry.name = zel::String(std::move(name));
        listing.add(entry);
    }
    logFolderBefore = std::move(listing);
    zel::Log::log(tag, zel::String("The mission written before Vorn closed is back: ") +
                           static_cast<int>(kept.flights.size()) + " planes, " + static_cast<int>(kept.logs.size()) +
                           " logs listed before it",
                  4);
    return Outcome::resumed;
}

PendingMission::Back PendingMission::giveBack(Database& db)
{
    Back back;
    PendingMissionText mine;
    std::string why;
    if (db.pendingAs != nativePath() || !mine.parse(db.pendingBytes, why))
        return back;
    std::string bytes;
    if (!holdsMine(db, mine, bytes))
        return back;
    const Standing stands = standing(db, mine);
    if (stands.kind != Standing::current) {
        back.kind = Back::moved;
        back.why = stands.shown;
        return back;
    }
    // A Vorn that runs with the saves holds their folder: only it may fly
    // the mission, and only one flies it.
    const zel::FolderLock::Hold hold = zel::FolderLock::takeFolderOf(nativePath());
    if (hold.state == zel::FolderLock::State::heldElsewhere || hold.state == zel::FolderLock::State::cannotOpen) {
        back.kind = Back::held;
        back.why = zel::FolderLock::reasonAbout(hold, "the folder of its saves");
        return back;
    }
    // This window's from now on: what others added behind it included.
    db.pendingBytes = bytes;
    back.kind = Back::given;
    return back;
}

bool PendingMission::bookedElsewhere(const std::string& logName)
{
    std::string bytes;
    PendingMissionText now;
    std::string why;
    if (!readNow(bytes) || !now.parse(bytes, why))
        return false;
    return now.namesSaved(bytes, logName);
}

void PendingMission::noteBooked(Database& db, const std::vector<FlightEntry>& flights, const std::string& logName)
{
    PendingMissionText mine;
    std::string why;
    if (db.pendingAs != nativePath() || !mine.parse(db.pendingBytes, why) || mine.flights.size() != flights.size())
        return;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const FlightEntry& a = mine.flights[i];
        const FlightEntry& b = flights[i];
        if (a.pilot != b.pilot || a.name != b.name || a.aircraftType != b.aircraftType || a.kills != b.kills ||
            a.missions != b.missions || a.squadron != b.squadron)
            return;
    }
    db.pendingBooked = logName;
}

namespace {

enum class Replaced { written, notOurs, failed };

// Replaces the kept mission's file with text, only while it holds the bytes
// this window last wrote or read there; anything put there since stays.
Replaced replaceOwn(Database& db, std::string text, const char* what, zel::String* reason)
{
    const std::string path = PendingMission::nativePath();
    if (text.size() > PendingMission::largestFile) {
        const zel::String why = zel::String("the file would grow past ") +
                                static_cast<int>(PendingMission::largestFile >> 20) + " MB";
        zel::Log::log(tag, zel::String("The pending mission ") + path + " is not written with " + what + ": " + why, 2);
        if (reason != nullptr)
            *reason = why;
        return Replaced::failed;
    }
    std::string bytes;
    if (!readNow(bytes) || bytes != db.pendingBytes) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " holds no longer what this window " +
                               "wrote or read there: " + what + " is not added to it",
                      3);
        return Replaced::notOurs;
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
        if (reason != nullptr)
            *reason = zel::String(out.getReason());
        return Replaced::failed;
    }
    db.pendingBytes = std::move(text);
    return Replaced::written;
}

} // namespace

bool PendingMission::waitsForSave(const Database& db)
{
    PendingMissionText mine;
    return bookingWaits(db, mine);
}

bool PendingMission::markSaved(Database& db, zel::String* reason)
{
    // The booking stands in a save of the career it was made in only.
    PendingMissionText mine;
    if (!bookingWaits(db, mine)) {
        db.pendingBooked.clear();
        return true;
    }
    // The same mission with what another window or machine added behind it
    // since: the booking goes behind that.
    std::string bytes;
    if (holdsMine(db, mine, bytes))
        db.pendingBytes = bytes;
    const std::string text = db.pendingBytes.substr(0, db.pendingBytes.size() - std::strlen("end\n")) +
                             PendingMissionText::savedLine(db.pendingBooked) + "end\n";
    if (replaceOwn(db, text, "the log booked into the save", reason) == Replaced::failed) {
        // The file keeps its size while it holds this mission: a booking it
        // has no room for is said once, and the mission written since is
        // kept with the next save.
        if (text.size() > largestFile)
            db.pendingBooked.clear();
        return false;
    }
    db.pendingBooked.clear();
    return true;
}

bool PendingMission::isWhole(const std::string& path)
{
    std::string bytes;
    PendingMissionText kept;
    std::string why;
    return zel::WholeFile::read(path, largestFile, bytes) && kept.parse(bytes, why);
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

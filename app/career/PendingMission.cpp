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
#include "career/Database.h"
#include "career/EarlierFile.h"
#include "career/EntireFile.h"
#include "career/LineSet.h"
#include "career/PendingMissionText.h"
#include "career/PendingNow.h"
#include "career/PendingStanding.h"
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
const std::string endLine = "end\n";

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

// Planes and pilots as written, numbers and names alike: the same flight.
bool sameFlight(const std::vector<FlightEntry>& a, const std::vector<FlightEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].pilot != b[i].pilot || a[i].name != b[i].name || a[i].aircraftType != b[i].aircraftType ||
            a[i].kills != b[i].kills || a[i].missions != b[i].missions || a[i].squadron != b[i].squadron)
            return false;
    return true;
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

// The window holds these bytes of the file from now on, with what they are.
void hold(PendingHeld& held, std::string bytes, std::size_t written, const std::int32_t (&date)[3],
          CareerIdentity career, std::vector<FlightEntry> flights)
{
    held.path = PendingMission::nativePath();
    held.bytes = std::move(bytes);
    held.written = written;
    std::copy(std::begin(date), std::end(date), std::begin(held.date));
    held.career = std::move(career);
    held.flights = std::move(flights);
}

bool holdsAny(const PendingHeld& held)
{
    return !held.bytes.empty() && held.path == PendingMission::nativePath();
}

PendingNow fileNow(const Database& db)
{
    return PendingNow::readAt(PendingMission::nativePath(), PendingMission::largestFile, db.pending);
}

// What a file found at the kept mission's name is to the career as held:
// one this window wrote or read there (ownFound: its mission with what others
// added since), or the very bytes written now, is its own; a mission of this
// career with other bytes is another window's, another machine's, or one
// written after the save continued, and is never this window's to replace or
// remove while it could still be flown.
struct Found {
    // alike: another's file of the very bytes written.
    enum Kind { own, ownGrown, alike, sameCareer, otherCareer, noMission, unread } kind = noMission;
    PendingMissionText kept;
    // Of the career this window left for a new one (SaveGame::careerLeft).
    bool careerLeft = false;
    // The file as it stood, to stand there again where the mission written
    // never reaches the simulator: another's mission in a file of its own,
    // or this window's, with what others named behind it.
    std::string bytes;
};

Found find(const Database& db, const std::string& taken, const std::string& ownFound, const std::string& written)
{
    Found found;
    std::string bytes;
    if (!zel::WholeFile::read(taken, PendingMission::largestFile, bytes)) {
        if (EarlierFile::unreadForNow(taken, PendingMission::largestFile))
            found.kind = Found::unread;
        return found;
    }
    const bool heldHere =
        (holdsAny(db.pending) && bytes == db.pending.bytes) || (!ownFound.empty() && bytes == ownFound);
    if (heldHere || bytes == written) {
        found.kind = heldHere ? Found::own : Found::alike;
        found.bytes = std::move(bytes);
        return found;
    }
    std::string why;
    if (!found.kept.parse(bytes, why))
        return found;
    // This window's mission with lines another window or machine named
    // behind it since it was read: written again with them.
    const PendingHeld& held = db.pending;
    if (holdsAny(held) && PendingNow::sameMission(held, bytes, found.kept.written)) {
        found.kind = Found::ownGrown;
        return found;
    }
    // A link keeps no bytes of its own: it is set aside as it is.
    struct stat entry {};
    const bool regular = ::lstat(taken.c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
    const CareerIdentity career = careerOf(found.kept);
    const bool ofThisCareer = career.sameCareer(db.bornAs());
    found.careerLeft = !ofThisCareer && career.sameCareer(SaveGame::careerLeft(db));
    found.kind = !ofThisCareer && !found.careerLeft ? Found::otherCareer
                 : regular                          ? Found::sameCareer
                                                    : Found::noMission;
    if (regular && found.kind != Found::noMission)
        found.bytes = std::move(bytes);
    return found;
}

zel::AtomicFile::Earlier verdictOn(const Found& found)
{
    switch (found.kind) {
    case Found::own:
    case Found::alike:
    case Found::otherCareer:
        return zel::AtomicFile::Earlier::replaced;
    case Found::sameCareer:
        return zel::AtomicFile::Earlier::kept;
    case Found::noMission:
        return zel::AtomicFile::Earlier::refused;
    case Found::ownGrown:
        errno = EAGAIN;
        break;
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

// A file found where one is replaced or removed goes only where it holds
// the very bytes given; any other stays, and the write or removal fails.
zel::AtomicFile::Judge holding(const std::string& bytes)
{
    return [&bytes](const std::string& taken) {
        std::string found;
        if (zel::WholeFile::read(taken, PendingMission::largestFile, found) && found == bytes)
            return zel::AtomicFile::Earlier::replaced;
        errno = EBUSY;
        return zel::AtomicFile::Earlier::unread;
    };
}

zel::String pastTheBound()
{
    return zel::String("the file would grow past ") + static_cast<int>(PendingMission::largestFile >> 20) + " MB";
}

PendingMission::Record tooLarge(zel::String* reason)
{
    if (reason != nullptr)
        *reason = zel::String("the mission is larger than the ") + static_cast<int>(PendingMission::largestFile >> 20) +
                  " MB kept beside the save";
    return PendingMission::Record();
}

enum class Rewritten { written, notOurs, noRoom, failed };

// Writes the file again with the same mission, where it holds the mission
// this window holds, of the career given: what others added behind it stays,
// the logs this window knows as booked into saves of that career are named
// behind that, and the line of a mission not kept, when given, takes the
// place of an earlier one. Given behindAny, a mission of that career another
// window or machine put there takes the names too, and stays theirs.
Rewritten rewrite(Database& db, const CareerIdentity& career, const std::string& unkept, bool behindAny,
                  const char* what, zel::String* reason)
{
    const std::string path = PendingMission::nativePath();
    const PendingNow now = fileNow(db);
    const bool mine = now.mine && db.pending.career.sameCareer(career);
    if (!mine && !(behindAny && now.parsed && !now.mine && careerOf(now.text).sameCareer(career))) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " holds no mission of this career that " +
                               "this window may add to: " + what + " not added to it",
                      3);
        if (reason != nullptr)
            *reason = zel::String(behindAny ? "it holds no mission of this career"
                                            : "it holds no longer the mission this window kept there");
        return Rewritten::notOurs;
    }
    const std::string behind = unkept.empty() ? now.bytes.substr(now.written, now.bytes.size() - 4 - now.written)
                                              : PendingMissionText::linesBehind(now.bytes, now.written);
    const std::string named = now.windowLines(db.pending, true, career);
    std::string text;
    text.reserve(now.written + behind.size() + named.size() + unkept.size() + endLine.size());
    text.append(now.bytes, 0, now.written).append(behind).append(named).append(unkept).append(endLine);
    if (text.size() > PendingMission::largestFile) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " is not written: " + what +
                               " not added to it, as " + pastTheBound(),
                      2);
        if (reason != nullptr)
            *reason = pastTheBound();
        return Rewritten::noRoom;
    }
    if (text != now.bytes) {
        zel::AtomicFile out(SaveGame::path(zel::String(PendingMission::fileName)));
        out.write(text.data(), text.size());
        if (!out.commit(holding(now.bytes))) {
            zel::Log::log(tag, zel::String("The pending mission ") + path + " could not be written: " + what +
                                   " not added to it, as " + out.getReason(),
                          2);
            if (reason != nullptr)
                *reason = zel::String(out.getReason());
            return Rewritten::failed;
        }
    }
    // Named behind another's mission, they stay to be named in the window's
    // own: that one may be replaced by a file that does not name them.
    if (mine) {
        db.pending.bytes = std::move(text);
        db.pending.unnamed.clear();
    }
    return Rewritten::written;
}

// The record as store writes it. The logs booked into saves of this career
// stay named: a window of it that holds an earlier mission would book one of
// them again. Those of a file of this career not this window's stay named in
// it too, where it is kept aside, as do those of files of it kept aside by an
// earlier try (aside). dropped: the lines of those logs that had no room.
std::string withLogs(const Database& db, const PendingMission::Record& record, const PendingNow& now,
                     const std::string& aside, std::string& dropped)
{
    const bool ofThisCareer =
        now.parsed && (now.mine ? db.pending.career : careerOf(now.text)).sameCareer(record.career);
    std::string carried = ofThisCareer ? PendingMissionText::savedLines(now.bytes, now.written) : std::string();
    const std::string notCarried = LineSet(carried, 0).notHeld(aside);
    carried += notCarried;
    const std::string named = now.windowLines(db.pending, ofThisCareer, record.career);
    const std::string body = record.text.substr(0, record.text.size() - endLine.size());
    const std::size_t bound = PendingMission::largestFile;
    std::string text;
    if (body.size() + carried.size() + named.size() + endLine.size() <= bound)
        text = body + carried + named + endLine;
    else if (body.size() + named.size() + endLine.size() <= bound)
        text = body + named + endLine;
    else
        text = record.text;
    dropped.clear();
    if (text.size() - record.text.size() < carried.size() + named.size())
        dropped = LineSet(text, record.text.size() - endLine.size()).notHeld(carried + named);
    if (!dropped.empty())
        zel::Log::log(tag, zel::String("The pending mission ") + PendingMission::nativePath() +
                               " has no room for the logs booked into saves behind the mission: " + pastTheBound(),
                      2);
    return text;
}

} // namespace

PendingMission::Record PendingMission::recordOf(const Database& db, const std::vector<FlightEntry>& flights,
                                                const EntireFile& mission, const zel::Directory& logFolderBefore,
                                                zel::String* reason)
{
    if (logFolderBefore.getCount() > PendingMissionText::mostLogs) {
        if (reason != nullptr)
            *reason = zel::String("the simulator's log folder holds more than ") +
                      static_cast<int>(PendingMissionText::mostLogs) + " files";
        return Record();
    }
    if (static_cast<std::size_t>(mission.getLineCount()) > PendingMissionText::mostMissionLines) {
        if (reason != nullptr)
            *reason = zel::String("the mission has more than ") +
                      static_cast<int>(PendingMissionText::mostMissionLines) + " lines";
        return Record();
    }
    const bool hasMission = mission.getLineCount() > 0;
    const std::string missionText = hasMission ? mission.text() : std::string();
    if (missionText.size() + PendingMissionText::roomBehind > largestFile)
        return tooLarge(reason);
    Record record;
    record.date[0] = db.year;
    record.date[1] = db.month;
    record.date[2] = db.day;
    record.career = db.bornAs();
    record.flights = flights;
    record.text = PendingMissionText::compose(record.date, record.career, flights, logFolderBefore,
                                              hasMission ? &missionText : nullptr);
    if (record.text.size() + PendingMissionText::roomBehind > largestFile)
        return tooLarge(reason);
    return record;
}

bool PendingMission::store(Database& db, const Record& record, zel::String* reason, zel::String* note, Stood* stood)
{
    // Written again, a few times at the most, where this window's own
    // mission grew meanwhile: the logs named behind it are carried, never
    // kept aside as another's mission's.
    std::string aside;
    for (int attempt = 1;; ++attempt) {
        const PendingNow now = fileNow(db);
        std::string dropped;
        std::string text = withLogs(db, record, now, aside, dropped);
        zel::FolderLock::createFolders(zel::Path::toNative(zel::System::getDataFolder() + "Saves"));
        zel::AtomicFile out(SaveGame::path(zel::String(fileName)));
        out.write(text.data(), text.size());
        std::vector<Found> keptMissions;
        const std::string ownFound = now.mine ? now.bytes : std::string();
        bool judged = false;
        bool firstKept = false;
        bool grew = false;
        Stood first;
        const zel::AtomicFile::Judge judge = [&](const std::string& taken) {
            Found found = find(db, taken, ownFound, text);
            const zel::AtomicFile::Earlier verdict = verdictOn(found);
            // What stood at the name: any file found later came meanwhile.
            if (!judged) {
                first.bytes = found.bytes;
                first.own = found.kind == Found::own;
                firstKept = verdict == zel::AtomicFile::Earlier::kept;
            }
            judged = true;
            grew = grew || found.kind == Found::ownGrown;
            if (verdict == zel::AtomicFile::Earlier::kept)
                keptMissions.push_back(std::move(found));
            return verdict;
        };
        const bool committed = out.commit(judge);
        // The judge kept these in the order the writer did, also where the
        // write failed after.
        const std::vector<std::string>& kept = out.getKeptEarlier();
        if (!committed) {
            for (std::size_t i = 0; i < kept.size() && i < keptMissions.size(); ++i) {
                sayKept(keptMissions[i], kept[i], note);
                if (careerOf(keptMissions[i].kept).sameCareer(record.career))
                    aside += PendingMissionText::savedLines(keptMissions[i].bytes, keptMissions[i].kept.written);
            }
            if (grew && attempt < 3)
                continue;
            if (reason != nullptr)
                *reason = zel::String(out.getReason());
            return false;
        }
        if (stood != nullptr) {
            *stood = std::move(first);
            if (firstKept && !kept.empty())
                stood->keptAs = kept[0];
        }
        for (std::size_t i = 0; i < kept.size() && i < keptMissions.size(); ++i)
            sayKept(keptMissions[i], kept[i],
                    i == 0 && stood != nullptr && !stood->keptAs.empty() ? &stood->said : note);
        // Said only while this mission stands: a take-back names them again.
        zel::String* noRoom = stood != nullptr ? &stood->said : note;
        if (!dropped.empty() && noRoom != nullptr)
            *noRoom = *noRoom + (noRoom->isEmpty() ? "" : " ") +
                      zel::String("The kept mission's file has no room to name the logs booked into saves of this "
                                  "career (") +
                      pastTheBound() + "): until a later mission kept names them, a save from before one of them, "
                                         "brought back, could book it again.";
        hold(db.pending, std::move(text), record.text.size() - endLine.size(), record.date, record.career,
             record.flights);
        // A booking noted was of the mission replaced; the logs of saves are
        // named, or wait for the next write.
        db.pending.keptBooked.clear();
        db.pending.unnamed = PendingMissionText::savedLogs(dropped);
        db.pending.unnamedCareer = record.career;
        return true;
    }
}

PendingMission::Outcome PendingMission::restore(Database& db, std::vector<FlightEntry>& flights,
                                                EntireFile& mission, zel::Directory& logFolderBefore, Told* told)
{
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
        if (told != nullptr)
            told->why = zel::String(problem);
        return Outcome::unreadable;
    }
    zel::RefusedFiles::forget(zel::String(path));
    const std::string known = db.pending.path == path ? db.pending.bytes : std::string();
    hold(db.pending, bytes, kept.written, kept.date, careerOf(kept), kept.flights);
    if (!careerOf(kept).sameCareer(db.bornAs())) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " was written for another career", 3);
        return Outcome::otherCareer;
    }
    // A mission noted as written after it and not kept, where the career
    // has not gone past its day: its flight is booked nowhere.
    const bool unkept = kept.unkept[0] != 0 &&
                        PendingStanding::dayNumber(kept.unkept) >= PendingStanding::dayNumber(db.year, db.month, db.day);
    if (unkept)
        zel::Log::log(tag, zel::String("The pending mission ") + path + " notes a mission of " + logDay(kept.unkept) +
                               " written into the simulator after it and kept with no save: its log cannot be booked",
                      3);
    if (told != nullptr) {
        told->day = dayText(kept.date);
        told->unkeptDay = unkept ? dayText(kept.unkept) : zel::String("");
    }
    const PendingStanding stands = PendingStanding::of(db, kept.date, kept.flights);
    if (stands.kind == PendingStanding::booked) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " is booked in the career already", 4);
        return Outcome::booked;
    }
    if (stands.kind == PendingStanding::unsaved) {
        // Another window's later state, as far as anything here tells,
        // unless this window wrote it: never this window's to replace.
        if (bytes != known) {
            db.pending.path.clear();
            db.pending.bytes.clear();
        }
        if (told != nullptr)
            told->why = zel::String(stands.shown);
        const std::string lacking = stands.lacking.empty() ? std::string() : ", when " + stands.lacking;
        zel::Log::log(tag, zel::String("The pending mission ") + path + " was written on " + logDay(kept.date) +
                               ", not for the career as saved (on " + db.day + "." + db.month + "." + db.year +
                               lacking + "): its log cannot be booked",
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

bool PendingMission::standsAsWritten(const Database& db, const std::int32_t (&date)[3],
                                     const std::vector<FlightEntry>& flights)
{
    return !flights.empty() && PendingStanding::of(db, date, flights).kind == PendingStanding::current;
}

PendingMission::Back PendingMission::giveBack(Database& db)
{
    Back back;
    if (!holdsAny(db.pending))
        return back;
    const PendingNow now = fileNow(db);
    if (!now.mine)
        return back;
    const PendingStanding stands = PendingStanding::of(db, db.pending.date, db.pending.flights);
    if (stands.kind != PendingStanding::current) {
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
    db.pending.bytes = now.bytes;
    back.kind = Back::given;
    return back;
}

bool PendingMission::bookedElsewhere(const std::string& logName)
{
    // The finish page asks of each new log: a file is parsed and its lines
    // sorted once for all of them, whatever its size, and each log looked up
    // as the line Vorn writes for it, or as one escaped otherwise.
    struct Read {
        std::string bytes;
        bool whole = false;
        std::string otherwise;
        LineSet lines;
        LineSet otherLines;
    };
    static Read read;
    std::string bytes;
    if (!zel::WholeFile::read(nativePath(), largestFile, bytes))
        return false;
    if (bytes != read.bytes) {
        PendingMissionText now;
        std::string why;
        read = Read();
        read.whole = now.parse(bytes, why);
        read.bytes = std::move(bytes);
        if (read.whole) {
            read.otherwise = PendingMissionText::savedOtherwise(read.bytes, now.written);
            read.lines = LineSet(read.bytes, now.written);
            read.otherLines = LineSet(read.otherwise, 0);
        }
    }
    const std::string line = PendingMissionText::savedLine(logName);
    return read.whole && (read.lines.holds(line) || read.otherLines.holds(line));
}

void PendingMission::noteBooked(Database& db, const std::vector<FlightEntry>& flights, const std::string& logName)
{
    PendingHeld& held = db.pending;
    held.unsaved.push_back(logName);
    if (holdsAny(held) && sameFlight(held.flights, flights))
        held.keptBooked = logName;
}

bool PendingMission::waitsForSave(const Database& db)
{
    // Once the file holds another mission, that flight comes back nowhere.
    return !db.pending.keptBooked.empty() && fileNow(db).mine;
}

bool PendingMission::stillKept(const Database& db, const std::vector<FlightEntry>& flights)
{
    return holdsAny(db.pending) && sameFlight(db.pending.flights, flights) && fileNow(db).mine;
}

bool PendingMission::noteUnkept(Database& db, const std::int32_t (&date)[3], const CareerIdentity& career,
                                zel::String* reason)
{
    return rewrite(db, career, PendingMissionText::unkeptLine(date), false, "the mission not kept is", reason) ==
           Rewritten::written;
}

bool PendingMission::takeBack(Database& db, const PendingHeld& before, const Stood& stood)
{
    const std::string path = nativePath();
    const PendingNow now = fileNow(db);
    const auto keep = [&](const std::string& why) {
        zel::Log::log(tag, zel::String("The pending mission ") + path + " keeps the mission just kept, whose file " +
                               "the simulator never had: " + why,
                      2);
        return false;
    };
    if (!now.mine || now.bytes != db.pending.bytes)
        return keep("it changed since");
    const zel::AtomicFile::Judge judge = holding(now.bytes);
    // The logs the mission taken back named or had no room for: those the
    // file left at the name does not name wait for the window's next write.
    std::string names = PendingMissionText::savedLines(now.bytes, now.written);
    for (const std::string& log : db.pending.unnamed)
        names += PendingMissionText::savedLine(log);
    const CareerIdentity career = db.pending.career;
    // named: the lines the file left names them by, where it is a mission
    // of that career.
    const auto takenBack = [&](const std::string& named) {
        const std::string waiting = LineSet(named, 0).notHeld(names);
        db.pending = before;
        db.pending.unnamed = PendingMissionText::savedLogs(waiting);
        db.pending.unnamedCareer = career;
        return true;
    };
    if (!stood.bytes.empty() && !stood.own) {
        zel::AtomicFile out(SaveGame::path(zel::String(fileName)));
        out.write(stood.bytes.data(), stood.bytes.size());
        if (!out.commit(judge))
            return keep(out.getReason());
        // Its copy kept aside goes, where it still holds those bytes (a kill
        // before leaves a second copy of the same mission, no loss).
        const int error =
            stood.keptAs.empty() ? 0 : zel::AtomicFile::remove(zel::String(stood.keptAs), holding(stood.bytes));
        if (error != 0)
            zel::Log::log(tag, zel::String("The mission kept as ") + stood.keptAs + " stands again at " + path +
                                   ", and its copy stays: " + std::strerror(error),
                          2);
        PendingMissionText theirs;
        std::string why;
        const bool ofCareer = theirs.parse(stood.bytes, why) && careerOf(theirs).sameCareer(career);
        return takenBack(ofCareer ? PendingMissionText::savedLines(stood.bytes, theirs.written) : std::string());
    }
    if (stood.bytes.empty() && !holdsAny(before)) {
        const int error = zel::AtomicFile::remove(zel::String(path), judge);
        if (error != 0)
            return keep(std::strerror(error));
        return takenBack(std::string());
    }
    // This window's mission stands again, as it stood at the name (else as
    // the window held it), with those logs; where they do not fit, as it
    // stood.
    const std::string& earlier = stood.own ? stood.bytes : before.bytes;
    std::string text = earlier.substr(0, earlier.size() - endLine.size()) +
                       LineSet(earlier, before.written).notHeld(names) + endLine;
    const bool fits = text.size() <= largestFile;
    if (!fits && !stood.own)
        return keep(pastTheBound().getText());
    if (!fits)
        text = stood.bytes;
    zel::AtomicFile out(SaveGame::path(zel::String(fileName)));
    out.write(text.data(), text.size());
    if (!out.commit(judge))
        return keep(out.getReason());
    takenBack(before.career.sameCareer(career) ? PendingMissionText::savedLines(text, before.written)
                                               : std::string());
    if (fits)
        db.pending.bytes = text;
    return true;
}

bool PendingMission::markSaved(Database& db, const Record* waited, zel::String* reason, zel::String* note)
{
    // The save holds every booking made here so far, in the career it holds.
    PendingHeld& held = db.pending;
    const CareerIdentity career = db.savedCareer.isKnown() ? db.savedCareer : db.bornAs();
    if (!held.unnamedCareer.sameCareer(career))
        held.unnamed.clear();
    held.unnamedCareer = career;
    held.unnamed.insert(held.unnamed.end(), held.unsaved.begin(), held.unsaved.end());
    held.unsaved.clear();
    held.keptBooked.clear();
    if (waited != nullptr && !waited->empty())
        return store(db, *waited, reason, note);
    if (held.unnamed.empty())
        return true;
    zel::String why;
    const Rewritten done = rewrite(db, career, std::string(), true, "the logs booked into the save are", &why);
    if (done == Rewritten::written)
        return true;
    if (reason != nullptr)
        *reason = why + (done == Rewritten::failed ? ": the next save, or the next mission kept, names them"
                                                   : ": the next mission kept names them");
    return false;
}

bool PendingMission::isWhole(const std::string& path)
{
    std::string bytes;
    PendingMissionText kept;
    std::string why;
    return zel::WholeFile::read(path, largestFile, bytes) && kept.parse(bytes, why);
}

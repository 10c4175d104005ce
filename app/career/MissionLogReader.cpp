#include "career/MissionLogReader.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "career/LogByteScan.h"
#include "career/LogByteWindow.h"
#include "career/MissionLogFiles.h"
#include "foundation/Log.h"
#include "platform/WholeFile.h"

#ifdef MISSION_LOG_FAST_SCAN
bool MissionLogReader::fastScan = true;
#else
bool MissionLogReader::fastScan = false;
#endif

namespace {

// The reader works for the combat report, and its lines have always carried
// the report's tag: players and tools look for them there.
const char* const tag = "CombatReport";

// Index of the first CR, LF or zero byte in [at, end); end when none.
std::size_t findLineBytePlainly(const char* bytes, std::size_t at, std::size_t end)
{
    for (; at < end; ++at) {
        const char c = bytes[at];
        if (c == '\0' || c == '\r' || c == '\n')
            return at;
    }
    return end;
}

// Whether the open file still holds the bytes the stamp saw, as far as a
// look at it tells.
bool heldAsSeen(const MissionLogFiles::FileStamp& seen, const zel::WholeFile& file)
{
    struct stat now;
    return file.lookNow(now) && MissionLogFiles::since(seen, now) != MissionLogFiles::Since::changed;
}

void sayNotRead(const zel::String& fileName, const zel::String& why)
{
    zel::Log::log(tag, zel::String("Mission log ") + fileName + " not read: " + why, 2);
}

// How a file of the log stands against the stamp's look at it.
enum class Seen { open, end, changed };

// Opens a file the stamp saw with bytes, which must still hold them as seen
// (MissionLogFiles::since): the same file, at the same size and times or
// grown. One that does not, or cannot be opened, changed since the look, and
// is said. A file the stamp saw as the end of the log is not read: what is
// no regular file is looked at again, to be refused with its reason.
Seen openSeen(const zel::String& fileName, const MissionLogFiles::FileStamp& seen,
              std::optional<zel::WholeFile>& file)
{
    std::string why;
    if (!seen.regular || seen.size <= 0) {
        if (!seen.path.empty() && !seen.regular)
            MissionLogFiles::open(seen, MissionLogReader::sizeLimit, file, why);
        file.reset();
        return Seen::end;
    }
    if (MissionLogFiles::open(seen, MissionLogReader::sizeLimit, file, why) && heldAsSeen(seen, *file))
        return Seen::open;
    if (file.has_value())
        why = "it changed since the log was looked at";
    file.reset();
    sayNotRead(fileName, zel::String("its file ") + zel::String(seen.path) + ": " + zel::String(why));
    return Seen::changed;
}

} // namespace

// ---- reading the files --------------------------------------------------------

bool MissionLogReader::read(const zel::String& fileName, Listener& listener)
{
    return read(fileName, MissionLogFiles::stampOf(fileName), listener);
}

bool MissionLogReader::read(const zel::String& fileName, const MissionLogFiles::Stamp& stamp, Listener& listener)
{
    zel::Log::log("EntireFile", zel::String("loadFile ") + fileName, 4);
    log.clear();
    // The name stays, even of a log that cannot be read: it is booked by it.
    log.setFileName(fileName);
    lines.clear();
    // Measured whole before anything is read: a log too large is refused,
    // not cut short and booked as if it ended there.
    const std::uint64_t total = MissionLogFiles::bytesOf(stamp);
    if (total > sizeLimit)
        sayNotRead(fileName, zel::String("its files hold ") + zel::String(std::to_string(total)) +
                                 " bytes, more than the " + zel::String(std::to_string(sizeLimit)) +
                                 " bytes a mission log may hold");
    std::optional<zel::WholeFile> baseFile;
    if (total > sizeLimit || stamp.empty() || openSeen(fileName, stamp.front(), baseFile) != Seen::open) {
        // The records of the last log stay, and their values lie in the
        // bytes up to here.
        logEnd = splitter.getTexts().size;
        return false;
    }
    logEnd = 0;
    beginLines(listener);

    std::string base;
    std::string suffix;
    MissionLogFiles::splitName(fileName.getText(), base, suffix);
    zel::Log::log(tag, zel::String("Base Filename: ") + base, 4);
    zel::Log::log(tag, zel::String("Appendix Filename: ") + suffix, 4);

    // The files the stamp saw, at the paths it found them, each read as far
    // as the stamp saw it: each file's lines are split as soon as it is
    // read, while its bytes are still in the cache; the copies the splitting
    // makes lie between files. The log ends where the stamp saw it end, even
    // when later numbers exist or a file grew since. A file whose bytes
    // changed since the look, before it was read or while it was, refuses
    // the log rather than have it booked cut short or mixed, and its lines
    // read so far are not to be booked.
    const MissionLogFiles::FileStamp* reading = &stamp.front();
    bool whole = readLogFile(*baseFile, stamp.front(), listener);
    for (std::size_t n = 1; whole && n < stamp.size(); ++n) {
        const MissionLogFiles::FileStamp& seen = stamp[n];
        zel::Log::log("EntireFile", zel::String("appendFile ") +
                                        MissionLogFiles::partName(base, static_cast<int>(n), suffix),
                      4);
        std::optional<zel::WholeFile> file;
        const Seen opened = openSeen(fileName, seen, file);
        if (opened == Seen::end)
            break;
        if (opened == Seen::changed) {
            logEnd = splitter.getTexts().size;
            return false;
        }
        reading = &seen;
        whole = readLogFile(*file, seen, listener);
    }
    logEnd = splitter.getTexts().size;
    if (!whole) {
        sayNotRead(fileName, zel::String("its file ") + zel::String(reading->path) + " changed while the log was read");
        return false;
    }
    zel::Log::log(tag, zel::String("Total Lines Read: ") + static_cast<int>(lines.size()), 4);
    return true;
}

// The records, pairs and keys start afresh on the log's bytes, and so does the listener.
void MissionLogReader::beginLines(Listener& listener)
{
    splitter.restart(logEnd);
    listener.beginLines();
}

void MissionLogReader::splitAgain(Listener& listener)
{
    beginLines(listener);
    splitter.reserveLines(lines.size());
    for (const LineSpan& line : lines) {
        splitter.splitLine(line.offset, line.length, fastScan);
        tellListener(listener);
    }
}

// Reads the file's bytes the stamp saw in one read into the log's bytes,
// instead of a string per line, and splits their lines. False when fewer
// could be read, or when a look after the read finds that its bytes changed
// meanwhile.
bool MissionLogReader::readLogFile(zel::WholeFile& file, const MissionLogFiles::FileStamp& seen, Listener& listener)
{
    // The engine's files stop short of 2 GB.
    const std::size_t size = static_cast<std::size_t>(std::min<std::int64_t>(seen.size, INT_MAX));
    ParsedLogLine::Texts& texts = splitter.getTexts();
    const std::size_t start = texts.size;
    char* bytes = splitter.growBytes(size);
    const std::size_t got = file.read(bytes, size);
    texts.size += got;
#ifdef MISSION_LOG_FAST_SCAN
    if (fastScan)
        cutLinesFast(start, listener);
    else
#endif
        cutLinesPlainly(start, listener);
    return got == size && heldAsSeen(seen, file);
}

// ---- cutting lines -------------------------------------------------------------

// The lines of the bytes from the offset on, cut as zel::File's line reader
// cuts them: CR, LF or any run of them ends a line, empty lines are skipped,
// zero bytes at a line's start are dropped and one inside a line ends its
// text. Each line is split and handed on as soon as it is found.
void MissionLogReader::cutLinesPlainly(std::size_t from, Listener& listener)
{
    const ParsedLogLine::Texts& texts = splitter.getTexts();
    const std::size_t end = texts.size;
    std::size_t at = from;
    while (at < end) {
        if (texts.bytes[at] == '\r' || texts.bytes[at] == '\n')
            ++at;
        else
            at = cutLine(at, end, listener);
    }
}

// The line that starts at at, cut byte by byte; where the next one is looked for.
std::size_t MissionLogReader::cutLine(std::size_t at, std::size_t end, Listener& listener)
{
    // Splitting may move the bytes.
    const char* const bytes = splitter.getTexts().bytes.get();
    while (at < end && bytes[at] == '\0')
        ++at;
    const std::size_t begin = at;
#ifdef MISSION_LOG_FAST_SCAN
    at = fastScan ? LogByteScan::findLineByte(bytes, at, end) : findLineBytePlainly(bytes, at, end);
#else
    at = findLineBytePlainly(bytes, at, end);
#endif
    const std::size_t textEnd = at;
    while (at < end && bytes[at] != '\r' && bytes[at] != '\n')
        ++at;
    if (textEnd > begin) {
        addLineSpan(begin, textEnd - begin);
        splitter.splitLine(begin, textEnd - begin, fastScan);
        tellListener(listener);
    }
    return at;
}

#ifdef MISSION_LOG_FAST_SCAN
// As cutLinesPlainly, but the masks of the bytes that find the end of a
// usual line also find its words.
void MissionLogReader::cutLinesFast(std::size_t from, Listener& listener)
{
    using Bits128 = LogByteScan::Bits128;
    const std::size_t end = splitter.getTexts().size;
    std::size_t at = from;
    while (at < end) {
        // Splitting may move the bytes.
        const char* const bytes = splitter.getTexts().bytes.get();
        if (bytes[at] == '\r' || bytes[at] == '\n') {
            ++at;
            continue;
        }
        // The line ends at its first stop byte or at the end of the bytes
        // read; a CR or LF there leaves the usual line, anything else the
        // byte-wise cut.
        const std::size_t left = end - at;
        LogByteWindow window;
        // Most lines end within 80 bytes: the rest is scanned only when not.
        LogByteScan::scanBlocks<0, 4>(bytes + at, window.blanks[0], window.colons[0], window.stops[0]);
        LogByteScan::scanBlocks<0, 1>(bytes + at + 64, window.blanks[1], window.colons[1], window.stops[1]);
        // The bytes past the end, read but not the file's, stop the line.
        const Bits128 pastEnd = left < 128 ? ~LogByteScan::lowBits(left) : 0;
        Bits128 stops = (Bits128(window.stops[1]) << 64 | window.stops[0]) | pastEnd;
        if ((stops & LogByteScan::lowBits(80)) == 0) {
            LogByteScan::scanBlocks<1, 4>(bytes + at + 64, window.blanks[1], window.colons[1], window.stops[1]);
            stops = (Bits128(window.stops[1]) << 64 | window.stops[0]) | pastEnd;
        }
        const std::size_t n = stops != 0 ? LogByteScan::lowestBit(stops) : 128;
        if (n < 128 && (n == left || bytes[at + n] == '\r' || bytes[at + n] == '\n')) {
            addLineSpan(at, n);
            splitter.splitScannedLine(at, n, window);
            tellListener(listener);
            at += n;
            continue;
        }
        // A long line, or one with a zero byte or another stop byte.
        at = cutLine(at, end, listener);
    }
}
#endif

// Field by field, as the pairs: a span built aside and copied in whole stalls
// every line.
inline void MissionLogReader::addLineSpan(std::size_t offset, std::size_t length)
{
    LineSpan& line = lines.emplace_back();
    line.offset = offset;
    line.length = length;
}

std::string_view MissionLogReader::lineText(std::size_t index) const
{
    return std::string_view(splitter.getTexts().bytes.get() + lines[index].offset, lines[index].length);
}

const EntireFile& MissionLogReader::getLog() const
{
    for (std::size_t i = static_cast<std::size_t>(log.getLineCount()); i < lines.size(); ++i)
        log.insertLine(static_cast<int>(i), zel::String(lineText(i)));
    return log;
}

inline void MissionLogReader::tellListener(Listener& listener) const
{
    listener.takeLine(splitter.lineFields());
}

void MissionLogReader::tokenizeLine(const zel::String& line)
{
    splitter.splitOwnLine(line.getText(), fastScan);
}

void MissionLogReader::clear()
{
    splitter.clear();
    log.clear();
    lines.clear();
    logEnd = 0;
}

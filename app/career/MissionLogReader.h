#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "career/EntireFile.h"
#include "career/LogEventFields.h"
#include "career/LogWordSplitter.h"
#include "career/MissionLogFiles.h"
#include "career/ParsedLogLine.h"
#include "foundation/String.h"

namespace zel {
class WholeFile;
}

// Reads one mission log of the simulator (its files, as MissionLogFiles finds
// them), cuts it into lines and has each line split into key/value pairs by
// a LogWordSplitter, handing the fields that the combat report's events read
// to a listener as soon as the line is split. The log screen reads hundreds
// of files every few seconds, so the usual lines are cut from bit masks of
// their bytes, which the splitter then takes their words from.
class MissionLogReader {
public:
    using EventFields = LogEventFields;

    // Told of the lines in log order, each as soon as it is split.
    class Listener {
    public:
        // The lines start afresh: a log is read, or its lines split again.
        virtual void beginLines() = 0;
        virtual void takeLine(const EventFields& fields) = 0;

    protected:
        ~Listener() = default;
    };

    // Lines are cut and split from SSE2 block scans and 128-bit masks where
    // the compiler has both. Tests turn it off to hold the plain cutter and
    // splitter, which every other build uses, to the same results.
    static bool fastScan;

    // The most bytes a log may hold, its continuations included: a long
    // mission writes a few megabytes. A larger log is not read.
    static constexpr std::size_t sizeLimit = std::size_t(64) << 20;

    MissionLogReader() = default;

    MissionLogReader(const MissionLogReader&) = delete;
    MissionLogReader& operator=(const MissionLogReader&) = delete;

    // Reads the log and its continuations and splits their lines. False when
    // the base file cannot be read or the log holds more than sizeLimit
    // bytes: the records of the last log then stay, and the listener hears
    // nothing. False too when a file's bytes changed since the log was
    // looked at (MissionLogFiles::since): the lines read up to it stay, not
    // to be booked. The log takes the name either way.
    bool read(const zel::String& fileName, Listener& listener);
    // The same, of the files as a stamp of that name saw them: a file that
    // grew since is read as far as the stamp saw it.
    bool read(const zel::String& fileName, const MissionLogFiles::Stamp& stamp, Listener& listener);
    // Splits the lines read once more, afresh.
    void splitAgain(Listener& listener);
    // Splits one line given on its own and appends its record; nobody is told.
    void tokenizeLine(const zel::String& line);
    // Empties the log, its lines and the records.
    void clear();

    const zel::String& getFileName() const { return log.getFileName(); }
    const std::vector<ParsedLogLine>& getParsedLines() const { return splitter.getParsedLines(); }
    const EntireFile& getLog() const;

private:
    struct LineSpan {
        std::size_t offset;
        std::size_t length;
    };

    void beginLines(Listener& listener);
    bool readLogFile(zel::WholeFile& file, const MissionLogFiles::FileStamp& seen, Listener& listener);
    void cutLinesPlainly(std::size_t from, Listener& listener);
    void cutLinesFast(std::size_t from, Listener& listener);
    std::size_t cutLine(std::size_t at, std::size_t end, Listener& listener);
    void addLineSpan(std::size_t offset, std::size_t length);
    std::string_view lineText(std::size_t index) const;
    void tellListener(Listener& listener) const;

    // The log's name, and its lines as an EntireFile once someone asks for them.
    mutable EntireFile log;
    // The lines and their words. The log's bytes end at logEnd; splitting
    // the lines again makes its copies from there.
    LogWordSplitter splitter;
    std::size_t logEnd = 0;
    std::vector<LineSpan> lines;
};

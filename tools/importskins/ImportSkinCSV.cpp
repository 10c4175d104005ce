#include "importskins/ImportSkinCSV.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>

#include "foundation/Log.h"
#include "foundation/Math.h"
#include "foundation/Windows1252.h"
#include "platform/Directory.h"
#include "platform/Path.h"
#include "platform/WholeFile.h"
#include "toolrun/OutputFiles.h"

namespace {

const char* const TAG = "ImportSkinCSV";
const int MIN_FIELDS = 8;
// The lines the program reads of one pilot or squadron; it keeps any past these
// but they take no effect.
const int MAX_LINES = 256;

void log(const zel::String& message)
{
    zel::Log::log(TAG, message, 5);
}

bool isUpper(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}

bool endsWord(unsigned char c)
{
    return c == ' ' || c == '.' || c == '-';
}

zel::String digitsOf(const zel::String& field)
{
    std::string digits;
    for (char c : field.getText()) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    return zel::String(digits);
}

int countMarks(const zel::String& name)
{
    int marks = 0;
    for (char c : name.getText()) {
        if (c == '.' || c == '-')
            ++marks;
    }
    return marks;
}

// Lines as the program's line reader yields them: parted at CR or LF, those
// with nothing but zero bytes skipped.
int countReadLines(const std::string& text)
{
    int count = 0;
    bool holdsText = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            count += holdsText ? 1 : 0;
            holdsText = false;
        } else if (c != '\0') {
            holdsText = true;
        }
    }
    return count + (holdsText ? 1 : 0);
}

// A record's name from its file's: a three-character extension goes, as the
// program takes it.
std::string recordNameOf(const std::string& entry)
{
    const std::size_t length = entry.size();
    return length > 4 && entry[length - 4] == '.' ? entry.substr(0, length - 4) : entry;
}

template <typename Record>
Record emptyRecord()
{
    Record record;
    std::memset(&record, 0, sizeof record);
    for (std::int32_t& index : record.eventLines)
        index = -1;
    return record;
}

} // namespace

ImportSkinCSV::ImportSkinCSV(const zel::String& tableName)
{
    log("init");
    loadTable(tableName);
    process();
}

ImportSkinCSV::~ImportSkinCSV() = default;

void ImportSkinCSV::loadTable(zel::String fileName)
{
    EntireFile loaded;
    if (!loaded.loadFile(fileName)) {
        error = fileName.getText() + ": cannot be read" + OutputFiles::nothingWritten;
        return;
    }
    table = loaded;
    for (int i = 0; i < table.getLineCount(); ++i)
        parseRows(table.getLine(i), rows);
}

void ImportSkinCSV::parseRows(const zel::String& text, std::vector<Row>& result)
{
    std::string field;
    Row row;
    bool quoting = false;
    bool rowEnded = false;
    const auto endField = [&]() {
        row.push_back(zel::String(field).trim(' '));
        field.clear();
    };
    for (char c : text.getText()) {
        if (c == '\r' || c == '\n') {
            if (quoting) {
                field += c;
            } else if (!rowEnded) {
                endField();
                result.push_back(row);
                row.clear();
                rowEnded = true;
            }
        } else if (c == '"') {
            quoting = !quoting;
            rowEnded = false;
        } else if (c == ',' && !quoting) {
            endField();
            rowEnded = false;
        } else {
            field += c;
            rowEnded = false;
        }
    }
    endField();
    result.push_back(row);
}

zel::String ImportSkinCSV::checkName(zel::String name)
{
    std::string cleaned;
    for (char c : name.getText()) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || isUpper(byte) || byte == ' ' || byte == '.' || byte == '-') {
            cleaned += c;
            continue;
        }
        switch (byte) {
        case '\'':
            break;
        case 233:
            cleaned += 'e';
            break;
        case 196:
            cleaned += 'A';
            break;
        case 214:
            cleaned += 'O';
            break;
        case 220:
            cleaned += 'U';
            break;
        case 228:
            cleaned += 'a';
            break;
        case 246:
            cleaned += 'o';
            break;
        case 252:
            cleaned += 'u';
            break;
        case 223:
            cleaned += "ss";
            break;
        default:
            zel::Log::say("invalid char: ", zel::Windows1252::toUtf8(std::string(1, c)));
            break;
        }
    }
    return zel::String(cleaned);
}

zel::String ImportSkinCSV::getLastNamePart(zel::String name)
{
    const std::string& text = name.getText();
    int start = 0;
    for (int pos = static_cast<int>(text.size()) - 1; pos >= 1; --pos) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (isUpper(c)) {
            start = pos;
            break;
        }
        if (c == '.' || c == ' ') {
            start = pos + 1;
            break;
        }
    }
    return checkName(name.substring(start));
}

bool ImportSkinCSV::hasLastNamePart(zel::String name)
{
    return getLastNamePart(name).length() > 2;
}

zel::String ImportSkinCSV::getFamilyName(zel::String name)
{
    const std::string& text = name.getText();
    int start = 0;
    int pos = static_cast<int>(text.size()) - 1;
    for (; pos >= 1; --pos) {
        if (text[pos] == '.' || text[pos] == ' ') {
            start = pos + 1;
            break;
        }
    }
    // Lower-case words before the last one ("von", "de la") belong to it; the
    // first capitalised word going back is a first name and ends the scan.
    for (--pos; pos >= 1; --pos) {
        if (text[pos] != '.' && text[pos] != ' ')
            continue;
        if (isUpper(static_cast<unsigned char>(text[pos + 1])))
            break;
        start = pos + 1;
    }
    return checkName(name.substring(start).trim(' ').trim('.').trim(' '));
}

bool ImportSkinCSV::isSamePilot(zel::String a, zel::String b)
{
    if (getLastNamePart(a) != getLastNamePart(b))
        return false;
    if (a.length() <= 2 || b.length() <= 2)
        return false;
    const std::string lowerA = a.toLowerCase().getText();
    const std::string lowerB = b.toLowerCase().getText();
    const int shorter = a.length() < b.length() ? a.length() : b.length();
    for (int k = 0;; ++k) {
        if (lowerA[k] != lowerB[k])
            return false;
        if (k + 1 == shorter)
            return true;
        if (endsWord(static_cast<unsigned char>(lowerA[k + 1])) ||
            endsWord(static_cast<unsigned char>(lowerB[k + 1])))
            return true;
    }
}

zel::String ImportSkinCSV::chooseBetterName(zel::String a, zel::String b)
{
    const int marksA = countMarks(a);
    const int marksB = countMarks(b);
    if (marksA != marksB)
        return marksA < marksB ? a : b;
    // The length of a full "first last" name, so neither initials nor a long
    // string of middle names win.
    return zel::Math::abs(a.length() - 22) < zel::Math::abs(b.length() - 22) ? a : b;
}

PilotIndex::Key ImportSkinCSV::pilotKey(const zel::String& name)
{
    const std::string lower = name.toLowerCase().getText();
    std::size_t end = 1;
    while (end < lower.size() && !endsWord(static_cast<unsigned char>(lower[end])))
        ++end;
    return {getLastNamePart(name).getText(), lower.substr(0, end)};
}

void ImportSkinCSV::appendLine(Lines& lineIndices, const zel::String& text)
{
    EventLineRecord line;
    std::memset(&line, 0, sizeof line);
    // A longer line is cut so the stored text always keeps its terminator.
    text.copyTo(line.text, 254);
    eventLines.push_back(line);
    lineIndices.push_back(static_cast<std::int32_t>(eventLines.size()) - 1);
}

void ImportSkinCSV::process()
{
    if (!error.empty())
        return;
    log("Processing");
    int rowNumber = 0;
    for (const Row& row : rows) {
        ++rowNumber;
        if (static_cast<int>(row.size()) < MIN_FIELDS) {
            log(zel::String("Incorrect number of line ") + rowNumber);
            continue;
        }

        // An id too long for the record's text field is cut, and found again cut.
        const zel::String squadronId = digitsOf(row[1]).left(63);
        const auto known = squadronById.emplace(squadronId.getText(), historicalSquadrons.size());
        const std::size_t squadron = known.first->second;
        if (known.second) {
            historicalSquadrons.push_back(emptyRecord<HistoricalSquadronRecord>());
            squadronId.copyTo(historicalSquadrons.back().idText, 64);
            squadronLines.emplace_back();
        }

        const zel::String name = checkName(row[5]);
        const zel::String base = zel::String("date=") + digitsOf(row[2]) + " until=" + digitsOf(row[3]);
        const zel::String skin = zel::String(" aircraft=") + row[0] + " skin=" + row[4];
        if (name.isEmpty()) {
            appendLine(squadronLines[squadron], base + " action=skin" + skin);
        } else if (!hasLastNamePart(name)) {
            log(zel::String("Invalid name: ") + name);
            appendLine(squadronLines[squadron], base + " action=aceskin" + skin);
        } else {
            log(zel::String("Valid name: ") + getFamilyName(name));
            // The first pilot isSamePilot takes the name for.
            std::size_t pilot = pilotIndex.find(pilotKey(name));
            if (pilot != PilotIndex::none) {
                const zel::String known(static_cast<const char*>(historicalPilots[pilot].name));
                const zel::String better = chooseBetterName(name, known);
                log(zel::String("Merging ") + name + " and " + known + " to " + better);
                better.copyTo(historicalPilots[pilot].name, 63);
                pilotIndex.remove(pilot, pilotKey(known));
            } else {
                pilot = historicalPilots.size();
                historicalPilots.push_back(emptyRecord<HistoricalPilotRecord>());
                name.copyTo(historicalPilots.back().name, 63);
                pilotLines.emplace_back();
                log(zel::String("Creating new pilot ") + name);
            }
            pilotIndex.add(pilot, pilotKey(zel::String(static_cast<const char*>(historicalPilots[pilot].name))));
            Lines& lines = pilotLines[pilot];
            appendLine(lines, base + " action=transfer unit=" + row[1] + " acelevel=" + row[7]);
            appendLine(lines, base + " action=skin" + skin);
        }
    }
    log("Done");

    // What a killed run left in the folders is mended before their files are
    // read to be appended to.
    OutputFiles files;
    struct stat info;
    for (const char* folder : {"Data/Historical/Pilots", "Data/Historical/Squadrons"})
        if (::stat(folder, &info) == 0 && S_ISDIR(info.st_mode))
            files.addFolder(folder);
    if (!files.take(error)) {
        log(error);
        return;
    }
    for (std::size_t i = 0; i < historicalPilots.size(); ++i) {
        const zel::String name(static_cast<const char*>(historicalPilots[i].name));
        log(zel::String("Pilot ") + static_cast<int>(i) + ": " + name);
        writeFile(zel::String("Data/Historical/Pilots/") + name + ".txt", pilotLines[i]);
    }
    for (std::size_t i = 0; i < historicalSquadrons.size(); ++i) {
        const zel::String id(static_cast<const char*>(historicalSquadrons[i].idText));
        if (id.length() <= 5)
            continue;
        log(zel::String("Squadron ") + static_cast<int>(i) + ": " + id);
        writeFile(zel::String("Data/Historical/Squadrons/") + id + ".txt", squadronLines[i]);
    }
    checkLineCounts();
    for (auto& file : pending)
        files.add(file.first, std::move(file.second));
    if (error.empty() && !files.commit(error))
        log(error);
}

void ImportSkinCSV::writeFile(const zel::String& path, const Lines& lineIndices)
{
    if (!error.empty())
        return;
    std::string appended;
    for (const std::int32_t index : lineIndices)
        appended += std::string(eventLines[static_cast<std::size_t>(index)].text) + "\r";

    // Two pilots alike as far as a record keeps their names share a file:
    // the later's lines follow the earlier's, as they would in the file.
    const auto shared = pendingByPath.find(path.getText());
    if (shared != pendingByPath.end()) {
        pending[shared->second].second += appended;
        return;
    }

    struct stat info;
    const bool exists = ::stat(path.c_str(), &info) == 0;
    // A file there gets nothing new when there is nothing to add.
    if (exists && appended.empty())
        return;
    if (exists && !S_ISREG(info.st_mode)) {
        error = path.getText() + ": is no file" + OutputFiles::nothingWritten;
        return;
    }
    std::string text;
    // A history is a few kilobytes: one past the limit of the program's texts
    // is refused before it fills memory, and a FIFO put there after the look
    // is never waited on.
    if (exists) {
        std::string reason;
        if (!zel::WholeFile::read(path.getText(), zel::WholeFile::textLimit, text, &reason)) {
            error = path.getText() + ": " + (reason.empty() ? "cannot be read" : reason) +
                    OutputFiles::nothingWritten;
            return;
        }
    }
    // Appending to a last line without its line end would join the first new
    // line to it, and the reader would see one line with both sets of words.
    if (!text.empty() && !appended.empty() && text.back() != '\r' && text.back() != '\n')
        text += '\r';
    pendingByPath.emplace(path.getText(), pending.size());
    pending.emplace_back(path.getText(), text + appended);
}

void ImportSkinCSV::checkLineCounts()
{
    if (!error.empty())
        return;
    // The program reads a record's lines from every file of its name in its
    // historical and custom folders, 256 in all; the name as its record holds
    // it, cut to the field. Each folder is listed once for the run.
    const char* const kinds[2][3] = {{"Data/Historical/Pilots/", "Data/Custom/Pilots/", "pilot"},
                                     {"Data/Historical/Squadrons/", "Data/Custom/Squadrons/", "squadron"}};
    static_assert(sizeof(HistoricalPilotRecord::name) == sizeof(HistoricalSquadronRecord::idText), "one cut");
    const std::size_t cut = sizeof(HistoricalPilotRecord::name) - 1;
    struct Others {
        int lines = 0;
        std::string files;
    };
    std::unordered_map<std::string, Others> others[2];
    for (int kind = 0; kind < 2; ++kind)
        for (int folder = 0; folder < 2; ++folder) {
            const zel::Directory listing(zel::String(kinds[kind][folder]), "*.*");
            for (unsigned entry = 0; entry < listing.getCount(); ++entry) {
                const std::string name = listing.getName(entry).getText();
                const std::string path = kinds[kind][folder] + name;
                // A file this run writes counts with the lines it will hold.
                if (listing.isDirectory(entry) || pendingByPath.count(path) != 0)
                    continue;
                // The program reads no lines of a file it cannot open; it
                // finds the file whatever the letter case of its folders.
                std::string text;
                const int lines =
                    zel::WholeFile::read(zel::Path::toNative(path), zel::WholeFile::textLimit, text) ? countReadLines(text)
                                                                                                      : 0;
                if (lines == 0)
                    continue;
                Others& record = others[kind][recordNameOf(name).substr(0, cut)];
                record.lines += lines;
                record.files += (record.files.empty() ? "" : ", ") + path;
            }
        }
    for (const auto& file : pending) {
        const int kind = file.first.rfind(kinds[0][0], 0) == 0 ? 0 : 1;
        const std::string record = recordNameOf(file.first.substr(std::strlen(kinds[kind][0]))).substr(0, cut);
        const int count = countReadLines(file.second);
        const auto found = others[kind].find(record);
        const Others none;
        const Others& other = found == others[kind].end() ? none : found->second;
        if (count + other.lines > MAX_LINES) {
            error = file.first + ": would hold " + std::to_string(count) + " lines" +
                    (other.lines == 0 ? std::string(", more than the ") + std::to_string(MAX_LINES) +
                                            " the program reads of one file"
                                      : std::string(", and the ") + kinds[kind][2] + " with the " +
                                            std::to_string(other.lines) + " of " + other.files + " " +
                                            std::to_string(count + other.lines) + " lines, more than the " +
                                            std::to_string(MAX_LINES) + " the program reads of one " + kinds[kind][2]) +
                    OutputFiles::nothingWritten;
            return;
        }
    }
}

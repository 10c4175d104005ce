/*
 * Writes a character map as comma-separated text and reads such a text back into rows. compose
 * puts out the header, then the cells of each row as numbers, summing them on the way, and closes
 * with the sum. read walks the tokens once, with flags that tell header from cell data, and hands
 * back only the rows and the stage.
 */
#include "level/LevelFile.h"

#include <string_view>

#include "foundation/Log.h"
#include "level/LevelMap.h"

namespace zel {
namespace {

// Fixed values of the header that a game reading the file may use.
const char* const constantPairs[][2] = {
    {"RESPAWNENEMIES_MINSECS", "90"}, {"RESPAWNENEMIES_MAXSECS", "240"}, {"SENDFIRSTSCORE_MINSECS", "1"},
    {"SENDFIRSTSCORE_MAXSECS", "25"}, {"SENDNEXTSCORE_MINSECS", "15"},   {"SENDNEXTSCORE_MAXSECS", "45"},
    {"SENDFINALSCORE_MINSECS", "1"},  {"SENDFINALSCORE_MAXSECS", "5"},
};

// The comma follows the token, so tokens can be chained without knowing which comes first. Nothing
// is escaped: a comma inside a token would split it in two for read.
void addToken(std::string& out, const std::string& token)
{
    out += token;
    out += ',';
}

void addPair(std::string& out, const std::string& key, const std::string& value)
{
    addToken(out, key);
    addToken(out, value);
}

void refuse(const String& message)
{
    Log::log("LevelFile", message + "; the level is not built", 3);
}

} // namespace

std::string LevelFile::compose(const std::vector<String>& rows, const Numbers& numbers, const std::tm& created,
                               std::int64_t timestamp)
{
    char date[256] = {};
    std::strftime(date, sizeof date, "%Y%m%d%H%M%S", &created);

    std::string out;
    addToken(out, "QL");
    addToken(out, "GENERATEDLEVEL");
    addPair(out, "VERSION", "1");
    addPair(out, "MINAPPVERSION", "1.0.0");
    addPair(out, "CREATION_DATETIME", date);
    addPair(out, "CREATION_TIMESTAMP", std::to_string(timestamp));
    addPair(out, "GAMEMODE", "1");
    addPair(out, "MAP", "0");
    addPair(out, "STAGE", std::to_string(numbers.stage));
    addPair(out, "WORLDDIFFICULTY", std::to_string(numbers.worldDifficulty));
    addPair(out, "DIFFICULTY", std::to_string(numbers.difficulty));
    for (const auto& pair : constantPairs)
        addPair(out, pair[0], pair[1]);
    addPair(out, "WORLD", std::to_string(numbers.world));
    addToken(out, "LEVELDATA");

    // Reduced once per cell, so a negative sum is left as it is.
    int checksum = 0;
    for (const String& row : rows) {
        for (const char c : row.getText()) {
            // Through signed char the number is the same whether plain char is signed or not: byte
            // 200 is written as -56. A row "+ +" becomes "43,32,43,LINEEND" and adds 118 to the
            // sum.
            const int value = static_cast<signed char>(c);
            checksum += value;
            addToken(out, std::to_string(value));
            // One subtraction is enough, as a cell adds at most 127: 32700 + 100 gives 32800 and
            // leaves 32.
            if (checksum > 32767)
                checksum -= 32768;
        }
        addToken(out, "LINEEND");
    }
    addPair(out, "CHECKSUM", std::to_string(checksum));
    // Added without addToken, so that the text ends without a comma; a trailing one would give
    // read an extra, empty token.
    out += "FILEEND";
    return out;
}

bool LevelFile::read(const String& text, std::vector<String>& rows, int& stage)
{
    const std::string_view bytes(text.getText());
    // Collects the cells of the current row; they reach rows only when "LINEEND" closes it.
    std::string pending;
    bool inData = false;
    bool checksumSeen = false;
    bool stageFollows = false;
    int rowsRead = 0;
    int tokenNumber = 0;

    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = bytes.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? bytes.size() : comma;
        const std::string_view token = bytes.substr(start, end - start);
        ++tokenNumber;

        // Handled before the key tests, so it takes the token right after "STAGE", whatever that
        // is.
        if (stageFollows) {
            stage = String(token).toInt();
            stageFollows = false;
        }
        if (!inData) {
            if (token == "LEVELDATA")
                inData = true;
            else if (token == "STAGE")
                stageFollows = true;
        } else if (token == "LINEEND") {
            // Tested before the row is added, so a map of exactly maxRows rows passes. On refusal
            // the rows already appended stay with the caller.
            if (rowsRead == LevelMap::maxRows) {
                refuse(String("Level text, token ") + tokenNumber + ": more than " + LevelMap::maxRows + " rows");
                return false;
            }
            rows.emplace_back(pending);
            ++rowsRead;
            pending.clear();
        } else if (token == "CHECKSUM") {
            // Back in header mode, the checksum's number that follows matches no key and is passed
            // over.
            inData = false;
            checksumSeen = true;
        } else if (token == "FILEEND") {
            inData = false;
        } else {
            // Any other token inside the data counts as a cell, even an empty one.
            if (static_cast<int>(pending.size()) == LevelMap::maxRowLength) {
                refuse(String("Level text, token ") + tokenNumber + ": row " + (rowsRead + 1) + " has more than " +
                       LevelMap::maxRowLength + " cells");
                return false;
            }
            // The low 8 bits: cells written negative come back as the same byte.
            pending.push_back(static_cast<char>(String(token).toInt() & 0xff));
        }

        // The last token has no comma behind it, so the loop ends only after handling it.
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return checksumSeen;
}

} // namespace zel

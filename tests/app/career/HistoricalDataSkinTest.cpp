// Which historical squadron or ace flies a type, and with which skin.
#include "career/Database.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WorkingFolderFixture.h"
#include "career/HistoricalData.h"

namespace {

// Checks, on records built in memory, whether HistoricalData finds a type flown by a squadron or
// pilot, with which skin and on which days. Tests fill the db through addSquadron and addPilot,
// which both tie a record to its lines with link, then compare the look-ups' answers. Most
// squadron look-ups go by id text, while pilots and squadronServes go by list index. Records hold
// only indices into the shared eventLines list, so records and lines have to be cleared together.
class SkinTest : public DatabaseFixture {
protected:
    template <typename Record>
    void link(Record& record, const std::vector<std::string>& lines)
    {
        for (std::int32_t& slot : record.eventLines)
            slot = -1;
        // A gap in the slots must not end the scan.
        int slot = 0;
        for (const std::string& text : lines) {
            EventLineRecord line{};
            setField(line.text, text);
            // The index is the list's size before the push, so it must be taken before the line is
            // appended.
            record.eventLines[slot] = static_cast<std::int32_t>(db->eventLines.size());
            slot += 2;
            db->eventLines.push_back(line);
        }
    }

    // Calling this twice with one id gives two records, not one with more lines.
    void addSquadron(const std::string& id, const std::vector<std::string>& lines)
    {
        HistoricalSquadronRecord record{};
        setField(record.name, id);
        setField(record.idText, id);
        link(record, lines);
        db->historicalSquadrons.push_back(record);
    }

    // Returns the new record's index, which is how the pilot look-ups name a pilot; the name plays
    // no part in them.
    int addPilot(const std::vector<std::string>& lines)
    {
        HistoricalPilotRecord record{};
        setField(record.name, "Ace");
        record.careerPilot = -1;
        link(record, lines);
        db->historicalPilots.push_back(record);
        return static_cast<int>(db->historicalPilots.size() - 1);
    }
};

// Runs the same lines through a squadron and a pilot. The two sides agree except when the type is
// asked for in capitals: SPAD7 against a line with spad7 still gives the squadron's skin Red,
// while the other three look-ups find nothing.
TEST_F(SkinTest, LookUpsOverOneRecordsLines)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* type;
        bool squadronHas;
        const char* squadronSkin;
        bool pilotHas;
        const char* pilotSkin;
    };
    // A missing skin word and an empty one differ: without skin= the search goes on to the next
    // line and finds Second, but skin= ends it with an empty answer, so Late is not reached. With
    // a tab between them, the two words become one whose value is no longer spad7.
    const Case cases[] = {
        {"plain", {"aircraft=Spad7 skin=Red"}, "spad7", true, "Red", true, "Red"},
        {"skin key is case-sensitive", {"aircraft=spad7 Skin=Red"}, "spad7", true, "", true, ""},
        {"aircraft key in any case", {"AirCraft=spad7 skin=Red"}, "spad7", true, "Red", true, "Red"},
        {"type in capitals", {"aircraft=spad7 skin=Red"}, "SPAD7", false, "Red", false, ""},
        {"skin before aircraft", {"skin=Blue date=19170101 aircraft=spad7"}, "spad7", true, "Blue", true, "Blue"},
        {"a line without skin is passed over",
         {"aircraft=spad7 date=19160101", "aircraft=spad7 skin=Second"}, "spad7", true, "Second", true, "Second"},
        {"the first line with a skin decides", {"aircraft=spad7 skin=One", "aircraft=spad7 skin=Two"}, "spad7",
         true, "One", true, "One"},
        {"another type", {"aircraft=spad13 skin=Red"}, "spad7", false, "", false, ""},
        {"type is not a prefix match", {"aircraft=spad7early skin=Red"}, "spad7", false, "", false, ""},
        {"empty value never matches", {"aircraft= skin=Red"}, "spad7", false, "", false, ""},
        {"no key-value word", {"aircraft spad7 skin=Red"}, "spad7", false, "", false, ""},
        {"after a second = is ignored", {"aircraft=spad7=x skin=a=b"}, "spad7", true, "a", true, "a"},
        {"empty skin value is returned as empty", {"aircraft=spad7 skin=", "aircraft=spad7 skin=Late"}, "spad7",
         true, "", true, ""},
        {"tab is no separator", {"aircraft=spad7\tskin=Red"}, "spad7", false, "", false, ""},
        {"two aircraft words", {"aircraft=dh2 aircraft=spad7 skin=Both"}, "spad7", true, "Both", true, "Both"},
        {"no lines", {}, "spad7", false, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A squadron left from the case before would carry the same id and be searched as well.
        // Emptying the lines too makes each case's indices start at 0.
        db->historicalSquadrons.clear();
        db->historicalPilots.clear();
        db->eventLines.clear();
        addSquadron("101003", c.lines);
        const int pilot = addPilot(c.lines);
        EXPECT_EQ(HistoricalData::squadronHasAircraft(*db, "101003", c.type), c.squadronHas);
        EXPECT_EQ(HistoricalData::getSquadronSkin(*db, "101003", c.type).getText(), c.squadronSkin);
        EXPECT_EQ(HistoricalData::pilotHasAircraft(*db, pilot, c.type), c.pilotHas);
        EXPECT_EQ(HistoricalData::getPilotSkin(*db, pilot, c.type).getText(), c.pilotSkin);
    }
}

TEST_F(SkinTest, SquadronsAreFoundByTheirWholeIdInIndexOrder)
{
    addSquadron("101003", {"aircraft=nieuport11"});
    addSquadron("501011", {"aircraft=albatrosd3 skin=Red"});
    // The only spad7 line sits in the second record of this id, with another unit between, so a
    // search that stopped at the first match would miss it.
    addSquadron("101003", {"aircraft=spad7 skin=Stork"});
    EXPECT_TRUE(HistoricalData::squadronHasAircraft(*db, "101003", "spad7")) << "both records of one id are searched";
    EXPECT_EQ(HistoricalData::getSquadronSkin(*db, "101003", "spad7").getText(), "Stork");
    EXPECT_FALSE(HistoricalData::squadronHasAircraft(*db, "10100", "nieuport11"));
    EXPECT_FALSE(HistoricalData::squadronHasAircraft(*db, "1010033", "nieuport11"));
    EXPECT_FALSE(HistoricalData::squadronHasAircraft(*db, "101003", "albatrosd3"));
    EXPECT_EQ(HistoricalData::getSquadronSkin(*db, "999999", "albatrosd3").getText(), "");
}

// A unit flies a type from the "date" of the line that names it to its
// "until", and serves while any of its lines is in force.
TEST_F(SkinTest, DatedLinesHoldFromTheirDateToTheirUntil)
{
    // Both end days are in force: 19150701 and 19160831 fly the type, 19150630 and 19160901 do
    // not.
    addSquadron("501262", {"date=19150701 until=19160831 action=skin aircraft=fokkere3 skin="});
    // Three overlapping spans. On 19161101 the first ended the day before, yet the unit still
    // serves through the other two. If the capital DATE and UNTIL were not understood, the second
    // line would hold on every day and the unit would serve in 1915.
    addSquadron("501004", {"date=19160825 until=19161031 aircraft=fokkere3",
                           "DATE=19160825 UNTIL=19170131 aircraft=halberstadtd2",
                           "date=19161001 until=19170630 aircraft=albatrosd3"});
    addSquadron("501011", {"aircraft=albatrosd3 skin=Red"});
    addSquadron("501099", {"action=skin skin=x"});
    struct Case {
        const char* id;
        // Index by the order of the addSquadron calls above, or -1 for a squadron without a
        // historical record. It must name the same unit as id.
        int historical;
        const char* day;
        const char* type;
        bool flies;
        bool serves;
        std::vector<std::string> types;
    };
    const Case cases[] = {
        {"501262", 0, "19151201", "fokkere3", true, true, {"fokkere3"}},
        {"501262", 0, "19150701", "fokkere3", true, true, {"fokkere3"}},
        {"501262", 0, "19160831", "fokkere3", true, true, {"fokkere3"}},
        {"501262", 0, "19160901", "fokkere3", false, false, {}},
        {"501262", 0, "19181001", "fokkerd8", false, false, {}},
        {"501262", 0, "19150630", "fokkere3", false, false, {}},
        {"501004", 1, "19151201", "fokkere3", false, false, {}},
        {"501004", 1, "19161101", "fokkere3", false, true, {"halberstadtd2", "albatrosd3"}},
        {"501004", 1, "19161101", "halberstadtd2", true, true, {"halberstadtd2", "albatrosd3"}},
        {"501004", 1, "19161001", "albatrosd3", true, true, {"fokkere3", "halberstadtd2", "albatrosd3"}},
        {"501004", 1, "19170701", "albatrosd3", false, false, {}},
        // No day named: in force on every day.
        {"501011", 2, "19151201", "albatrosd3", true, true, {"albatrosd3"}},
        {"501099", 3, "19181101", "albatrosd3", false, true, {}},
        // A generated squadron always serves.
        {"", -1, "19181101", "albatrosd3", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " on " + c.day + " with " + c.type);
        EXPECT_EQ(HistoricalData::squadronHasAircraft(*db, c.id, c.type, c.day), c.flies);
        EXPECT_EQ(HistoricalData::squadronServes(*db, c.historical, c.day), c.serves);
        std::vector<std::string> types;
        for (const zel::String& type : HistoricalData::squadronAircraftOn(*db, c.id, c.day))
            types.push_back(type.getText());
        EXPECT_EQ(types, c.types);
    }
    // Without a day every line counts, as before.
    EXPECT_TRUE(HistoricalData::squadronHasAircraft(*db, "501262", "fokkere3"));
}

TEST_F(SkinTest, OutOfRangeIndicesAnswerLikeNone)
{
    const int pilot = addPilot({"aircraft=spad7 skin=Red"});
    // The pilot is at index 0, so pilot + 1 equals the list's size, the first index past its end.
    for (int index : {-1, -5, pilot + 1, 1000000}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(HistoricalData::pilotHasAircraft(*db, index, "spad7"));
        EXPECT_EQ(HistoricalData::getPilotSkin(*db, index, "spad7").getText(), "");
    }
    // A line index past the event lines is passed over like a free slot.
    db->historicalPilots[pilot].eventLines[0] = 99;
    // The only line has index 0. Moved to the second slot, it is found only if the search goes on
    // after the 99.
    db->historicalPilots[pilot].eventLines[1] = 0;
    EXPECT_EQ(HistoricalData::getPilotSkin(*db, pilot, "spad7").getText(), "Red");
}

// Pins the messages and their order. The first look-up logs each line as written but compares its
// type in lower case, so SPAD7 is checked as spad7. The skin look-up also accepts Spad7 as the
// asked type.
TEST_F(SkinTest, DebugLinesOfTheSquadronLookUps)
{
    addSquadron("101003", {"date=19150301 aircraft=Nieuport11", "aircraft=SPAD7 skin=Stork"});
    zel::Log::setTagMaxLevel("Database", 5);
    struct Case {
        const char* what;
        // Held as a function so that the look-up runs only once stderr is being captured.
        std::function<void()> call;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"has aircraft", [this] { HistoricalData::squadronHasAircraft(*db, "101003", "spad7"); },
         {"Scanning for aircraft spad7 at hsquadron 101003", "LINE: date=19150301 aircraft=Nieuport11",
          "Checking spad7 and nieuport11", "LINE: aircraft=SPAD7 skin=Stork", "Checking spad7 and spad7", "FOUND!"}},
        {"skin", [this] { HistoricalData::getSquadronSkin(*db, "101003", "Spad7"); },
         {"Scanning for aircraft Spad7 at hsquadron 101003", "Found aircraft spad7", "Returning skin: Stork"}},
        {"empty id: no line", [this] { HistoricalData::squadronHasAircraft(*db, "", "spad7"); }, {}},
        {"empty id for a skin: no line", [this] { HistoricalData::getSquadronSkin(*db, "", "spad7"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        c.call();
        const std::string log = testing::internal::GetCapturedStderr();
        std::vector<std::string> messages;
        std::size_t start = 0;
        while (start < log.size()) {
            const std::size_t end = log.find('\n', start);
            const std::string line = log.substr(start, end - start);
            // Lines without the tag are dropped. The tag with its closing blank is 11 characters
            // long, hence the offset below.
            const std::size_t tag = line.find("[Database] ");
            if (tag != std::string::npos)
                messages.push_back(line.substr(tag + 11));
            // A last line without a newline runs to the end of the log. Going on from npos + 1
            // would wrap to 0 and read the log again without end.
            start = end == std::string::npos ? log.size() : end + 1;
        }
        // Whole lists are compared, so an extra message fails as much as a missing one.
        EXPECT_EQ(messages, c.lines);
    }
}

} // namespace

#include "screens/PilotLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CareerScreensFixture.h"
#include "screens/MenuGameTopAces.h"
#include "screens/MenuGameViewSquadron.h"

namespace {

using careerscreens::CareerScreensFixture;

struct Capital {
    unsigned char letter;
    const char* shown;
};

// Every letter of ISO 8859-1 beyond ASCII and its plain capital.
const std::vector<Capital> latinLetters = {
    {0xAA, "A"},  {0xB5, "M"},  {0xBA, "O"},  {0xC0, "A"},  {0xC1, "A"},  {0xC2, "A"},  {0xC3, "A"},
    {0xC4, "A"},  {0xC5, "A"},  {0xC6, "AE"}, {0xC7, "C"},  {0xC8, "E"},  {0xC9, "E"},  {0xCA, "E"},
    {0xCB, "E"},  {0xCC, "I"},  {0xCD, "I"},  {0xCE, "I"},  {0xCF, "I"},  {0xD0, "D"},  {0xD1, "N"},
    {0xD2, "O"},  {0xD3, "O"},  {0xD4, "O"},  {0xD5, "O"},  {0xD6, "O"},  {0xD8, "O"},  {0xD9, "U"},
    {0xDA, "U"},  {0xDB, "U"},  {0xDC, "U"},  {0xDD, "Y"},  {0xDE, "TH"}, {0xDF, "SS"}, {0xE0, "A"},
    {0xE1, "A"},  {0xE2, "A"},  {0xE3, "A"},  {0xE4, "A"},  {0xE5, "A"},  {0xE6, "AE"}, {0xE7, "C"},
    {0xE8, "E"},  {0xE9, "E"},  {0xEA, "E"},  {0xEB, "E"},  {0xEC, "I"},  {0xED, "I"},  {0xEE, "I"},
    {0xEF, "I"},  {0xF0, "D"},  {0xF1, "N"},  {0xF2, "O"},  {0xF3, "O"},  {0xF4, "O"},  {0xF5, "O"},
    {0xF6, "O"},  {0xF8, "O"},  {0xF9, "U"},  {0xFA, "U"},  {0xFB, "U"},  {0xFC, "U"},  {0xFD, "Y"},
    {0xFE, "TH"}, {0xFF, "Y"},
};

TEST(PilotLine, EveryLatinLetterBecomesItsPlainCapital)
{
    for (const Capital& c : latinLetters)
        EXPECT_EQ(PilotLine::plainCapitals(zel::String(std::string(1, static_cast<char>(c.letter)))).getText(),
                  c.shown)
            << std::hex << static_cast<int>(c.letter);
    // Signs, digits and the bytes that are no letter stay as they are.
    const std::string others = "(you!): 12 RIP \xD7\xF7\xA9\xB0-'.";
    EXPECT_EQ(PilotLine::plainCapitals(zel::String(others)).getText(), "(YOU!): 12 RIP \xD7\xF7\xA9\xB0-'.");
}

class PilotLineScreensTest : public CareerScreensFixture {};

// The same letters through both screens that list pilots, player marker and
// the dead mark included.
TEST_F(PilotLineScreensTest, RosterAndTopAcesShowEveryLetterAsItsPlainCapital)
{
    // The letters in two names, each within the 63 bytes of the name field.
    std::string names[2];
    std::string shown[2];
    for (std::size_t i = 0; i < latinLetters.size(); ++i) {
        names[i % 2] += static_cast<char>(latinLetters[i].letter);
        shown[i % 2] += latinLetters[i].shown;
    }
    const int squadron = addSquadron(101, "Toul");
    db->playerPilot = addPilot(squadron, names[0], 12);
    addPilot(squadron, names[1], 9, false);
    addPilot(squadron, "J\xE9r\xF4me Andr\xE9", 7);

    zel::HandledMenu* roster = makeMenu("MenuGameViewSquadron", {"pilot1", "pilot2", "pilot3"});
    MenuGameViewSquadron rosterScreen;
    enter(roster);
    EXPECT_EQ(text(roster, "pilot1"), shown[0] + " (YOU!): 12");
    EXPECT_EQ(text(roster, "pilot2"), "JEROME ANDRE: 7");
    EXPECT_EQ(text(roster, "pilot3"), shown[1] + ": 9");

    zel::HandledMenu* aces = makeMenu("MenuGameTopAces", {"pilot1", "pilot2", "pilot3"});
    MenuGameTopAces acesScreen;
    enter(aces);
    EXPECT_EQ(text(aces, "pilot1"), shown[0] + " (YOU!): 12");
    EXPECT_EQ(text(aces, "pilot2"), shown[1] + ": 9 RIP");
    EXPECT_EQ(text(aces, "pilot3"), "JEROME ANDRE: 7");
}

// Names a save holds are the code page's: what the fonts lack shows as an
// escape on the pilot lists and with the base, and a control byte drives no
// part of the page.
TEST_F(PilotLineScreensTest, NamesFromTheSaveShowWhatTheFontsLackAsEscapes)
{
    const int squadron = addSquadron(101, "\x8Aibenik\x1B[2J");
    db->playerPilot = addPilot(squadron, "Ren\x80 O\x92Hara\x81", 12);
    const std::string drawn = "REN\\u20AC O\\u2019HARA\\x81 (YOU!): 12";

    zel::HandledMenu* roster = makeMenu("MenuGameViewSquadron", {"pilot1", "airport"});
    MenuGameViewSquadron rosterScreen;
    enter(roster);
    EXPECT_EQ(text(roster, "pilot1"), drawn);
    EXPECT_EQ(text(roster, "airport"), "Current base: Near \\u0160ibenik\\x1B[2J");

    zel::HandledMenu* aces = makeMenu("MenuGameTopAces", {"pilot1"});
    MenuGameTopAces acesScreen;
    enter(aces);
    EXPECT_EQ(text(aces, "pilot1"), drawn);
}

} // namespace

#include "career/CombatReport.h"

#include <gtest/gtest.h>

#include "career/CombatReportEntry.h"

namespace {

TEST(CombatReportTest, NameBeforeSlash)
{
    struct Case { const char* text; const char* name; };
    const Case cases[] = {
        {"  Rene Fonck / 12", "Rene Fonck"},
        {"Rene Fonck", "Rene Fonck"},
        {" /Rene Fonck", "/Rene Fonck"},  // nothing before the slash: the whole trimmed text
        {"", ""},
        {"   ", ""},
        {"Rene Fonck\t", "Rene Fonck\t"},  // only blanks are trimmed
        {"a/b/c", "a"},
        {"Max Immelmann/15  ", "Max Immelmann"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombatReport::nameBeforeSlash(c.text).getText(), c.name) << "[" << c.text << "]";
}

TEST(CombatReportTest, ListingsStartEmpty)
{
    EXPECT_EQ(CombatReport::logFolderBefore.getCount(), 0u);
    EXPECT_EQ(CombatReport::logFolderNow.getCount(), 0u);
}

TEST(CombatReportTest, NewEntryPointsNowhere)
{
    const CombatReportEntry entry;
    for (std::int32_t index : {entry.bodyId, entry.shotDownBy, entry.shotDownByOwn, entry.careerPilot})
        EXPECT_EQ(index, -1);
    EXPECT_EQ(entry.skill, -1);
    EXPECT_EQ(entry.careerKills, -1);
    EXPECT_EQ(entry.careerMissions, -1);
    EXPECT_EQ(entry.dead, 0);
    EXPECT_EQ(entry.damage, 0.0f);
}

TEST(CombatReportTest, CopiedEntryOwnsItsLists)
{
    CombatReportEntry entry;
    entry.name = "Pilot";
    entry.kills = {3};
    entry.damagedBy = {1, 1};
    CombatReportEntry copy = entry;
    copy.kills.push_back(4);
    copy.damagedBy.clear();
    copy.name = "Other";
    EXPECT_EQ(entry.kills, std::vector<std::int32_t>{3});
    EXPECT_EQ(entry.damagedBy, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(entry.name, "Pilot");
    CombatReportEntry assigned;
    assigned = entry;
    assigned.damagedEntries.push_back(2);
    EXPECT_TRUE(entry.damagedEntries.empty());
}

} // namespace

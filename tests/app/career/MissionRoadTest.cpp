/*
 * Drives the mission generator from a template file to a finished mission and checks both
 * outcomes: what it writes when everything is in place, and that it leaves the mission already on
 * disk alone when it refuses. The fixture builds one fixed career and random state, so the small
 * template's output can be compared byte for byte with a stored mission. The authored template is
 * compared line by line in the generator's buffer instead, over 24 seeds. The refusal tests plant
 * a previous mission at the output path, then check the return value, the problem text and that
 * file. makeSimulator comes before any generation, and a reseed before runs that must match.
 */
#include "career/MissionGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "MissionGeneratorFixture.h"
#include "platform/HostileFiles.h"

namespace {

const std::string smallTemplate = std::string(ZEL_SOURCE_DIR) + "/tests/app/career/data/SmallTemplate.Mission";
const std::string smallExpected =
    std::string(ZEL_SOURCE_DIR) + "/tests/app/career/data/SmallTemplate.expected.Mission";
const std::string authoredTemplate = std::string(ZEL_SOURCE_DIR) + "/data/Data/Missions/GenericTemplate.Mission";

using testsupport::readFile;
using testsupport::writeFile;

class MissionRoadTest : public MissionGeneratorTest {
protected:
    void SetUp() override
    {
        MissionGeneratorTest::SetUp();
        makeRoadCareer();
    }

    // Pins every value set here so that repeated runs start alike. It needs a database in place,
    // with at least one squadron and one pilot once makeCareer has run, and it ends by putting the
    // random state at 777. Changing a value here may change the mission that the stored expected
    // file is compared with.
    void makeRoadCareer()
    {
        makeCareer();
        db->year = 1917;
        db->month = 1;
        db->day = 10;
        db->careerSeed = 20170110;
        db->squadrons[0].channelMap = 1;
        db->squadrons[0].baseX = 120000.0f;
        db->squadrons[0].baseY = 35.5f;
        db->squadrons[0].baseZ = 80000.0f;
        setField(db->pilots[0].name, "Jules \"Le Chat\" Vedrines");
        db->pilots[0].kills = 6;
        reseed(777);
    }

    // The generator writes to this one path whatever the template is called, which is why a text
    // planted here beforehand shows whether a run replaced it.
    std::string missionPath() const { return folder + "/rof/data/Missions/VornMission.Mission"; }
};

// The comparison is of raw bytes, so line ends and number formats count too; an intended change of
// the output needs the stored mission renewed.
TEST_F(MissionRoadTest, SmallTemplateGivesTheExpectedMission)
{
    makeSimulator();
    writeFile(folder + "/rof/data/missionReport(2017-01-10)[0].txt", "T:0 AType:15 VER:17\n");
    ASSERT_TRUE(generator->generateMission(smallTemplate.c_str()));
    const std::string written = readFile(missionPath());
    const std::string expected = readFile(smallExpected);
    // On a mismatch the actual mission is put one level above the test's folder, where it can be
    // compared with the expected one.
    if (written != expected)
        writeFile(folder + "/../SmallTemplate.actual.Mission", written);
    // Stands after the dump, so an empty expected file still leaves the actual mission on disk
    // before the test stops here.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(written, expected);
    // One entry, matching the single mission report planted above before the generator ran.
    EXPECT_EQ(generator->logFolderBefore.getCount(), 1u);
    ASSERT_GE(generator->flights.size(), 2u);
    EXPECT_EQ(generator->flights[0].pilot, db->playerPilot);

    // The same seed and generator state write the same file again.
    reseed(777);
    // Without the reseed just before, this run would go on from wherever the first one left the
    // random state.
    ASSERT_TRUE(generator->generateMission(smallTemplate.c_str()));
    EXPECT_EQ(readFile(missionPath()), expected);
}

std::string trimmed(const std::string& text)
{
    return zel::String(text).trim(' ').trim('\t').getText();
}

std::string lowered(std::string text)
{
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which bytes from 0x80 up would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "  Time = 1:0:0;" gives "time". A line without "=" is taken whole, since find then returns npos,
// so "{" and "}" come out as their own keys and block names as themselves.
std::string keyOfLine(const std::string& line)
{
    return lowered(trimmed(line.substr(0, line.find('='))));
}

TEST_F(MissionRoadTest, AuthoredTemplateKeepsItsLinesAndBalance)
{
    makeSimulator();
    EntireFile original;
    ASSERT_TRUE(original.loadFile(authoredTemplate.c_str()));
    const std::vector<std::string> before = linesOf(original);
    // Lines with these keys are not compared, in whatever block they stand. The names are in lower
    // case because keyOfLine lowers what it returns; a name with a capital would never match.
    const std::set<std::string> optionKeys = {"playerconfig", "hmap",        "textures", "forests",
                                              "guimap",       "seasonprefix", "cloudconfig", "date"};

    // Seed 11 gives month 12 and seed 12 wraps to month 1, so 24 seeds pass through each month
    // twice while the map value alternates between 1 and 0.
    for (unsigned seed = 1; seed <= 24; ++seed) {
        db->careerSeed = static_cast<int>(seed);
        db->month = 1 + static_cast<int>(seed) % 12;
        db->squadrons[0].channelMap = seed % 2;
        ASSERT_TRUE(generator->generateMission(authoredTemplate.c_str())) << seed;
        const std::vector<std::string> buffer = linesOf(generator->lines);
        // Each flight adds 51 lines and no template line is dropped, so two flights make the
        // buffer 102 lines longer than the template.
        const std::size_t inserted = 51 * generator->flights.size();
        ASSERT_EQ(buffer.size(), before.size() + inserted);

        int depth = 0;
        for (const std::string& line : buffer) {
            if (trimmed(line) == "{") {
                ++depth;
            } else if (trimmed(line) == "}") {
                // Lowering the depth before the check catches a closing brace that comes before
                // its opening one, which a final count of zero alone would miss.
                ASSERT_GE(--depth, 0);
            }
        }
        EXPECT_EQ(depth, 0);

        // Finds where the new planes begin: the first empty line followed by "Plane". Zero stands
        // for not found, so the assertion after the loop also keeps planesAt - 1 from wrapping.
        std::size_t planesAt = 0;
        for (std::size_t j = 0; j + 1 < buffer.size() && planesAt == 0; ++j)
            if (buffer[j].empty() && buffer[j + 1] == "Plane")
                planesAt = j;
        ASSERT_GT(planesAt, 0u);
        EXPECT_EQ(buffer[planesAt - 1], "}");

        std::vector<std::string> blocks;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::string& line = before[i];
            // The insertion is one unbroken run, so template lines before it keep their index and
            // later ones shift by its length: with two flights, line planesAt is found at planesAt
            // + 102.
            const std::string& out = buffer[i < planesAt ? i : i + inserted];
            const std::string key = keyOfLine(line);
            // Taken before the stack changes, so an opening brace is judged by the block around it
            // and a closing brace by the block it ends. The name pushed is the line right above
            // the brace.
            const std::string block = blocks.empty() ? "" : lowered(blocks.back());
            if (key == "{")
                blocks.push_back(trimmed(before[i - 1]));
            else if (key == "}")
                blocks.pop_back();

            // rfind with position 0 can match only at the start, so this asks whether the block
            // name begins with "mcu_". Positions in those blocks may change, except in
            // mcu_tr_entity, whose lines must stay as they are.
            const bool moved = (key == "xpos" || key == "ypos" || key == "zpos") && block.rfind("mcu_", 0) == 0 &&
                               block != "mcu_tr_entity";
            if (moved) {
                // Only the indent, the key in its template spelling and the equals sign are
                // checked here; the new coordinate is left open.
                EXPECT_EQ(out.rfind("    " + trimmed(line.substr(0, line.find('='))) + " = ", 0), 0u) << out;
            } else if (key == "objects" && block == "mcu_cmd_attackarea") {
                EXPECT_EQ(out, "    Objects = [" + std::to_string(generator->newPlaneIndices[0]) + "," +
                                   std::to_string(generator->newPlaneIndices[1]) + "];");
            } else if (key == "time" && block == "options") {
                EXPECT_NE(out, line) << "the hour is drawn from 8 to 17";
            } else if (optionKeys.count(key) == 0) {
                EXPECT_EQ(out, line) << "line " << i << " seed " << seed;
            }
        }
        EXPECT_TRUE(blocks.empty());
    }
}

TEST_F(MissionRoadTest, NothingIsWrittenWhenSomethingIsMissing)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and reach the fixture through
        // their argument.
        void (*prepare)(MissionRoadTest&);
        std::string templateFile;
        const char* problem;
    };
    // Has options and a timer but no attack area, so that the missing area is what stops the
    // generator.
    const std::string noArea = folder + "/noarea.Mission";
    writeFile(noArea, "Options\r\n{\r\n  Time = 1:0:0;\r\n}\r\nMCU_Timer\r\n{\r\n  ZPos = 1;\r\n}\r\n");
    const std::vector<Case> cases = {
        {"missing template", [](MissionRoadTest&) {}, folder + "/none.Mission", "could not be read"},
        {"template without attack area", [](MissionRoadTest&) {}, noArea, "no MCU_CMD_AttackArea"},
        {"real mission without attack area", [](MissionRoadTest&) {}, realMission, "no MCU_CMD_AttackArea"},
        {"no career", [](MissionRoadTest& t) { t.db.reset(); }, smallTemplate, "no career"},
        {"player outside the pilots", [](MissionRoadTest& t) { t.db->playerPilot = 9999; }, smallTemplate,
         "no career"},
        {"no German squadron",
         [](MissionRoadTest& t) {
             // Moves every squadron from 500 up to 102, leaving none on that side to make a flight
             // from.
             for (SquadronRecord& s : t.db->squadrons)
                 if (s.country >= 500)
                     s.country = 102;
         },
         smallTemplate, "No flight"},
        {"no simulator folder", [](MissionRoadTest&) { Configuration::reset(); }, smallTemplate,
         "Rise of Flight folder was not found"},
        {"no missions folder",
         [](MissionRoadTest& t) { std::system(("rm -rf '" + t.folder + "/rof/data/Missions'").c_str()); },
         smallTemplate, "could not be written: No such file or directory"},
    };
    // Everything is rebuilt for each case, since a case may drop the career, the configuration or
    // the Missions folder. makeSimulator goes first, because planting the previous mission needs
    // that folder again.
    for (const Case& c : cases) {
        makeSimulator();
        const std::string previous = "previous mission\r\n";
        writeFile(missionPath(), previous);
        db.reset(new Database());
        makeRoadCareer();
        c.prepare(*this);
        EXPECT_FALSE(generator->generateMission(c.templateFile.c_str())) << c.what;
        EXPECT_NE(generator->problem.getText().find(c.problem), std::string::npos)
            << c.what << ": " << generator->problem.getText();
        std::ifstream stillThere(missionPath(), std::ios::binary);
        // The case that deletes the Missions folder takes the old mission with it, so the content
        // is compared only where the file can be opened.
        if (stillThere) {
            EXPECT_EQ(readFile(missionPath()), previous) << c.what;
        }
    }
    db.reset(new Database());
}

// What the template is decides what the page says or the mission holds:
// byte-order marks, however many, are left out of the mission, as the editor
// writes none; a zero byte is no text wherever it stands, said with where it
// is; a template over the bound is refused with its size and the bound.
TEST_F(MissionRoadTest, TemplateByteOrderMarkAndSize)
{
    makeSimulator();
    const std::string withMark = folder + "/mark.Mission";
    writeFile(withMark, "\xEF\xBB\xBF" + readFile(smallTemplate));
    const std::string withMarks = folder + "/marks.Mission";
    writeFile(withMarks, "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF" + readFile(smallTemplate));
    const std::string withZero = folder + "/zero.Mission";
    std::string zero = readFile(smallTemplate);
    zero[100] = '\0';
    writeFile(withZero, zero);
    // A comment line in front brings the point of "textures.ini" to offset
    // 512: the line reader would end the Textures line before it.
    const std::string withLateZero = folder + "/late.Mission";
    std::string late = readFile(smallTemplate);
    const std::size_t point = late.find("textures.ini") + 8;
    // The "#", the blanks and the line end add up to 512 - point bytes: a point at 400 gets 109
    // blanks, 112 bytes in all. The point must lie at 509 or less, or the unsigned subtraction
    // wraps.
    late.insert(0, "#" + std::string(512 - point - 3, ' ') + "\r\n");
    late[512] = '\0';
    writeFile(withLateZero, late);
    const std::string withLastZero = folder + "/last.Mission";
    std::string last = readFile(smallTemplate);
    // The offset 1649 expected below is the small template's length less one, so a template of
    // another length needs that message changed as well.
    last.back() = '\0';
    writeFile(withLastZero, last);
    const std::string oversized = folder + "/oversized.Mission";
    writeFile(oversized, readFile(smallTemplate));
    // Growing the file fills it with zero bytes, yet the message expected is the one about size:
    // the bound has to be checked before the search for zero bytes.
    std::filesystem::resize_file(oversized, (std::uintmax_t(32) << 20) + 1);
    struct Case {
        const char* what;
        std::string templateFile;
        const char* problem;  // empty: written
    };
    const Case cases[] = {
        {"no mark", smallTemplate, ""},
        {"a UTF-8 byte-order mark", withMark, ""},
        {"three UTF-8 byte-order marks", withMarks, ""},
        {"a zero byte", withZero,
         "The mission template is no text: it holds a zero byte at offset 100. Save it as plain (ANSI) text."},
        {"a zero byte at offset 512, in the Textures line", withLateZero,
         "The mission template is no text: it holds a zero byte at offset 512. Save it as plain (ANSI) text."},
        {"a zero byte as its last byte", withLastZero,
         "The mission template is no text: it holds a zero byte at offset 1649. Save it as plain (ANSI) text."},
        {"one byte over 32 MB", oversized,
         "The mission template could not be read. It holds 33554433 bytes, more than the 33554432 bytes such a "
         "file may hold."},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same random state, so the missions can differ only through
        // their templates.
        reseed(777);
        writeFile(missionPath(), "previous mission\r\n");
        testing::internal::CaptureStderr();
        const bool written = generator->generateMission(c.templateFile.c_str());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(written, *c.problem == '\0');
        EXPECT_EQ(generator->problem.getText(), c.problem);
        const std::string mission = readFile(missionPath());
        if (!written) {
            EXPECT_EQ(mission, "previous mission\r\n");
            continue;
        }
        EXPECT_EQ(mission.rfind("\xEF\xBB\xBF", 0), std::string::npos);
        // The first mission written becomes the measure for the rest, so the case without a mark
        // has to stay first in the table.
        if (expected.empty())
            expected = mission;
        EXPECT_EQ(mission, expected) << "the mark is all that differs";
    }
}

// A template that is no regular file or is past any editor's size is not
// read: the road stops at once with the reason and the old mission stays.
TEST_F(MissionRoadTest, HostileTemplatesAreRefusedPromptly)
{
    makeSimulator();
    const std::string previous = "previous mission\r\n";
    writeFile(missionPath(), previous);
    // The size given is 1 GiB, far over the 32 MB bound. The check runs in order: the generator
    // must refuse first, and only then are its problem text and the old mission looked at.
    hostile::expectRefusedPromptly(folder + "/hostile.Mission", std::uint64_t(1) << 30, [this, &previous] {
        return !generator->generateMission((folder + "/hostile.Mission").c_str()) &&
               generator->problem.getText().find("could not be read") != std::string::npos &&
               readFile(missionPath()) == previous;
    });
}

} // namespace

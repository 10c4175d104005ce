#include "foundation/SecretMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zel::SecretMask;

const char* const installCheckKey = "__synchandler__answer__installChk";
const char* const installIdKey = "__synchandler__answer__installId";

// What the mask has learnt is process-wide: each test forgets it again.
class SecretMaskTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const char* key : {installCheckKey, installIdKey})
            SecretMask::learn(key, "");
        for (const std::string& name : SecretMask::secretNames())
            SecretMask::learn(name, "");
    }
};

struct Case {
    std::string text;
    std::string shown;
};

// Whatever follows a secret name and "=" is masked up to the next "&" or the
// line's end, wherever the name stands and whatever the value holds.
TEST_F(SecretMaskTest, AValueAfterASecretNameIsMaskedWhereverTheNameStands)
{
    const Case cases[] = {
        {"SYNC_START&installChk=ZqReal1XY&link=http://h/r?installChk=ZqReal1XY&SYNC_END",
         "SYNC_START&installChk=***&link=http://h/r?installChk=***&SYNC_END"},
        {"FVSXXnote=a installChk=ZqReal1XY", "FVSXXnote=a installChk=***"},
        {"SYNC_START&installChk=NEW NEWSECRET99;x&SYNC_END", "SYNC_START&installChk=***&SYNC_END"},
        {"X-Chk: installChk=a;b c  SYNC_START&installChk=d=e f&installChk=g h",
         "X-Chk: installChk=***&installChk=***&installChk=***"},
        {"/p.php?installId=7&installChk=s3cr3t&id3=win-1&key=ab",
         "/p.php?installId=***&installChk=***&id3=win-1&key=ab"},
        {"/restore.php?restoreBy1=a&restoreBy5=r+2&dsc=1", "/restore.php?restoreBy1=***&restoreBy5=***&dsc=1"},
        {"xinstallChk=shown", "xinstallChk=***"},
        {"INSTALLCHK=a&InstallId=b", "INSTALLCHK=***&InstallId=***"},
        {"?installChk=", "?installChk=***"},
        {"installChk=a b\nnext line", "installChk=***\nnext line"},
        {"installChk&installChk =a&installCh=b&restoreBy6=c", "installChk&installChk =a&installCh=b&restoreBy6=c"},
        {"key=installChk", "key=installChk"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecretMask::masked(c.text), c.shown) << c.text;
        EXPECT_EQ(SecretMask::shown(c.text).getText(), c.shown) << c.text;
    }
}

// A value the program keeps is masked wherever it stands, as written or as a
// query writes it; one too short to look for only where its name leads.
TEST_F(SecretMaskTest, AKeptValueIsMaskedUnderAnyNameOrNone)
{
    SecretMask::learn(installCheckKey, "Zq Real1XY");
    SecretMask::learn(installIdKey, "i-42");
    SecretMask::learn("restoreBy2", "player@example.org");
    // Not where a secret is kept.
    SecretMask::learn("__synchandler__answer__note", "visible");
    const Case cases[] = {
        {"echo=Zq Real1XY-tail&x=1", "echo=***-tail&x=1"},
        {"link=http://h/r?c=Zq+Real1XY&d=1", "link=http://h/r?c=***&d=1"},
        {"{\"chk\":\"Zq%20Real1XY\",\"c\":\"Zq Real1XY\"}", "{\"chk\":\"***\",\"c\":\"***\"}"},
        {"Zq Real1XYZq Real1XY", "******"},
        {"Zq Real1X", "Zq Real1X"},
        {"id i-42 installId=i-42", "id i-42 installId=***"},
        {"mail player%40example.org", "mail ***"},
        {"note visible", "note visible"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecretMask::masked(c.text), c.shown) << c.text;

    // Only the value kept now is looked for.
    SecretMask::learn(installCheckKey, "Other1XY");
    EXPECT_EQ(SecretMask::masked("Zq Real1XY Other1XY"), "Zq Real1XY ***");
    SecretMask::learn(installCheckKey, "");
    EXPECT_EQ(SecretMask::masked("Other1XY"), "Other1XY");
}

// A value a text names as a secret is masked wherever else it stands in that
// text, before or after its name, and one an answer named stays looked for in
// the lines written about its pieces.
TEST_F(SecretMaskTest, AValueNamedAsASecretIsMaskedWhereverItIsEchoed)
{
    const Case cases[] = {
        {"echo=Named1XY&installChk=Named1XY&x=Named1XY!", "echo=***&installChk=***&x=***!"},
        {"echo=Named1XY&" + std::string(1000, 'b') + "&installChk=Named1XY",
         "echo=***&" + std::string(191, 'b') + "..."},
        {"installChk=abc&x=abc", "installChk=***&x=abc"},
        {"a=Named2XY b installChk=Named2XY ", "a=*** b installChk=***"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecretMask::shown(c.text).getText(), c.shown) << c.text.substr(0, 60);

    EXPECT_EQ(SecretMask::masked("value=Heard1XY"), "value=Heard1XY");
    SecretMask::hear("HTTP/1.0 200 OK  SYNC_START&installChk=Heard1XY&restoreBy3=Heard 2XY&SYNC_END");
    EXPECT_EQ(SecretMask::masked("value=Heard1XY mail=Heard+2XY"), "value=*** mail=***");
}

// The mask comes before the cut: a secret that begins before it is masked
// whole, and no part of it shows past the mark.
TEST_F(SecretMaskTest, ACutNeverShowsPartOfASecret)
{
    SecretMask::learn(installCheckKey, "ZqReal1XY");
    const std::string a(197, 'a');
    const Case cases[] = {
        {a + "ZqReal1XY", a + "***"},
        {a + "xZqReal1XY&b", a + "x**..."},
        {a + "&installChk=ZqReal1XY", a + "&in..."},
        {std::string(40, 'x') + "&installChk=" + std::string(5000, 'v') + "&" + std::string(300, 'b'),
         std::string(40, 'x') + "&installChk=***&" + std::string(144, 'b') + "..."},
        {std::string(300, 'a'), std::string(200, 'a') + "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecretMask::shown(c.text).getText(), c.shown) << c.text.substr(0, 60);
    EXPECT_EQ(SecretMask::shown("chance ZqReal1XY", 10).getText(), "chance ***");
    EXPECT_EQ(SecretMask::shown("chance 12 ZqReal1XY", 10).getText(), "chance 12 ...");
}

// A line shows what it shows however long its text: a megabyte of secret
// names or values is read only as far as the line goes.
TEST_F(SecretMaskTest, ALongTextGivesAShortLine)
{
    SecretMask::learn(installCheckKey, std::string(3000, 'k'));
    const std::size_t size = std::size_t(1) << 20;
    for (const std::string& unit : {std::string("installChk="), std::string("&installChk=v"), std::string("k"),
                                    std::string("ZqReal1XY ")}) {
        std::string text;
        while (text.size() < size)
            text += unit;
        EXPECT_LE(SecretMask::shown(text).getText().size(), SecretMask::lineCut + 3) << unit;
    }
    // A long kept value is found by its first bytes: a copy cut short is masked too.
    EXPECT_EQ(SecretMask::masked("a " + std::string(SecretMask::valueProbe, 'k') + " b"), "a *** b");
    EXPECT_EQ(SecretMask::masked("a " + std::string(SecretMask::valueProbe - 1, 'k') + " b"),
              "a " + std::string(SecretMask::valueProbe - 1, 'k') + " b");
}

} // namespace

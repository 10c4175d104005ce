#include <gtest/gtest.h>

#include <string>

#include "OnlineTestSupport.h"
#include "online/GameCenter.h"
#include "online/IPhoneEnvHandler.h"
#include "support/LogCapture.h"

namespace {

using zel::GameCenter;
using zel::IPhoneEnvHandler;

TEST(GameCenter, AnswersNothingAndASubmittedScoreIsOnlyLogged)
{
    EXPECT_FALSE(GameCenter::isAvailable());
    EXPECT_FALSE(GameCenter::login());
    EXPECT_FALSE(GameCenter::login());
    // The request is remembered although both logins failed.
    EXPECT_TRUE(GameCenter::isLoginRequested());
    EXPECT_EQ(GameCenter::getFirstText(), "");
    EXPECT_EQ(GameCenter::getSecondText(), "");
    testsupport::LogCapture log("GameCenter", 4);
    EXPECT_FALSE(GameCenter::submitScore(1500, "best"));
    EXPECT_FALSE(GameCenter::submitScore(-20, ""));
    EXPECT_EQ(onlinetest::messages(log.text(), "GameCenter"),
              (std::vector<std::string>{"submitScore 1500 for category: best", "submitScore -20 for category: "}));
}

TEST(IPhoneEnvHandler, TablesAreApartAndAKeyNeverSetReadsZero)
{
    IPhoneEnvHandler handler;
    EXPECT_EQ(handler.getValue("a"), 0);
    handler.setValue("a", 7);
    handler.setCount("b", -3);
    EXPECT_EQ(handler.getValue("a"), 7);
    EXPECT_EQ(handler.getCount("a"), 0);
    EXPECT_EQ(handler.getSetting("a"), 0);
    EXPECT_EQ(handler.getCount("b"), -3);
}

TEST(IPhoneEnvHandler, TheSingleInstanceKeepsValuesUntilItGoes)
{
    IPhoneEnvHandler::setGlobalValue("lives", 3);
    IPhoneEnvHandler* first = IPhoneEnvHandler::getInstance();
    EXPECT_EQ(IPhoneEnvHandler::getGlobalValue("lives"), 3);
    EXPECT_EQ(IPhoneEnvHandler::getInstance(), first);
    delete first;
    // The value went with the deleted instance, so the key reads as never set.
    EXPECT_EQ(IPhoneEnvHandler::getGlobalValue("lives"), 0);
    // Removes the instance left after the read above.
    delete IPhoneEnvHandler::getInstance();
}

} // namespace

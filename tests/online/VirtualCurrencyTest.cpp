/*
 * Checks how a currency account keeps its items in sync fields and works out amounts, balances and
 * totals from them. An item is a name plus a kind, and its field, such as vc_gold_I__coins, holds
 * the amount scaled by the write factor; reading scales that value again by the read factor. The
 * SyncTest cases build one text in a child process and compare it in the parent, so each starts
 * with its own handler and preference store. The registry case runs in the test process itself.
 * The last case adds a recording server and a menu script.
 */
#include "online/VirtualCurrency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include <sys/stat.h>

#include "OnlineTestSupport.h"
#include "SyncTestSupport.h"
#include "menu/HandledMenu.h"
#include "menu/MenuConfigFile.h"
#include "online/SyncHandler.h"
#include "platform/Preferences.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScopedWorkingFolder.h"

namespace {

using synctest::join;
using synctest::SyncTest;
using zel::VirtualCurrency;

std::string number(std::int32_t value)
{
    return std::to_string(value);
}

// The field takes 3 * 2 + 1 * 2 = 8 and reads back as 8 * 3 = 24. Kind 0 counts against kind 1, so
// the balance is 24 - 4 = 20, and the total is the same with a single name registered.
TEST_F(SyncTest, CurrencyItemsAreSyncFieldsWithFactorsAndBalances)
{
    EXPECT_EQ(run([] {
                  testsupport::LogCapture log("VirtualCurrency", 5);
                  VirtualCurrency gold("gold");
                  gold.registerItem("coins", 1, 2, 3);
                  gold.registerItem("coins", 0, 1, 1);
                  // A pair already registered keeps its first factors: the write factor still
                  // reads 2, the amount is not scaled by 9, and no third registerItem line is
                  // logged.
                  gold.registerItem("coins", 1, 9, 9);
                  gold.addAmount("coins", 1, 3);
                  gold.addAmount("coins", 1, 1);
                  gold.setAmount("coins", 0, 4);
                  std::string seen = zel::SyncHandler::getField("vc_gold_I__coins").getText() + " " +
                                     zel::Preferences::get("_rc___synchandler__field__vc_gold_I__coins", "").getText() +
                                     " " + number(gold.getAmount("coins", 1)) + " " + number(gold.getBalance("coins")) +
                                     " " + number(gold.getTotalBalance()) + " " + number(gold.getWriteFactor("coins", 1)) +
                                     "\n";
                  return seen + join(onlinetest::messages(log.text(), "VirtualCurrency"));
              }),
              "8 1 24 20 20 2\nregisterItem: vc_gold_I__coins\nregisterItem: vc_gold_O__coins\n");
}

// The balance of coins needs kind 0 as well, which is not registered here: that half is reported
// and counts as 0, giving 5 - 0 = 5.
TEST_F(SyncTest, CurrencyPairsNotRegisteredAreReportedAndChangeNothing)
{
    EXPECT_EQ(run([] {
                  VirtualCurrency gold("gold");
                  gold.registerItem("coins", 1, 1, 1);
                  gold.setAmount("coins", 1, 5);
                  // The capture starts after the setup, because registering an item logs a line of
                  // its own at this level.
                  testsupport::LogCapture log("VirtualCurrency", 5);
                  // One call per statement: the log lines come in the order of the calls.
                  std::string seen = number(gold.getBalance("coins")) + " ";
                  seen += number(gold.lookupAmount("gems", 2)) + " ";
                  seen += number(gold.getAmount("gems", 2)) + " ";
                  gold.addAmount("gems", 1, 3);
                  seen += gold.findItem("gems", 1) ? "found\n" : "none\n";
                  return seen + join(onlinetest::messages(log.text(), "VirtualCurrency"));
              }),
              "5 0 0 none\nIdentifier coins not found in map\nIdentifier gems not found in map\n"
              "Identifier gems not found in map\n");
}

// Each step clamps by itself: 3000000 * 1000 is stored as 2147483647, and reading it back times
// 1000 stops at the same limit.
TEST_F(SyncTest, CurrencyArithmeticSaturatesAtTheThirtyTwoBitRange)
{
    EXPECT_EQ(run([] {
                  VirtualCurrency gold("gold");
                  gold.registerItem("big", 1, 1000, 1000);
                  gold.registerItem("big", 0, 1, 1);
                  gold.setAmount("big", 1, 3000000);
                  std::string seen = zel::SyncHandler::getField("vc_gold_I__big").getText() + " " +
                                     number(gold.getAmount("big", 1)) + " ";
                  // Factors of 1 let kind 0 reach the lowest value exactly, and adding -1 must not
                  // wrap round. The balance 2147483647 - (-2147483648) then passes the upper end
                  // and is clamped too.
                  gold.setAmount("big", 0, INT_MIN);
                  gold.addAmount("big", 0, -1);
                  seen += zel::SyncHandler::getField("vc_gold_O__big").getText() + " " + number(gold.getBalance("big")) +
                          " " + number(gold.getTotalBalance());
                  return seen;
              }),
              "2147483647 2147483647 -2147483648 2147483647 2147483647");
}

// Kinds 7 and -3 have no letter, so both lead to the field vc_gold___x: the 4 set through -3 is
// read through 7. Neither that 4 nor the 50 of kind 2 enters the total. The letters of 3, -1 and 0
// are "A", nothing and "O", hence "AO".
TEST_F(SyncTest, KindsOutsideTheTableShareOneItemAndOtherKindsStayOutOfTheTotal)
{
    EXPECT_EQ(run([] {
                  VirtualCurrency gold("gold");
                  gold.registerItem("x", 7, 1, 1);
                  gold.registerItem("x", -3, 1, 1);
                  gold.registerItem("u", 2, 1, 1);
                  gold.setAmount("x", -3, 4);
                  gold.setAmount("u", 2, 50);
                  return zel::SyncHandler::getField("vc_gold___x").getText() + " " + number(gold.getAmount("x", 7)) + " " +
                         number(gold.getTotalBalance()) + " " + VirtualCurrency::kindLetter(3).getText() +
                         VirtualCurrency::kindLetter(-1).getText() + VirtualCurrency::kindLetter(0).getText();
              }),
              "4 4 0 AO");
}

TEST(VirtualCurrencyRegistry, AnOlderAccountGoingLeavesTheNewerOneRegistered)
{
    // On the heap so that it can go while the newer account of the same name still lives; its
    // destructor may remove the name only if the entry is its own.
    auto* older = new VirtualCurrency("registry-test");
    VirtualCurrency newer("registry-test");
    EXPECT_EQ(VirtualCurrency::getInstance("registry-test"), &newer);
    delete older;
    EXPECT_EQ(VirtualCurrency::getInstance("registry-test"), &newer);
    EXPECT_EQ(VirtualCurrency::getInstance("nobody"), nullptr);
}

// A menu script switches synchronisation on; one round trip with the server
// sends a local change and brings back a field and a currency amount.
TEST_F(SyncTest, AScriptSwitchesSyncOnAndARoundTripChangesAFieldAndAnAmount)
{
    // Must come before run(), which takes the port from the server and otherwise gives the handler
    // an empty address and port 0.
    serve("HTTP/1.0 200 OK\r\n\r\nSYNC_START&FVIH_vc_gold_I__coins=20&FVAH_rank=Captain&SYNC_END");
    const std::string scripts = folder.path;
    EXPECT_EQ(run([scripts] {
                  // The script is written and loaded by a relative path, which this places in the
                  // scratch folder.
                  testsupport::ScopedWorkingFolder here(scripts);
                  ::mkdir("Menus", 0755);
                  testsupport::writeFile("Menus/Sync.ini",
                                         ".init:\nsynchandler.setupdatetime 600\nsynchandler.enable on\n");
                  VirtualCurrency gold("gold");
                  gold.registerItem("coins", 1, 1, 2);
                  // Stored as 3 * 1 and read as 3 * 2 = 6; the 20 the server sends replaces the
                  // stored value and reads as 20 * 2 = 40.
                  gold.addAmount("coins", 1, 3);
                  zel::SyncHandler::registerField("rank", 1, 1);
                  std::string seen = number(gold.getAmount("coins", 1)) + " ";
                  zel::HandledMenu menu("SyncMenu", false);
                  zel::MenuConfigFile script;
                  script.load("Menus/Sync.ini");
                  script.runEvent("init", &menu);
                  zel::SyncHandler::getInstance()->update();
                  synctest::syncToEnd();
                  return seen + number(gold.getAmount("coins", 1)) + " " + zel::SyncHandler::getField("rank").getText();
              }),
              "6 40 Captain");
    // The server's record lies in the shared folder, so the parent can read it once the child has
    // ended. The request carries the stored 3, not the 6 a reader sees.
    const std::vector<std::string> sent = synctest::parameters(recorded(1));
    EXPECT_NE(std::find(sent.begin(), sent.end(), "FVIH_vc_gold_I__coins=3"), sent.end());
    // The search compares whole parameters, so this matches only a rank sent with an empty value,
    // as it was before the answer came.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "FVAH_rank="), sent.end());
}

} // namespace

/*
 * Checks how SyncHandler builds its requests, applies a server's answers and keeps its state in
 * the preferences. Most tests follow one path: serve sets the canned HTTP answer, run executes a
 * function that drives the handler and returns text, and that text is compared together with the
 * requests the server recorded and the stored preferences. Time moves by hand, fakeTicks in
 * milliseconds and wallSeconds in seconds. A sync goes on over several updates, so syncToEnd has
 * to follow the call that begins one before its results are read. Some tests skip the network and
 * hand an answer straight to onAnswer.
 */
#include "online/SyncHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "OnlineTestSupport.h"
#include "SyncTestSupport.h"
#include "loop/HighLevelScheduler.h"
#include "loop/LoopTestSupport.h"
#include "loop/StatesMachine.h"
#include "online/HTTPRequest.h"
#include "platform/Preferences.h"
#include "platform/System.h"
#include "support/LogCapture.h"

namespace {

using synctest::join;
using synctest::parameters;
using synctest::SyncTest;
using synctest::syncToEnd;
using zel::SyncHandler;

// The smallest answer that counts as good: a 2xx status, an empty line, and a body of the two
// markers. It names no field and no install identity, so a sync with it leaves those as they were.
const char* const okAnswer = "HTTP/1.0 200 OK\r\n\r\nSYNC_START&SYNC_END";

// Expected values go through the request class's own form encoder, so that device facts holding
// blanks or punctuation compare equal to what was sent.
std::string enc(const zel::String& text)
{
    return zel::HTTPRequest::encodeFormText(text).getText();
}

// The first argument of both calls is the field type, which picks the rule for the value. Types
// without a rule of their own, such as 7 and -1 here, pass the text through unchanged.
TEST(SyncFieldValues, AreEncodedByTypeAndHexDecoded)
{
    struct Case {
        int type;
        const char* value;
        const char* sent;
    };
    // Type 0 writes two hex digits a byte, so "abc" becomes 616263. Type 1 drops what is not a
    // letter, digit, dot or minus: the blank, "_", "&", "=" and the byte E9 all go. Type 2 keeps
    // the leading whole number and gives 0 when there is none. Type 3 shortens 3.14159265 to
    // 3.14159.
    const Case encoded[] = {
        {0, "abc", "616263"}, {0, "", ""},           {1, "a b_c&d=e-1.5\xE9", "abcde-1.5"},
        {2, "12abc", "12"},   {2, "abc", "0"},       {3, "3.14159265", "3.14159"},
        {4, "2.5", "2.5"},    {7, "a b&", "a b&"},   {-1, "x", "x"},
    };
    for (const Case& c : encoded)
        EXPECT_EQ(SyncHandler::encodeFieldValue(c.type, c.value), c.sent) << c.type << " " << c.value;

    // Hex is read in pairs, capitals included: 61 6C 6F gives "alo". With an odd count the last
    // digit still yields a character: in "616" the pair 61 is "a" and the lone 6 comes out as "f",
    // which is 0x66. Type 2 is not hex, so "61" stays "61".
    const Case decoded[] = {
        {0, "616263", "abc"}, {0, "616C6F", "alo"}, {0, "616", "af"}, {2, "61", "61"},
    };
    for (const Case& c : decoded)
        EXPECT_EQ(SyncHandler::decodeFieldValue(c.type, c.value), c.sent) << c.value;
}

// readAnswer hands each piece to the callback as a key and a value, and returns whether the text
// held a start marker with an end marker after it. When it returns false the callback has seen
// nothing, so a caller can apply pieces as they come without having to undo them.
TEST(SyncAnswer, IsReadFromTheFirstStartMarkerAndNeedsAnEndMarkerAfterIt)
{
    struct Case {
        const char* answer;
        bool read;
        std::vector<std::string> pieces;
    };
    // The markers are pieces too and reach the callback with an empty value, as does a piece
    // without "=", such as "c". An empty piece gives an empty key. In the third case the early
    // SYNC_END is passed over because it comes before the start. SYNC_STARTSYNC_END has no "&" in
    // it, so it is one piece that holds both markers, while SYNC_START_END does not contain
    // SYNC_END at all.
    const Case cases[] = {
        {"HTTP/1.0 200 OK  SYNC_START&a=1&b=x=y&c&SYNC_END", true, {"SYNC_START=", "a=1", "b=x=y", "c=", "SYNC_END="}},
        {"SYNC_END&x=1&SYNC_START&k=v", false, {}},
        {"SYNC_END&x=1&SYNC_START&k=v&SYNC_END", true, {"SYNC_START=", "k=v", "SYNC_END="}},
        {"SYNC_START&a=1", false, {}},
        {"a=1&SYNC_END", false, {}},
        {"SYNC_START&&SYNC_END", true, {"SYNC_START=", "=", "SYNC_END="}},
        {"SYNC_STARTSYNC_END", true, {"SYNC_STARTSYNC_END="}},
        {"SYNC_START_END", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        // The pieces are views, so the callback copies them into strings before it keeps them.
        EXPECT_EQ(SyncHandler::readAnswer(c.answer,
                                          [&shown](std::string_view key, std::string_view value) {
                                              shown.push_back(std::string(key) + "=" + std::string(value));
                                          }),
                  c.read)
            << c.answer;
        EXPECT_EQ(shown, c.pieces) << c.answer;
    }
}

// Switching off and on again must not add a second scheduler task, or the handler would be updated
// twice as often. The log line is written when the task is added, so a single line shows it was
// added once.
TEST_F(SyncTest, EnablingTwiceRegistersOneSchedulerTaskAndLogsOnce)
{
    EXPECT_EQ(run([] {
                  testsupport::LogCapture log("SyncHandler", 4);
                  SyncHandler::enable(true);
                  SyncHandler::enable(false);
                  SyncHandler::enable(true);
                  zel::HighLevelScheduler* scheduler = zel::HighLevelScheduler::getInstance();
                  zel::UpdateObject* handler = SyncHandler::getInstance();
                  // The task is looked up by the handler's own pointer. The result is used without
                  // a null check, which relies on the enable calls above having registered it.
                  const zel::HighLevelScheduler::Task* task = scheduler->findTask(handler);
                  return join(onlinetest::messages(log.text(), "SyncHandler")) + "tasks " +
                         std::to_string(scheduler->getTaskCount()) + ", " + task->name.getText() + ", priority " +
                         std::to_string(task->priority) + ", skip " + std::to_string(task->frameSkip) +
                         (task->owner ? ", owned" : ", global") +
                         (SyncHandler::getInstance()->isEnabled() ? ", enabled" : "");
              }),
              "added SyncHandler to global scheduler\ntasks 1, SyncHandler, priority 6, skip 100, global, enabled");
}

// Usage time is counted by update even though this test does not call enable. The expected text
// has one number for each usage call, in order.
TEST_F(SyncTest, UsageTimeIsStoredInWholeSecondsButNotWhileAnExcludedStateIsCurrent)
{
    EXPECT_EQ(run([] {
                  looptest::TraceState busy("Busy", 0, nullptr);
                  looptest::TraceState free("Free", 0, nullptr);
                  SyncHandler* handler = SyncHandler::getInstance();
                  std::string seen;
                  auto usage = [&seen] {
                      seen += zel::Preferences::get("__synchandler__internal__usagetime", "-").getText() + " ";
                  };
                  // 12500 ms are stored as 12 whole seconds. The update 3000 ms later leaves 12 in
                  // place: so soon after a store it does not write again.
                  looptest::fakeTicks() += 12500;
                  handler->update();
                  usage();
                  looptest::fakeTicks() += 3000;
                  handler->update();
                  usage();
                  SyncHandler::excludeState("Busy");
                  zel::StatesMachine::changeState(&busy, false);
                  // By now 13700 ms have passed since the store, but Busy is current and excluded,
                  // so the number stays 12. Once Free is current, the next update adds the 13
                  // whole seconds of that span, and 12 + 13 gives 25. The time spent in the
                  // excluded state is therefore written late, not lost.
                  looptest::fakeTicks() += 10700;
                  handler->update();
                  usage();
                  zel::StatesMachine::changeState(&free, false);
                  handler->update();
                  usage();
                  return seen;
              }),
              "12 12 12 25 ");
}

// Each group of three digits shows which of the requests 1 to 3 the server has seen at that point,
// so "110" means two syncs so far.
TEST_F(SyncTest, TheFirstUpdateSyncsAtOnceThenEveryUpdateTime)
{
    serve(okAnswer);
    EXPECT_EQ(run([this] {
                  SyncHandler::enable(true);
                  SyncHandler::setUpdateTime(60);
                  SyncHandler* handler = SyncHandler::getInstance();
                  std::string seen;
                  auto note = [&seen, this] {
                      for (int n = 1; n <= 3; ++n)
                          seen += wasRecorded(n) ? "1" : "0";
                      seen += " ";
                  };
                  // With no earlier sync there is no gap to wait for, so the first update begins
                  // one at once.
                  handler->update();
                  syncToEnd();
                  note();
                  // Exactly 60000 ms after the first sync is still too early, and the group stays
                  // "100". One more millisecond passes the update time and the second request goes
                  // out.
                  looptest::fakeTicks() += 60000;
                  handler->update();
                  note();
                  looptest::fakeTicks() += 1;
                  handler->update();
                  syncToEnd();
                  note();
                  // Too soon for a sync on request that asks for a minute's gap.
                  SyncHandler::syncNow(60);
                  note();
                  // A gap of -1 asks for no wait at all, so this sync starts although the last one
                  // has only just ended.
                  SyncHandler::syncNow(-1);
                  syncToEnd();
                  note();
                  return seen;
              }),
              "100 100 110 110 111 ");
}

// Compares the whole parameter list, order included. A new, moved or renamed parameter fails here
// and has to be added to the expected list on purpose.
TEST_F(SyncTest, ARequestCarriesTheCountersDeviceFactsAndFieldsInOrder)
{
    serve(okAnswer);
    const std::string child = run([] {
        // The two numbers choose the letters of the parameter's prefix: type 2 with 1 is sent as
        // FVIH_, type 1 with 9 as FVAU_.
        SyncHandler::registerField("coins", 2, 1);
        SyncHandler::setField("coins", "17");
        SyncHandler::registerField("name", 1, 9);
        SyncHandler::setField("name", "Jean Navarre");
        // Gives the uti parameter a known value: 11000 ms are 11 whole seconds.
        looptest::fakeTicks() += 11000;
        SyncHandler::enable(true);
        SyncHandler::getInstance()->update();
        syncToEnd();
        // The device facts differ from machine to machine, so they are read here and returned as
        // one "name=value" line each, already encoded as the request encodes them.
        return std::string("id3=") + enc(zel::makeDeviceId()) + "\nappVersion=" + enc(zel::System::getAppVersion()) +
               "\ncountry=" + enc(zel::System::getCountry()) + "\nlanguage=" + enc(zel::System::getLanguage()) +
               "\ndeviceType=" + enc(zel::System::getDeviceType()) + "\nosVersion=" +
               enc(zel::System::getPlatformName()) + "\n";
    });
    const std::string request = recorded(1);
    ASSERT_EQ(request.rfind("POST /highscore_submit.php HTTP/1.0\r\n", 0), 0u) << request;
    std::vector<std::string> sent = parameters(request);
    ASSERT_FALSE(sent.empty());
    // The key parameter comes last. Only its name and place are checked, and it is taken off so
    // that the rest can be compared as a fixed list.
    const std::string key = sent.back();
    sent.pop_back();
    EXPECT_EQ(key.rfind("key=", 0), 0u);
    // Cuts one "name=value" line out of the returned text, from the name up to the line end, which
    // makes it equal to the parameter as sent.
    auto fact = [&child](const std::string& name) {
        const std::size_t at = child.find(name + "=");
        return child.substr(at, child.find('\n', at) - at);
    };
    // The three dates are equal because the wall clock has not moved since the start, and their
    // colons arrive as %3A. The fields come last, here in the order of their names, with
    // gameCenterName present although this test does not register it. The name field is of type 1,
    // so "Jean Navarre" loses its blank.
    EXPECT_EQ(sent, (std::vector<std::string>{"ver=1",
                                              "installId=",
                                              "installChk=",
                                              fact("id3"),
                                              "dsc=0",
                                              "msc=0",
                                              "isc=0",
                                              "app=Vorn",
                                              "fst=2016-03-07_09%3A05%3A30",
                                              "lst=2016-03-07_09%3A05%3A30",
                                              "lsy=2016-03-07_09%3A05%3A30",
                                              "stc=1",
                                              "uti=11",
                                              fact("appVersion"),
                                              fact("country"),
                                              fact("language"),
                                              fact("deviceType"),
                                              fact("osVersion"),
                                              "lad=0",
                                              "FVIH_coins=17",
                                              "FVXN_gameCenterName=",
                                              "FVAU_name=JeanNavarre"}));
}

// Follows three counters over six requests: dsc tells how many syncs went before on the same day,
// msc marks a sync asked for by a call, and isc an important one. The marks belong to one request
// and must not leak into the next.
TEST_F(SyncTest, DailyCountManualMarksAndRestoresTravelWithTheRightRequests)
{
    serve(okAnswer);
    run([] {
        SyncHandler::enable(true);
        SyncHandler* handler = SyncHandler::getInstance();
        handler->update();
        syncToEnd();
        SyncHandler::syncNow(-1);
        syncToEnd();
        SyncHandler::syncNowImportant();
        syncToEnd();
        // Moving the wall clock three days starts a new daily count. The 301000 ms on the tick
        // clock are a separate need: they make the next sync due, so that update begins it without
        // a request by hand.
        synctest::wallSeconds() += 3 * 86400;
        looptest::fakeTicks() += 301000;
        handler->update();
        syncToEnd();
        // Only the second identifier is given, and only restoreBy2 is sent. The blank in "r 2"
        // travels as "+".
        SyncHandler::restoreBy("", "r 2", "", "", "");
        syncToEnd();
        SyncHandler::syncNow(-1);
        syncToEnd();
        return std::string();
    });
    struct Expected {
        const char* path;
        const char* counters;
    };
    // The daily count runs 0, 1, 2, drops to 0 with the new day, then goes on 1, 2. The restore in
    // the fifth row counts as a sync of the day and as both manual and important, and the sixth
    // row shows the important mark gone again.
    const Expected expected[] = {
        {"/highscore_submit.php", "dsc=0 msc=0 isc=0"}, {"/highscore_submit.php", "dsc=1 msc=1 isc=0"},
        {"/highscore_submit.php", "dsc=2 msc=1 isc=1"}, {"/highscore_submit.php", "dsc=0 msc=0 isc=0"},
        {"/restore.php", "restoreBy2=r+2 dsc=1 msc=1 isc=1"}, {"/highscore_submit.php", "dsc=2 msc=1 isc=0"},
    };
    for (int n = 1; n <= 6; ++n) {
        const std::string request = recorded(n);
        std::string counters;
        for (const std::string& p : parameters(request))
            if (p.rfind("restoreBy", 0) == 0 || p.rfind("dsc=", 0) == 0 || p.rfind("msc=", 0) == 0 ||
                p.rfind("isc=", 0) == 0)
                counters += (counters.empty() ? "" : " ") + p;
        // "POST " is five characters long, so the path starts at index 5 and ends at the next
        // blank.
        EXPECT_EQ(request.substr(5, request.find(' ', 5) - 5), expected[n - 1].path) << n;
        EXPECT_EQ(counters, expected[n - 1].counters) << n;
    }
    // Six syncs were begun, so a seventh request would mean that one of the calls had sent twice.
    EXPECT_FALSE(wasRecorded(7));
}

TEST_F(SyncTest, AnAnswerSetsFieldsAndAnswersAndNeverLogsTheInstallCheck)
{
    // The install check stands in a header as well as in the body, so a log line that quoted the
    // headers would also be caught. The ghost field is not registered, and the note value holds a
    // second "=".
    serve("HTTP/1.0 200 OK\r\nX-Check: installChk=s3cr3t\r\n\r\nSYNC_START&installId=i-42&installChk=s3cr3t&"
          "FVIH_coins=42&FVXN_gameCenterName=616263&FVIH_ghost=1&note=a=b&SYNC_END");
    const std::string log = run([] {
        testsupport::LogCapture capture("SyncHandler", 5);
        // The request class logs under a tag of its own. It is raised to the most detailed level
        // too, since its lines could show the raw answer.
        zel::Log::setTagMaxLevel("HTTPRequest", 5);
        SyncHandler::registerField("coins", 2, 1);
        SyncHandler::enable(true);
        SyncHandler::getInstance()->update();
        syncToEnd();
        // The next request carries the answers back.
        SyncHandler::syncNow(-1);
        syncToEnd();
        return capture.text() + "coins=" + SyncHandler::getField("coins").getText() +
               " gameCenterName=" + SyncHandler::getField("gameCenterName").getText() + "\n";
    });
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
    EXPECT_NE(log.find("Store answer key=installChk value=<6 bytes>"), std::string::npos) << log;
    EXPECT_NE(log.find("Field <5 bytes> is not registered"), std::string::npos) << log;
    EXPECT_NE(log.find("coins=42 gameCenterName=abc\n"), std::string::npos) << log;
    // Parameter 0 is ver, so the install identity stands at 1 and 2. The second request shows that
    // the values of the first answer were stored and are sent back.
    const std::vector<std::string> second = parameters(recorded(2));
    EXPECT_EQ(second[1], "installId=i-42");
    EXPECT_EQ(second[2], "installChk=s3cr3t");

    // The markers are stored as answer keys with an empty value. A piece with a field prefix goes
    // to the field records instead, decoded by its type, which turns 616263 into abc; ghost is
    // kept there although nobody registered it. The daily count is 1 after two syncs, the number
    // the second request carried, and the manual mark is back at 0.
    const std::string stored = prefs();
    for (const char* line : {"__synchandler__answer__SYNC_END=\n", "__synchandler__answer__SYNC_START=\n",
                             "__synchandler__answer__installChk=s3cr3t\n", "__synchandler__answer__installId=i-42\n",
                             "__synchandler__answer__note=a=b\n", "__synchandler__field__coins=42\n",
                             "__synchandler__field__gameCenterName=abc\n", "__synchandler__field__ghost=1\n",
                             "__synchandler__internal__appstarts=1\n", "__synchandler__internal__dailysynccount=1\n",
                             "__synchandler__internal__firststart=2016-03-07_09:05:30\n",
                             "__synchandler__internal__importantsync=0\n",
                             "__synchandler__internal__laststart=2016-03-07_09:05:30\n",
                             "__synchandler__internal__lastsyncdate=2016-03-07\n",
                             "__synchandler__internal__manualsync=0\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << " in\n" << stored;
}

// The mark is a preference of its own, the field's key with "_rc_" before it: 1 while a local
// change waits, 0 once the server's value may stand. Each note writes the value and the mark.
TEST_F(SyncTest, ALocalChangeKeepsItsMarkUntilAnAnswerShowsItArrived)
{
    serve("HTTP/1.0 200 OK\r\n\r\nSYNC_START&FVIH_coins=42&SYNC_END");
    const int port = server->port();
    EXPECT_EQ(run([port] {
                  std::string seen;
                  auto note = [&seen] {
                      seen += SyncHandler::getField("coins").getText() + "/" +
                              zel::Preferences::get("_rc___synchandler__field__coins", "-").getText() + " ";
                  };
                  SyncHandler::registerField("coins", 2, 1);
                  SyncHandler::setField("coins", "5");
                  SyncHandler::enable(true);
                  // A failed sync: the server cannot be reached.
                  SyncHandler::setServer("127.0.0.1", onlinetest::closedPort());
                  SyncHandler::syncNow(-1);
                  syncToEnd();
                  note();
                  SyncHandler::setServer("127.0.0.1", port);
                  // Changed again while the request runs: the answer must not undo it.
                  SyncHandler::syncNow(-1);
                  // This change comes between the start of the request and its answer. The request
                  // still carried 5, so the answer's 42 says nothing about 7: the field keeps 7
                  // and its mark, giving "7/1". The sync after it sends 7 with no change
                  // meanwhile, so 42 is taken and the mark falls to 0.
                  SyncHandler::setField("coins", "7");
                  syncToEnd();
                  note();
                  // Unchanged while it runs: the server's value stands.
                  SyncHandler::syncNow(-1);
                  syncToEnd();
                  note();
                  return seen;
              }),
              "5/1 7/1 42/0 ");
}

// There is no call to serve here, so the handler has no server. All three ways to begin a sync are
// tried, and a single log line has to do for all of them.
TEST_F(SyncTest, WithoutAServerNothingIsSentAndTheLogSaysSoOnce)
{
    EXPECT_EQ(run([] {
                  testsupport::LogCapture log("SyncHandler", 3);
                  SyncHandler::enable(true);
                  SyncHandler::getInstance()->update();
                  SyncHandler::syncNow(-1);
                  SyncHandler::syncNowImportant();
                  // The request's target is appended as well: it is empty as long as no request
                  // was ever started, so nothing may follow the log line.
                  return join(onlinetest::messages(log.text(), "SyncHandler")) +
                         SyncHandler::getInstance()->getRequest().getTarget().getText();
              }),
              "No sync server is set: nothing is sent\n");
}

// An answer may add at most 64 keys. SYNC_START is one of them, which leaves room for k0 to k62;
// k63 and k64 come back as "-", the default for a key that is not stored.
TEST_F(SyncTest, AnAnswerStoresABoundedNumberOfKeysAndNoneWithControlBytes)
{
    EXPECT_EQ(run([] {
                  std::string answer = "SYNC_START";
                  for (int i = 0; i < 100; ++i)
                      answer += "&k" + std::to_string(i) + "=v";
                  answer += "&bad\x7Fkey=1&SYNC_END";
                  SyncHandler::registerField("coins", 2, 1);
                  // The field piece comes after the 64 keys are used up and even after SYNC_END.
                  // It is still applied, since fields do not count against the answer keys and
                  // reading goes on to the end of the text.
                  answer += "&FVIH_coins=9";
                  testsupport::LogCapture log("SyncHandler", 3);
                  SyncHandler::getInstance()->onAnswer(answer, "sync", true);
                  return join(onlinetest::messages(log.text(), "SyncHandler")) +
                         zel::Preferences::get("__synchandler__answer__k62", "-").getText() +
                         zel::Preferences::get("__synchandler__answer__k63", "-").getText() +
                         zel::Preferences::get("__synchandler__answer__k64", "-").getText() +
                         zel::Preferences::get("__synchandler__answer__bad\x7Fkey", "-").getText() + " " +
                         SyncHandler::getField("coins").getText();
              }),
              "More than 64 answer keys: the rest is ignored\nAnswer key with control bytes ignored\nv--- 9");
}

// registerField returns true for a new identifier and false for a known one. A value stored before
// the field is registered is found by the first getField, here 3.
TEST_F(SyncTest, FieldsRegisterOnceAndUnknownIdentifiersAreReported)
{
    EXPECT_EQ(run([] {
                  testsupport::LogCapture log("SyncHandler", 3);
                  zel::Preferences::set("__synchandler__field__coins", "3");
                  std::string seen = SyncHandler::registerField("coins", 2, 1) ? "new " : "old ";
                  seen += SyncHandler::getField("coins").getText() + " ";
                  // The store is changed behind the handler's back. The next getField gives 4,
                  // which shows that it reads the preference and does not keep an old value in
                  // memory.
                  zel::Preferences::set("__synchandler__field__coins", "4");
                  seen += SyncHandler::registerField("coins", 0, 0) ? "new " : "old ";
                  seen += SyncHandler::getField("coins").getText() + " ";
                  // An unregistered identifier is refused by setField with false, read by getField
                  // as an empty string, and logged by both, so a misspelt name is noticed.
                  seen += SyncHandler::setField("ghost", "1") ? "set " : "unset ";
                  seen += "'" + SyncHandler::getField("ghost").getText() + "'\n";
                  return seen + join(onlinetest::messages(log.text(), "SyncHandler"));
              }),
              "new 3 old 4 unset ''\nsetField to identifier ghost which was not registered\n"
              "getField to identifier ghost which was not registered\n");
}

TEST_F(SyncTest, StartsAreCountedAndTheFirstStartIsKept)
{
    EXPECT_EQ(run([] {
                  // A stored count that is not a number is taken as 0, so two recorded starts give
                  // 2. The starts lie an hour apart: the last start moves to 10:05:30 while the
                  // first stays at 09:05:30.
                  zel::Preferences::set("__synchandler__internal__appstarts", "x");
                  SyncHandler::recordAppStart();
                  synctest::wallSeconds() += 3600;
                  SyncHandler::recordAppStart();
                  return zel::Preferences::get("__synchandler__internal__firststart", "").getText() + " " +
                         zel::Preferences::get("__synchandler__internal__laststart", "").getText() + " " +
                         zel::Preferences::get("__synchandler__internal__appstarts", "").getText();
              }),
              "2016-03-07_09:05:30 2016-03-07_10:05:30 2");
}

} // namespace

namespace {

// What a sync leaves behind: the stored install id, the field and its changed mark.
std::string afterOneSync()
{
    SyncHandler::registerField("coins", 2, 1);
    // The local 5 is set before the sync, so its mark is 1 when the request goes out. An answer
    // that is applied turns this into the server's value with mark 0; a refused one leaves "5/1".
    SyncHandler::setField("coins", "5");
    SyncHandler::enable(true);
    SyncHandler::getInstance()->update();
    syncToEnd();
    return zel::Preferences::get("__synchandler__answer__installId", "-").getText() + " " +
           SyncHandler::getField("coins").getText() + "/" +
           zel::Preferences::get("_rc___synchandler__field__coins", "-").getText();
}

} // namespace

// Only a whole answer with a 2xx status and both markers in its body, in
// order, is applied; anything else leaves the store as the request left it,
// the local change still marked.
TEST_F(SyncTest, BrokenAnswersChangeNothing)
{
    const std::string body = "SYNC_START&installId=i-42&FVIH_coins=9&SYNC_END";
    struct Case {
        const char* title;
        const char* mode;
        std::string response;
        const char* after;
    };
    // The first case proves that the body works when sent properly, so the others fail for the one
    // thing each gets wrong. The header case has a start marker before the empty line and an end
    // marker after it, which must not be joined into one answer. The length case announces 107520
    // bytes and sends far fewer.
    const Case cases[] = {
        {"whole", "answer", "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
         "i-42 9/0"},
        {"error status", "answer", "HTTP/1.0 500 Internal Server Error\r\n\r\n" + body, "- 5/1"},
        {"no status line", "answer", body, "- 5/1"},
        {"start marker in a header", "answer", "HTTP/1.0 200 OK\r\nX-A: SYNC_START&installId=i-42\r\n\r\nSYNC_END",
         "- 5/1"},
        {"end marker before the start", "answer", "HTTP/1.0 200 OK\r\n\r\nSYNC_END&SYNC_START&installId=i-42",
         "- 5/1"},
        {"short of its length", "answer", "HTTP/1.0 200 OK\r\nContent-Length: 107520\r\n\r\n" + body, "- 5/1"},
        {"reset", "reset", "", "- 5/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Without this the installId stored by the first case would still be there in the next
        // ones, and "-" could not be expected.
        std::filesystem::remove_all(folder / "user");
        serve(c.response, c.mode);
        EXPECT_EQ(run(afterOneSync), c.after);
    }
}

// The sync's request, driven by the handler's own update a 16 ms frame at a
// time: while a silent server holds it the frames go on, and it fails when
// its 12 seconds have passed.
TEST_F(SyncTest, ASilentServerHoldsNoFrameOfASync)
{
    serve("", "silent");
    EXPECT_EQ(run([this] {
                  SyncHandler::enable(true);
                  SyncHandler* handler = SyncHandler::getInstance();
                  int frames = 0;
                  auto frame = [handler, &frames] {
                      handler->update();
                      ++frames;
                      looptest::fakeTicks() += 16;
                  };
                  frame();
                  // Updates run here without moving the clock or counting frames. However long the
                  // real connection takes, the frame count stays the same from run to run.
                  onlinetest::updateUntil([this, handler] {
                      handler->update();
                      return wasRecorded(1);
                  });
                  // Frame n updates 16 * (n - 1) ms after the first. The 751st comes at exactly
                  // 12000 ms and still finds the request running; the 752nd comes at 12016 ms and
                  // ends it. The limit of 2000 frames keeps the loop from running on forever if
                  // the request never ends.
                  while (!handler->getRequest().isDone() && frames < 2000)
                      frame();
                  return std::to_string(frames) + (handler->getRequest().hasFailed() ? " failed " : " ") +
                         zel::Preferences::get("__synchandler__answer__installId", "-").getText();
              }),
              "752 failed -");
}

// An answer of 1 MiB (the most a request takes) of "&" between its markers:
// its pieces are read in one pass, so a sync of it needs a few copies of the
// answer at most, where a list of its pieces took 150 times its size.
TEST_F(SyncTest, AnAnswerOfOneMebibyteNeedsAFewTimesItsSize)
{
    if (!onlinetest::HeapPeak::available())
        GTEST_SKIP() << "the heap is counted through the sanitizer's hooks";
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    const std::size_t size = zel::HTTPRequest::answerLimit;
    // The two markers are 10 and 8 characters long, hence the 18: header, markers and filler
    // together come to exactly the limit. One more byte would test the refusal of the answer and
    // not the memory it needs.
    serve(head + "SYNC_START" + std::string(size - head.size() - 18, '&') + "SYNC_END");
    const std::string peak = run([] {
        onlinetest::HeapPeak heap;
        SyncHandler* handler = SyncHandler::getInstance();
        SyncHandler::enable(true);
        // Restarted after the setup, so that only the sync itself is measured.
        heap.restart();
        handler->update();
        syncToEnd();
        return std::to_string(heap.bytes()) + (handler->getRequest().isFinished() ? "" : " unfinished");
    });
    // A request that did not finish adds a word to the number. This check stops the test then,
    // before stoull would read the digits and accept a low peak from a sync that never did the
    // work.
    ASSERT_EQ(peak.find_first_not_of("0123456789"), std::string::npos) << peak;
    EXPECT_LT(std::stoull(peak), 8 * size);
    // A low peak would also result if the answer had been thrown away; the stored marker shows
    // that it was read.
    EXPECT_NE(prefs().find("__synchandler__answer__SYNC_START=\n"), std::string::npos) << "the answer was not read";
}

// A server names what it likes: a line shows the size of a key or value it
// does not know, and one answer writes a bounded number of lines however many
// pieces it has.
TEST_F(SyncTest, AnswerLinesAreShortAndBounded)
{
    const std::string log = run([] {
        SyncHandler::registerField("coins", 2, 1);
        SyncHandler::registerField("gems", 2, 1);
        // A local change makes the field marked, so the answer's long value for gems is ignored,
        // and the line that says so has to show its size only.
        SyncHandler::setField("gems", "1");
        std::string answer = "SYNC_START&FVIH_" + std::string(900000, 'k') + "=1&note=" + std::string(5000, 'v') +
                             "&FVIH_gems=" + std::string(5000, '7');
        // At about 17 bytes a piece this comes to some 1.7 MB, more than a request accepts, which
        // is why the text goes to onAnswer directly. Each piece sets the same field again, so the
        // last one, 99999, has to win even though the log stopped showing lines long before.
        for (int i = 0; i < 100000; ++i)
            answer += "&FVIH_coins=" + std::to_string(i);
        answer += "&SYNC_END";
        testsupport::LogCapture capture("SyncHandler", 5);
        SyncHandler::getInstance()->onAnswer(answer, "sync", true);
        return capture.text() + "coins=" + SyncHandler::getField("coins").getText() + "\n";
    });
    const std::vector<std::string> lines = onlinetest::messages(log, "SyncHandler");
    std::size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    EXPECT_LT(longest, 500u);
    // The 100000 pieces would give at least as many lines if each were logged. The bound leaves
    // some room, so that a new line or two does not break the test.
    EXPECT_LT(lines.size(), 120u);
    EXPECT_NE(log.find("coins=99999\n"), std::string::npos) << "the last piece counts";
    EXPECT_NE(log.find("Field <900000 bytes> is not registered"), std::string::npos);
    EXPECT_NE(log.find("Ignore changed field key=gems value=<5000 bytes>"), std::string::npos);
    EXPECT_NE(log.find("more lines of this answer are not shown"), std::string::npos);
}

namespace {

// What answers keep in the store: keys of their own (those of the install
// identity aside), and the bytes of every answer and field record.
struct Kept {
    std::size_t ownKeys = 0;
    std::size_t bytes = 0;
};

// Reads the store itself and not the handler's own count, so a mistake in the handler's
// bookkeeping cannot hide. The identity is left out of the key count but its bytes are added to
// the total.
Kept keptByAnswers()
{
    Kept kept;
    zel::Preferences::forEachWithPrefix("__synchandler__answer__", [&kept](const zel::String& key,
                                                                           const zel::String& value) {
        if (key != "__synchandler__answer__installId" && key != "__synchandler__answer__installChk")
            ++kept.ownKeys;
        kept.bytes += zel::Preferences::recordSize(key, value);
    });
    zel::Preferences::forEachWithPrefix("__synchandler__field__", [&kept](const zel::String& key,
                                                                          const zel::String& value) {
        kept.bytes += zel::Preferences::recordSize(key, value);
    });
    return kept;
}

} // namespace

// Each answer may name 64 keys of its own; together they may not fill the
// store, which the next start could then not read. Keys already there still
// take new values.
TEST_F(SyncTest, AnswersTogetherStoreABoundedAmount)
{
    const std::string log = run([] {
        SyncHandler::registerField("coins", 2, 1);
        SyncHandler* handler = SyncHandler::getInstance();
        testsupport::LogCapture capture("SyncHandler", 3);
        for (int round = 0; round < 20; ++round) {
            std::string answer = "SYNC_START&installId=i-" + std::to_string(round) + "&FVIH_coins=" +
                                 std::to_string(round);
            // The first round fills the store: SYNC_START and 63 keys make 64. Their values take
            // 63 * 16384 = 1032192 bytes, which stays under 1048576, so it is the number of keys
            // that stops the later rounds. installId and coins already exist or have their own
            // room and go on to take the values of round 19.
            for (int k = 0; k < 63; ++k)
                answer += "&k" + std::to_string(round) + "_" + std::to_string(k) + "=" + std::string(16384, 'v');
            handler->onAnswer(answer + "&SYNC_END", "sync", true);
        }
        // k0_0 is stored already, so the limit on keys does not apply to it. Its new value of 2
        // MiB is refused for its bytes alone, which brings out the second log line.
        handler->onAnswer("SYNC_START&k0_0=" + std::string(2u << 20, 'x') + "&SYNC_END", "sync", true);
        return capture.text() + "keys " + std::to_string(keptByAnswers().ownKeys) + " installId " +
               zel::Preferences::get("__synchandler__answer__installId", "").getText() + " coins " +
               SyncHandler::getField("coins").getText() + "\n";
    });
    EXPECT_NE(log.find("keys 64 installId i-19 coins 19\n"), std::string::npos) << log;
    EXPECT_NE(log.find("The store holds 64 answer keys: new keys are ignored"), std::string::npos) << log;
    EXPECT_NE(log.find("Answers may keep 1048576 bytes in the store: larger values are ignored"), std::string::npos)
        << log;
    // Measures the file on disk as well. The extra 4096 bytes leave room for the records that
    // answers do not write, such as the start dates and counters.
    const std::size_t stored = testsupport::readFile(folder / "user/Vorn/prefs.dat").size();
    EXPECT_LT(stored, SyncHandler::maxStoredAnswerBytes + 4096);
}

// installId and installChk, which every request sends back, have room of
// their own: however full earlier answers left the store, or the answer
// itself made it, the next request carries the identity the answer gave,
// while everything else stays within its bounds after every answer.
TEST_F(SyncTest, TheInstallIdentityAlwaysHasRoom)
{
    serve(okAnswer);
    const std::string secret = "chk-s3cr3t";
    const std::string identity = "&installId=i-7&installChk=" + secret;
    // Builds "&j0=v&j1=v" and so on: count pieces with numbered names, each with a value of the
    // given number of bytes.
    auto keys = [](const char* name, int count, std::size_t bytes) {
        std::string pieces;
        for (int i = 0; i < count; ++i)
            pieces += "&" + std::string(name) + std::to_string(i) + "=" + std::string(bytes, 'v');
        return pieces;
    };
    // Values of 512 KiB, 256 KiB and so on down to a byte: what is left of
    // the store's bytes is smaller than any record.
    std::string halving;
    // The values add up to 1048575 bytes, so with their keys they cannot all fit. A value that is
    // too large is refused and the smaller ones after it fill the gap. Twenty names stay well
    // below the 64 keys, so the bytes are what runs out.
    for (int bit = 19; bit >= 0; --bit)
        halving += "&h" + std::to_string(bit) + "=" + std::string(std::size_t(1) << bit, 'v');
    // An ordinary key that arrives when the store is full. It has to be refused in the same answer
    // in which the identity is accepted, which shows that the room is kept for the identity alone.
    const std::string late = "&late=" + std::string(100, 'v');
    struct Case {
        const char* title;
        // An installId a store kept before its room was bounded.
        std::size_t oldInstallId;
        std::vector<std::string> answers;
        const char* sent;
        const char* said;
    };
    // In the second case the first answer leaves 42 keys, its 40 and the two markers; the next
    // adds 22 of its 40 and reaches 64. In the fourth, an installId of 1000 bytes needs 1042 with
    // its key and overhead, past its 1024, so i-7 stays while the short new installChk is taken.
    // In the last, the 600000 bytes kept from before count in the total, so the 63 values no
    // longer all fit.
    const Case cases[] = {
        {"one answer of 64 keys and more before it", 0, {keys("j", 70, 1) + late + identity},
         "installId=i-7 installChk=chk-s3cr3t", "More than 64 answer keys: the rest is ignored"},
        {"64 keys across answers before it", 0, {keys("a", 40, 1), keys("b", 40, 1), late + identity},
         "installId=i-7 installChk=chk-s3cr3t", "The store holds 64 answer keys: new keys are ignored"},
        {"the bytes filled before it", 0, {halving, late + identity}, "installId=i-7 installChk=chk-s3cr3t",
         "Answers may keep 1048576 bytes in the store: larger values are ignored"},
        {"a value past its room", 0, {identity, "&installId=" + std::string(1000, 'x') + "&installChk=c-8"},
         "installId=i-7 installChk=c-8",
         "installId and installChk may keep 1024 bytes each in the store: larger values are ignored"},
        {"a large one kept from before", 600000, {keys("k", 63, 16384), identity},
         "installId=i-7 installChk=chk-s3cr3t",
         "Answers may keep 1048576 bytes in the store: larger values are ignored"},
    };
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(folder / "user");
        const std::string log = run([&c] {
            // Written straight to the preferences, because the handler would refuse a value of
            // this size from an answer.
            if (c.oldInstallId > 0)
                zel::Preferences::set("__synchandler__answer__installId",
                                      zel::String(std::string(c.oldInstallId, 'o')));
            SyncHandler* handler = SyncHandler::getInstance();
            testsupport::LogCapture capture("SyncHandler", 5);
            std::string over;
            for (const std::string& answer : c.answers) {
                handler->onAnswer("SYNC_START" + answer + "&SYNC_END", "sync", true);
                // Checked after each answer and not just at the end, since a store over its bounds
                // for a moment could already have been saved that way.
                const Kept kept = keptByAnswers();
                if (kept.ownKeys > std::size_t(SyncHandler::maxStoredAnswerKeys) ||
                    kept.bytes > SyncHandler::maxStoredAnswerBytes)
                    over += "over: " + std::to_string(kept.ownKeys) + " keys, " + std::to_string(kept.bytes) +
                            " bytes\n";
            }
            SyncHandler::enable(true);
            SyncHandler::syncNow(-1);
            syncToEnd();
            return capture.text() + over + "late=" +
                   zel::Preferences::get("__synchandler__answer__late", "-").getText() + "\n";
        });
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        EXPECT_EQ(log.find("over:"), std::string::npos) << log;
        EXPECT_NE(log.find("late=-\n"), std::string::npos) << log;
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
        // The server is started once for all cases and goes on counting its requests. Each case
        // syncs once, so the counter rises by one with each.
        const std::vector<std::string> sent = parameters(recorded(++requests));
        ASSERT_GT(sent.size(), 2u);
        EXPECT_EQ(sent[1] + " " + sent[2], c.sent);
    }
}

// An answer's control and high bytes arrive as blanks, and its reader takes
// everything up to the next "&" into a value: however the install check is
// written, no line of the exchange or of the next one shows any of it, and
// the next request carries it back whole.
TEST_F(SyncTest, NoLineShowsTheInstallCheckHoweverTheAnswerWritesIt)
{
    serve(okAnswer);
    struct Case {
        const char* title;
        std::string answer;
        const char* sent;
    };
    // The blank and the tab both reach the request as "+", and the byte C3 turns into a blank too,
    // while the semicolon after it stays and is sent as %3B. Text that stopped hiding the value at
    // such a character would show the part with SECRET in it. In the fourth case the second
    // installChk stands after SYNC_END and ends the text without an "&"; it is still read and
    // replaces the first.
    const Case cases[] = {
        {"a blank", "\r\nSYNC_START&installChk=NEW NEWSECRET99&SYNC_END", "installChk=NEW+NEWSECRET99"},
        {"a tab", "\r\nSYNC_START&installChk=NEW\tNEWSECRET99&SYNC_END", "installChk=NEW+NEWSECRET99"},
        {"a high byte and a semicolon", "\r\nSYNC_START&installChk=N\xC3;W NEWSECRET99&SYNC_END",
         "installChk=N+%3BW+NEWSECRET99"},
        {"twice, the last ending the text",
         "\r\nSYNC_START&installChk=a NEWSECRET99&SYNC_END&installChk=NEW NEWSECRET99", "installChk=NEW+NEWSECRET99"},
        {"in a header too",
         "X-Chk: installChk=NEW NEWSECRET99\r\n\r\nSYNC_START&installChk=NEW NEWSECRET99&SYNC_END",
         "installChk=NEW+NEWSECRET99"},
    };
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(folder / "user");
        // The answer starts right after the status line, so the texts above begin with the empty
        // line that ends the headers, or with a header and then that line.
        answerWith("HTTP/1.0 200 OK\r\n" + c.answer);
        const std::string log = run([] {
            testsupport::LogCapture capture("SyncHandler", 5);
            zel::Log::setTagMaxLevel("HTTPRequest", 5);
            SyncHandler::enable(true);
            SyncHandler::getInstance()->update();
            syncToEnd();
            // Called for the log line it writes, which names the restored key and must hide its
            // value like the others.
            SyncHandler::restoreAnswers("installChk");
            SyncHandler::syncNow(-1);
            syncToEnd();
            return capture.text();
        });
        EXPECT_NE(log.find("Store answer key=installChk value=<"), std::string::npos) << log;
        EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
        // Each case makes two requests: the first brings the install check, the second carries it
        // back. The latter is the one to read.
        requests += 2;
        const std::vector<std::string> sent = parameters(recorded(requests));
        ASSERT_GT(sent.size(), 2u);
        EXPECT_EQ(sent[2], c.sent);
    }
}

// A hostile server gives the secrets in the forms a search for them would
// have to know: padded with line ends or a blank, echoed in a link, percent-
// coded in lower case, hex-coded in a field, as a key, in a header, as short
// as four bytes and longer than 64, and, after a restart, replaced and echoed
// again in an answer that arrives a byte at a time. No line of any tag shows
// four bytes of any secret in any form (the restore identifiers and the next
// query's identity included), while the requests carry them whole.
TEST_F(SyncTest, NoLineShowsAnyFormOfASecret)
{
    using synctest::Coding;
    using synctest::coded;
    // The secrets contain "/" and "+", which percent-coding changes, so their coded form differs
    // from the plain one and a search for the plain text alone would miss it. Four characters is
    // also the shortest run the check at the end looks for.
    const std::string check = "Kz7/jMq+wLx";
    const std::string id = "Jq/Z";
    const std::string shortRestore = "Wj/k";
    std::string longRestore;
    // Eight times the 11 characters and a "-" make 96 bytes, the size the log line for restoreBy2
    // has to show.
    for (int i = 0; i < 8; ++i)
        longRestore += check + "-";
    const std::string newCheck = "Pk/+Jn";
    // The sizes expected below follow from this text. The check and its line end, which becomes
    // two blanks, are 13 bytes; the id with its leading blank is 5; the check used as a key is 11;
    // the hex value for coins decodes back to 11.
    serve("HTTP/1.0 200 OK\r\nX-Chk: " + check + "\r\n\r\nSYNC_START&installChk=" + check + "\r\n&installId= " + id +
              "&link=http://h/r?c=" + check + "&low=" + coded(check, Coding::percent, true) +
              "&FVXH_coins=" + coded(check, Coding::hex, true) + "&FVXX_note=" + coded(id, Coding::hex, false) + "&" +
              check + "=1&for=" + longRestore + "&by=" + shortRestore + "&SYNC_END",
          "answer,bytes");
    const std::string restored = run([&shortRestore, &longRestore] {
        testsupport::LogCapture capture("SyncHandler", 5);
        zel::Log::setDefaultMaxLevel(5);
        SyncHandler::registerField("coins", 0, 1);
        SyncHandler::enable(true);
        SyncHandler::restoreBy(shortRestore, longRestore, "", "", "");
        syncToEnd();
        return capture.text();
    });
    answerWith("HTTP/1.0 200 OK\r\n\r\nSYNC_START&installChk=" + newCheck + "\n&echo=" + check + "&id=" + id +
               "&SYNC_END");
    // The second port belongs to the second mode named in the call to serve, the one that sends
    // the answer a byte at a time. Secrets then arrive in fragments, and no line may show such a
    // fragment.
    const int bytesPort = server->port(1);
    const std::string restarted = run([bytesPort] {
        testsupport::LogCapture capture("SyncHandler", 5);
        zel::Log::setDefaultMaxLevel(5);
        SyncHandler::setServer("127.0.0.1", bytesPort);
        SyncHandler::registerField("coins", 0, 1);
        SyncHandler::enable(true);
        SyncHandler::getInstance()->update();
        syncToEnd();
        SyncHandler::restoreAnswers("installChk");
        return capture.text();
    });
    // Both runs are searched together, since a secret given in the first may come up in the
    // second, where the old check is echoed under another name.
    const std::string log = restored + restarted;
    for (const std::string& secret : {check, id, shortRestore, longRestore, newCheck})
        EXPECT_EQ(synctest::shownParts(log, secret), "") << secret << " in\n" << log;
    // The lines must still be there with sizes in place of the values. Without this, a log that
    // said nothing at all would pass the search above.
    for (const char* line :
         {"Query: /restore.php?ver=<1 byte>&installId=<0 bytes>&installChk=<0 bytes>&restoreBy1=<4 bytes>&"
          "restoreBy2=<96 bytes>&id3=<",
          "Store answer key=installChk value=<13 bytes>\n", "Store answer key=installId value=<5 bytes>\n",
          "Store answer key=<11 bytes> value=<1 byte>\n", "Store field key=coins value=<11 bytes>\n",
          "Field <4 bytes> is not registered\n", "Store field key=<4 bytes> value=<4 bytes>\n",
          "Query: /highscore_submit.php?ver=<1 byte>&installId=<5 bytes>&installChk=<13 bytes>&",
          "Store answer key=installChk value=<7 bytes>\n", "Restore answer key=installChk value=<7 bytes>\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    const std::vector<std::string> first = parameters(recorded(1));
    EXPECT_NE(std::find(first.begin(), first.end(), "restoreBy2=" + enc(longRestore)), first.end());
    const std::vector<std::string> second = parameters(recorded(2));
    ASSERT_GT(second.size(), 2u);
    // The identity goes back exactly as stored: the id with its leading blank and the check with
    // two trailing ones. Hiding values in the log must not trim or change what is sent.
    EXPECT_EQ(second[1], "installId=" + enc(" " + id));
    EXPECT_EQ(second[2], "installChk=" + enc(check + "  "));
    // Shows that lower-case hex decodes to the secret, so the coins value in the answer really was
    // one of its forms.
    EXPECT_EQ(SyncHandler::decodeFieldValue(0, coded(check, Coding::hex, true)), check);
}

// A secret of digits checks as a number: a peer that knows one (the install
// check an answer gave, a restore identifier a request carried) may echo it
// where an answer holds a number, the length it announces. No line of any
// tag shows four bytes of either.
TEST_F(SyncTest, NoLineShowsASecretOfDigits)
{
    const std::string check = "48217390561234";
    const std::string restore = "4821739056123456";
    const std::string body = "SYNC_START&SYNC_END";
    serve("HTTP/1.0 200 OK\r\n\r\nSYNC_START&installChk=" + check + "&SYNC_END");
    // Makes the function for one run: an ordinary sync if no identifier is given, a restore that
    // carries it otherwise. The three runs share the store, so the check given in the first is
    // known in the other two.
    const auto sync = [](const std::string& restoreBy) {
        return [restoreBy] {
            testsupport::LogCapture capture("SyncHandler", 5);
            zel::Log::setDefaultMaxLevel(5);
            SyncHandler::enable(true);
            if (restoreBy.empty())
                SyncHandler::getInstance()->update();
            else
                SyncHandler::restoreBy(restoreBy, "", "", "", "");
            syncToEnd();
            return capture.text();
        };
    };
    std::string log = run(sync(""));
    // The peer announces the install check as the length of a body of 19 bytes. The answer is then
    // incomplete, and the line reporting that would print the secret if it printed the number.
    answerWith("HTTP/1.0 200 OK\r\nContent-Length: " + check + "\r\n\r\n" + body);
    log += run(sync(""));
    // The length holds at most 15 digits.
    answerWith("HTTP/1.0 200 OK\r\nContent-Length: " + restore.substr(0, 15) + "\r\n\r\n" + body);
    log += run(sync(restore));
    for (const std::string& secret : {check, restore})
        EXPECT_EQ(synctest::shownParts(log, secret), "") << secret << " in\n" << log;
    // The body is 10 + 1 + 8 = 19 bytes long. The announced length is replaced by a fixed text, so
    // the line still explains the failure without its digits.
    for (const char* line : {"Store answer key=installChk value=<14 bytes>\n",
                             "Incomplete answer: the answer ended after 19 bytes, short of the length it announced "
                             "(<long number>)\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    // One request a run, so the third is the restore. It has to carry all 16 digits although the
    // log shows none of them.
    const std::vector<std::string> sent = parameters(recorded(3));
    EXPECT_NE(std::find(sent.begin(), sent.end(), "restoreBy1=" + restore), sent.end()) << recorded(3);
}

// An older store kept values of any size, and every request carried them
// whole (a 600 kB installId made a 600 kB request): each is dropped as a new
// answer's would be refused, with a line naming its key and not its value,
// while one that fits its room still goes.
TEST_F(SyncTest, StoredValuesPastTheirRoomAreDroppedNotSent)
{
    serve(okAnswer);
    struct Case {
        const char* key;
        std::size_t bytes;
        const char* parameter;
        bool dropped;
    };
    // Fields together have the 1 MiB less the identity's 2 KiB; a record
    // takes its key, its value and ten bytes.
    const Case cases[] = {
        {"__synchandler__answer__installId", 600000, "installId=", true},
        {"__synchandler__answer__installChk", 1024 - 43, "installChk=", false},
        {"__synchandler__internal__firststart", 300, "fst=", true},
        {"__synchandler__internal__usagetime", 300, "uti=", true},
        {"__synchandler__field__big1", 700000, "FVAH_big1=", false},
        {"__synchandler__field__big2", 400000, "FVAH_big2=", true},
        {"__synchandler__field__gameCenterName", 600000, "FVXN_gameCenterName=", true},
    };
    const std::string log = run([&cases] {
        // The values are stored before the handler is enabled, as an older store would have them
        // when the program starts.
        for (const Case& c : cases)
            zel::Preferences::set(c.key, zel::String(std::string(c.bytes, 'v')));
        SyncHandler::registerField("big1", 1, 1);
        SyncHandler::registerField("big2", 1, 1);
        testsupport::LogCapture capture("SyncHandler", 3);
        SyncHandler::enable(true);
        SyncHandler::getInstance()->update();
        syncToEnd();
        std::string kept;
        for (const Case& c : cases) {
            zel::String value;
            kept += std::string(c.key) + (zel::Preferences::find(c.key, value) ? " kept\n" : " gone\n");
        }
        return capture.text() + kept;
    });
    // Every value is made of the letter v, so one search covers them all. The message is cut to
    // 2000 characters because a failing log could hold hundreds of thousands.
    EXPECT_EQ(log.find("vvvv"), std::string::npos) << log.substr(0, 2000);
    const std::vector<std::string> sent = parameters(recorded(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A dropped value has to be named in the log and gone from the store; a kept one must have
        // no such line and still be there.
        EXPECT_EQ(log.find(std::string("Dropped ") + c.key + ":") != std::string::npos, c.dropped) << log;
        EXPECT_NE(log.find(std::string(c.key) + (c.dropped ? " gone\n" : " kept\n")), std::string::npos) << log;
        // A dropped value leaves its parameter in the request with nothing after the "=", while a
        // kept one is sent whole. Either must appear exactly once.
        const std::string whole = c.parameter + (c.dropped ? std::string() : std::string(c.bytes, 'v'));
        EXPECT_EQ(std::count(sent.begin(), sent.end(), whole), 1);
    }
}

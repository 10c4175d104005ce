/*
 * Checks how AdHandler chooses advertisers by their stored chances, when it rotates and shows
 * them, and what it does with a server's configuration answer. The SyncTest cases pass a function
 * to run() and compare the text it returns, while serve() sets the server's answer and recorded()
 * gives the request sent. A handler is driven by update() and a fake tick count, but the server,
 * the current advertiser and the flags belong to the class and are reached through static calls
 * and adState(). setServer() must come before connect(), since without a server no request is
 * made.
 */
#include "online/AdHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OnlineTestSupport.h"
#include "SyncTestSupport.h"
#include "loop/LoopTestSupport.h"
#include "loop/StatesMachine.h"
#include "online/AdHandlerTestAccess.h"
#include "online/HTTPRequest.h"
#include "platform/Preferences.h"
#include "platform/System.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using synctest::join;
using synctest::SyncTest;
using zel::AdHandler;

// Updates the handler until its configuration request is done with.
void untilAnswered(AdHandler& handler)
{
    // update() is what moves the request on, so it is called before each look. A failed request
    // ends as null too, and with no request running this is done after the first update.
    onlinetest::updateUntil([&handler] {
        handler.update();
        return handler.getRequest() == nullptr;
    });
}

// A state whose yes/no query the test sets.
class AskedState : public looptest::TraceState {
public:
    explicit AskedState(const char* name) : TraceState(name, 0, nullptr) {}
    bool query() override { return answer; }
    bool answer = true;
};

void setPreference(const char* key, const char* value)
{
    zel::Preferences::set(key, value);
}

std::string ranges(const AdHandler& handler)
{
    // One line per advertiser in list order, such as "iad off -1..-1". A range whose end lies
    // below its start, like 3..2, is empty and holds no value to draw.
    std::string text;
    for (const AdHandler::AdvertiserEntry& entry : handler.getAdvertisers())
        text += entry.name.getText() + (entry.available ? " " : " off ") + std::to_string(entry.rangeLow) + ".." +
                std::to_string(entry.rangeHigh) + "\n";
    return text;
}

// Every draw of many lands in the range the chances give its advertiser.
TEST_F(SyncTest, AdvertisersAreDrawnByTheirChancesNegativeOnesIncluded)
{
    // A range starts at the sum of the chances before it and ends at start plus chance minus one.
    // With 5, -3 and 4 the starts are 0, 5 and 2, so mobfox gets 2..5 and overlaps admob's 0..4.
    // The draw goes from 0 to 5 and the earlier advertiser wins an overlap: 0 to 4 give admob,
    // only 5 gives mobfox.
    struct Case {
        std::vector<std::pair<const char*, const char*>> chances;
        std::string ranges;
        // The advertiser each draw value must choose, from 0 to the top.
        std::vector<std::string> byValue;
    };
    const std::vector<Case> cases = {
        {{{"admob", "3"}, {"iad", "0"}, {"mobfox", "2"}},
         "admob 0..2\niad 3..2\nmobfox 3..4\n",
         {"admob", "admob", "admob", "mobfox", "mobfox"}},
        {{{"admob", "5"}, {"iad", "-3"}, {"mobfox", "4"}},
         "admob 0..4\niad 5..1\nmobfox 2..5\n",
         {"admob", "admob", "admob", "admob", "admob", "mobfox"}},
    };
    for (const Case& c : cases) {
        const std::string result = run([&c] {
            AdHandler handler;
            onlinetest::adState().bannersEnabled = true;
            for (const auto& [name, chance] : c.chances) {
                handler.addAdvertiser(name);
                setPreference((std::string("__advertiser_") + name).c_str(), chance);
            }
            testsupport::LogCapture log("AdHandler", 5);
            std::set<int> seen;
            std::string wrong;
            // Every value has to turn up. With six equally likely ones, a given value is missed by
            // 200 draws with a probability of (5/6)^200, about 1.5e-16.
            for (int i = 0; i < 200; ++i)
                AdHandler::chooseAdvertiser();
            for (const std::string& line : onlinetest::messages(log.text(), "AdHandler")) {
                const std::string prefix = "Choose advertiser ";
                if (line.rfind(prefix, 0) != 0)
                    continue;
                const std::string name = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
                const int value = std::stoi(line.substr(line.rfind(' ') + 1));
                seen.insert(value);
                if (value < 0 || value >= static_cast<int>(c.byValue.size()) || c.byValue[value] != name)
                    wrong += line + "\n";
            }
            return ranges(handler) + "values " + std::to_string(seen.size()) + "\n" + wrong;
        });
        EXPECT_EQ(result, c.ranges + "values " + std::to_string(c.byValue.size()) + "\n");
    }
}

// With all chances 0, each advertiser not marked broken gets a chance of 1, which is written back
// to the store; a broken one keeps 0 and the range -1..-1. With iad broken, mobfox moves up to
// 1..1. If all are broken nothing can be chosen: setAdvertiser() reports success=0, the banner
// stays and the rotation request is dropped.
TEST_F(SyncTest, WithoutPositiveChancesEveryUnbrokenAdvertiserGetsOneChance)
{
    struct Case {
        const char* broken;
        std::string expected;
    };
    const Case cases[] = {
        {"", "admob 0..0\niad 1..1\nmobfox 2..2\nstored 1 1 1\n"},
        {"iad", "admob 0..0\niad off -1..-1\nmobfox 1..1\nstored 1 0 1\n"},
        {"admob iad mobfox",
         "admob off -1..-1\niad off -1..-1\nmobfox off -1..-1\nstored 0 0 0\n"
         "setAdvertiser (success=0)\nsetAdvertiser (success=0)\nkept admob_468x60, rotation cleared\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run([&c] {
                      AdHandler handler;
                      onlinetest::adState().bannersEnabled = true;
                      // Gives the third case a current banner that the failed choice must keep. It
                      // runs before the log is captured, so its own line does not count.
                      AdHandler::setAdvertiser("admob_468x60", 1, 2);
                      onlinetest::adState().rotationRequested = true;
                      for (const char* name : {"admob", "iad", "mobfox"}) {
                          handler.addAdvertiser(name);
                          setPreference((std::string("__advertiser_") + name).c_str(), "0");
                          if (std::string(c.broken).find(name) != std::string::npos)
                              setPreference((std::string("__advertiserbroken_") + name).c_str(), "1");
                      }
                      testsupport::LogCapture log("AdHandler", 5);
                      AdHandler::chooseAdvertiser();
                      std::string text = ranges(handler) + "stored";
                      for (const char* name : {"admob", "iad", "mobfox"})
                          text += " " + zel::Preferences::get(std::string("__advertiser_") + name, "").getText();
                      text += "\n";
                      // mobfox is available in the first two cases, where the draw is random and
                      // the log can differ from run to run. Only the case with nothing to choose
                      // goes on to compare the log.
                      if (handler.getAdvertisers()[2].available)
                          return text;
                      for (const std::string& line : onlinetest::messages(log.text(), "AdHandler"))
                          if (line.rfind("setAdvertiser", 0) == 0)
                              text += line + "\n";
                      return text + "kept " + onlinetest::adState().currentBanner.getText() +
                             (onlinetest::adState().rotationRequested ? "" : ", rotation cleared") + "\n";
                  }),
                  c.expected)
            << c.broken;
    }
}

// The word "shown" only says that the pending flag is clear. The ticks stand 74999 ms past the
// handler's creation at the first update and 75000 at the second, and only the second request is
// still pending afterwards.
TEST_F(SyncTest, TheFullscreenBannerWaitsSeventyFiveSecondsAndRetriesUntilShown)
{
    EXPECT_EQ(run([] {
                  AskedState state("Asked");
                  zel::StatesMachine::changeState(&state, false);
                  AdHandler handler;
                  handler.addFullscreenAdvertiser("chartboost");
                  // A single advertiser with the chance 1 leaves 0 as the only draw, so the
                  // expected log is fixed.
                  setPreference("__fullscreenadvertiser_chartboost", "1");
                  testsupport::LogCapture log("AdHandler", 5);
                  std::string seen;
                  AdHandler::requestFullscreenBanner();
                  looptest::fakeTicks() += 74999;
                  handler.update();
                  seen += onlinetest::adState().fullscreenPending ? "pending " : "shown ";
                  AdHandler::requestFullscreenBanner();
                  looptest::fakeTicks() += 1;
                  handler.update();
                  seen += onlinetest::adState().fullscreenPending ? "pending " : "shown ";
                  state.answer = false;
                  handler.update();
                  seen += AdHandler::showFullscreenBanner("") ? "true\n" : "false\n";
                  return seen + join(onlinetest::messages(log.text(), "AdHandler"));
              }),
              "shown pending false\nShow fullscreen banner\nShow fullscreen banner\n"
              "Fullscreenadvertiser chartboost with chance 1\nchoose fullscreenadvertiser chartboost with random 0\n"
              "showFullscreenBanner chartboost\n");
}

// At 45000 ms exactly the timer runs on, one millisecond later it is back at 0. The 15000 after
// the disabling still belongs to that run; 500 ms later the timer reads 0 although only 15500 ms
// have passed, so this restart comes from the new choice and not from the interval.
TEST_F(SyncTest, TheUpdateDropsAnAdvertiserDisabledAtStartAndRotatesStrictlyAfterFortyFiveSeconds)
{
    EXPECT_EQ(run([] {
                  AdHandler handler;
                  onlinetest::adState().bannersEnabled = true;
                  handler.addAdvertiser("admob");
                  setPreference("__advertiser_admob", "1");
                  AdHandler::setAdvertiser("admob", AdHandler::defaultPosition, AdHandler::defaultPosition);
                  std::string seen;
                  auto timer = [&handler, &seen] {
                      seen += std::to_string(handler.getAdvertiserTimer().getMilliseconds()) + " ";
                  };
                  looptest::fakeTicks() += 45000;
                  handler.update();
                  timer();
                  looptest::fakeTicks() += 1;
                  handler.update();
                  timer();
                  // Being disabled sets admob's chance to 0. That leaves no positive chance, so
                  // the next choice gives the only advertiser one chance again, draws 0 and stores
                  // the 1 that ends the expected text.
                  setPreference("__advertiser_appstart_disabled_admob", "1");
                  testsupport::LogCapture log("AdHandler", 5);
                  looptest::fakeTicks() += 15000;
                  handler.update();
                  timer();
                  looptest::fakeTicks() += 500;
                  handler.update();
                  timer();
                  return seen + "\n" + join(onlinetest::messages(log.text(), "AdHandler")) +
                         zel::Preferences::get("__advertiser_admob", "").getText();
              }),
              "45000 0 15000 0 \nadmob was previously disabled\nsetAdvertiserChance admob to 0\n"
              "Detected that admob ran out of banners\nAdvertiser admob with chance 0\n"
              "Choose advertiser admob with random 0\nsetAdvertiser (success=1)\nsetAd admob_320x50 (-364,-90)\n1");
}

TEST_F(SyncTest, NetworkViewsLogTheirFirstShowAndLaterShows)
{
    EXPECT_EQ(run([] {
                  AdHandler handler;
                  testsupport::LogCapture log("AdHandler", 5);
                  // The first start of Mobclix creates a view, a repeated one logs nothing and one
                  // after a deinit logs "show". iAd differs: after deinitAll() its next start
                  // creates a view again.
                  AdHandler::initMobclix();
                  AdHandler::initMobclix();
                  AdHandler::deinitMobclix();
                  AdHandler::initMobclix();
                  AdHandler::initTapjoy();
                  AdHandler::deinitTapjoy();
                  looptest::fakeTicks() += 5000;
                  AdHandler::initTapjoy();
                  // Taken right after the second Tapjoy start: it reads 0 although 5000 ms have
                  // passed since the first one.
                  const std::uint32_t rotation = handler.getRotationTimer().getMilliseconds();
                  AdHandler::initiAd();
                  AdHandler::deinitAll();
                  AdHandler::initiAd();
                  return join(onlinetest::messages(log.text(), "AdHandler")) + "rotation " + std::to_string(rotation) +
                         " states " + std::to_string(onlinetest::adState().mobclixState) + std::to_string(onlinetest::adState().tapjoyState) +
                         std::to_string(onlinetest::adState().adMobState);
              }),
              "initMobclix creates view\ndeinitMobclix\ninitMobclix show\ninitTapjoy\ninitiAd creates view\n"
              "deinitiAd\ndeinitMobclix\ninitiAd creates view\nrotation 0 states 110");
}

// Watches a folder for files renamed into place under one name.
class Rewrites {
public:
    Rewrites(const std::string& folder, std::string name) : name(std::move(name))
    {
        // Non-blocking, so that read() fails once the queue is empty and ends the loop in count();
        // otherwise count() would wait for another event.
        handle = ::inotify_init1(IN_NONBLOCK);
        ::inotify_add_watch(handle, folder.c_str(), IN_MOVED_TO);
    }
    ~Rewrites() { ::close(handle); }
    // Reading takes the events out of the queue, so a call counts only the renames since the call
    // before. That is how the test tells the rewrite of connect() from that of the answer.
    int count()
    {
        int found = 0;
        // The events are read in place, so the buffer needs the alignment of the struct.
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n = ::read(handle, buffer, sizeof buffer); n > 0; n = ::read(handle, buffer, sizeof buffer)) {
            for (char* at = buffer; at < buffer + n;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && name == event->name)
                    ++found;
                // Events differ in size: the next one begins after the fixed part and len bytes of
                // name, padding included.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return found;
    }

private:
    int handle = -1;
    std::string name;
};

// The answer carries several edge cases: a record with the number 10, a chance with leading zeros,
// an address with a second equals sign, rot given twice and an id without a chance. All of it must
// reach the preferences file in one rewrite, and showing the url3 banner must not start the
// launcher.
TEST_F(SyncTest, AConfigurationAnswerIsStoredWithOneRewriteAndItsAddressIsNeverOpened)
{
    serve("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nadvanswer adv0id=iad adv0ch=3 adv5id=admob adv5ch=0 "
          "adv10id=tapjoy adv10ch=9 fsa2id=url3 fsa2ch=4 fsa2url=http://ads.example/x=y fsa0id=tapjoy fsa0ch=007 "
          "rot=30 rot=0 adv1id=mobfox\n");
    const std::string marker = folder / "opened";
    const std::string launcher = folder / "launcher.sh";
    testsupport::writeFile(launcher, "#!/bin/sh\ntouch '" + marker + "'\n");
    ::chmod(launcher.c_str(), 0755);
    testsupport::ScopedEnv urlLauncher("ZEL_URL_LAUNCHER", launcher.c_str());
    const int port = server->port();
    const std::string user = folder / "user/Vorn";
    EXPECT_EQ(run([port, user] {
                  AdHandler::setServer("127.0.0.1", port);
                  AdHandler handler;
                  onlinetest::adState().bannersEnabled = true;
                  zel::Preferences::get("", "");
                  Rewrites rewrites(user, "prefs.dat");
                  AdHandler::connect();
                  std::string seen = "connect " + std::to_string(rewrites.count());
                  untilAnswered(handler);
                  seen += ", answer " + std::to_string(rewrites.count());
                  looptest::fakeTicks() += 75000;
                  handler.addFullscreenAdvertiser("url3");
                  AdHandler::showFullscreenBanner("url3");
                  return seen;
              }),
              "connect 1, answer 1");
    EXPECT_FALSE(testsupport::pathExists(marker)) << "the banner's address was opened";
    const std::vector<std::string> sent = synctest::parameters(recorded(1));
    EXPECT_EQ(recorded(1).rfind("GET /getadv.php?ouid=win-", 0), 0u) << recorded(1);
    // The first parameter is the ouid, of which only the prefix is checked above; it and the last
    // one are left out of the comparison.
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 1, sent.end() - 1),
              (std::vector<std::string>{"iphone=0", "ipad=0", "coc=" + zel::HTTPRequest::encodeFormText(zel::System::getCountry()).getText(),
                                        "app=vorn", "ver=" + zel::HTTPRequest::encodeFormText(zel::System::getAppVersion()).getText(),
                                        "lad=-", "cci=0", "cca=0", "ccmf=0", "ccmc=0"}));
    // iad has its 3 and is marked unbroken, while admob's chance of 0 marks it broken. The 9 of
    // adv10 is not stored for tapjoy, 007 is stored as 7, and of rot=30 and rot=0 the later one
    // counts. The address of url3 ends before its second equals sign.
    EXPECT_EQ(prefs(), "__advertiser_admob=0\n"
                       "__advertiser_iad=3\n"
                       "__advertiser_mobclix=1\n"
                       "__advertiser_mobfox=1\n"
                       "__advertiser_tapjoy=1\n"
                       "__advertiserautorotation=0\n"
                       "__advertiserbroken_admob=1\n"
                       "__advertiserbroken_iad=0\n"
                       "__fullscreenadvertiser_appstart_disabled_url3=0\n"
                       "__fullscreenadvertiser_chartboost=1\n"
                       "__fullscreenadvertiser_iad=1\n"
                       "__fullscreenadvertiser_mobclix=1\n"
                       "__fullscreenadvertiser_tapjoy=7\n"
                       "__fullscreenadvertiser_url0=0\n"
                       "__fullscreenadvertiser_url1=0\n"
                       "__fullscreenadvertiser_url2=0\n"
                       "__fullscreenadvertiser_url3=4\n"
                       "__fullscreenadvertiser_url4=0\n"
                       "__fullscreenadvertiser_url5=0\n"
                       "__fullscreenadvertiser_url6=0\n"
                       "__fullscreenadvertiser_url7=0\n"
                       "__fullscreenadvertiser_url8=0\n"
                       "__fullscreenadvertiser_url9=0\n"
                       "__fullscreenadvertiserbroken_tapjoy=0\n"
                       "__fullscreenadvertiserbroken_url3=0\n"
                       "__fullscreenadvertiserurl_tapjoy=\n"
                       "__fullscreenadvertiserurl_url3=http://ads.example/x\n");
}

// The marker must match in case, so the capital form is refused and iad keeps its 5. connect()
// without a server logs a line and leaves the handler without a request.
TEST_F(SyncTest, AnAnswerWithoutItsMarkerChangesNothingAndNoServerMeansNoRequest)
{
    EXPECT_EQ(run([] {
                  AdHandler handler;
                  testsupport::LogCapture log("AdHandler", 3);
                  AdHandler::parseAnswerText("ADVANSWER adv0id=iad adv0ch=3");
                  AdHandler::connect();
                  return join(onlinetest::messages(log.text(), "AdHandler")) +
                         zel::Preferences::get("__advertiser_iad", "-").getText() +
                         (handler.getRequest() ? " request" : " no request");
              }),
              "Server answer did not contain 'advanswer'\nNo advertising server is set: nothing is sent\n5 no request");
}

// Chances from an answer may be as large as an int holds: their sum must not
// overflow, and the draw still chooses.
TEST_F(SyncTest, ChancesAsLargeAsAnIntAreSummedWithoutOverflow)
{
    EXPECT_EQ(run([] {
                  AdHandler handler;
                  onlinetest::adState().bannersEnabled = true;
                  // The running sum stops at 2147483647. admob's range ends one below it; iad and
                  // mobfox both start and end there.
                  for (const char* name : {"admob", "iad", "mobfox"}) {
                      handler.addAdvertiser(name);
                      setPreference((std::string("__advertiser_") + name).c_str(), "2147483647");
                  }
                  // Which advertiser comes out is random, so the result is compared only up to the
                  // word "chosen".
                  AdHandler::chooseAdvertiser();
                  return ranges(handler) + "chosen " + onlinetest::adState().currentAdvertiser.getText();
              }).rfind("admob 0..2147483646\niad 2147483647..2147483647\nmobfox 2147483647..2147483647\nchosen ", 0),
              0u);
}

// The configuration request against a server that never answers, driven by
// the handler's own update a 16 ms frame at a time: the frames go on, the
// first try ends at 30 seconds, and the request at its 60.
TEST_F(SyncTest, ASilentServerHoldsNoFrameOfTheConfigurationRequest)
{
    serve("", "silent");
    const int port = server->port();
    EXPECT_EQ(run([this, port] {
                  AdHandler::setServer("127.0.0.1", port);
                  AdHandler handler;
                  onlinetest::adState().bannersEnabled = true;
                  testsupport::LogCapture log("HTTPRequest", 4);
                  AdHandler::connect();
                  int frames = 0;
                  // Updates before it moves the time, so the first frame runs at the tick of
                  // connect().
                  auto frame = [&handler, &frames] {
                      handler.update();
                      ++frames;
                      looptest::fakeTicks() += 16;
                  };
                  frame();
                  // Waits in real time for the request to reach the server. The fake ticks stand
                  // still and these updates are not counted, so the number of frames does not
                  // depend on the speed of the machine.
                  onlinetest::updateUntil([this, &handler] {
                      handler.update();
                      return wasRecorded(1);
                  });
                  // The limit ends the test if the request never does. The expected 3753 frames of
                  // 16 ms make 60048 ms, just over the 60 seconds; the second try starts after 30
                  // seconds and the total timeout comes before a third.
                  while (handler.getRequest() && frames < 10000)
                      frame();
                  std::string seen = std::to_string(frames);
                  for (const std::string& line : onlinetest::messages(log.text(), "HTTPRequest"))
                      if (line.find("Try ") == 0 || line.find("timeout") != std::string::npos)
                          seen += "\n" + line;
                  return seen + "\n" + zel::Preferences::get("__advertiser_iad", "-").getText();
              }),
              "3753\nTry 1 of 4 to 127.0.0.1 started\nConnection timeout\nTry 2 of 4 to 127.0.0.1 started\n"
              "Total timeout failure\n5");
}

// An answer with the status 500 is dropped whole, though its body is well formed, so iad keeps 5.
// In an accepted answer only the oversized fields are dropped: the name of 100 bytes makes no new
// key, while tapjoy's chance of 2 is stored although its address, 3007 bytes long, is left empty.
TEST_F(SyncTest, AnErrorStatusOrOversizedRecordsStoreNothingOfThem)
{
    serve("HTTP/1.0 500 Internal Server Error\r\n\r\nadvanswer adv0id=iad adv0ch=3");
    const int port = server->port();
    const std::string log = run([port] {
        AdHandler::setServer("127.0.0.1", port);
        AdHandler handler;
        onlinetest::adState().bannersEnabled = true;
        testsupport::LogCapture capture("AdHandler", 3);
        AdHandler::connect();
        untilAnswered(handler);
        AdHandler::parseAnswerText("advanswer adv0id=" + std::string(100, 'n') + " adv0ch=3 fsa0id=tapjoy fsa0ch=2 "
                                   "fsa0url=http://" + std::string(3000, 'u'));
        // Five banner keys are expected, so the long name added none. The final underscore of the
        // prefix keeps the keys of the broken flags out of the count.
        std::size_t advertisers = 0;
        zel::Preferences::forEachWithPrefix("__advertiser_", [&advertisers](const zel::String&, const zel::String&) {
            ++advertisers;
        });
        return capture.text() + "iad " + zel::Preferences::get("__advertiser_iad", "-").getText() + ", tapjoy " +
               zel::Preferences::get("__fullscreenadvertiser_tapjoy", "-").getText() + " '" +
               zel::Preferences::get("__fullscreenadvertiserurl_tapjoy", "-").getText() + "', " +
               std::to_string(advertisers) + " banner keys\n";
    });
    for (const char* line : {"An answer with the status 500 changes nothing",
                             "An advertiser name of 100 bytes is ignored",
                             "The address of tapjoy is longer than 2048 bytes: none is stored",
                             "iad 5, tapjoy 2 '', 5 banner keys\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
}

// An answer of 1 MiB of blanks after its marker is read token by token in
// place, where a list of its tokens took 80 times its size.
TEST_F(SyncTest, AConfigurationAnswerOfOneMebibyteNeedsAFewTimesItsSize)
{
    if (!onlinetest::HeapPeak::available())
        GTEST_SKIP() << "the heap is counted through the sanitizer's hooks";
    const std::string head = "HTTP/1.0 200 OK\r\n\r\nadvanswer adv0id=iad adv0ch=3";
    const std::size_t size = zel::HTTPRequest::answerLimit;
    // Headers, marker and blanks together come to exactly answerLimit bytes.
    serve(head + std::string(size - head.size(), ' '));
    const int port = server->port();
    const std::string peak = run([port] {
        AdHandler::setServer("127.0.0.1", port);
        AdHandler handler;
        onlinetest::adState().bannersEnabled = true;
        onlinetest::HeapPeak heap;
        heap.restart();
        AdHandler::connect();
        untilAnswered(handler);
        // The stored chance goes along with the peak: without it, an answer that was refused
        // unread could pass the memory limit unnoticed.
        return std::to_string(heap.bytes()) + " " + zel::Preferences::get("__advertiser_iad", "-").getText();
    });
    const std::size_t blank = peak.find(' ');
    ASSERT_NE(blank, std::string::npos) << peak;
    EXPECT_LT(std::stoull(peak.substr(0, blank)), 8 * size);
    EXPECT_EQ(peak.substr(blank + 1), "3") << "the answer was not read";
}

// Nothing here writes the names and counts the request carries from the
// store: whatever left one larger than an answer's network name may be loses
// it, with a line naming its key, and the request goes without it.
TEST_F(SyncTest, StoredValuesLongerThanANameAreDroppedNotSent)
{
    serve("HTTP/1.0 200 OK\r\n\r\nadvanswer");
    const int port = server->port();
    const std::string log = run([port] {
        // The limit is 64 bytes: 65 are dropped, 64 are still sent, and 300000 stand far beyond
        // it. The values are stored before the handler exists, so connect() finds them there.
        zel::Preferences::set("__last_advertiser", zel::String(std::string(65, 'n')));
        zel::Preferences::set("__count_iad_clicks", zel::String(std::string(64, '7')));
        zel::Preferences::set("__count_admob_clicks", zel::String(std::string(300000, '7')));
        AdHandler::setServer("127.0.0.1", port);
        AdHandler handler;
        onlinetest::adState().bannersEnabled = true;
        testsupport::LogCapture capture("AdHandler", 3);
        AdHandler::connect();
        untilAnswered(handler);
        return capture.text();
    });
    EXPECT_NE(log.find("Dropped __last_advertiser: "), std::string::npos) << log;
    EXPECT_NE(log.find("Dropped __count_admob_clicks: "), std::string::npos) << log;
    EXPECT_EQ(log.find("Dropped __count_iad_clicks"), std::string::npos) << log;
    EXPECT_EQ(log.find("nnnn"), std::string::npos) << log;
    EXPECT_EQ(log.find("7777"), std::string::npos) << log;
    const std::vector<std::string> sent = synctest::parameters(recorded(1));
    ASSERT_GT(sent.size(), 10u) << recorded(1).substr(0, 1000);
    // Places 6 to 8 are lad, cci and cca. A dropped name goes out as "-" and a dropped count as 0,
    // as if nothing had been stored.
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 6, sent.begin() + 9),
              (std::vector<std::string>{"lad=-", "cci=" + std::string(64, '7'), "cca=0"}));
}

// The advertising handler knows no secret, and its request carries none, but
// an answer may echo one a sync answer gave, in any form and in any field: no
// line at level 5 shows four bytes of it, while numbers and the networks the
// program knows still show.
TEST_F(SyncTest, NoAdvertisingLineShowsASecret)
{
    using synctest::Coding;
    using synctest::coded;
    const std::string secret = "Kz7/jMq+wLx";
    // The secret has 11 bytes. In hex it takes 22, with every byte percent-coded 33, and as form
    // text 15, since two of its characters grow to three bytes each: 9 + 2 * 3. These are the
    // sizes in the expected lines.
    serve("HTTP/1.0 200 OK\r\n\r\nadvanswer adv0id=" + secret + " adv0ch=" + coded(secret, Coding::hex, true) +
          " adv1id=" + coded(secret, Coding::percent, true) + " adv1ch=12 fsa0id=tapjoy fsa0ch=2 rot=" + secret +
          " fsa0url=http://h/r?c=" + secret + " fsa1id=" + coded(secret, Coding::form, false) + " fsa1ch=3\n");
    const int port = server->port();
    const std::string log = run([port] {
        zel::Log::setDefaultMaxLevel(5);
        testsupport::LogCapture capture("AdHandler", 5);
        AdHandler::setServer("127.0.0.1", port);
        AdHandler handler;
        onlinetest::adState().bannersEnabled = true;
        AdHandler::connect();
        untilAnswered(handler);
        return capture.text();
    });
    EXPECT_EQ(synctest::shownParts(log, secret), "") << log;
    for (const char* line : {"Advertiser <11 bytes> receives a chance of <22 bytes>\n",
                             "setAdvertiserChance <11 bytes> to <22 bytes>\n",
                             "Advertiser <33 bytes> receives a chance of 12\n",
                             "Fullscreen-Advertiser tapjoy receives a chance of 2\n",
                             "Fullscreen-Advertiser <15 bytes> receives a chance of 3\n",
                             "Auto advertiser rotation set to <11 bytes>\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    // Hiding concerns the log only: the store has the name in full. The chance was the hex form,
    // which begins with a 4 and a letter, so the number read from it is 4.
    EXPECT_NE(prefs().find("__advertiser_" + secret + "=4\n"), std::string::npos) << "the answer was not read";
}

// A chance or interval shows only where no identifier fits in it: a secret
// of digits, or one that starts with digits, shows as its size in every
// line, while a plain chance still shows. The number read from it, the
// chance the next choice reads back and the value each choice draws below
// it show only where they are as short, and never by their size.
TEST_F(SyncTest, AChanceShowsOnlyWhereNoIdentifierFitsInIt)
{
    struct Case {
        std::string chance;
        std::vector<std::string> lines;
    };
    // The 14 and 16 digits show as sizes where the text is logged and as "<long number>" where the
    // number read from it is. A text that only starts with digits is treated alike: the one of 12
    // bytes gives 4821, and even four digits are already too long to show.
    const std::vector<Case> cases = {
        {"12",
         {"Advertiser admob receives a chance of 12", "setAdvertiserChance admob to 12",
          "Fullscreen-Advertiser tapjoy receives a chance of 12", "setFullscreenAdvertiserChance tapjoy to 12",
          "Auto advertiser rotation set to 12", "Advertiser admob with chance 12"}},
        // An installChk, and a restore identifier, of digits only.
        {"48217390561234",
         {"Advertiser admob receives a chance of <14 bytes>", "setAdvertiserChance admob to <14 bytes>",
          "Fullscreen-Advertiser tapjoy receives a chance of <14 bytes>",
          "setFullscreenAdvertiserChance tapjoy to <14 bytes>", "Auto advertiser rotation set to <14 bytes>",
          "Advertiser admob with chance <long number>"}},
        {"4821739056123456",
         {"Advertiser admob receives a chance of <16 bytes>", "setAdvertiserChance admob to <16 bytes>",
          "Auto advertiser rotation set to <16 bytes>", "Advertiser admob with chance <long number>"}},
        {"4821ZqLd27Kx",
         {"Advertiser admob receives a chance of <12 bytes>", "setAdvertiserChance admob to <12 bytes>",
          "setFullscreenAdvertiserChance tapjoy to <12 bytes>", "Auto advertiser rotation set to <12 bytes>",
          "Advertiser admob with chance <long number>"}},
        {"739056123ZqKx",
         {"Advertiser admob receives a chance of <13 bytes>", "setAdvertiserChance admob to <13 bytes>",
          "setFullscreenAdvertiserChance tapjoy to <13 bytes>", "Advertiser admob with chance <long number>"}},
    };
    serve("");
    const int port = server->port();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chance);
        // Clears what the case before stored, so its chances do not carry over into this one.
        std::filesystem::remove_all(folder / "user");
        answerWith("HTTP/1.0 200 OK\r\n\r\nadvanswer adv0id=admob adv0ch=" + c.chance + " fsa0id=tapjoy fsa0ch=" +
                   c.chance + " rot=" + c.chance + "\n");
        const std::string log = run([port] {
            testsupport::LogCapture capture("AdHandler", 5);
            AdHandler::setServer("127.0.0.1", port);
            AdHandler handler;
            handler.addAdvertiser("admob");
            onlinetest::adState().bannersEnabled = true;
            AdHandler::connect();
            untilAnswered(handler);
            // Twenty choices of each kind give enough drawn values to check; the count at the end
            // makes sure that their lines were found at all.
            for (int i = 0; i < 20; ++i) {
                AdHandler::chooseAdvertiser();
                AdHandler::chooseFullscreenAdvertiser();
            }
            return capture.text();
        });
        const std::vector<std::string> lines = onlinetest::messages(log, "AdHandler");
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " in\n" << log;
        int draws = 0;
        for (const std::string& line : lines) {
            const std::size_t at = line.find(" with random ");
            if (at == std::string::npos)
                continue;
            ++draws;
            // 13 is the length of " with random ", so this is the rest of the line. A drawn value
            // shows with at most three characters or as a long number.
            const std::string drawn = line.substr(at + 13);
            EXPECT_TRUE(drawn.size() <= 3 || drawn == "<long number>") << line;
        }
        EXPECT_GE(draws, 20) << log;
        EXPECT_EQ(synctest::shownParts(log, c.chance), "") << log;
    }
}

// Run in this process, so the leak check at its end sees a request left behind.
TEST(AdHandlerLife, TheClassStatesOutliveTheObjectAndARunningRequestGoesWithIt)
{
    // The preferences go to a scratch folder. appData uses its path and is destroyed before it,
    // being declared later.
    testsupport::ScratchFolder user;
    testsupport::ScopedEnv appData("APPDATA", user.path.c_str());
    // Nobody listens on this port. Since update() is not called, the request is still there when
    // the handler goes.
    AdHandler::setServer("127.0.0.1", onlinetest::closedPort());
    {
        AdHandler first;
        EXPECT_EQ(AdHandler::getInstance(), &first);
        onlinetest::adState().currentAdvertiser = "admob";
        AdHandler::connect();
        EXPECT_NE(first.getRequest(), nullptr);
    }
    // The server belongs to the class, so it would stay set for later tests in this process.
    AdHandler::setServer("", 80);
    // The handler's end clears the instance but not the class's other states: the second handler
    // still finds admob.
    EXPECT_EQ(AdHandler::getInstance(), nullptr);
    AdHandler second;
    EXPECT_EQ(onlinetest::adState().currentAdvertiser, "admob");
    onlinetest::adState().currentAdvertiser = "";
}

} // namespace

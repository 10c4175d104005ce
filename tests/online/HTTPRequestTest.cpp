/*
 * Drives HTTPRequest against local peers and checks the bytes it sends, the answer it keeps, its
 * log and its callback. A test sets server, path and parameters, calls start(), then calls
 * update() frame by frame until isDone(); isFinished() or hasFailed() tells the outcome. The
 * fixture's server leaves request and connection files in a scratch folder, which show how far the
 * peer has got. Tests of the time-outs replace the tick source with a counter they move
 * themselves, and put it back at the end.
 */
#include "online/HTTPRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "OnlineTestSupport.h"
#include "SilentNameServer.h"
#include "TestServer.h"
#include "foundation/MD5.h"
#include "foundation/TickSource.h"
#include "online/HTTPCallback.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::LogCapture;
using onlinetest::TestServer;
using testsupport::ScratchFolder;

// Every answer it is given, one line each.
class Answers : public zel::HTTPCallback {
public:
    // The line holds identifier, outcome and text, as in "id7 ok: ...", so one comparison of the
    // list checks the arguments and the number of calls together.
    void onAnswer(zel::String answer, zel::String identifier, bool success) override
    {
        calls.push_back(identifier.getText() + (success ? " ok: " : " failed: ") + answer.getText());
    }
    std::vector<std::string> calls;
};

// Updates once a frame until the request is done; the number of updates.
int runToEnd(zel::HTTPRequest& request)
{
    // The request must have been started. The count matters to the refused-port test, which
    // expects an exact number.
    return onlinetest::updateUntil([&request] {
        request.update();
        return request.isDone();
    });
}

// serve() has to come before aim() and recorded(): until then there is no server to ask for a port
// and no file to read. A second serve() puts a new server in place of the old one.
class HTTPRequestTest : public testing::Test {
protected:
    // The answer server with a response of the given bytes.
    TestServer& serve(const std::string& response, const std::string& mode = "answer")
    {
        testsupport::writeFile(folder / "answer", response);
        TestServer::Options options;
        // Several modes may be joined by commas; port(i) then gives the port of the i-th, counted
        // from 0.
        options.mode = mode;
        options.answerFile = folder / "answer";
        options.recordFolder = folder.path;
        server = std::make_unique<TestServer>(options);
        // EXPECT rather than ASSERT, because a fatal assertion returns void and this function has
        // to return the server.
        EXPECT_NE(server->port(), 0) << "the test server did not start";
        return *server;
    }
    void aim(zel::HTTPRequest& request, const char* path)
    {
        request.setServer("127.0.0.1", server->port());
        request.setPath(path);
    }
    // Requests are numbered from 1 in the order they were made, and the text is the raw request
    // with headers and body.
    std::string recorded(int number) const
    {
        return testsupport::readFile(folder / ("request-" + std::to_string(number)));
    }

    ScratchFolder folder;
    std::unique_ptr<TestServer> server;
};

std::string md5(const std::string& text)
{
    // The expected keys use the program's own digest, so these tests cover what is signed and not
    // MD5 itself.
    return zel::md5Hex(zel::String(text)).getText();
}

TEST_F(HTTPRequestTest, APostCarriesTheSignedFormBody)
{
    serve("HTTP/1.0 200 OK\r\n\r\nthanks");
    zel::HTTPRequest request;
    aim(request, "/x.php");
    request.setPost(true);
    request.addParameter("a", "1");
    request.addParameter("b", "2");
    request.start();
    runToEnd(request);
    ASSERT_TRUE(request.isFinished()) << request.getAnswer().getText();

    // The signature covers a fixed prefix, the last part of the path, a question mark and the
    // parameters in the order they were added. The key counts towards the length: 12 bytes up to
    // and including "key=" and 32 hex digits give a Content-Length of 44.
    const std::string body = "a=1&b=2&key=" + md5("vornsignal-x.php?a=1&b=2");
    EXPECT_EQ(recorded(1), "POST /x.php HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                               std::to_string(body.size()) +
                               "\r\nContent-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n\r\n" +
                               body);
    // The answer keeps its status line, and the four bytes of the two line ends arrive as four
    // blanks.
    EXPECT_EQ(request.getAnswer(), "HTTP/1.0 200 OK    thanks");
}

TEST_F(HTTPRequestTest, AGetCarriesTheSignedQueryAndWithoutParametersNoKey)
{
    serve("HTTP/1.0 200 OK\r\n\r\n");
    zel::HTTPRequest request;
    aim(request, "/dir/get.php");
    request.addParameter("ouid", "win-0a1B");
    request.start();
    runToEnd(request);
    EXPECT_EQ(recorded(1), "GET /dir/get.php?ouid=win-0a1B&key=" + md5("vornsignal-get.php?ouid=win-0a1B") +
                               " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");

    // The same request object is started again; with no parameters left, neither a question mark
    // nor a key is sent.
    request.clearParameters();
    request.start();
    runToEnd(request);
    EXPECT_EQ(recorded(2), "GET /dir/get.php HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

TEST(HTTPRequestForm, NamesAndValuesAreFormEncodedAndTheEncodedTextIsSigned)
{
    struct Case {
        std::string value;
        std::string sent;
    };
    // Letters, digits and - . _ ~ pass unchanged. A blank becomes a plus, so a real plus has to go
    // as %2B. Other bytes become a percent sign and two upper-case hex digits, control bytes and
    // bytes above 127 included.
    const Case cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b", "a+b"},
        {"x&y=z", "x%26y%3Dz"},
        {"1/2", "1%2F2"},
        {"2016-03-07_09:05:30", "2016-03-07_09%3A05%3A30"},
        {"\xE9\x01+%", "%E9%01%2B%25"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zel::HTTPRequest::encodeFormText(c.value), c.sent) << c.value;
        zel::HTTPRequest request;
        request.setPath("/s/p.php");
        request.addParameter(c.value, c.value);
        // With no tries allowed the target is still composed, so the query can be checked without
        // a server. For "a b" it starts with /s/p.php?a+b=a+b, and the key is made from that
        // encoded form.
        request.setMaxTries(0);
        request.start();
        request.update();
        const std::string query = c.sent + "=" + c.sent;
        EXPECT_EQ(request.getTarget(), "/s/p.php?" + query + "&key=" + md5("vornsignal-p.php?" + query)) << c.value;
    }
}

TEST_F(HTTPRequestTest, EveryByteOfSignedValue32OrLessArrivesAsABlank)
{
    // The NUL is appended as a string of its own, since a literal would be cut off at it. Read as
    // signed, \xE9 is -23 and \x80 is -128, so these two and the NUL become the three blanks
    // before z; \x7F is 127 and stays.
    serve(std::string("HTTP/1.0 200 OK\r\n\r\na\tb\x7F\xE9\x80") + std::string(1, '\0') + "z");
    zel::HTTPRequest request;
    aim(request, "/x.php");
    request.start();
    runToEnd(request);
    EXPECT_EQ(request.getAnswer(), "HTTP/1.0 200 OK    a b\x7F   z");
}

TEST_F(HTTPRequestTest, ACompleteExchangeLogsItsStepsAndCallsBackOnceInALaterUpdate)
{
    serve("HTTP/1.0 404 Not Found\r\n\r\nno");
    zel::HTTPRequest request;
    Answers answers;
    aim(request, "/x.php");
    request.setCallback(&answers, "id7");
    testsupport::LogCapture log("HTTPRequest", 5);
    request.start();
    request.update();
    EXPECT_TRUE(answers.calls.empty());
    runToEnd(request);
    // One update past the end: by now the callback and the closing log line must have come, and
    // once only.
    request.update();
    // The frames spent waiting for the server's answer, if any, are the
    // first update's line.
    std::vector<std::string> lines = onlinetest::messages(log.text(), "HTTPRequest");
    const std::string waiting = "update(): wasAbleToConnect=0 isFinished=0 string=<0 bytes>";
    // At most one such line is dropped, so a request that logged every waiting frame would still
    // fail the comparison. The size check keeps the index in range.
    if (lines.size() > 2 && lines[2] == waiting)
        lines.erase(lines.begin() + 2);
    // The size is that of the whole answer: 22 bytes of status line, 4 of line ends and 2 of body
    // make 28.
    EXPECT_EQ(lines, (std::vector<std::string>{"Try 1 of 1 to 127.0.0.1 started", "Query: /x.php",
                                               "Successful connect to 127.0.0.1/x.php",
                                               "update(): wasAbleToConnect=1 isFinished=0 string=<28 bytes>",
                                               "update(): wasAbleToConnect=1 isFinished=1 string=<28 bytes>",
                                               "Connection finished (success)"}));
    // The 404 still counts as success: the flag tells that the exchange was completed, not what
    // the status says.
    EXPECT_EQ(answers.calls, std::vector<std::string>{"id7 ok: HTTP/1.0 404 Not Found    no"});
}

// A request carries back what answers gave: the query line shows the names
// and the sizes of the values, the signature's too, while the request carries
// the values whole.
TEST_F(HTTPRequestTest, TheQueryLineShowsNamesAndSizes)
{
    // One server takes both requests, so the GET is recorded as number 1 and the POST as number 2.
    serve("HTTP/1.0 200 OK\r\n\r\nok");
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        zel::HTTPRequest request;
        aim(request, "/x.php");
        request.setPost(post);
        request.addParameter("a", "1");
        request.addParameter("installChk", "NEW NEWSECRET99");
        request.addParameter("e", "");
        LogCapture log("HTTPRequest", 5);
        request.start();
        runToEnd(request);
        const std::string text = log.text();
        ASSERT_TRUE(request.isFinished()) << text;
        const std::vector<std::string> lines = onlinetest::messages(text, "HTTPRequest");
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Query: /x.php?a=<1 byte>&installChk=<15 bytes>&e=<0 bytes>&key=<32 bytes>"),
                  lines.end())
            << text;
        EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
        EXPECT_EQ(text.find(request.getKey().getText()), std::string::npos) << text;
        EXPECT_NE(recorded(post ? 2 : 1).find("installChk=NEW+NEWSECRET99&e=&key="), std::string::npos);
    }
}

TEST_F(HTTPRequestTest, AnErrorStatusIsAFinishedAnswer)
{
    for (const char* status : {"HTTP/1.0 404 Not Found\r\n\r\n", "HTTP/1.0 501 Not Implemented\r\n\r\n"}) {
        serve(status);
        zel::HTTPRequest request;
        aim(request, "/x.php");
        request.start();
        runToEnd(request);
        EXPECT_TRUE(request.isFinished()) << status;
        EXPECT_FALSE(request.hasFailed()) << status;
    }
}

TEST(HTTPRequestCycle, ARefusedPortFailsAfterItsTriesWithOneCallback)
{
    zel::HTTPRequest request;
    Answers answers;
    request.setServer("127.0.0.1", onlinetest::closedPort());
    request.setPath("/x.php");
    request.setMaxTries(2);
    request.setCallback(&answers, "sync");
    testsupport::LogCapture log("HTTPRequest", 4);
    request.start();
    // This is the number of tries plus one: two refused tries take 3 updates, just as no tries at
    // all take 1 in the next test.
    EXPECT_EQ(runToEnd(request), 3);
    request.update();
    EXPECT_EQ(onlinetest::messages(log.text(), "HTTPRequest"),
              (std::vector<std::string>{"Try 1 of 2 to 127.0.0.1 started", "Try 1 of 2 has failed",
                                        "Try 2 of 2 to 127.0.0.1 started", "Try 2 of 2 has failed",
                                        "Failed (no more retries)", "Connection finished (failed)"}));
    // The failure of the first try is logged but not reported; the callback hears only of the end
    // of the whole request.
    EXPECT_EQ(answers.calls, std::vector<std::string>{"sync failed: "});
    EXPECT_TRUE(request.hasFailed());
}

TEST(HTTPRequestCycle, NoTriesFailsAtOnceWithoutASocket)
{
    zel::HTTPRequest request;
    request.setMaxTries(0);
    testsupport::LogCapture log("HTTPRequest", 4);
    request.start();
    request.update();
    EXPECT_TRUE(request.hasFailed());
    EXPECT_EQ(onlinetest::messages(log.text(), "HTTPRequest"), std::vector<std::string>{"Failed (no more retries)"});
}

// The clock the timers read, moved on by a test's own server thread.
std::atomic<std::uint32_t> ticks{1000};
// The counter is never set back between tests, so only the distance between two readings means
// anything, not the value itself.
std::uint32_t readTicks()
{
    return ticks.load();
}

TEST(HTTPRequestCycle, AnAnswerClosedInOrderIsFinishedWhateverTheTimersSay)
{
    zel::TickSource::set(&readTicks);
    onlinetest::Listener listener;
    std::thread peer([&listener] {
        const int connection = listener.accept();
        char buffer[4096];
        // The request is read before the answer goes out, because closing a socket with unread
        // bytes would send a reset instead of an orderly end.
        if (::read(connection, buffer, sizeof buffer) < 0)
            return;
        const char answer[] = "HTTP/1.0 200 OK\r\n\r\nlate";
        // One less than the array, or the closing NUL would be sent too and arrive as a further
        // blank.
        if (::write(connection, answer, sizeof answer - 1) < 0)
            return;
        ::close(connection);
    });
    zel::HTTPRequest request;
    request.setServer("127.0.0.1", listener.port());
    request.setPath("/x.php");
    request.start();
    testsupport::LogCapture log("HTTPRequest", 4);
    onlinetest::updateUntil([&request] {
        request.update();
        return request.getAnswer() == "HTTP/1.0 200 OK    late";
    });
    // Once the thread has ended the connection is closed, so the end of the answer is there for
    // the next read when the clock jumps.
    peer.join();
    // Both time-outs pass before the request sees the end of the answer.
    ticks += 60000;
    runToEnd(request);
    zel::TickSource::set(nullptr);
    const std::string text = log.text();
    EXPECT_TRUE(request.isFinished()) << text;
    EXPECT_EQ(request.getAnswer(), "HTTP/1.0 200 OK    late");
    EXPECT_EQ(text.find("timeout"), std::string::npos) << text;
}

// The time-out ends the first try once it has read a byte, the second once it
// has read one of its own: the clock is the test's, so a late peer never ends
// a try before its bytes come.
TEST_F(HTTPRequestTest, ARetryStartsItsAnswerAfresh)
{
    serve("", "trickle");
    zel::TickSource::set(&readTicks);
    zel::HTTPRequest request;
    aim(request, "/x.php");
    request.setMaxTries(2);
    request.setConnectionTimeout(1500);
    // Far beyond the two steps of 1501 ms, 3002 in all, so that the limit of 1500 for a single try
    // is what ends each of them.
    request.setTotalTimeout(20000);
    request.start();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // The server takes the try's connection after the try has begun.
        onlinetest::updateUntil([&] {
            request.update();
            return testsupport::pathExists(folder / ("connection-" + std::to_string(attempt)));
        });
        const int before = request.getAnswer().length();
        onlinetest::updateUntil([&] {
            request.update();
            return request.getAnswer().length() > before;
        });
        ticks += 1501;
    }
    runToEnd(request);
    zel::TickSource::set(nullptr);
    EXPECT_TRUE(request.hasFailed());
    // The trickled text begins with H, so one H at the front and no other shows that only the
    // second try's bytes are kept.
    EXPECT_EQ(request.getAnswer().getText().rfind("H", 0), 0u) << request.getAnswer().getText();
    EXPECT_EQ(request.getAnswer().getText().find("H", 1), std::string::npos)
        << "the first try's bytes are gone: " << request.getAnswer().getText();
}

// Each hostile server: the answer stays under its cap and the request ends as
// the table says. The clock is the test's and stands still, so each request
// ends by what its peer does; one whose peer holds it is moved past its
// deadline once the peer has taken its connection. That no such peer holds a
// frame is shown, frame by frame, by the test after this one.
TEST_F(HTTPRequestTest, HostileServersCannotHoldAFrameOrFloodTheAnswer)
{
    struct Case {
        const char* mode;
        bool post;
        bool finished;
        bool held;
    };
    const Case cases[] = {
        {"headers", false, false, false}, {"endless", false, false, false}, {"trickle", false, false, true},
        {"silent", false, false, true},   {"noread", true, false, true},    {"close", false, true, false},
        {"reset", false, false, false},
    };
    std::string modes;
    for (const Case& c : cases)
        modes += (modes.empty() ? "" : ",") + std::string(c.mode);
    // The modes were joined in table order, so case i finds its peer at port(i).
    serve("", modes);
    zel::TickSource::set(&readTicks);
    const int timeout = 1200;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        zel::HTTPRequest request;
        request.setServer("127.0.0.1", server->port(i));
        request.setPath("/x.php");
        request.setConnectionTimeout(timeout);
        request.setTotalTimeout(3 * timeout);
        if (c.post) {
            request.setPost(true);
            // 8 MiB, enough that a peer which never reads leaves the request stuck in sending.
            request.addParameter("big", std::string(8u << 20, 'b'));
        }
        request.start();
        // One connection a case, each a try of its own.
        const std::string taken = folder / ("connection-" + std::to_string(i + 1));
        bool moved = false;
        onlinetest::updateUntil([&] {
            request.update();
            if (c.held && !moved && testsupport::pathExists(taken)) {
                // Moved once only, and past both limits together: 3601 ms against 1200 for the try
                // and 3600 in all. Moving it before the connection was taken could end the request
                // before the peer had played its part.
                ticks += 3 * timeout + 1;
                moved = true;
            }
            return request.isDone();
        });
        EXPECT_TRUE(request.isDone()) << c.mode;
        EXPECT_EQ(request.isFinished(), c.finished) << c.mode;
        EXPECT_LE(static_cast<std::size_t>(request.getAnswer().length()), zel::HTTPRequest::answerLimit) << c.mode;
    }
    zel::TickSource::set(nullptr);
}

// The sync's deadline, 12 s for the try and in all, passed a 16 ms frame at a
// time. Half way the peer (or name server) is seen holding the request while
// frames go on; then the request fails when the deadline has passed, and not
// a frame before.
TEST_F(HTTPRequestTest, HostilePeersAndASilentNameServerHoldNoFrameAndFailAtTheDeadline)
{
    struct Case {
        const char* peer;
        bool post;
        std::function<bool(zel::HTTPRequest&)> holding;
    };
    // Each peer is seen holding in its own way: bytes that have come in, a recorded request, a
    // lookup that was made, or just a connection for the peer that reads nothing. The file numbers
    // are 2 and 3 because each earlier case has made one connection.
    const Case cases[] = {
        {"trickle", false, [](zel::HTTPRequest& r) { return r.getAnswer().length() >= 2; }},
        {"silent", false, [this](zel::HTTPRequest&) { return testsupport::pathExists(folder / "request-2"); }},
        {"noread", true, [this](zel::HTTPRequest&) { return testsupport::pathExists(folder / "connection-3"); }},
        {"name server", false, [](zel::HTTPRequest&) { return onlinetest::SilentNameServer::calls() > 0; }},
    };
    serve("", "trickle,silent,noread");
    onlinetest::SilentNameServer names;
    zel::TickSource::set(&readTicks);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.peer);
        zel::HTTPRequest request;
        if (i < 3)
            request.setServer("127.0.0.1", server->port(i));
        else
            request.setServer("sync.invalid", 80);
        request.setPath("/x.php");
        request.setConnectionTimeout(12000);
        request.setTotalTimeout(12000);
        if (c.post) {
            request.setPost(true);
            request.addParameter("big", std::string(8u << 20, 'b'));
        }
        testsupport::LogCapture log("HTTPRequest", 4);
        request.start();
        int frames = 0;
        auto frame = [&request, &frames] {
            request.update();
            ++frames;
            ticks += 16;
        };
        // 375 frames of 16 ms are 6000 ms, half the deadline.
        while (frames < 375)
            frame();
        // These updates are not counted and leave the clock alone: only real time passes here,
        // while the peer catches up.
        onlinetest::updateUntil([&request, &c] {
            request.update();
            return c.holding(request);
        });
        EXPECT_FALSE(request.isDone());
        // The bound of 2000 keeps a request that never ends from hanging the test.
        while (!request.isDone() && frames < 2000)
            frame();
        // The try began at the first frame; 752 frames later the clock shows
        // more than 12000 ms.
        EXPECT_EQ(frames, 752);
        EXPECT_TRUE(request.hasFailed());
        // Both limits are 12000 and run out together; the total one is what the log names.
        EXPECT_NE(log.text().find("Total timeout failure"), std::string::npos) << log.text();
    }
    zel::TickSource::set(nullptr);
}

TEST_F(HTTPRequestTest, AResetOrAnAnswerShortOfItsHeadersOrLengthIsAFailedTry)
{
    struct Case {
        const char* title;
        const char* mode;
        std::string response;
        bool finished;
        const char* said;
    };
    // Without a Content-Length the close alone ends an answer, as in the tests above; with one,
    // the bytes after the headers are counted against it. A short number such as 100 is logged as
    // it is, while 107520 with its six digits is already replaced.
    const Case cases[] = {
        {"whole", "answer", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", true, ""},
        {"short of its length", "answer", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort", false,
         "Incomplete answer: the answer ended after 5 bytes, short of the length it announced (100)"},
        // A length long enough to hold an identifier is the peer's to fill.
        {"short of a long length", "answer",
         "HTTP/1.0 200 OK\r\nContent-Length: 107520\r\n\r\n" + std::string(5120, 'x'), false,
         "Incomplete answer: the answer ended after 5120 bytes, short of the length it announced (<long number>)"},
        {"short of a length of fifteen digits", "answer",
         "HTTP/1.0 200 OK\r\nContent-Length: 482173905612345\r\n\r\n" + std::string(23, 'x'), false,
         "Incomplete answer: the answer ended after 23 bytes, short of the length it announced (<long number>)"},
        {"ended in its headers", "answer", "HTTP/1.0 200 OK\r\nContent-Le", false,
         "Incomplete answer: the answer ended inside its headers"},
        {"reset", "reset", "", false, "The connection was reset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        serve(c.response, c.mode);
        zel::HTTPRequest request;
        aim(request, "/x.php");
        testsupport::LogCapture log("HTTPRequest", 4);
        request.start();
        runToEnd(request);
        EXPECT_EQ(request.isFinished(), c.finished);
        const std::vector<std::string> lines = onlinetest::messages(log.text(), "HTTPRequest");
        if (!c.finished) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.said), lines.end()) << log.text();
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Try 1 of 1 has failed"), lines.end()) << log.text();
        }
    }
}

TEST(HTTPRequestServer, HostAndPortAreReadFromOneSetting)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    // Without a colon the port is 80. A colon needs a host before it and, after it, a port made of
    // digits only and within range: 99999 is above 65535, and 8x has a letter.
    const Case cases[] = {
        {"sync.example", true, "sync.example", 80}, {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"", false, "", 0},                         {":80", false, "", 0},
        {"host:", false, "", 0},                    {"host:99999", false, "", 0},
        {"host:8x", false, "", 0},
    };
    for (const Case& c : cases) {
        // A host set beforehand shows that a refused text leaves the caller's value as it was.
        zel::String host("unchanged");
        int port = -1;
        EXPECT_EQ(zel::HTTPRequest::parseServer(c.text, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_EQ(host, "unchanged") << c.text;
        }
    }
}

} // namespace

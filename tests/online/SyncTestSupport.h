#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OnlineTestSupport.h"
#include "TestServer.h"
#include "foundation/TickSource.h"
#include "foundation/WallClock.h"
#include "loop/LoopTestSupport.h"
#include "online/SyncHandler.h"
#include "platform/Preferences.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace synctest {

// 2016-03-07 09:05:30 UTC.
inline std::int64_t& wallSeconds()
{
    static std::int64_t value = 1457341530;
    return value;
}

inline std::int64_t readWall()
{
    return wallSeconds();
}

// The clocks of a child: the tick count moves only when a test moves it and
// the wall clock stands on a fixed UTC date.
inline void pinClocks()
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    looptest::fakeTicks() = 1000;
    zel::TickSource::set(&looptest::readFakeTicks);
    zel::WallClock::set(&readWall);
}

// The parameters of a recorded request's body (or query), still encoded.
inline std::vector<std::string> parameters(const std::string& request)
{
    std::string text = request.substr(request.find("\r\n\r\n") + 4);
    if (request.rfind("GET ", 0) == 0) {
        const std::size_t start = request.find('?');
        text = request.substr(start + 1, request.find(' ', start) - start - 1);
    }
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end = text.find('&'); ; end = text.find('&', start)) {
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

// A text in hex, every byte percent-coded, or form-encoded (letters, digits
// and "-._~" as they are, a blank as "+"), with upper- or lower-case digits.
enum class Coding { hex, percent, form };

inline std::string coded(const std::string& text, Coding coding, bool lowerCase)
{
    const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const std::string hex = {digits[byte >> 4], digits[byte & 15]};
        const bool unreserved = std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~';
        if (coding == Coding::hex)
            out += hex;
        else if (coding == Coding::form && unreserved)
            out += c;
        else if (coding == Coding::form && c == ' ')
            out += '+';
        else
            out += "%" + hex;
    }
    return out;
}

// The forms of a text a peer may give or a log may show: as is, and coded in
// each way above in either case.
inline std::vector<std::string> forms(const std::string& text)
{
    std::vector<std::string> all = {text};
    for (const Coding coding : {Coding::hex, Coding::percent, Coding::form})
        for (const bool lowerCase : {false, true})
            all.push_back(coded(text, coding, lowerCase));
    return all;
}

// Every run of four bytes of a secret that a text shows in any of those
// forms, each with a blank after it: empty when the text shows none. A form
// of a longer run holds the forms of its runs of four.
inline std::string shownParts(const std::string& text, const std::string& secret)
{
    std::string found;
    for (std::size_t at = 0; at + 4 <= secret.size(); ++at)
        for (const std::string& form : forms(secret.substr(at, 4)))
            if (text.find(form) != std::string::npos)
                found += form + " ";
    return found;
}

inline std::string join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The store as it is on disk: key and value a line, in file order.
inline std::string prefsFile(const std::string& path)
{
    std::map<zel::String, zel::String> table;
    zel::Preferences::decode(testsupport::readFile(path), table);
    std::string text;
    for (const auto& entry : table)
        text += entry.first.getText() + "=" + entry.second.getText() + "\n";
    return text;
}

// Runs the handler in children of their own (one handler and one preference
// store per process), with a user data folder and a recording test server.
class SyncTest : public testing::Test {
protected:
    void serve(const std::string& response, const std::string& mode = "answer")
    {
        testsupport::writeFile(folder / "answer", response);
        onlinetest::TestServer::Options options;
        options.mode = mode;
        options.answerFile = folder / "answer";
        options.recordFolder = folder.path;
        server = std::make_unique<onlinetest::TestServer>(options);
        ASSERT_NE(server->port(), 0) << "the test server did not start";
    }
    void answerWith(const std::string& response) const { testsupport::writeFile(folder / "answer", response); }

    std::string run(const std::function<std::string()>& body)
    {
        // Without the server the child would only report its refused tries.
        if (HasFatalFailure())
            return "not run: the test failed before";
        testsupport::ScopedEnv appData("APPDATA", (folder / "user").c_str());
        const int port = server ? server->port() : 0;
        return platformtest::inChild([&body, port] {
            pinClocks();
            zel::SyncHandler::setServer(port ? zel::String("127.0.0.1") : zel::String(""), port);
            return body();
        });
    }

    std::string recorded(int number) const
    {
        return testsupport::readFile(folder / ("request-" + std::to_string(number)));
    }
    bool wasRecorded(int number) const
    {
        return testsupport::pathExists(folder / ("request-" + std::to_string(number)));
    }
    std::string prefs() const { return prefsFile(folder / "user/Vorn/prefs.dat"); }

    testsupport::ScratchFolder folder;
    std::unique_ptr<onlinetest::TestServer> server;
};

// Runs one sync to its end: the update that starts it and those that finish
// it, once a frame, as the main loop would.
inline void syncToEnd()
{
    zel::SyncHandler* handler = zel::SyncHandler::getInstance();
    onlinetest::updateUntil([handler] {
        if (handler->getRequest().isDone())
            return true;
        handler->update();
        return handler->getRequest().isDone();
    });
}

} // namespace synctest

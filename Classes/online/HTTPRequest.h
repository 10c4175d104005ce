#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "loop/UpdateObject.h"
#include "platform/Timer.h"

namespace zel {

class HTTPCallback;
class Socket;

// One HTTP/1.0 request to one host, signed with an MD5 key over its query,
// tried up to a number of times within a per-try and a total time-out, and
// answered with the raw response text. Its owner calls update once per frame;
// the request connects, sends, reads and reports there.
//
// Every wait on the network gives up when the try's time-out passes, so one
// update never takes longer than the smaller of the two time-outs, whatever
// the server does; the answer is capped at answerLimit bytes.
class HTTPRequest : public UpdateObject {
public:
    static constexpr std::size_t answerLimit = 1u << 20;

    HTTPRequest();
    ~HTTPRequest() override;

    HTTPRequest(const HTTPRequest&) = delete;
    HTTPRequest& operator=(const HTTPRequest&) = delete;

    // Defaults: no host, port 80, no path, 12000 ms in total, 6000 ms a try,
    // one try, no parameters, no callback, GET. The key stays.
    void reset();
    void setServer(const String& host, int port);
    void setPath(const String& path);
    void setMaxTries(int tries);
    void setTotalTimeout(int milliseconds);
    void setConnectionTimeout(int milliseconds);
    // Sent form-encoded, in the order added.
    void addParameter(const String& name, const String& value);
    void clearParameters();
    // Not owned.
    void setCallback(HTTPCallback* callback, const String& identifier);
    void setPost(bool post);
    // The log shows "***" for the value of a parameter or answer key of this name.
    void addSecretName(const String& name);

    // Abandons what runs; the next update sends the request anew.
    void start();
    void stop();
    void update() override;

    bool isDone() const { return finished || failed; }
    bool isFinished() const { return finished; }
    bool hasFailed() const { return failed; }
    bool wasAbleToConnect() const { return ableToConnect; }
    // The response as received, with every byte of signed value 32 or less as a blank.
    String& getAnswer() { return answer; }
    const String& getTarget() const { return target; }
    const String& getKey() const { return key; }

    // The text the servers share, put in front of what is signed. Never logged.
    static void setSigningText(const String& text);
    static String getDefaultSigningText();
    // application/x-www-form-urlencoded: letters, digits and "-._~" stay,
    // a blank becomes "+", every other byte "%" and two hex digits.
    static String encodeFormText(const String& text);
    // "host" or "host:port"; false (and nothing changed) for an empty host or a bad port.
    static bool parseServer(const String& text, String& host, int& port);
    // Appends received bytes as the answer keeps them; false, with nothing
    // appended, when the answer would pass answerLimit.
    static bool appendAnswer(String& answer, const char* bytes, std::size_t count);
    // The text as a log line shows it: secret values masked, cut after 200 bytes.
    static String logText(const String& text, const std::vector<String>& secretNames);

private:
    void buildTarget();
    void beginTry();
    void sendRequest();
    void readAnswer();
    void dropSocket();
    void log(const String& message, int level) const;
    // Milliseconds this try may still wait; bindingTotal tells which limit it is.
    std::int64_t millisecondsLeft(bool& bindingTotal) const;

    String host;
    int port = 80;
    String path;
    String key;
    String target;
    String query;
    int totalTimeout = 12000;
    int connectionTimeout = 6000;
    std::vector<String> names;
    std::vector<String> values;
    std::vector<String> secretNames;
    Socket* socket = nullptr;
    bool started = false;
    bool finished = false;
    bool failed = false;
    bool ableToConnect = false;
    bool tryTimedOut = false;
    bool totalWasBinding = false;
    String answer;
    Timer totalTimer;
    Timer connectionTimer;
    int tries = 0;
    int maxTries = 1;
    String identifier;
    HTTPCallback* callback = nullptr;
    bool callbackDone = false;
    bool post = false;
};

} // namespace zel

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "online/HTTPResponse.h"
#include "platform/Timer.h"
#include "render/UpdateObject.h"

namespace zel {

class HTTPCallback;
class HostLookup;
class Socket;

// One HTTP/1.0 request to one host, signed with an MD5 key over its query,
// tried up to a number of times within a per-try and a total time-out, and
// answered with the raw response text. Its owner calls update once per frame;
// the request connects, sends, reads and reports there.
//
// One update never waits: the host is looked up on a thread of its own, and
// the update connects, sends and reads only what the socket allows at that
// moment, so a slow or silent server or name server costs a frame nothing. The
// time-outs are measured across frames. A try whose connection is reset, or
// whose answer stops short of its headers or of its Content-Length, has failed;
// the answer is capped at answerLimit bytes.
//
// The log shows the sizes of the values a request carries and of the answer
// so far, never their bytes: both may hold a secret.
class HTTPRequest : public UpdateObject {
public:
    static constexpr std::size_t answerLimit = HTTPResponse::limit;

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

    // Abandons what runs; the next update sends the request anew.
    void start();
    void stop();
    void update() override;

    bool isDone() const { return finished || failed; }
    bool isFinished() const { return finished; }
    bool hasFailed() const { return failed; }
    bool wasAbleToConnect() const { return ableToConnect; }
    // The response as received, with every byte of signed value 32 or less as a blank.
    String& getAnswer() { return response.getText(); }
    // Its status and where its body lies in it.
    const HTTPResponse& getResponse() const { return response; }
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

private:
    void buildTarget();
    void beginTry();
    String requestText() const;
    String shownQuery() const;
    // Moves the try on as far as it can go without waiting; true when
    // something happened that the log should show.
    bool advanceTry();
    bool connectWhenLookedUp();
    void sendPending();
    bool readArrived();
    // The try's socket has connected and its peer has ended the stream.
    bool peerHasEnded();
    // The peer has ended the stream: finished, or the try has failed.
    void judgeEnd();
    void failTry(const String& why);
    void dropTry();
    void log(const String& message, int level) const;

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
    HostLookup* lookup = nullptr;
    Socket* socket = nullptr;
    // What the try still has to send.
    std::string pending;
    std::size_t pendingSent = 0;
    bool started = false;
    bool finished = false;
    bool failed = false;
    bool ableToConnect = false;
    HTTPResponse response;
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

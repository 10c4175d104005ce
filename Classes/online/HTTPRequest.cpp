/*
 * Carries one HTTP request from parameters to callback, moved along only by calls of update().
 * After start(), the first update builds and signs the target; each try then passes through a host
 * lookup, a socket connect, sending and reading, until the peer ends the stream. A failed try only
 * drops its lookup and socket, and the next update finds neither and begins another try or gives
 * up. The two flags finished and failed end the work, and the callback is told once per start.
 */
#include "online/HTTPRequest.h"

#include <string>

#include "foundation/FormText.h"
#include "foundation/Log.h"
#include "foundation/MD5.h"
#include "foundation/PeerText.h"
#include "online/HTTPCallback.h"
#include "online/HostLookup.h"
#include "online/Socket.h"

namespace zel {

namespace {

const char* const defaultSigningText = "vornsignal-";

// A function-local static is built at the first call, so the text is ready even for a request made
// during static initialisation. All requests share it, and it is read when a target is built.
String& signingText()
{
    static String text(defaultSigningText);
    return text;
}

const char* const crlf = "\r\n";

} // namespace

HTTPRequest::HTTPRequest()
{
    reset();
}

HTTPRequest::~HTTPRequest()
{
    stop();
}

// Restores the settings to their defaults as well as ending the work. The callback is cleared
// without being called.
void HTTPRequest::reset()
{
    host = String("");
    port = 80;
    path = String("");
    totalTimeout = 12000;
    connectionTimeout = 6000;
    tries = 0;
    maxTries = 1;
    names.clear();
    values.clear();
    identifier = String("");
    callback = nullptr;
    callbackDone = false;
    post = false;
    stop();
}

void HTTPRequest::setServer(const String& serverHost, int serverPort)
{
    host = serverHost;
    port = serverPort;
}

void HTTPRequest::setPath(const String& scriptPath)
{
    path = scriptPath;
}

// Counts the first attempt too: 1 means no retry, and 0 makes the first update fail the request
// without a lookup.
void HTTPRequest::setMaxTries(int count)
{
    maxTries = count;
}

void HTTPRequest::setTotalTimeout(int milliseconds)
{
    totalTimeout = milliseconds;
}

void HTTPRequest::setConnectionTimeout(int milliseconds)
{
    connectionTimeout = milliseconds;
}

// The two lists run in parallel, one index for each pair. Order and duplicates are kept and go
// into both the query and its signature.
void HTTPRequest::addParameter(const String& name, const String& value)
{
    names.push_back(name);
    values.push_back(value);
}

void HTTPRequest::clearParameters()
{
    names.clear();
    values.clear();
}

// Only the pointer is held and nothing here deletes it, so the receiver must live until the
// request is over, stopped or given another callback.
void HTTPRequest::setCallback(HTTPCallback* receiver, const String& id)
{
    callback = receiver;
    identifier = id;
}

void HTTPRequest::setPost(bool asPost)
{
    post = asPost;
}

void HTTPRequest::start()
{
    stop();
    started = true;
}

// Ends the work without telling the callback. Host, path, parameters and limits stay, so start()
// can repeat the request; clearing the target makes the next run rebuild and sign it with the
// parameters of that moment.
void HTTPRequest::stop()
{
    target = String("");
    query = String("");
    dropTry();
    tries = 0;
    started = false;
    finished = false;
    failed = false;
    ableToConnect = false;
    response.clear();
    callbackDone = false;
    totalTimer.reset();
    totalTimer.pause();
    connectionTimer.reset();
    connectionTimer.pause();
}

// An unfinished lookup is abandoned: its thread ends by itself.
void HTTPRequest::dropTry()
{
    delete lookup;
    lookup = nullptr;
    delete socket;
    socket = nullptr;
    // Swapping with an empty string gives the buffer back, which clear() need not do.
    std::string().swap(pending);
    pendingSent = 0;
}

void HTTPRequest::log(const String& message, int level) const
{
    Log::log("HTTPRequest", message, level);
}

// Runs once per start, so parameters added later wait for the next start. Without parameters the
// target is the bare path and carries no key.
void HTTPRequest::buildTarget()
{
    std::string pairs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            pairs += '&';
        pairs += encodeFormText(names[i]).getText();
        pairs += '=';
        pairs += encodeFormText(values[i]).getText();
    }
    query = String(pairs);
    target = path;
    if (names.empty())
        return;
    target += "?";
    target += query;
    // Only what follows the last "/" is signed; encoded values hold none.
    const std::string& text = target.getText();
    const std::size_t slash = text.rfind('/');
    // With path "/a/list.php" and n=1, the signed part is "list.php?n=1", with the signing text
    // put before it. The key is appended afterwards and so is not part of what it signs.
    const std::string signedPart = slash == std::string::npos ? text : text.substr(slash + 1);
    key = md5Hex(signingText() + signedPart);
    target += "&key=";
    target += key;
}

// This is the one place where used-up tries become a failure. With maxTries 1, a failed first try
// leaves tries at 1, and the next update comes here and sets failed.
void HTTPRequest::beginTry()
{
    if (tries >= maxTries) {
        failed = true;
        log("Failed (no more retries)", 4);
        return;
    }
    ++tries;
    log(String("Try ") + tries + " of " + maxTries + " to " + host + " started", 4);
    if (Log::isLogged("HTTPRequest", 5))
        log(String("Query: ") + shownQuery(), 5);
    // A retried request must never be glued to what an earlier try left.
    response.clear();
    connectionTimer.reset();
    // Resumed, not reset: the total time runs on across tries, while the connection timer starts
    // anew for each one.
    totalTimer.resume();
    pending = requestText().getText();
    pendingSent = 0;
    lookup = new HostLookup(host);
}

// A request carries back what answers gave (the install identity, fields)
// and the identifiers a restore claims an install by: its line shows the
// names the program gave and the sizes of the values.
String HTTPRequest::shownQuery() const
{
    if (names.empty())
        return path;
    std::string shown = path.getText() + "?";
    for (std::size_t i = 0; i < names.size(); ++i) {
        shown += encodeFormText(names[i]).getText();
        shown += '=';
        shown += PeerText::size(values[i].getText()).getText();
        shown += '&';
    }
    shown += "key=";
    shown += PeerText::size(key.getText()).getText();
    return String(shown);
}

String HTTPRequest::requestText() const
{
    // Closing the connection marks the end of the answer, which update() waits for before judging
    // it.
    if (!post)
        return String("GET ") + target + " HTTP/1.0" + crlf + "Host: " + host + crlf + "Connection: close" + crlf +
               crlf;
    // A POST moves the parameters into the body, yet the key is the one made from the path's last
    // part and the query, the same as for a GET.
    const String body = query + "&key=" + key;
    return String("POST ") + path + " HTTP/1.0" + crlf + "Host: " + host + crlf + "Content-Length: " +
           body.length() + crlf + "Content-Type: application/x-www-form-urlencoded" + crlf +
           "Connection: close" + crlf + crlf + body + crlf;
}

// Needs a lookup in place. True means the lookup is over, not that it succeeded: after a failure
// there is no socket, so callers must test for one.
bool HTTPRequest::connectWhenLookedUp()
{
    if (!lookup->isDone())
        return false;
    const bool found = lookup->succeeded();
    const std::uint32_t address = lookup->getAddress();
    // A copy, because the lookup that holds the reason is deleted before it is printed.
    const std::string reason = lookup->getReason();
    delete lookup;
    lookup = nullptr;
    if (!found) {
        // The line the socket prints for a host it cannot find.
        Log::say("Fatal error: ", reason);
        failTry(String(""));
        return true;
    }
    socket = new Socket(address, port);
    // On a near host the connect has often ended by now.
    socket->isConnecting();
    return true;
}

// Tells whether anything moved, which decides about the log line in update(). Sending comes before
// reading, and an ended stream is left for judgeEnd().
bool HTTPRequest::advanceTry()
{
    bool progress = false;
    if (lookup) {
        if (!connectWhenLookedUp())
            return false;
        progress = true;
    }
    if (!socket || socket->isConnecting() || socket->isEndOfStream())
        return progress;
    sendPending();
    return readArrived() || progress;
}

void HTTPRequest::sendPending()
{
    while (pendingSent < pending.size()) {
        const std::size_t left = pending.size() - pendingSent;
        const int sent = socket->sendReady(pending.data() + pendingSent,
                                           static_cast<unsigned>(left < answerLimit ? left : answerLimit));
        // What the socket does not take now waits for the next frame; a
        // failed send shows when the answer is read.
        if (sent == 0)
            return;
        if (sent < 0)
            break;
        // A partial send moves the offset on: 300 of 1000 bytes taken leaves 700 from offset 300.
        pendingSent += static_cast<std::size_t>(sent);
    }
    std::string().swap(pending);
    pendingSent = 0;
}

bool HTTPRequest::readArrived()
{
    char buffer[16384];
    bool arrived = false;
    for (;;) {
        const int got = socket->receiveReady(buffer, sizeof buffer);
        if (got <= 0)
            return arrived;
        arrived = true;
        // The first received bytes, not the connect itself, count as being able to connect.
        if (!ableToConnect) {
            ableToConnect = true;
            log(String("Successful connect to ") + host + path, 4);
        }
        const std::size_t count = static_cast<std::size_t>(got);
        if (!response.append(buffer, count)) {
            // Tells the two limits apart: if this piece is larger than the room left for the text,
            // the answer was too long, otherwise the headers were.
            if (count > answerLimit - static_cast<std::size_t>(response.getText().length()))
                failTry(String("Answer longer than ") + static_cast<unsigned long long>(answerLimit) + " bytes");
            else
                failTry(String("Answer headers longer than ") +
                        static_cast<unsigned long long>(HTTPResponse::headLimit) + " bytes");
            // failTry() has deleted the socket, so the loop must not go round again.
            return true;
        }
    }
}

bool HTTPRequest::peerHasEnded()
{
    return socket && !socket->isConnecting() && socket->isEndOfStream();
}

// A closed stream alone does not prove success. Errors and resets are ruled out first, then an
// answer that stopped too early; only what passes all three is finished.
void HTTPRequest::judgeEnd()
{
    if (socket->hasError()) {
        failTry(String(""));
        return;
    }
    if (socket->wasReset()) {
        failTry(String("The connection was reset"));
        return;
    }
    std::string why;
    if (response.isCutShort(why)) {
        failTry(String("Incomplete answer: ") + why);
        return;
    }
    finished = true;
}

// Does not set failed, so another try stays possible. The socket is gone on return, and callers
// must not use it again.
void HTTPRequest::failTry(const String& why)
{
    if (!why.isEmpty())
        log(why, 4);
    dropTry();
    log(String("Try ") + tries + " of " + maxTries + " has failed", 4);
}

void HTTPRequest::update()
{
    if (!started || finished || failed)
        return;
    if (target.isEmpty())
        buildTarget();
    bool progress = false;
    if (!lookup && !socket) {
        beginTry();
        progress = true;
        // A dotted address needs no lookup: the connect starts at once, and
        // one refused at once fails the try in this update.
        if (lookup)
            connectWhenLookedUp();
    }
    // An end seen while reading is judged in the next update.
    if (peerHasEnded()) {
        judgeEnd();
        progress = true;
    }
    if ((lookup || socket) && !finished && !failed && advanceTry())
        progress = true;

    // A try whose peer has ended the stream is judged by the next update
    // whatever the clock says.
    const bool ended = peerHasEnded();
    if (!finished && !failed && !ended) {
        const bool tryRuns = lookup || socket;
        // Both limits are checked before either drops the try. Exactly 12000 ms still passes a
        // limit of 12000, and a negative limit turns into a huge unsigned one.
        const bool totalPassed = totalTimer.getMilliseconds() > static_cast<std::uint32_t>(totalTimeout);
        // Covers the whole try, from lookup to the last byte, so a slow answer can also run into
        // it. Unlike the total limit, it leaves room for a retry.
        const bool tryPassed =
            tryRuns && connectionTimer.getMilliseconds() > static_cast<std::uint32_t>(connectionTimeout);
        if (totalPassed) {
            failed = true;
            dropTry();
            log("Total timeout failure", 4);
        }
        if (tryPassed) {
            dropTry();
            log("Connection timeout", 4);
        }
        progress = progress || totalPassed || tryPassed;
    }

    // Only updates that moved something are logged: a request waiting on its
    // server would otherwise write a line every frame.
    if (progress && Log::isLogged("HTTPRequest", 5))
        log(String("update(): wasAbleToConnect=") + ableToConnect + " isFinished=" + (finished || failed) +
                " string=" + PeerText::size(response.getText().getText()),
            5);

    if ((finished || failed) && callback && !callbackDone) {
        log(finished ? "Connection finished (success)" : "Connection finished (failed)", 4);
        // Set before the call, since the receiver may call start() again, which clears the flag
        // for the new run; setting it afterwards would silence that run's callback.
        callbackDone = true;
        // After a failure the text is whatever the last try left, possibly part of an answer, so
        // the receiver must look at the flag.
        callback->onAnswer(response.getText(), identifier, finished);
    }
}

void HTTPRequest::setSigningText(const String& text)
{
    signingText() = text;
}

String HTTPRequest::getDefaultSigningText()
{
    return String(defaultSigningText);
}

String HTTPRequest::encodeFormText(const String& text)
{
    return String(zel::encodeFormText(text.getText()));
}

// Splits at the last colon: "localhost:8080" gives port 8080, "localhost" gives 80, and
// "localhost:", ":80" and "localhost:65536" are refused. The outputs are written only on success.
bool HTTPRequest::parseServer(const String& text, String& serverHost, int& serverPort)
{
    const std::string& t = text.getText();
    const std::size_t colon = t.rfind(':');
    std::string name = t;
    int number = 80;
    if (colon != std::string::npos) {
        const std::string digits = t.substr(colon + 1);
        // At most five digits keep std::stoi within range, so it cannot throw; signs and spaces
        // are refused too.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        number = std::stoi(digits);
        if (number < 1 || number > 65535)
            return false;
        name = t.substr(0, colon);
    }
    if (name.empty())
        return false;
    serverHost = String(name);
    serverPort = number;
    return true;
}

} // namespace zel

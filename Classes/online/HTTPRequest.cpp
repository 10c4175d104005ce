#include "online/HTTPRequest.h"

#include <string>
#include <string_view>

#include "foundation/Log.h"
#include "foundation/MD5.h"
#include "online/HTTPCallback.h"
#include "online/Socket.h"

namespace zel {

namespace {

const char* const defaultSigningText = "vornsignal-";

String& signingText()
{
    static String text(defaultSigningText);
    return text;
}

const char* const crlf = "\r\n";

// How much of an answer a log line shows.
constexpr std::size_t logCut = 200;

bool isUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool endsValue(char c)
{
    return c == '&' || c == ' ';
}

} // namespace

HTTPRequest::HTTPRequest()
{
    reset();
}

HTTPRequest::~HTTPRequest()
{
    stop();
}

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

void HTTPRequest::setCallback(HTTPCallback* receiver, const String& id)
{
    callback = receiver;
    identifier = id;
}

void HTTPRequest::setPost(bool asPost)
{
    post = asPost;
}

void HTTPRequest::addSecretName(const String& name)
{
    secretNames.push_back(name);
}

void HTTPRequest::start()
{
    stop();
    started = true;
}

void HTTPRequest::stop()
{
    target = String("");
    query = String("");
    dropSocket();
    tries = 0;
    started = false;
    finished = false;
    failed = false;
    ableToConnect = false;
    answer = String("");
    callbackDone = false;
    totalTimer.reset();
    totalTimer.pause();
    connectionTimer.reset();
    connectionTimer.pause();
}

void HTTPRequest::dropSocket()
{
    delete socket;
    socket = nullptr;
}

void HTTPRequest::log(const String& message, int level) const
{
    Log::log("HTTPRequest", message, level);
}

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
    const std::string signedPart = slash == std::string::npos ? text : text.substr(slash + 1);
    key = md5Hex(signingText() + signedPart);
    target += "&key=";
    target += key;
}

std::int64_t HTTPRequest::millisecondsLeft(bool& bindingTotal) const
{
    const std::int64_t totalLeft =
        static_cast<std::int64_t>(totalTimeout) - static_cast<std::int64_t>(totalTimer.getMilliseconds());
    const std::int64_t tryLeft =
        static_cast<std::int64_t>(connectionTimeout) - static_cast<std::int64_t>(connectionTimer.getMilliseconds());
    bindingTotal = totalLeft <= tryLeft;
    return bindingTotal ? totalLeft : tryLeft;
}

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
        log(String("Query: ") + logText(target, secretNames), 5);
    // A retried request must never be glued to what an earlier try left.
    answer = String("");
    tryTimedOut = false;
    connectionTimer.reset();
    totalTimer.resume();
    // One millisecond past the limit, so the timers show it passed.
    const std::int64_t left = millisecondsLeft(totalWasBinding);
    const auto deadline = Socket::Clock::now() + std::chrono::milliseconds(left < 0 ? 0 : left + 1);
    socket = new Socket(host, port, 0, 0, false, deadline);
    // A failed connect is counted below; writing to it would only add noise.
    if (!socket->hasError())
        sendRequest();
}

void HTTPRequest::sendRequest()
{
    auto send = [this](const String& text) { socket->write(text.getText().data(), static_cast<unsigned>(text.length())); };
    if (!post) {
        send(String("GET ") + target + " HTTP/1.0" + crlf);
        send(String("Host: ") + host + crlf);
        send(String("Connection: close") + crlf);
        send(String(crlf));
        return;
    }
    const String body = query + "&key=" + key;
    send(String("POST ") + path + " HTTP/1.0" + crlf);
    send(String("Host: ") + host + crlf);
    send(String("Content-Length: ") + body.length() + crlf);
    send(String("Content-Type: application/x-www-form-urlencoded") + crlf);
    send(String("Connection: close") + crlf);
    send(String(crlf));
    send(body);
    send(String(crlf));
}

void HTTPRequest::readAnswer()
{
    char buffer[4096];
    for (;;) {
        const int got = socket->receive(buffer, sizeof buffer);
        if (got <= 0)
            break;
        if (!ableToConnect) {
            ableToConnect = true;
            log(String("Successful connect to ") + host + path, 4);
        }
        if (!appendAnswer(answer, buffer, static_cast<std::size_t>(got))) {
            log(String("Answer longer than ") + static_cast<unsigned long long>(answerLimit) + " bytes", 4);
            dropSocket();
            log(String("Try ") + tries + " of " + maxTries + " has failed", 4);
            return;
        }
    }
    tryTimedOut = socket->hasTimedOut();
}

void HTTPRequest::update()
{
    if (!started || finished || failed)
        return;
    if (target.isEmpty())
        buildTarget();
    if (socket == nullptr)
        beginTry();
    if (socket && socket->isEndOfStream()) {
        if (socket->hasError()) {
            dropSocket();
            log(String("Try ") + tries + " of " + maxTries + " has failed", 4);
        } else {
            finished = true;
        }
    }
    if (socket && !finished)
        readAnswer();

    // A try that ended with an orderly close is complete whatever the clock says.
    const bool complete = finished || (socket && socket->isEndOfStream() && !socket->hasError());
    if (!complete && !failed) {
        const bool socketGaveUp = socket && tryTimedOut;
        if (totalTimer.getMilliseconds() > static_cast<std::uint32_t>(totalTimeout) ||
            (socketGaveUp && totalWasBinding)) {
            failed = true;
            dropSocket();
            log("Total timeout failure", 4);
        }
        if (connectionTimer.getMilliseconds() > static_cast<std::uint32_t>(connectionTimeout) || socketGaveUp) {
            dropSocket();
            log("Connection timeout", 4);
        }
    }

    if (Log::isLogged("HTTPRequest", 5))
        log(String("update(): wasAbleToConnect=") + ableToConnect + " isFinished=" + (finished || failed) +
                " string='" + logText(answer, secretNames) + "'",
            5);

    if ((finished || failed) && callback && !callbackDone) {
        log(finished ? "Connection finished (success)" : "Connection finished (failed)", 4);
        callbackDone = true;
        callback->onAnswer(answer, identifier, finished);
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
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(static_cast<std::size_t>(text.length()));
    for (const char byte : text.getText()) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (isUnreserved(c)) {
            out += byte;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return String(out);
}

bool HTTPRequest::parseServer(const String& text, String& serverHost, int& serverPort)
{
    const std::string& t = text.getText();
    const std::size_t colon = t.rfind(':');
    std::string name = t;
    int number = 80;
    if (colon != std::string::npos) {
        const std::string digits = t.substr(colon + 1);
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

bool HTTPRequest::appendAnswer(String& answerText, const char* bytes, std::size_t count)
{
    if (count > answerLimit - static_cast<std::size_t>(answerText.length()))
        return false;
    std::string chunk(bytes, count);
    for (char& c : chunk)
        if (static_cast<signed char>(c) <= 32)
            c = ' ';
    answerText += std::string_view(chunk);
    return true;
}

String HTTPRequest::logText(const String& text, const std::vector<String>& secrets)
{
    std::string shown = text.getText();
    for (const String& secret : secrets) {
        const std::string name = secret.getText() + "=";
        for (std::size_t at = shown.find(name); at != std::string::npos; at = shown.find(name, at + 1)) {
            if (at > 0 && shown[at - 1] != '&' && shown[at - 1] != '?' && shown[at - 1] != ' ')
                continue;
            const std::size_t start = at + name.size();
            std::size_t end = start;
            while (end < shown.size() && !endsValue(shown[end]))
                ++end;
            shown.replace(start, end - start, "***");
        }
    }
    if (shown.size() > logCut)
        shown = shown.substr(0, logCut) + "...";
    return String(shown);
}

} // namespace zel

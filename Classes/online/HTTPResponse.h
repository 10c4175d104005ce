#pragma once

#include <cstddef>
#include <string>

#include "foundation/String.h"

namespace zel {

// One answer of a server as its bytes arrive. The text keeps every byte, with
// each byte of signed value 32 or less as a blank, so status line, headers and
// body read as one line; beside it the status, the announced Content-Length and
// where the body begins are read from the raw header block, whose line ends the
// text no longer shows. Everything is capped: the text at limit bytes, the
// header block at headLimit.
class HTTPResponse {
public:
    static constexpr std::size_t limit = std::size_t(1) << 20;
    static constexpr std::size_t headLimit = std::size_t(64) << 10;

    void clear();
    // False, with nothing appended, when the text would pass limit or the
    // header block headLimit.
    bool append(const char* bytes, std::size_t count);

    String& getText() { return text; }
    const String& getText() const { return text; }
    // The status code of the status line; 0 without one.
    int getStatus() const { return status; }
    bool isSuccess() const { return status >= 200 && status <= 299; }
    // The body within the text: after the header block (from 0 when the answer
    // has no status line), up to the announced length when there is one.
    std::size_t getBodyStart() const;
    std::size_t getBodyLength() const;
    // For an answer whose peer closed the connection: true when it stopped
    // inside its header block or short of its Content-Length, with why.
    bool isCutShort(std::string& why) const;

private:
    enum class Head { undecided, reading, ended, none };
    void readHead(const char* bytes, std::size_t count, std::size_t offset);
    void parseHead();

    String text;
    Head headState = Head::undecided;
    std::string head;
    std::size_t bodyStart = 0;
    int status = 0;
    // -1 when none was announced.
    long long contentLength = -1;
};

} // namespace zel

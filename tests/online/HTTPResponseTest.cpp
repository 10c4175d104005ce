/*
 * Feeds raw HTTP answers to a response in pieces and checks what it makes of them. The first test
 * runs a table of complete, broken and truncated answers, building a fresh response for each piece
 * size so no parsing state carries over. The status, the body range and the cut verdict are read
 * only after the last piece is in. The second test keeps appending until the response refuses,
 * once inside the headers and once inside the body, because the two have separate caps.
 */
#include "online/HTTPResponse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each answer arrives in pieces of every size from 1 byte up, as a socket may
// cut it; the headers must be found across the cuts.
TEST(HTTPResponse, StatusBodyAndCutsAreReadFromTheRawHeaders)
{
    struct Case {
        const char* title;
        std::string bytes;
        int status;
        std::string body;
        // True when the answer ended before its headers did, or when its body cannot be matched to
        // the announced length: 100 announced and 5 received, or two lengths that disagree.
        bool cut;
    };
    const Case cases[] = {
        {"plain", "HTTP/1.0 200 OK\r\n\r\nSYNC_START&a=1", 200, "SYNC_START&a=1", false},
        {"bare line ends", "HTTP/1.1 204 No Content\nServer: x\n\nbody", 204, "body", false},
        {"error status", "HTTP/1.0 500 Internal Server Error\r\n\r\nSYNC_START&SYNC_END", 500,
         "SYNC_START&SYNC_END", false},
        {"length met", "HTTP/1.0 200 OK\r\ncontent-LENGTH: 2 \r\n\r\nok", 200, "ok", false},
        {"bytes past the length", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", 200, "ok", false},
        {"short of the length", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort", 200, "short", true},
        {"two lengths", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok", 200, "ok", true},
        {"ended in the headers", "HTTP/1.0 200 OK\r\nContent-Le", 0, "", true},
        {"ended in the status line", "HTT", 0, "", true},
        {"no status line", "SYNC_START&SYNC_END", 0, "SYNC_START&SYNC_END", false},
        {"nothing at all", "", 0, "", false},
        {"status not a number", "HTTP/1.0 2x0 OK\r\n\r\nbody", 0, "body", false},
        {"marker in a header", "HTTP/1.0 200 OK\r\nX-A: SYNC_START&k=v\r\n\r\nSYNC_END", 200, "SYNC_END", false},
    };
    for (const Case& c : cases) {
        // Sizes run 1, 3, 7, 15 and so on. The + 1 in the bound gives the empty answer one pass,
        // in which nothing is appended.
        for (std::size_t piece = 1; piece <= c.bytes.size() + 1; piece = piece * 2 + 1) {
            SCOPED_TRACE(std::string(c.title) + ", pieces of " + std::to_string(piece));
            zel::HTTPResponse response;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                ASSERT_TRUE(response.append(c.bytes.data() + at, std::min(piece, c.bytes.size() - at)));
            EXPECT_EQ(response.getStatus(), c.status);
            // The body is a range within the kept text, so the start and length must be usable
            // even when no headers were found.
            EXPECT_EQ(response.getText().getText().substr(response.getBodyStart(), response.getBodyLength()),
                      c.body);
            std::string why;
            EXPECT_EQ(response.isCutShort(why), c.cut) << why;
        }
    }
}

TEST(HTTPResponse, TheAnswerAndItsHeadersAreCapped)
{
    zel::HTTPResponse headers;
    ASSERT_TRUE(headers.append("HTTP/1.0 200 OK\r\n", 17));
    const std::string line = "X-Padding: " + std::string(100, 'a') + "\r\n";
    bool taken = true;
    // Each line adds 113 bytes. Stopping at twice the cap makes a missing cap a failed expectation
    // instead of an endless loop.
    for (std::size_t sent = 0; taken && sent < 2 * zel::HTTPResponse::headLimit; sent += line.size())
        taken = headers.append(line.data(), line.size());
    EXPECT_FALSE(taken) << "headers past the cap were taken";
    EXPECT_LE(static_cast<std::size_t>(headers.getText().length()), zel::HTTPResponse::headLimit);

    zel::HTTPResponse body;
    const std::string chunk(4096, 'b');
    ASSERT_TRUE(body.append("HTTP/1.0 200 OK\r\n\r\n", 19));
    while (body.append(chunk.data(), chunk.size())) {
    }
    EXPECT_LE(static_cast<std::size_t>(body.getText().length()), zel::HTTPResponse::limit);
    // Refusal may come only when the next 4096 bytes no longer fit, so less than one chunk of room
    // is left; this also shows that the body is not held to the header cap.
    EXPECT_GT(static_cast<std::size_t>(body.getText().length()), zel::HTTPResponse::limit - chunk.size());
}

} // namespace

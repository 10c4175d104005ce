/*
 * Runs the socket class over real loopback connections, with a raw system handle as the peer in
 * most tests and the class itself on both ends when the server side is tested. Blocking clients
 * connect inside their constructor, while the client made from a looked-up address is polled frame
 * by frame. The tests tell apart the ways a connection can stop, namely a close, a reset, a
 * timeout and an error, since each sets its own flags. Stderr capture has to begin before the call
 * that may print, which for a blocking client is the constructor.
 */
#include "online/Socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "OnlineTestSupport.h"
#include "platform/TestSupport.h"

namespace {

using onlinetest::Listener;
using Clock = std::chrono::steady_clock;

// The caller owns the returned socket.
zel::Socket* client(int port)
{
    return new zel::Socket("127.0.0.1", port, 0, 0, false);
}

TEST(Socket, ARefusedConnectionPrintsOneLineAndEndsInError)
{
    testing::internal::CaptureStderr();
    zel::Socket socket("127.0.0.1", onlinetest::closedPort(), 0, 0, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal error: Connection refused\n");
    EXPECT_TRUE(socket.hasError());
    EXPECT_TRUE(socket.isEndOfStream());
    EXPECT_FALSE(socket.canRead());
}

TEST(Socket, AnUnknownProtocolOpensNothingAndItsConnectFails)
{
    testing::internal::CaptureStderr();
    zel::Socket socket("127.0.0.1", 80, 0, 2, false);
    // With no handle opened, the connect fails on a bad descriptor. The text comes from strerror,
    // so the test follows the platform's wording.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("Fatal error: ") + std::strerror(EBADF) + "\n");
    EXPECT_TRUE(socket.hasError());
    EXPECT_FALSE(socket.isOpen());
    EXPECT_EQ(socket.getSize(), 0);
}

TEST(Socket, BytesThenAnOrderlyCloseEndTheStreamWithoutError)
{
    Listener listener;
    zel::Socket socket("127.0.0.1", listener.port(), 0, 0, false);
    // A single thread is enough here: the system completes the connect from the listener's
    // backlog, so the client is already queued when accept is called.
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::write(peer, "abc", 3), 3);
    ::close(peer);

    std::string got;
    char byte = 0;
    // The read turns false once the peer's close is reached, which ends the loop after three
    // bytes.
    while (socket.read(&byte, 1))
        got += byte;
    EXPECT_EQ(got, "abc");
    EXPECT_TRUE(socket.isEndOfStream());
    EXPECT_FALSE(socket.hasError());
    EXPECT_TRUE(socket.canRead()) << "the handle stays until close";
}

TEST(Socket, AResetAfterTheBytesEndsTheStreamLikeAClose)
{
    Listener listener;
    zel::Socket socket("127.0.0.1", listener.port(), 0, 0, false);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    char request[4] = {};
    ASSERT_TRUE(socket.write("ping", 4));
    ASSERT_EQ(::read(peer, request, 4), 4);
    ASSERT_EQ(::write(peer, "ab", 2), 2);
    // Lingering switched on with zero seconds makes close send a reset instead of the usual
    // orderly end.
    const linger abort{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(peer);

    testing::internal::CaptureStderr();
    char buffer[16];
    int total = 0;
    // The two bytes sent before the reset must still be delivered; the reset only shows in a later
    // receive, as a count that is not positive.
    for (int got = socket.receive(buffer, sizeof buffer); got > 0; got = socket.receive(buffer, sizeof buffer))
        total += got;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(total, 2);
    EXPECT_TRUE(socket.isEndOfStream());
    EXPECT_FALSE(socket.hasError());
    EXPECT_TRUE(socket.wasReset()) << "the owner must be able to tell a reset from a close";
    EXPECT_FALSE(socket.read(buffer, 1)) << "a reset never reads true again";
}

// The client of a looked-up address: nothing it does waits for the peer.
TEST(Socket, ABackgroundClientConnectsSendsAndReadsWithoutWaiting)
{
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);

    testing::internal::CaptureStderr();
    zel::Socket refused(loopback.s_addr, onlinetest::closedPort());
    // The connect's outcome is known only once connecting has ended, so the flags and the printed
    // line are checked after this wait.
    onlinetest::updateUntil([&refused] { return !refused.isConnecting(); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal error: Connection refused\n");
    EXPECT_TRUE(refused.hasError());

    Listener listener;
    zel::Socket socket(loopback.s_addr, listener.port());
    onlinetest::updateUntil([&socket] { return !socket.isConnecting(); });
    ASSERT_FALSE(socket.hasError());
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    char buffer[16];
    // Zero means only that nothing is there yet. The end of the stream has to be asked for
    // separately, as the loop below does.
    EXPECT_EQ(socket.receiveReady(buffer, sizeof buffer), 0) << "nothing has arrived";
    EXPECT_FALSE(socket.isEndOfStream());
    EXPECT_EQ(socket.sendReady("ping", 4), 4);
    ASSERT_EQ(::read(peer, buffer, 4), 4);
    ASSERT_EQ(::write(peer, "pong", 4), 4);
    ::close(peer);
    std::string got;
    onlinetest::updateUntil([&socket, &got, &buffer] {
        const int n = socket.receiveReady(buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        return socket.isEndOfStream();
    });
    EXPECT_EQ(got, "pong");
    EXPECT_FALSE(socket.hasError());
    EXPECT_FALSE(socket.wasReset());
}

TEST(Socket, CloseReleasesTheHandleAndKeepsTheFlags)
{
    Listener listener;
    zel::Socket socket("127.0.0.1", listener.port(), 0, 0, false);
    ASSERT_TRUE(socket.canWrite());
    // Closing on this side marks the end of the stream too, so a reading loop stops without seeing
    // an error.
    socket.close();
    EXPECT_FALSE(socket.isOpen());
    EXPECT_FALSE(socket.canRead());
    EXPECT_FALSE(socket.canWrite());
    EXPECT_TRUE(socket.isEndOfStream());
    EXPECT_FALSE(socket.hasError());
}

TEST(Socket, GetSizeCountsTheBytesWaiting)
{
    Listener listener;
    zel::Socket socket("127.0.0.1", listener.port(), 0, 0, false);
    const int peer = listener.accept();
    ASSERT_EQ(::write(peer, "12345", 5), 5);
    // Bytes written by the peer need not be visible at once, so poll first; the exact count is
    // then checked separately, which also catches a wait that ran out.
    platformtest::waitUntil([&socket] { return socket.getSize() >= 5; });
    EXPECT_EQ(socket.getSize(), 5);
    ::close(peer);
}

// The deadline is set once the connect has ended: a connect that comes late
// on a loaded machine is no read that gave up.
TEST(Socket, AReadFromASilentPeerGivesUpAtTheDeadline)
{
    Listener listener;
    zel::Socket socket("127.0.0.1", listener.port(), 0, 0, false);
    const int peer = listener.accept();
    // The deadline and the measured wait share this start, so a read that gives up early shows as
    // less than 300 ms.
    const auto start = Clock::now();
    socket.setDeadline(start + std::chrono::milliseconds(300));
    char byte = 0;
    EXPECT_FALSE(socket.read(&byte, 1));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_TRUE(socket.hasTimedOut());
    EXPECT_FALSE(socket.hasError());
    // A timeout leaves the stream open: the peer is silent, not gone.
    EXPECT_FALSE(socket.isEndOfStream());
    ::close(peer);
}

TEST(Socket, AWriteToAPeerThatNeverReadsGivesUpAtTheDeadline)
{
    Listener listener;
    zel::Socket socket("127.0.0.1", listener.port(), 0, 0, false);
    const int peer = listener.accept();
    const auto start = Clock::now();
    socket.setDeadline(start + std::chrono::milliseconds(500));
    // 64 MiB, more than the buffers of both ends are expected to take, so the write must stall
    // with nobody reading.
    const std::vector<char> bytes(64u << 20, 'x');
    testing::internal::CaptureStderr();
    EXPECT_FALSE(socket.write(bytes.data(), static_cast<unsigned>(bytes.size())));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error writing data to socket\n");
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500)) << "it gave up at the deadline, not before";
    EXPECT_FALSE(socket.hasError()) << "a failed send sets no error";
    ::close(peer);
}

TEST(Socket, AWriteLargerThanTheBuffersArrivesWhole)
{
    Listener listener;
    zel::Socket socket("127.0.0.1", listener.port(), 0, 0, false);
    const int peer = listener.accept();
    std::size_t received = 0;
    // The peer has to drain on its own thread, because the write below blocks once the buffers are
    // full and a single thread would never get to the reading.
    std::thread reader([peer, &received] {
        char buffer[65536];
        for (ssize_t n = ::read(peer, buffer, sizeof buffer); n > 0; n = ::read(peer, buffer, sizeof buffer))
            received += static_cast<std::size_t>(n);
    });
    const std::vector<char> bytes(16u << 20, 'y');
    EXPECT_TRUE(socket.write(bytes.data(), static_cast<unsigned>(bytes.size())));
    // Closing ends the reader's loop, since its read returns 0 after the last byte; without it the
    // join would wait forever. The count is compared only after the join, so it needs no lock.
    socket.close();
    reader.join();
    ::close(peer);
    EXPECT_EQ(received, bytes.size());
}

TEST(Socket, ASendToAClosedPeerFailsWithoutErrorOrSignal)
{
    Listener listener;
    zel::Socket socket("127.0.0.1", listener.port(), 0, 0, false);
    ::close(listener.accept());
    testing::internal::CaptureStderr();
    // Sends until the peer's end has come back.
    bool sent = true;
    // The first sends may succeed, because the peer's refusal only comes back in answer to them.
    // The wait stops at the first failed send, so the error line is printed once.
    platformtest::waitUntil([&socket, &sent] { return !(sent = socket.write("data", 4)); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error writing data to socket\n");
    EXPECT_FALSE(sent);
    EXPECT_FALSE(socket.hasError());
}

TEST(SocketServer, WithoutAWaitingClientANonBlockingAcceptSaysNothing)
{
    testing::internal::CaptureStderr();
    // The probe has already released this port, so the server can bind it.
    zel::Socket server("", onlinetest::closedPort(), 1, 0, false);
    EXPECT_FALSE(server.accept());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // An empty queue is not an error, so accept can be polled.
    EXPECT_FALSE(server.hasError());
}

TEST(SocketServer, AcceptClosesTheClientItReplaces)
{
    const int port = onlinetest::closedPort();
    zel::Socket server("", port, 1, 0, false);
    ASSERT_FALSE(server.hasError());
    // Both clients connect before the server accepts anything and wait in its queue, which hands
    // them over in the order they came.
    std::unique_ptr<zel::Socket> first(client(port));
    std::unique_ptr<zel::Socket> second(client(port));
    platformtest::waitUntil([&server] { return server.accept(); });
    // Taking the second client is what closes the connection to the first.
    platformtest::waitUntil([&server] { return server.accept(); });

    // The first client sees its connection end; the second is the one served.
    first->setDeadline(platformtest::testDeadline());
    char byte = 0;
    // The read must fail because the stream ended. The deadline set above turns a connection left
    // open into a timeout, which the checks below tell apart.
    EXPECT_FALSE(first->read(&byte, 1));
    EXPECT_TRUE(first->isEndOfStream());
    EXPECT_FALSE(first->hasTimedOut());
    // The server writes to the client it accepted last.
    EXPECT_TRUE(server.write("z", 1));
    EXPECT_TRUE(second->read(&byte, 1));
    EXPECT_EQ(byte, 'z');
}

} // namespace

#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "foundation/String.h"
#include "platform/DataStream.h"

namespace zel {

// A TCP (or UDP) byte stream over the system's sockets: a client that
// connects in its constructor, or a server that listens on a port and takes
// one waiting client at a time. Failures print one line on standard error
// and set the error flag (a failed send only prints); nothing is thrown.
//
// Handles are non-blocking underneath: a client given a deadline gives up its
// connect, reads and writes when the deadline passes, so no peer can hold the
// caller longer than that. Without a deadline they wait as long as it takes.
// A client made from an address already looked up never waits at all: its
// owner polls the connect and moves the bytes that are ready, once a frame.
class Socket : public DataStream {
public:
    using Clock = std::chrono::steady_clock;

    // mode 0 client, 1 server; protocol 0 stream, 1 datagram. blocking only
    // matters to a server's listening handle.
    Socket(const String& host, int port, int mode, int protocol, bool blocking);
    Socket(const String& host, int port, int mode, int protocol, bool blocking, Clock::time_point deadline);
    // A TCP client of an IPv4 address (network byte order) whose connect goes
    // on in the background: see isConnecting.
    Socket(std::uint32_t address, int port);
    ~Socket() override;

    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int getSize() override;
    bool isEndOfStream() override;
    bool isOpen() override;
    bool canRead() override;
    bool canWrite() override;
    void close() override;
    bool hasError() override;
    void seek(int offset, int origin) override;
    // True when at least one byte arrived.
    bool read(void* buffer, unsigned size) override;
    // Sends every byte; false when the send failed or the deadline passed.
    bool write(const void* buffer, unsigned size) override;

    bool create();
    bool connect();
    // The first IPv4 address (network byte order) the system gives for a host
    // name, for a socket of the protocol; false with the reason. Waits as long
    // as the name server takes.
    static bool lookUp(const std::string& host, int protocol, std::uint32_t& address, std::string& reason);
    bool listen();
    // A new client replaces (and closes) the previous one.
    bool accept();

    // Bytes received: more than 0, 0 at the end of the stream, -1 after a
    // failure or when the deadline passed first.
    int receive(void* buffer, unsigned size);
    void setDeadline(Clock::time_point deadline);

    // These never wait. isConnecting is true while a background connect has
    // not ended; one that fails prints its line and sets the error flag.
    bool isConnecting();
    // The bytes the system took, 0 when it takes none now, -1 when the send
    // failed (its line printed).
    int sendReady(const void* buffer, unsigned size);
    // The bytes that had arrived; 0 when none had or the stream has ended
    // (isEndOfStream tells which), -1 after a failure.
    int receiveReady(void* buffer, unsigned size);
    // The peer reset the connection: the stream ended without its orderly
    // close, so what arrived may be cut short.
    bool wasReset() const { return reset; }
    // The deadline passed while waiting; the stream is neither ended nor in error.
    bool hasTimedOut() const { return timedOut; }

private:
    void construct(const String& host, int port, int mode, int protocol, bool blocking);
    // Waits until the handle is ready for the events; false when the deadline
    // passed (timedOut is then set) or the wait failed.
    bool waitFor(int handle, short events);
    void fail(const char* message);
    bool startConnect(std::uint32_t address);
    // The background connect has ended: its outcome is read from the handle.
    void finishConnect();
    void failConnect(int code);
    int receiveOnce(void* buffer, unsigned size, bool wait);

    bool error = false;
    String host;
    int port = 0;
    int mode = 0;
    int protocol = 0;
    bool blocking = true;
    bool connected = false;
    bool connecting = false;
    bool endOfStream = false;
    bool reset = false;
    bool timedOut = false;
    bool hasDeadline = false;
    Clock::time_point deadline;
    int dataHandle = -1;
    int listenHandle = -1;
};

} // namespace zel

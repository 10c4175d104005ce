/*
 * Wraps one IPv4 stream or datagram socket that either connects to a host or listens for a client.
 * Data handles are non-blocking: connect, receive and write wait by looping through waitFor, which
 * polls up to the deadline, while isConnecting, receiveReady and sendReady return at once. A
 * socket built from an address has only begun to connect, so its owner polls isConnecting until it
 * is false and then checks hasError before sending. Failures to connect, listen or read set the
 * error flag; a failed write shows only in its return value.
 */
#include "online/Socket.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/Log.h"

namespace zel {

namespace {

bool makeNonBlocking(int handle)
{
    const int flags = ::fcntl(handle, F_GETFL, 0);
    return flags >= 0 && ::fcntl(handle, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Resets the caller's variable, so a second close does nothing. The system reuses descriptor
// numbers, and closing a stale one could hit another file.
void closeHandle(int& handle)
{
    if (handle >= 0)
        ::close(handle);
    handle = -1;
}

} // namespace

Socket::Socket(const String& host, int port, int mode, int protocol, bool blocking)
{
    construct(host, port, mode, protocol, blocking);
}

// The deadline is set before construct runs, because the connection is already made inside the
// constructor.
Socket::Socket(const String& host, int port, int mode, int protocol, bool blocking, Clock::time_point deadline)
    : hasDeadline(true), deadline(deadline)
{
    construct(host, port, mode, protocol, blocking);
}

// Needs no name lookup and does not wait. If create fails it has set the error flag, and no
// connection is begun.
Socket::Socket(std::uint32_t address, int portNumber)
{
    char dotted[INET_ADDRSTRLEN] = {};
    in_addr peer{};
    peer.s_addr = address;
    ::inet_ntop(AF_INET, &peer, dotted, sizeof dotted);
    host = String(dotted);
    port = portNumber;
    blocking = false;
    if (create())
        startConnect(address);
}

void Socket::construct(const String& hostName, int portNumber, int socketMode, int socketProtocol, bool block)
{
    host = hostName;
    port = portNumber;
    mode = socketMode;
    protocol = socketProtocol;
    blocking = block;
    // Mode 0 connects and mode 1 listens; another mode opens nothing.
    if (mode == 0) {
        // The result can be ignored: connect checks the handle itself.
        create();
        connect();
    } else if (mode == 1) {
        listen();
    }
}

Socket::~Socket()
{
    close();
}

void Socket::fail(const char* message)
{
    Log::say(message);
    error = true;
}

bool Socket::create()
{
    if (protocol != 0 && protocol != 1)
        return true;
    dataHandle = ::socket(AF_INET, protocol == 0 ? SOCK_STREAM : SOCK_DGRAM, 0);
    // Non-blocking underneath: every wait goes through poll with the deadline.
    if (dataHandle < 0 || !makeNonBlocking(dataHandle)) {
        closeHandle(dataHandle);
        fail("Fatal error: Invalid socket");
        return false;
    }
    return true;
}

// Looks the name up, starts the connection and waits for its outcome. The deadline bounds only the
// last step, since the lookup takes none.
bool Socket::connect()
{
    if (dataHandle < 0) {
        Log::say(std::string("Fatal error: ") + std::strerror(EBADF));
        error = true;
        return false;
    }
    std::uint32_t address = 0;
    std::string reason;
    if (!lookUp(host.getText(), protocol, address, reason)) {
        Log::say(std::string("Fatal error: ") + reason);
        error = true;
        return false;
    }
    if (!startConnect(address))
        return false;
    while (connecting) {
        if (!waitFor(dataHandle, POLLOUT)) {
            // waitFor gives false for a passed deadline and for a failed poll; only the latter
            // leaves its reason in errno.
            failConnect(timedOut ? ETIMEDOUT : errno);
            return false;
        }
        finishConnect();
    }
    return connected;
}

// Uses no member, so it can run on another thread without a socket, as the host lookup does. The
// address is written only on success and is the first one the system lists.
bool Socket::lookUp(const std::string& hostName, int socketProtocol, std::uint32_t& address, std::string& reason)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = socketProtocol == 0 ? SOCK_STREAM : SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(hostName.c_str(), nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        reason = ::gai_strerror(result);
        if (found != nullptr)
            ::freeaddrinfo(found);
        return false;
    }
    sockaddr_in first{};
    // Copied out before the list that holds it is freed.
    std::memcpy(&first, found->ai_addr, sizeof first);
    ::freeaddrinfo(found);
    address = first.sin_addr.s_addr;
    return true;
}

// True means connected or still under way; the connecting flag tells which.
bool Socket::startConnect(std::uint32_t address)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    // Already in network byte order, unlike the port, which htons converts.
    peer.sin_addr.s_addr = address;
    if (::connect(dataHandle, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        connected = true;
        return true;
    }
    // An interrupted connect goes on in the background, so it is awaited like one in progress and
    // not called again.
    if (errno == EINPROGRESS || errno == EINTR) {
        connecting = true;
        return true;
    }
    failConnect(errno);
    return false;
}

// A socket turns writable when its connection fails as well as when it succeeds, so the pending
// socket error decides which it was.
void Socket::finishConnect()
{
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(dataHandle, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        pending = errno;
    connecting = false;
    if (pending != 0)
        failConnect(pending);
    else
        connected = true;
}

void Socket::failConnect(int code)
{
    connecting = false;
    Log::say(std::string("Fatal error: ") + std::strerror(code));
    error = true;
}

// False means settled, not connected: the outcome is in canWrite and hasError.
bool Socket::isConnecting()
{
    if (!connecting)
        return false;
    pollfd entry{dataHandle, POLLOUT, 0};
    // A zero time-out makes this a mere look. An interrupted poll says nothing, so the connection
    // counts as pending.
    const int ready = ::poll(&entry, 1, 0);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return true;
    if (ready < 0)
        failConnect(errno);
    else
        finishConnect();
    return false;
}

bool Socket::listen()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    listenHandle = ::socket(AF_INET, protocol == 0 ? SOCK_STREAM : SOCK_DGRAM, 0);
    // Decides whether accept waits for a client or returns at once.
    if (listenHandle >= 0 && !blocking)
        makeNonBlocking(listenHandle);
    if (listenHandle < 0 || ::bind(listenHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        closeHandle(listenHandle);
        fail("Fatal error: Invalid server socket");
        return false;
    }
    ::listen(listenHandle, 1);
    return !error;
}

bool Socket::accept()
{
    // A connecting socket has nobody to accept and just tells whether its handle is open.
    if (mode == 0)
        return dataHandle >= 0;
    const int client = ::accept(listenHandle, nullptr, nullptr);
    // Saved at once, because closing the old handle may overwrite errno.
    const int acceptError = errno;
    // The client it replaces would otherwise stay open for good.
    closeHandle(dataHandle);
    if (client < 0) {
        // These two codes mean that no client is waiting, which is no error.
        if (acceptError != EAGAIN && acceptError != EWOULDBLOCK)
            fail("Fatal error: Invalid socket");
        return false;
    }
    // Set on the client's own handle: on a blocking one, recv would wait past the deadline.
    makeNonBlocking(client);
    dataHandle = client;
    connected = true;
    return true;
}

// True once the handle is ready, which includes a socket error that the next call then reports.
// Without a deadline it waits without limit.
bool Socket::waitFor(int handle, short events)
{
    for (;;) {
        int wait = -1;
        if (hasDeadline) {
            // Rounded up: the wait never ends before the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Worked out anew on each pass, so interruptions do not lengthen the wait. With 0.4 ms
            // left this is 1, not 0.
            if (left <= 0) {
                timedOut = true;
                return false;
            }
            // Keeps the value within an int. A longer wait runs in slices of 1000 seconds, each
            // ending with ready = 0 and another pass.
            wait = static_cast<int>(left > 1000000 ? 1000000 : left);
        }
        pollfd entry{handle, events, 0};
        const int ready = ::poll(&entry, 1, wait);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

int Socket::receive(void* buffer, unsigned size)
{
    return receiveOnce(buffer, size, true);
}

int Socket::receiveReady(void* buffer, unsigned size)
{
    return receiveOnce(buffer, size, false);
}

// Gives the number of bytes, or -1 on failure or time-out. 0 has two meanings: the stream has
// ended, or, without waiting, nothing has arrived yet; isEndOfStream tells them apart.
int Socket::receiveOnce(void* buffer, unsigned size, bool wait)
{
    if (dataHandle < 0)
        return -1;
    for (;;) {
        const ssize_t got = ::recv(dataHandle, buffer, size, 0);
        if (got > 0)
            return static_cast<int>(got);
        if (got == 0) {
            endOfStream = true;
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait)
                return 0;
            if (waitFor(dataHandle, POLLIN))
                continue;
            // A time-out leaves error and endOfStream as they were, so it does not look like a
            // broken connection.
            if (timedOut)
                return -1;
        }
        // A reset ends the stream without an error line, but it is no close:
        // wasReset tells the owner that what arrived may be cut short.
        if (errno == ECONNRESET) {
            endOfStream = true;
            reset = true;
            return 0;
        }
        Log::say("error reading data from socket");
        error = true;
        endOfStream = true;
        return -1;
    }
}

// One receive is enough for true, so fewer than size bytes may have been filled in.
bool Socket::read(void* buffer, unsigned size)
{
    return receive(buffer, size) > 0;
}

// Returns true only when everything has been handed to the system. Of 10 bytes a first send may
// take 6; the pointer then moves on by 6 and 4 remain. A send that takes none waits for room.
bool Socket::write(const void* buffer, unsigned size)
{
    const char* bytes = static_cast<const char*>(buffer);
    unsigned left = size;
    while (left > 0) {
        const int sent = sendReady(bytes, left);
        if (sent < 0)
            return false;
        if (sent > 0) {
            bytes += sent;
            left -= static_cast<unsigned>(sent);
        } else if (!waitFor(dataHandle, POLLOUT)) {
            Log::say("error writing data to socket");
            return false;
        }
    }
    return true;
}

int Socket::sendReady(const void* buffer, unsigned size)
{
    if (dataHandle < 0) {
        Log::say("error writing data to socket");
        return -1;
    }
    for (;;) {
        // May take only part of the bytes. Without MSG_NOSIGNAL, sending to a peer that has closed
        // would raise SIGPIPE, which ends the process by default.
        const ssize_t sent = ::send(dataHandle, buffer, size, MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<int>(sent);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        Log::say("error writing data to socket");
        return -1;
    }
}

// A point in time and not a duration, so successive waits share what is left of it.
void Socket::setDeadline(Clock::time_point when)
{
    hasDeadline = true;
    deadline = when;
}

// Bytes that can be read now; 0 also stands for a closed handle or a failed query.
int Socket::getSize()
{
    int waiting = 0;
    if (dataHandle < 0 || ::ioctl(dataHandle, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

bool Socket::isEndOfStream()
{
    // Also true before the connection is made, so an owner must see it connected before taking
    // this as the peer's end.
    if (error || !connected || dataHandle < 0)
        return true;
    return endOfStream;
}

bool Socket::isOpen()
{
    return dataHandle >= 0;
}

// Tells that the connection exists, not that bytes are waiting.
bool Socket::canRead()
{
    return dataHandle >= 0 && connected;
}

bool Socket::canWrite()
{
    return dataHandle >= 0 && connected;
}

// The connected flag stays set, which is why canRead and canWrite test the handle too.
void Socket::close()
{
    closeHandle(dataHandle);
    closeHandle(listenHandle);
}

bool Socket::hasError()
{
    return error;
}

void Socket::seek(int, int)
{
}

} // namespace zel

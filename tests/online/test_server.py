#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the online tests, standard library only.

It listens on a free port for each mode it is given (--mode a,b,c), prints
those ports on its first line and serves until it is stopped or its standard
input ends: its starter holds that open while it needs the server, so the
server goes with it however it ends. No wait of its own ends on a clock, so a
loaded machine changes only how soon things happen. Modes:

  answer    records each request, checks its signature and answers with the
            bytes of the answer file (a whole response), or with 403 when the
            signature is wrong
  headers   answers with 10 MB of header lines
  endless   answers with a body that never ends
  trickle   answers one byte a second
  bytes     answers with the bytes of the answer file one at a time, a
            millisecond apart, so that the client reads it in pieces
  silent    reads the request and never answers
  noread    accepts and never reads
  close     reads the request and closes without a byte of answer
  reset     sends the start of an answer, then resets the connection

With --record, each request is kept as "request-<n>" in that folder, and each
connection accepted as an empty "connection-<n>", so that a test can see a
peer that never reads holding one.
"""

import argparse
import hashlib
import os
import socket
import struct
import sys
import threading
import time

READ_LIMIT = 64 * 1024 * 1024


def read_request(connection):
    """The request's bytes: the header block and a body of its Content-Length."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(65536)
        if not chunk:
            return data
        data += chunk
        if len(data) > READ_LIMIT:
            return data
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or b"0")
    while len(body) < length and len(body) < READ_LIMIT:
        chunk = connection.recv(65536)
        if not chunk:
            break
        body += chunk
    return head + b"\r\n\r\n" + body[:length]


def signature_ok(request, signing):
    """True when the key matches the signed part of the target, or there is no key."""
    head, _, body = request.partition(b"\r\n\r\n")
    words = head.split(b"\r\n")[0].split(b" ")
    if len(words) < 2:
        return False
    target = words[1]
    if words[0] == b"POST":
        target = target + b"?" + body
    at = target.rfind(b"&key=")
    if at < 0:
        return True
    key = target[at + 5:].decode("latin-1")
    signed = target[:at]
    signed = signed[signed.rfind(b"/") + 1:]
    return hashlib.md5(signing.encode("latin-1") + signed).hexdigest() == key


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

        self.connections = 0

    def record(self, request):
        if not self.folder:
            return
        with self.lock:
            self.count += 1
            name = os.path.join(self.folder, "request-%d" % self.count)
        with open(name + ".tmp", "wb") as out:
            out.write(request)
        os.replace(name + ".tmp", name)

    def connected(self):
        if not self.folder:
            return
        with self.lock:
            self.connections += 1
            name = os.path.join(self.folder, "connection-%d" % self.connections)
        open(name, "wb").close()


def hold(connection):
    """Keeps the connection open until the peer closes it."""
    while connection.recv(65536):
        pass


def serve(connection, mode, options, recorder):
    recorder.connected()
    try:
        if mode == "noread":
            # Held until the server ends.
            threading.Event().wait()
            return
        request = read_request(connection)
        recorder.record(request)
        if mode == "close":
            return
        if mode == "answer":
            if not signature_ok(request, options.signing):
                connection.sendall(b"HTTP/1.0 403 Forbidden\r\nContent-Type: text/plain\r\n\r\nbad key\r\n")
            elif options.answer:
                with open(options.answer, "rb") as answer:
                    connection.sendall(answer.read())
            else:
                connection.sendall(b"HTTP/1.0 200 OK\r\n\r\nSYNC_START&SYNC_END")
        elif mode == "headers":
            connection.sendall(b"HTTP/1.0 200 OK\r\n")
            line = b"X-Padding: " + b"a" * 100 + b"\r\n"
            for _ in range(10 * 1024 * 1024 // len(line)):
                connection.sendall(line)
            connection.sendall(b"\r\nSYNC_START&SYNC_END")
        elif mode == "endless":
            connection.sendall(b"HTTP/1.0 200 OK\r\n\r\nSYNC_START")
            chunk = b"&x=" + b"y" * 8000
            while True:
                connection.sendall(chunk)
        elif mode == "trickle":
            answer = b"HTTP/1.0 200 OK\r\n\r\nSYNC_START&SYNC_END" * 100
            for byte in answer:
                connection.sendall(bytes([byte]))
                time.sleep(1)
        elif mode == "bytes":
            connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with open(options.answer, "rb") as answer:
                for byte in answer.read():
                    connection.sendall(bytes([byte]))
                    time.sleep(0.001)
        elif mode == "silent":
            hold(connection)
        elif mode == "reset":
            # Complete as far as it goes: only the reset tells it is not.
            connection.sendall(b"HTTP/1.0 200 OK\r\n\r\nSYNC_START&installId=PARTIAL&SYNC_END")
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        # The client went away: that ends its connection, nothing more.
        pass
    finally:
        connection.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="answer")
    parser.add_argument("--answer", default="")
    parser.add_argument("--record", default="")
    parser.add_argument("--signing", default="vornsignal-")
    options = parser.parse_args()

    listeners = []
    for mode in options.mode.split(","):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        listeners.append((listener, mode))
    try:
        print(" ".join(str(listener.getsockname()[1]) for listener, _ in listeners), flush=True)
    except BrokenPipeError:
        # The starter stopped waiting: nobody will come.
        os._exit(0)

    recorder = Recorder(options.record)

    def accept(listener, mode):
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=serve, args=(connection, mode, options, recorder), daemon=True).start()

    for listener, mode in listeners:
        threading.Thread(target=accept, args=(listener, mode), daemon=True).start()
    while sys.stdin.buffer.read(65536):
        pass


if __name__ == "__main__":
    sys.exit(main())

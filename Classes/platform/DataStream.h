#pragma once

#include "foundation/String.h"

namespace zel {

// A source or sink of raw bytes. What the flag returned by read and write means
// is up to each implementation: a file returns its sticky error flag, a socket
// returns true when bytes were transferred. hasError means "something failed"
// for every kind.
class DataStream {
public:
    virtual ~DataStream();

    virtual int getSize() = 0;
    virtual bool isEndOfStream() = 0;
    virtual bool isOpen() = 0;
    virtual bool canRead() = 0;
    virtual bool canWrite() = 0;
    virtual void close() = 0;
    virtual bool hasError() = 0;
    // origin 0: from the start, 1: from the current position, 2: from the end.
    virtual void seek(int offset, int origin) = 0;
    virtual bool read(void* buffer, unsigned size) = 0;
    virtual bool write(const void* buffer, unsigned size) = 0;
    // What diagnostic lines call the stream: a file's name; empty here.
    virtual String getName();
};

} // namespace zel

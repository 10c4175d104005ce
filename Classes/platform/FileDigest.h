#pragma once

#include <cstdint>
#include <string>

#include "foundation/Fingerprint.h"

namespace zel {

// A file known by its bytes, read a piece at a time so that a large one costs
// no block of its size. Opened without blocking, so a FIFO put at the name
// cannot hang the caller, and only a regular file is read.
class FileDigest {
public:
    enum class Links { follow, refuse };

    // The first count bytes of the file (fewer where it ends before) into
    // digest; false when the name holds no regular file that could be read so
    // far. The name lies in the folder of the descriptor (AT_FDCWD for a
    // native path). With Links::refuse a link at the name is no file: it
    // holds no bytes of its own.
    static bool of(int folder, const std::string& name, std::uint64_t count, Links links, Fingerprint& digest);
};

} // namespace zel

#pragma once

#include <cstddef>

namespace zel {

// Zeroed bytes to read a file into. Each thread keeps the largest block of
// the buffers it ended (up to keptBytes), and its next buffer that fits
// takes it: a reader of one picture after another then reads into pages it
// already has, where a fresh block meets new pages on every read, which on
// a busy machine cost more than a decoder's whole pass. A buffer may end on
// another thread than the one it was held on; its block then stays with
// that thread.
class ReadBuffer {
public:
    static constexpr std::size_t keptBytes = std::size_t(8) << 20;

    ReadBuffer() = default;
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    // count zeroed bytes, the buffer's earlier bytes gone; false, holding
    // nothing, when memory is short.
    bool hold(std::size_t count);
    // Ends the holding: the bytes are no longer the caller's.
    void giveBack();

    unsigned char* data() { return block; }
    const unsigned char* data() const { return block; }
    std::size_t size() const { return held; }

private:
    unsigned char* block = nullptr;
    std::size_t capacity = 0;
    std::size_t held = 0;
};

} // namespace zel

#include "foundation/ReadBuffer.h"

#include <cstdlib>
#include <cstring>

#include "foundation/AddressSanitizer.h"

#ifdef ZEL_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace zel {

namespace {

// A reused block would let a read past the held bytes, or of a buffer given
// back, go unseen by the address sanitizer: it is told of every byte not held.
void forbid(unsigned char* bytes, std::size_t count)
{
#ifdef ZEL_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(bytes, count);
#else
    (void) bytes;
    (void) count;
#endif
}

void allow(unsigned char* bytes, std::size_t count)
{
#ifdef ZEL_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(bytes, count);
#else
    (void) bytes;
    (void) count;
#endif
}

void release(unsigned char* block, std::size_t capacity)
{
    allow(block, capacity);
    std::free(block);
}

struct KeptBlock {
    ~KeptBlock();

    unsigned char* block = nullptr;
    std::size_t capacity = 0;
};

thread_local KeptBlock kept;
// Set once the thread's slot is gone (its thread-local objects are being
// destroyed): a buffer ending after it frees its block.
thread_local bool keepingEnded = false;

KeptBlock::~KeptBlock()
{
    release(block, capacity);
    block = nullptr;
    capacity = 0;
    keepingEnded = true;
}

} // namespace

ReadBuffer::~ReadBuffer()
{
    giveBack();
}

bool ReadBuffer::hold(std::size_t count)
{
    if (count > capacity && !keepingEnded && kept.capacity >= count) {
        giveBack();
        block = kept.block;
        capacity = kept.capacity;
        kept.block = nullptr;
        kept.capacity = 0;
    }
    if (count > capacity || block == nullptr) {
        giveBack();
        void* fresh = std::calloc(count > 0 ? count : 1, 1);
        if (fresh == nullptr)
            return false;
        block = static_cast<unsigned char*>(fresh);
        capacity = count > 0 ? count : 1;
        forbid(block + count, capacity - count);
        held = count;
        return true;
    }
    allow(block, capacity);
    std::memset(block, 0, count);
    forbid(block + count, capacity - count);
    held = count;
    return true;
}

void ReadBuffer::giveBack()
{
    if (block == nullptr)
        return;
    if (!keepingEnded && capacity <= keptBytes && capacity > kept.capacity) {
        release(kept.block, kept.capacity);
        kept.block = block;
        kept.capacity = capacity;
        forbid(block, capacity);
    } else {
        release(block, capacity);
    }
    block = nullptr;
    capacity = 0;
    held = 0;
}

} // namespace zel

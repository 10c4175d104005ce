#include "foundation/ReadBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "foundation/AddressSanitizer.h"

#ifdef ZEL_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {

bool allZero(const zel::ReadBuffer& buffer)
{
    return std::all_of(buffer.data(), buffer.data() + buffer.size(), [](unsigned char b) { return b == 0; });
}

// A block kept from an earlier read never shows that read's bytes: whether
// the buffer grows, shrinks or takes the thread's kept block, it holds zeros.
TEST(ReadBuffer, HeldBytesAreZeroWhateverTheBlockHeldBefore)
{
    zel::ReadBuffer first;
    ASSERT_TRUE(first.hold(100000));
    std::memset(first.data(), 0xEE, first.size());
    const unsigned char* firstBlock = first.data();
    for (std::size_t count : {10u, 100000u, 99999u, 1u}) {
        ASSERT_TRUE(first.hold(count));
        EXPECT_EQ(first.size(), count);
        EXPECT_TRUE(allZero(first)) << count;
        std::memset(first.data(), 0xEE, first.size());
    }
    first.giveBack();
    EXPECT_EQ(first.size(), 0u);

    zel::ReadBuffer next;
    ASSERT_TRUE(next.hold(5000));
    EXPECT_EQ(next.data(), firstBlock) << "the thread's kept block is taken again";
    EXPECT_TRUE(allZero(next));
}

// A buffer ended on another thread leaves its block with that thread: the
// thread that held it first keeps nothing of it, so two threads never share
// one block.
TEST(ReadBuffer, ABlockStaysWithTheThreadItEndsOn)
{
    auto* buffer = new zel::ReadBuffer;
    ASSERT_TRUE(buffer->hold(70000));
    const unsigned char* block = buffer->data();
    const unsigned char* takenThere = nullptr;
    std::thread([&] {
        delete buffer;
        zel::ReadBuffer there;
        if (there.hold(60000))
            takenThere = there.data();
    }).join();
    EXPECT_EQ(takenThere, block);
}

// A buffer that ends after its thread's kept slot is gone (a thread-local
// reader, destroyed after it) frees its block: the leak check of the
// sanitizer build sees one kept in a slot that no longer exists.
TEST(ReadBuffer, ABufferEndingAfterItsThreadsSlotFreesItsBlock)
{
    std::thread([] {
        thread_local zel::ReadBuffer late;
        ASSERT_TRUE(late.hold(4096));
        zel::ReadBuffer early;
        ASSERT_TRUE(early.hold(8192));
    }).join();
}

#ifdef ZEL_ADDRESS_SANITIZER
// A reused block is larger than what is held: a read past the held bytes,
// or of a buffer given back, is an error to the address sanitizer as in a
// block of its own.
TEST(ReadBuffer, BytesNotHeldAreOutOfBounds)
{
    zel::ReadBuffer buffer;
    ASSERT_TRUE(buffer.hold(16384));
    std::memset(buffer.data(), 0xEE, buffer.size());
    for (std::size_t count : {10u, 16383u}) {
        ASSERT_TRUE(buffer.hold(count));
        EXPECT_FALSE(__asan_address_is_poisoned(buffer.data() + count - 1)) << count;
        EXPECT_TRUE(__asan_address_is_poisoned(buffer.data() + count)) << count;
    }
    unsigned char* block = buffer.data();
    buffer.giveBack();
    EXPECT_TRUE(__asan_address_is_poisoned(block));
}
#endif

} // namespace

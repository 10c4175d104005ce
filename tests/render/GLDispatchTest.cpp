#include "render/GLDispatch.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// The real table is filled by position: an entry added to the struct but not
// to the table's initialiser would be left null and crash its first caller.
TEST(GLDispatch, EveryEntryOfTheRealTableIsSet)
{
    const zel::GLDispatch& table = zel::GLDispatch::real();
    static_assert(sizeof(zel::GLDispatch) % sizeof(void (*)()) == 0, "the table holds function pointers only");
    const std::size_t entries = sizeof(zel::GLDispatch) / sizeof(void (*)());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&table);
    for (std::size_t i = 0; i < entries; ++i) {
        void (*entry)() = nullptr;
        std::memcpy(&entry, bytes + i * sizeof entry, sizeof entry);
        EXPECT_NE(entry, nullptr) << "entry " << i;
    }
}

} // namespace

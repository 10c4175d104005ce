/*
 * Installs a fixed tick source, reads its value back, then passes nullptr so that the replacement
 * does not outlast this test.
 */
#include "foundation/TickSource.h"

#include <gtest/gtest.h>

namespace {

std::uint32_t fixedTicks() { return 4242u; }

TEST(TickSource, InstalledSourceIsUsedUntilReset)
{
    zel::TickSource::set(&fixedTicks);
    EXPECT_EQ(zel::TickSource::get(), 4242u);
    zel::TickSource::set(nullptr);
    std::uint32_t first = zel::TickSource::get();
    EXPECT_LT(first, 4242u * 1000u);
    EXPECT_GE(zel::TickSource::get(), first);
}

} // namespace

/*
 * Installs a fixed time, checks it both as seconds and as local calendar fields, then resets to
 * the system clock.
 */
#include "foundation/WallClock.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "support/ScopedEnv.h"

namespace {

// 2016-02-29 23:59:58 UTC.
std::int64_t leapDayEvening() { return 1456790398; }

TEST(WallClock, InstalledSourceIsBrokenDownInTheLocalZoneUntilReset)
{
    {
        // The C library reads TZ again at tzset, so it is called here and once more after utc has
        // gone out of scope.
        testsupport::ScopedEnv utc("TZ", "UTC");
        ::tzset();

        zel::WallClock::set(&leapDayEvening);
        EXPECT_EQ(zel::WallClock::now(), 1456790398);
        const std::tm local = zel::WallClock::local();
        EXPECT_EQ(local.tm_year + 1900, 2016);
        EXPECT_EQ(local.tm_mon + 1, 2);
        EXPECT_EQ(local.tm_mday, 29);
        EXPECT_EQ(local.tm_hour, 23);
        EXPECT_EQ(local.tm_min, 59);
        EXPECT_EQ(local.tm_sec, 58);

        zel::WallClock::set(nullptr);
        // Readings on both sides allow for a second passing during the test.
        const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
        const std::int64_t now = zel::WallClock::now();
        const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
        EXPECT_GE(now, before);
        EXPECT_LE(now, after);
    }
    ::tzset();
}

} // namespace

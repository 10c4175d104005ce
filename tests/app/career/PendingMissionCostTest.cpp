// What a kept mission's file within its bound costs to read: a file of a
// few words on a line costs about its size, whatever blanks it holds, so a
// file planted at the name cannot make a start or a briefing take hundreds
// of megabytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <sys/resource.h>

#include "career/PendingMission.h"
#include "career/PendingMissionText.h"
#include "foundation/AddressSanitizer.h"
#include "platform/TestSupport.h"

namespace {

// The address space the process maps now, in bytes.
std::size_t mappedNow()
{
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<std::size_t>(pages) * 4096u;
}

// Read in a child allowed this much more memory than it maps now: "" where
// the read fitted.
std::string readWithin(const std::string& bytes, std::size_t more)
{
    return platformtest::inChild([&] {
        const std::size_t limit = mappedNow() + more;
        const struct rlimit bound = {limit, limit};
        if (::setrlimit(RLIMIT_AS, &bound) != 0)
            return std::string("no limit set");
        try {
            PendingMissionText text;
            std::string why;
            text.parse(bytes, why);
        } catch (const std::bad_alloc&) {
            return std::string("out of memory");
        }
        return std::string();
    });
}

TEST(PendingMissionCostTest, AFileAtItsBoundIsReadInMemoryOfAboutItsSize)
{
#if defined(ZEL_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer maps memory of its own";
#endif
    const std::string head = std::string(PendingMissionText::firstLine) +
                             "\ndate 1916 6 7\nflight 0 101 3 0 10 0 -1 nieuport11 Pilot%200\n";
    const std::size_t bound = PendingMission::largestFile - 64;
    struct Case {
        const char* what;
        std::string bytes;
    };
    Case cases[] = {{"a long career's saved logs", head}, {"one line of blanks", head + "date"}};
    for (std::size_t i = 0; cases[0].bytes.size() < bound; ++i)
        cases[0].bytes += "saved missionReport(" + std::to_string(i) + ")[0].txt\n";
    cases[1].bytes.append(bound - cases[1].bytes.size(), ' ');
    cases[1].bytes += "\n";
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.bytes += "end\n";
        ASSERT_LE(c.bytes.size(), PendingMission::largestFile);
        // Eight times the file's size is room enough for any reading of it.
        EXPECT_EQ(readWithin(c.bytes, 8 * PendingMission::largestFile), "");
    }
}

} // namespace

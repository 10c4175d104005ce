#include "foundation/PeerText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only a plain decimal number shows as it is: anything else a peer sends,
// however much it looks like one, shows as its size.
TEST(PeerText, OnlyAPlainNumberShowsAsItIs)
{
    struct Case {
        std::string text;
        const char* shown;
    };
    const Case cases[] = {
        {"3", "3"},
        {"007", "007"},
        {"-12", "-12"},
        {"30.5", "30.5"},
        {"1234567890123456", "1234567890123456"},
        {"12345678901234567", "<17 bytes>"},
        {"", "<0 bytes>"},
        {"-", "<1 byte>"},
        {"1.", "<2 bytes>"},
        {".5", "<2 bytes>"},
        {"1.2.3", "<5 bytes>"},
        {"+3", "<2 bytes>"},
        {" 3", "<2 bytes>"},
        {"3 ", "<2 bytes>"},
        {"1e5", "<3 bytes>"},
        {"0x1f", "<4 bytes>"},
        {"3abc", "<4 bytes>"},
        {std::string("3\0" "4", 3), "<3 bytes>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zel::PeerText::number(c.text), c.shown) << c.text;
}

} // namespace

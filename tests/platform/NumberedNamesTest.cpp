#include "platform/NumberedNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The names drawn for files kept together lie past the highest number in
// use, however long, while such a name fits in the folder, and else take the
// lowest numbers nobody uses; each is one the listing reads as the stem's,
// and none is in use.
TEST(NumberedNames, EveryNameDrawnIsFreeAndOneTheListingReads)
{
    const std::string stem = "save.vorn.kept";
    const std::size_t longest = 64;
    // The highest number whose next still fits, and one whose next does not.
    const std::string fits = std::string(longest - stem.size() - 2, '9');
    const std::string full = fits + "9";
    const std::string afterFits = "1" + std::string(fits.size(), '0');
    struct Case {
        const char* title;
        std::vector<std::string> inUse;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"none", {}, {stem, stem + ".2", stem + ".3"}},
        {"past a gap", {stem + ".7", stem + ".1"}, {stem + ".8", stem + ".9", stem + ".10"}},
        {"past eighteen digits", {stem + ".999999999999999999"},
         {stem + ".1000000000000000000", stem + ".1000000000000000001", stem + ".1000000000000000002"}},
        {"names of other stems or numbers no writer gives",
         {stem + ".02", stem + ".9x", stem + ".", stem + "X", stem + ".0", "save.vorn.bak.kept.50", "kept.9"},
         {stem, stem + ".2", stem + ".3"}},
        {"a next that just fits", {stem + "." + fits},
         {stem + "." + afterFits, stem + "." + afterFits.substr(0, afterFits.size() - 1) + "1",
          stem + "." + afterFits.substr(0, afterFits.size() - 1) + "2"}},
        {"a next that does not fit", {stem + "." + full, stem + ".2", stem + ".4"},
         {stem, stem + ".3", stem + ".5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::vector<std::string> drawn = zel::NumberedNames::next(c.inUse, stem, c.drawn.size(), longest);
        EXPECT_EQ(drawn, c.drawn);
        for (const std::string& name : drawn) {
            EXPECT_TRUE(zel::NumberedNames::isNumbered(name, stem)) << name;
            EXPECT_EQ(std::count(c.inUse.begin(), c.inUse.end(), name), 0) << name;
        }
    }
}

} // namespace

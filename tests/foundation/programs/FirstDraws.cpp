// Prints the first draw of a generator seeded from the tick count by a static
// initialiser, then of one seeded in main, every tick pinned to one value: as
// if every start made them in the same millisecond of its own tick count.
#include <cstdint>
#include <cstdio>

#include "foundation/Random.h"
#include "foundation/TickSource.h"

namespace {

std::uint32_t pinnedTicks()
{
    return 87u;
}

// Initialised in order within this file: the tick is pinned before the
// generator is made.
const bool pinned = (zel::TickSource::set(&pinnedTicks), true);
zel::Random madeBeforeMain;

} // namespace

int main()
{
    zel::Random madeInMain;
    std::printf("%d %u %u\n", pinned ? 1 : 0, madeBeforeMain.next(), madeInMain.next());
    return 0;
}

#include "render/Format.h"

namespace zel {

Format::~Format() = default;

int Format::nextPowerOfTwo(int n)
{
    if (n < 2)
        return 1;
    if (n > (1 << 30))
        return 0;
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace zel

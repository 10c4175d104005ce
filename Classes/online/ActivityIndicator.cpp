/*
 * Keeps the flag at file scope; it starts false until setShown changes it.
 */
#include "online/ActivityIndicator.h"

namespace zel {

namespace {

bool shownFlag = false;

} // namespace

void ActivityIndicator::setShown(bool shown)
{
    shownFlag = shown;
}

bool ActivityIndicator::isShown()
{
    return shownFlag;
}

} // namespace zel

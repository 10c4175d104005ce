/*
 * Holds the two bodies a stream may inherit: its destructor and an empty name.
 */
#include "platform/DataStream.h"

namespace zel {

DataStream::~DataStream() = default;

String DataStream::getName()
{
    return String("");
}

} // namespace zel

#include "platform/DataStream.h"

namespace zel {

DataStream::~DataStream() = default;

} // namespace zel

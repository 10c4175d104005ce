#include "online/HTTPCallback.h"

namespace zel {

HTTPCallback::~HTTPCallback() = default;

} // namespace zel

/*
 * Fills whichever of descriptors 0 to 2 are closed with /dev/null.
 */
#include "platform/StandardStreams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace zel {

void StandardStreams::keepOpen()
{
    // Upward, since open takes the lowest free number: with 0 open and 1 closed it returns 1
    // itself.
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
        if (opened > stream) {
            ::dup2(opened, stream);
            ::close(opened);
        }
    }
}

} // namespace zel

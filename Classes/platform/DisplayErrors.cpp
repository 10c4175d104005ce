/*
 * Replaces Xlib's two process-wide error handlers: a refused request is logged and the program
 * goes on, while a lost connection is logged and ends the process through _exit, which runs no
 * destructors or exit handlers.
 */
#include "platform/DisplayErrors.h"

#include <unistd.h>

#include <X11/Xlib.h>

#include "foundation/Log.h"

namespace zel {
namespace {

constexpr int errorsShown = 8;
int errorsSaid = 0;

int sayError(Display* display, XErrorEvent* event)
{
    // Counting comes before logging, so the eighth refusal carries the closing note and the ninth
    // returns here in silence.
    if (errorsSaid >= errorsShown)
        return 0;
    ++errorsSaid;
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    Log::log("Window",
             String("The display refused a request (") + text + ", request " + static_cast<int>(event->request_code) +
                 "." + static_cast<int>(event->minor_code) + ")" +
                 (errorsSaid == errorsShown ? String("; later refusals are not shown") : String()),
             2);
    return 0;
}

// Xlib ends the process itself when this returns, so it never does.
int endOnLostDisplay(Display* display)
{
    Log::log("Window", String("The connection to the display ") + DisplayString(display) +
                           " was lost: the program ends",
             1);
    ::_exit(1);
}

} // namespace

void DisplayErrors::install()
{
    XSetErrorHandler(&sayError);
    XSetIOErrorHandler(&endOnLostDisplay);
}

} // namespace zel

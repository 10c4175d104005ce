#pragma once

namespace zel {

// What happens when the X display answers a request with an error, or goes
// away. Xlib's own answer to both prints its words raw and calls exit from
// inside the call that met it: a GL driver that does not load ended the
// program within SDL's first OpenGL probe, before it could say why, and a
// lost display ran the libraries' destructors under their own threads.
class DisplayErrors {
public:
    DisplayErrors() = delete;

    // Before SDL opens the display. An error is said (the first few; a broken
    // driver can meet one at every frame) and the call that met it fails, as
    // its caller reports. A lost display is said and the program ends at once
    // with 1: nothing can be drawn or asked of it any more, and every store
    // holds across an end at any instant.
    static void install();
};

} // namespace zel

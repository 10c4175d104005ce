#pragma once

#include <string>
#include <vector>

#include "FrameRoom.h"

namespace zel {
class Font;
class HandledMenu;
class Widget;
}

// Whether the texts of a menu's widgets fit their boxes, measured with the
// program's own fonts and text layout: the text area wraps a text at blanks
// and takes the first of the widget's fonts in which all its lines fit the
// height. A text fits when that font holds all its lines within the box, no
// word had to be cut at the box's width, no line but the first begins with
// ; : ! ? or a closing guillemet, and, over an image with a frame, the lines
// stay inside the frame, clear of its rules.
class TextFit {
public:
    // Empty when the widget's text fits (an empty text always does); else
    // why it does not, in a few words. The frame is that of the image drawn
    // under the text, centred on the widget; none when its width is 0.
    static std::string misfit(zel::Widget* widget, const FrameRoom& frame = FrameRoom());

    // Every widget of the menu's layout: "script: widget [language]: "text" why".
    // A widget's frame is that of the image the menu's theme gives its
    // active look. With shown, every text that fits is listed there the same way.
    static void checkMenu(zel::HandledMenu& menu, const std::string& language, std::vector<std::string>& problems,
                          std::vector<std::string>* shown = nullptr);

    // The width of the text in the font, in font pixels, as a line of the
    // text area measures it.
    static int width(zel::Font* font, const std::string& text);
};

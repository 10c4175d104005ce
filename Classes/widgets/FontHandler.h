#pragma once

#include <map>

#include "foundation/String.h"

namespace zel {

class Font;

// The engine's registry of fonts by name (the font file name as callers give
// it); one instance, made on first use. The first request loads the font,
// later ones get the same object, even when it failed to load.
class FontHandler {
public:
    FontHandler();
    virtual ~FontHandler();

    FontHandler(const FontHandler&) = delete;
    FontHandler& operator=(const FontHandler&) = delete;

    // Never null; a font that failed to load answers false to isValid.
    static Font* getFont(const String& name);
    static void unloadAll();
    static int getFontCount();

    Font* getOrCreateFont(String name);

private:
    static FontHandler* getInstance();

    static FontHandler* instance;

    std::map<String, Font*> fonts;
};

} // namespace zel

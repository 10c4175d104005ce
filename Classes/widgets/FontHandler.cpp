/*
 * Keeps one shared map from name to Font and owns the fonts in it: getOrCreateFont fills the map
 * and unloadAll deletes its fonts, after which pointers handed out earlier must not be used.
 */
#include "widgets/FontHandler.h"

#include "foundation/Log.h"
#include "widgets/Font.h"

namespace zel {

FontHandler* FontHandler::instance = nullptr;

FontHandler::FontHandler() = default;

FontHandler::~FontHandler()
{
    // Destroying a handler other than the shared one leaves the shared one in place.
    if (instance == this)
        instance = nullptr;
}

FontHandler* FontHandler::getInstance()
{
    if (instance == nullptr)
        instance = new FontHandler();
    return instance;
}

Font* FontHandler::getFont(const String& name)
{
    return getInstance()->getOrCreateFont(name);
}

Font* FontHandler::getOrCreateFont(String name)
{
    const auto found = fonts.find(name);
    if (found != fonts.end()) {
        if (!found->second->isValid())
            Log::log("FontHandler", String("Invalid font ") + name, 3);
        return found->second;
    }
    Font* font = new Font(name);
    // Stored before the validity check, so a failed font is kept too and its file is not read
    // again on the next request.
    fonts[name] = font;
    if (!font->isValid())
        Log::log("FontHandler", String("Invalid font ") + name, 3);
    else
        Log::log("FontHandler", String("Successfully created new font ") + name, 4);
    return font;
}

void FontHandler::unloadAll()
{
    FontHandler* handler = getInstance();
    for (auto& item : handler->fonts) {
        delete item.second;
        item.second = nullptr;
    }
    handler->fonts.clear();
}

int FontHandler::getFontCount()
{
    return static_cast<int>(getInstance()->fonts.size());
}

} // namespace zel

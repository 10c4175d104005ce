#pragma once

#include <cstdint>
#include <map>

#include "foundation/String.h"

namespace zel {

class TextArea;
class Theme;
class Widget;
class WidgetThemeEntry;

// The registry of every theme under its (case-sensitive) name. The define
// operations append rules to the current theme, which only defineTheme
// changes; without one they do nothing. Rules are targeted by all, by name,
// or by an exact size; the by-size overloads take the width and height in
// place of the name.
class ThemeHandler {
public:
    // The highest font index a font rule accepts; a larger one would make
    // every styled text area grow its font list to it.
    static constexpr int MAX_FONT_INDEX = 64;

    virtual ~ThemeHandler();

    static ThemeHandler* getInstance();

    static void defineTheme(const String& name);
    static Theme* getTheme(const String& name);
    static Theme* getCurrentTheme();
    static void clearTheme();

    static void defineBackgroundImage(const String& image, int mode);
    static void defineBackgroundMenuOverlay(const String& overlay, const String& raster);
    static void defineForegroundImage(const String& image, int mode);
    static void defineForegroundMenuOverlay(const String& overlay, const String& raster);

    // By name. states: 1 active, 2 inactive, 4 down, 8 over.
    static void defineWidgetImage(const String& widget, const String& image, std::uint32_t states);
    static void defineWidgetImageColorARGB(const String& widget, std::uint32_t argb, std::uint32_t states);
    static void defineWidgetTextColorARGB(const String& widget, std::uint32_t argb, std::uint32_t states);
    static void defineWidgetFont(const String& widget, const String& font, int index);
    static void defineWidgetFontIndex(const String& widget, int min, int max);
    static void defineWidgetTextBorderOffset(const String& widget, int x, int y);
    static void defineWidgetTextOffset(const String& widget, int x, int y);
    static void defineTextAreaColorARGB(const String& textArea, std::uint32_t argb);
    static void defineTextAreaFont(const String& textArea, const String& font, int index);
    static void defineTextAreaFontIndex(const String& textArea, int min, int max);

    // For everything.
    static void defineTextColorARGB(std::uint32_t argb, std::uint32_t states);
    static void defineTextAreaColorARGB(std::uint32_t argb);
    static void defineFont(const String& font, int index);

    // By size.
    static void defineWidgetImage(int width, int height, const String& image, std::uint32_t states);
    static void defineWidgetImageColorARGB(int width, int height, std::uint32_t argb, std::uint32_t states);
    static void defineWidgetTextColorARGB(int width, int height, std::uint32_t argb, std::uint32_t states);
    static void defineWidgetFont(int width, int height, const String& font, int index);
    static void defineWidgetFontIndex(int width, int height, int min, int max);
    static void defineWidgetTextBorderOffset(int width, int height, int x, int y);
    static void defineWidgetTextOffset(int width, int height, int x, int y);
    static void defineTextAreaColorARGB(int width, int height, std::uint32_t argb);
    static void defineTextAreaFont(int width, int height, const String& font, int index);
    static void defineTextAreaFontIndex(int width, int height, int min, int max);

    // Apply every matching rule in definition order; true when one matched.
    static bool applyToWidget(Theme* theme, Widget* widget);
    static bool applyToTextArea(Theme* theme, TextArea* textArea);
    // Whether the rule reaches the widget: every one, the one it names, or
    // those of its size.
    static bool ruleReaches(const WidgetThemeEntry& rule, Widget* widget);

private:
    ThemeHandler() = default;

    std::map<String, Theme*> themes;
    Theme* currentTheme = nullptr;

    static ThemeHandler* instance;
};

} // namespace zel

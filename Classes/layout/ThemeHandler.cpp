/*
 * Collects styling rules in named themes and later replays them on widgets and text areas. A
 * define call builds an entry from a target and a single property and appends it to the current
 * theme, so defineTheme has to come first. The by-name, by-size and for-everything variants differ
 * only in the target they hand to the same small helpers. Applying a theme walks its entries from
 * first to last, tests each target against the element and calls the setter for the property
 * flagged in the entry. All the static methods share one registry object, which is created on
 * first use and owns the themes.
 */
#include "layout/ThemeHandler.h"

#include <vector>

#include "foundation/Log.h"
#include "layout/Theme.h"
#include "widgets/FontHandler.h"
#include "widgets/TextArea.h"
#include "widgets/Widget.h"

namespace zel {

// Stays null until getInstance creates the registry, and goes back to null when that object is
// destroyed.
ThemeHandler* ThemeHandler::instance = nullptr;

namespace {

const char* const TAG = "ThemeHandler";

// The three ways a rule picks its elements. An entry has no field for this value: ruleEntry
// spreads it over two flags, and reaches reads it back from them.
enum class Target { ALL, NAME, SIZE };

// A widget or text-area rule with its target set and no property yet; the
// size is set only for a size target, so the others keep the entry's default.
template <typename Entry>
Entry ruleEntry(Target target, const String& name, int width, int height)
{
    Entry entry;
    // A size target leaves both flags false, and that is how reaches recognises it. For SIZE with
    // 100 and 40, the entry holds false, false, 100, 40.
    entry.appliesToAll = target == Target::ALL;
    entry.matchByName = target == Target::NAME;
    if (target == Target::NAME)
        entry.targetName = name;
    // Callers with another target pass 0, 0 as filler, and this test keeps the filler out of the
    // entry.
    if (target == Target::SIZE) {
        entry.width = width;
        entry.height = height;
    }
    return entry;
}

WidgetThemeEntry widgetEntry(Target target, const String& name, int width, int height)
{
    return ruleEntry<WidgetThemeEntry>(target, name, width, height);
}

TextAreaThemeEntry textAreaEntry(Target target, const String& name, int width, int height)
{
    return ruleEntry<TextAreaThemeEntry>(target, name, width, height);
}

// A font index from a script line that no font list could hold.
bool fontIndexRefused(const String& font, int index)
{
    // Both ends are accepted: 0 and 64 pass, while -1 and 65 are logged and refused. The check
    // runs on the signed index, before the callers cast it to unsigned for storage.
    if (index >= 0 && index <= ThemeHandler::MAX_FONT_INDEX)
        return false;
    Log::log(TAG,
             String("Font index ") + index + " for " + font + " refused: expected 0 to " + ThemeHandler::MAX_FONT_INDEX,
             3);
    return true;
}

// The entry comes in by value, so the helper can complete its own copy with the property before
// storing it. The other single-property helpers work the same way.
void addWidgetImage(Theme* theme, WidgetThemeEntry entry, const String& image, std::uint32_t states)
{
    entry.hasImage = true;
    entry.resourceName = image;
    entry.states = states;
    theme->widgetEntries.push_back(entry);
}

// Text and image colours share the value and states fields; only the flag chosen by the text
// argument tells applyWidgetRule which group of setters to use.
void addWidgetColor(Theme* theme, WidgetThemeEntry entry, bool text, std::uint32_t argb, std::uint32_t states)
{
    (text ? entry.hasTextColor : entry.hasImageColor) = true;
    entry.value = argb;
    entry.states = states;
    theme->widgetEntries.push_back(entry);
}

void addWidgetFont(Theme* theme, WidgetThemeEntry entry, const String& font, int index)
{
    // The test comes before the entry is stored, so a refused index leaves the theme as it was.
    if (fontIndexRefused(font, index))
        return;
    entry.hasFont = true;
    // An image rule keeps its image name in this same field. The two can't clash, because an entry
    // carries one property and its flag says how to read the name.
    entry.resourceName = font;
    entry.value = static_cast<std::uint32_t>(index);
    theme->widgetEntries.push_back(entry);
}

// Two entries from one start, the first property first.
template <typename Entry>
void addPair(std::vector<Entry>& rules, const Entry& start, bool Entry::*first, int firstValue, bool Entry::*second,
             int secondValue)
{
    Entry entry = start;
    entry.*first = true;
    // Negative numbers are legal here, as text offsets may be below zero. An offset of -3 is
    // stored as 4294967293, and the cast back to int in the apply function gives -3 again.
    entry.value = static_cast<std::uint32_t>(firstValue);
    rules.push_back(entry);
    // Starting over from the bare target clears the first flag. With both flags set, the else-if
    // chain that applies an entry would act on the first property and skip the second.
    entry = start;
    entry.*second = true;
    entry.value = static_cast<std::uint32_t>(secondValue);
    rules.push_back(entry);
}

void addWidgetPair(Theme* theme, const WidgetThemeEntry& start, bool WidgetThemeEntry::*first, int firstValue,
                   bool WidgetThemeEntry::*second, int secondValue)
{
    addPair(theme->widgetEntries, start, first, firstValue, second, secondValue);
}

void addTextAreaColor(Theme* theme, TextAreaThemeEntry entry, std::uint32_t argb)
{
    entry.hasColor = true;
    entry.value = argb;
    theme->textAreaEntries.push_back(entry);
}

void addTextAreaFont(Theme* theme, TextAreaThemeEntry entry, const String& font, int index)
{
    if (fontIndexRefused(font, index))
        return;
    entry.hasFont = true;
    entry.fontName = font;
    entry.value = static_cast<std::uint32_t>(index);
    theme->textAreaEntries.push_back(entry);
}

// Limits of 2 and 5 become two entries, a minimum with value 2 and then a maximum with value 5, so
// the minimum is set on a text area before the maximum.
void addTextAreaFontIndex(Theme* theme, const TextAreaThemeEntry& start, int min, int max)
{
    addPair(theme->textAreaEntries, start, &TextAreaThemeEntry::hasMinFontIndex, min,
            &TextAreaThemeEntry::hasMaxFontIndex, max);
}

// Null until the first defineTheme, which is why each define operation tests the result before it
// builds a rule.
Theme* current()
{
    return ThemeHandler::getCurrentTheme();
}

bool sameName(const String& a, const String& b)
{
    return a.getText() == b.getText();
}

// The background and the foreground are set alike: an image drops the raster
// of an overlay set before, an overlay has no image mode.
void setLayer(Theme* theme, bool foreground, const String& name, int mode, const String& raster, bool isMenuOverlay)
{
    (foreground ? theme->foregroundName : theme->backgroundName) = name;
    (foreground ? theme->foregroundImageMode : theme->backgroundImageMode) = mode;
    (foreground ? theme->foregroundRasterName : theme->backgroundRasterName) = raster;
    (foreground ? theme->foregroundIsMenuOverlay : theme->backgroundIsMenuOverlay) = isMenuOverlay;
}

// Applies the one property of a rule. The flags are tested in a fixed order and the first one set
// wins, so an entry with several flags would lose the rest.
void applyWidgetRule(const WidgetThemeEntry& e, Widget* w)
{
    const int value = static_cast<int>(e.value);
    if (e.hasImage) {
        // The state bits are tested one by one, because a rule can cover several states. A mask of
        // 5 (4 + 1) sets the active and the down image and leaves the other two alone.
        if (e.states & 1)
            w->setActiveImage(e.resourceName, -1, false);
        if (e.states & 2)
            w->setInactiveImage(e.resourceName, -1, false);
        if (e.states & 4)
            w->setDownImage(e.resourceName, -1, false);
        if (e.states & 8)
            w->setOverImage(e.resourceName, -1, false);
    } else if (e.hasImageColor) {
        if (e.states & 1)
            w->setActiveImageColorARGB(e.value);
        if (e.states & 2)
            w->setInactiveImageColorARGB(e.value);
        if (e.states & 4)
            w->setDownImageColorARGB(e.value);
        if (e.states & 8)
            w->setOverImageColorARGB(e.value);
    } else if (e.hasTextColor) {
        if (e.states & 1)
            w->setActiveTextColorARGB(e.value);
        if (e.states & 2)
            w->setInactiveTextColorARGB(e.value);
        if (e.states & 4)
            w->setDownTextColorARGB(e.value);
        if (e.states & 8)
            w->setOverTextColorARGB(e.value);
    } else if (e.hasFont) {
        // The font is looked up by name when the rule is applied, not when it is defined, so a
        // theme can name a font before it is loaded as long as it is there by this point.
        w->setFont(FontHandler::getFont(e.resourceName), value, 2);
    } else if (e.hasMinFontIndex) {
        w->setMinFontIndex(value);
    } else if (e.hasMaxFontIndex) {
        w->setMaxFontIndex(value);
    } else if (e.hasTextBorderOffsetX) {
        w->setTextBorderX(value);
    } else if (e.hasTextBorderOffsetY) {
        w->setTextBorderY(value);
    } else if (e.hasTextOffsetX) {
        // The setter takes both axes at once, so the axis this rule doesn't cover is read back and
        // passed in again. For a pair 4, 7 the first rule sets 4 with the old y, and the second
        // reads the 4 back and sets 4, 7.
        w->setTextOffset(value, static_cast<int>(w->getTextOffsetY()));
    } else if (e.hasTextOffsetY) {
        w->setTextOffset(static_cast<int>(w->getTextOffsetX()), value);
    }
}

// Text areas have no states, so a colour rule sets a single colour with no mask to test.
void applyTextAreaRule(const TextAreaThemeEntry& e, TextArea* t)
{
    const int value = static_cast<int>(e.value);
    if (e.hasFont)
        t->setFont(FontHandler::getFont(e.fontName), value, 2);
    else if (e.hasColor)
        t->setColor(e.value);
    else if (e.hasMinFontIndex)
        t->setMinFontIndex(value);
    else if (e.hasMaxFontIndex)
        t->setMaxFontIndex(value);
}

template <typename Entry, typename Element>
bool reaches(const Entry& e, Element* element)
{
    // The name is compared only when matchByName is set; otherwise width and height must both be
    // equal. A 100 x 40 rule reaches a 100 x 40 element but not a 100 x 41 one.
    return e.appliesToAll || (e.matchByName ? sameName(element->getName(), e.targetName)
                                            : element->getWidth() == e.width && element->getHeight() == e.height);
}

// Every rule whose target matches, in definition order; true when one did.
template <typename Entry, typename Element>
bool applyRules(const std::vector<Entry>& rules, Element* element, void (*applyRule)(const Entry&, Element*))
{
    // Reports that a target matched, not that something changed: a widget rule with a state mask
    // of 0 calls no setter and still counts.
    bool applied = false;
    // The loop doesn't stop at a match, and a named target has no priority over a general one. A
    // text colour for everything that is defined after one for a single widget replaces it on that
    // widget too.
    for (const Entry& e : rules) {
        if (!reaches(e, element))
            continue;
        applyRule(e, element);
        applied = true;
    }
    return applied;
}

} // namespace

ThemeHandler::~ThemeHandler()
{
    // The registry owns its themes, so a Theme pointer obtained from getTheme or getCurrentTheme
    // must not be used after this.
    for (auto& entry : themes)
        delete entry.second;
    themes.clear();
    currentTheme = nullptr;
    // Lets a later getInstance build a new, empty registry instead of returning the deleted one.
    if (instance == this)
        instance = nullptr;
}

ThemeHandler* ThemeHandler::getInstance()
{
    if (instance == nullptr)
        instance = new ThemeHandler();
    return instance;
}

void ThemeHandler::defineTheme(const String& name)
{
    ThemeHandler* registry = getInstance();
    // The index operator inserts a null pointer for a new name, and the reference lets the
    // assignment below fill that same map slot without a second lookup.
    Theme*& theme = registry->themes[name];
    if (theme == nullptr) {
        theme = new Theme(name);
        Log::log(TAG, String("Added theme ") + name, 4);
    }
    // Runs for known names too. Defining A, then B, then A again selects the first A with its
    // rules intact, and new rules go after the old ones.
    registry->currentTheme = theme;
}

Theme* ThemeHandler::getTheme(const String& name)
{
    ThemeHandler* registry = getInstance();
    // Uses find rather than the index operator, which would leave a null theme in the map for each
    // unknown name asked for.
    const auto found = registry->themes.find(name);
    return found == registry->themes.end() ? nullptr : found->second;
}

Theme* ThemeHandler::getCurrentTheme()
{
    return getInstance()->currentTheme;
}

void ThemeHandler::clearTheme()
{
    // Works on the theme in place: it stays registered and current, so pointers to it remain valid
    // and later define calls go on filling it.
    Theme* theme = current();
    if (theme == nullptr)
        return;
    theme->backgroundName = String("");
    theme->foregroundName = String("");
    theme->backgroundRasterName = String("");
    theme->foregroundRasterName = String("");
    theme->backgroundImageMode = 0;
    theme->foregroundImageMode = 0;
    theme->backgroundIsMenuOverlay = false;
    theme->foregroundIsMenuOverlay = false;
    theme->widgetEntries.clear();
}

void ThemeHandler::defineBackgroundImage(const String& image, int mode)
{
    if (Theme* theme = current())
        setLayer(theme, false, image, mode, String(""), false);
}

void ThemeHandler::defineBackgroundMenuOverlay(const String& overlay, const String& raster)
{
    // Passes 0 as the mode, so a mode left by an earlier background image doesn't survive the
    // switch to an overlay.
    if (Theme* theme = current())
        setLayer(theme, false, overlay, 0, raster, true);
}

void ThemeHandler::defineForegroundImage(const String& image, int mode)
{
    if (Theme* theme = current())
        setLayer(theme, true, image, mode, String(""), false);
}

void ThemeHandler::defineForegroundMenuOverlay(const String& overlay, const String& raster)
{
    if (Theme* theme = current())
        setLayer(theme, true, overlay, 0, raster, true);
}

void ThemeHandler::defineWidgetImage(const String& widget, const String& image, std::uint32_t states)
{
    if (Theme* theme = current())
        addWidgetImage(theme, widgetEntry(Target::NAME, widget, 0, 0), image, states);
}

void ThemeHandler::defineWidgetImageColorARGB(const String& widget, std::uint32_t argb, std::uint32_t states)
{
    if (Theme* theme = current())
        addWidgetColor(theme, widgetEntry(Target::NAME, widget, 0, 0), false, argb, states);
}

void ThemeHandler::defineWidgetTextColorARGB(const String& widget, std::uint32_t argb, std::uint32_t states)
{
    if (Theme* theme = current())
        addWidgetColor(theme, widgetEntry(Target::NAME, widget, 0, 0), true, argb, states);
}

void ThemeHandler::defineWidgetFont(const String& widget, const String& font, int index)
{
    if (Theme* theme = current())
        addWidgetFont(theme, widgetEntry(Target::NAME, widget, 0, 0), font, index);
}

void ThemeHandler::defineWidgetFontIndex(const String& widget, int min, int max)
{
    // One call adds two rules, and both take the name target built here.
    if (Theme* theme = current())
        addWidgetPair(theme, widgetEntry(Target::NAME, widget, 0, 0), &WidgetThemeEntry::hasMinFontIndex, min,
                      &WidgetThemeEntry::hasMaxFontIndex, max);
}

void ThemeHandler::defineWidgetTextBorderOffset(const String& widget, int x, int y)
{
    if (Theme* theme = current())
        addWidgetPair(theme, widgetEntry(Target::NAME, widget, 0, 0), &WidgetThemeEntry::hasTextBorderOffsetX, x,
                      &WidgetThemeEntry::hasTextBorderOffsetY, y);
}

void ThemeHandler::defineWidgetTextOffset(const String& widget, int x, int y)
{
    if (Theme* theme = current())
        addWidgetPair(theme, widgetEntry(Target::NAME, widget, 0, 0), &WidgetThemeEntry::hasTextOffsetX, x,
                      &WidgetThemeEntry::hasTextOffsetY, y);
}

void ThemeHandler::defineTextAreaColorARGB(const String& textArea, std::uint32_t argb)
{
    if (Theme* theme = current())
        addTextAreaColor(theme, textAreaEntry(Target::NAME, textArea, 0, 0), argb);
}

void ThemeHandler::defineTextAreaFont(const String& textArea, const String& font, int index)
{
    if (Theme* theme = current())
        addTextAreaFont(theme, textAreaEntry(Target::NAME, textArea, 0, 0), font, index);
}

void ThemeHandler::defineTextAreaFontIndex(const String& textArea, int min, int max)
{
    if (Theme* theme = current())
        addTextAreaFontIndex(theme, textAreaEntry(Target::NAME, textArea, 0, 0), min, max);
}

void ThemeHandler::defineTextColorARGB(std::uint32_t argb, std::uint32_t states)
{
    // The empty name is filler: ruleEntry copies a name only for a name target, and reaches
    // accepts the element before it looks at one.
    if (Theme* theme = current())
        addWidgetColor(theme, widgetEntry(Target::ALL, String(""), 0, 0), true, argb, states);
}

void ThemeHandler::defineTextAreaColorARGB(std::uint32_t argb)
{
    if (Theme* theme = current())
        addTextAreaColor(theme, textAreaEntry(Target::ALL, String(""), 0, 0), argb);
}

void ThemeHandler::defineFont(const String& font, int index)
{
    Theme* theme = current();
    // Tested here although both helpers test it again: a bad index is then logged once instead of
    // twice, and neither list gets a rule.
    if (theme == nullptr || fontIndexRefused(font, index))
        return;
    addWidgetFont(theme, widgetEntry(Target::ALL, String(""), 0, 0), font, index);
    addTextAreaFont(theme, textAreaEntry(Target::ALL, String(""), 0, 0), font, index);
}

void ThemeHandler::defineWidgetImage(int width, int height, const String& image, std::uint32_t states)
{
    // The size is compared when the theme is applied, so an element resized before then is matched
    // by its new size.
    if (Theme* theme = current())
        addWidgetImage(theme, widgetEntry(Target::SIZE, String(""), width, height), image, states);
}

void ThemeHandler::defineWidgetImageColorARGB(int width, int height, std::uint32_t argb, std::uint32_t states)
{
    if (Theme* theme = current())
        addWidgetColor(theme, widgetEntry(Target::SIZE, String(""), width, height), false, argb, states);
}

void ThemeHandler::defineWidgetTextColorARGB(int width, int height, std::uint32_t argb, std::uint32_t states)
{
    if (Theme* theme = current())
        addWidgetColor(theme, widgetEntry(Target::SIZE, String(""), width, height), true, argb, states);
}

void ThemeHandler::defineWidgetFont(int width, int height, const String& font, int index)
{
    if (Theme* theme = current())
        addWidgetFont(theme, widgetEntry(Target::SIZE, String(""), width, height), font, index);
}

void ThemeHandler::defineWidgetFontIndex(int width, int height, int min, int max)
{
    if (Theme* theme = current())
        addWidgetPair(theme, widgetEntry(Target::SIZE, String(""), width, height), &WidgetThemeEntry::hasMinFontIndex,
                      min, &WidgetThemeEntry::hasMaxFontIndex, max);
}

void ThemeHandler::defineWidgetTextBorderOffset(int width, int height, int x, int y)
{
    if (Theme* theme = current())
        addWidgetPair(theme, widgetEntry(Target::SIZE, String(""), width, height),
                      &WidgetThemeEntry::hasTextBorderOffsetX, x, &WidgetThemeEntry::hasTextBorderOffsetY, y);
}

void ThemeHandler::defineWidgetTextOffset(int width, int height, int x, int y)
{
    if (Theme* theme = current())
        addWidgetPair(theme, widgetEntry(Target::SIZE, String(""), width, height), &WidgetThemeEntry::hasTextOffsetX,
                      x, &WidgetThemeEntry::hasTextOffsetY, y);
}

void ThemeHandler::defineTextAreaColorARGB(int width, int height, std::uint32_t argb)
{
    if (Theme* theme = current())
        addTextAreaColor(theme, textAreaEntry(Target::SIZE, String(""), width, height), argb);
}

void ThemeHandler::defineTextAreaFont(int width, int height, const String& font, int index)
{
    if (Theme* theme = current())
        addTextAreaFont(theme, textAreaEntry(Target::SIZE, String(""), width, height), font, index);
}

void ThemeHandler::defineTextAreaFontIndex(int width, int height, int min, int max)
{
    if (Theme* theme = current())
        addTextAreaFontIndex(theme, textAreaEntry(Target::SIZE, String(""), width, height), min, max);
}

bool ThemeHandler::applyToWidget(Theme* theme, Widget* widget)
{
    if (theme == nullptr || widget == nullptr)
        return false;
    // The theme is passed in and need not be the current one, so styling a widget doesn't disturb
    // a definition in progress.
    return applyRules(theme->widgetEntries, widget, applyWidgetRule);
}

bool ThemeHandler::ruleReaches(const WidgetThemeEntry& rule, Widget* widget)
{
    // Uses the same test as applyToWidget, so the two agree on which rules match. A null widget is
    // reached by none, not even by a rule for everything.
    return widget != nullptr && reaches(rule, widget);
}

bool ThemeHandler::applyToTextArea(Theme* theme, TextArea* textArea)
{
    if (theme == nullptr || textArea == nullptr)
        return false;
    return applyRules(theme->textAreaEntries, textArea, applyTextAreaRule);
}

} // namespace zel

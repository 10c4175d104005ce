/*
 * Lays text out as textured quads grouped by font page and draws one batch per page. buildText
 * clears the geometry and sends each byte through addChar, which looks up the glyph, hands it to
 * addGlyph and advances the pen. The pen is shared state: it places the next glyph, gives the
 * width and sets the alignment offset. fadeToText only records a target; render drives the fade
 * through fadeFactor, which computes the opacity and also swaps the text, so the new text is built
 * while rendering.
 */
#include "widgets/Text.h"

#include <cmath>

#include <GL/gl.h>

#include "foundation/Log.h"
#include "render/Bitmap.h"
#include "render/BitmapAccess.h"
#include "render/Canvas.h"
#include "render/GLDispatch.h"
#include "render/Raster.h"
#include "render/StatesCache.h"
#include "widgets/Font.h"

namespace zel {

namespace {

// 0..255 from a float product; NaN and out-of-range values clamp instead of
// reaching an undefined float-to-int conversion.
int clampedByte(float value)
{
    // Negated because comparisons with NaN are false: value <= 0 would let NaN through.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<int>(value);
}

// Normalising by the texture, not the image: a page that is not a power of
// two sits in the corner of a larger texture, and dividing by its own size
// would stretch every glyph over the padding.
float inverseSize(int size)
{
    return size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
}

} // namespace

Text::Text(Font* font, const String& text)
    : font(font)
{
    const int pageCount = font != nullptr ? font->getPageCount() : 0;
    pages.resize(static_cast<std::size_t>(pageCount));
    pageScaleU.resize(pages.size(), 0.0f);
    pageScaleV.resize(pages.size(), 0.0f);
    // The scales are read only here, and a null page keeps 0. Both lists have the length of pages,
    // which addGlyph relies on.
    for (int i = 0; i < pageCount; ++i) {
        if (Bitmap* page = font->getPage(static_cast<unsigned>(i))) {
            pageScaleU[static_cast<std::size_t>(i)] = inverseSize(page->getTextureWidth());
            pageScaleV[static_cast<std::size_t>(i)] = inverseSize(page->getTextureHeight());
        }
    }
    setText(text);
    fading = false;
    fadeTarget = String("");
    fadeDuration = 1.0f;
    fadeStart = 0.0f;
    fadeState = 0;
    timer.reset();
    timer.resume();
}

Text::~Text() = default;

void Text::setText(const String& newText)
{
    buildText(newText);
    // Calls off a running fade, so its target cannot replace this text later. fadeFactor calls
    // buildText directly because its fade has to go on.
    fading = false;
}

String Text::getText() const
{
    return String(text);
}

void Text::buildText(const String& newText)
{
    penX = 0;
    penY = 0;
    glyphCount = 0;
    text.clear();
    for (TextPageGeometry& page : pages) {
        page.indices.clear();
        page.vertices.clear();
        page.textureCoordinates.clear();
    }
    addText(newText);
}

void Text::addText(const String& newText)
{
    // Copied first: the argument may be this line's own text.
    const std::string bytes = newText.getText();
    // Glyphs are looked up byte by byte, so a character of two UTF-8 bytes asks for two ids, each
    // 255 at most.
    for (char c : bytes)
        addChar(static_cast<unsigned char>(c));
}

void Text::addChar(unsigned char c)
{
    // A zero byte ends the text for the next byte added: it stays only as
    // the last byte, and only when nothing follows it.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    text.push_back(static_cast<char>(c));

    if (font == nullptr) {
        if (!noFontLogged) {
            Log::log("Text", "addChar() has no font", 3);
            noFontLogged = true;
        }
        return;
    }

    const int index = font->getCharIndex(c);
    // As unsigned, the -1 of a missing id becomes the largest value, so one comparison rejects it
    // along with an index past the end.
    const bool known = static_cast<unsigned>(index) < static_cast<unsigned>(font->getCharCount());
    if (!known || font->getChar(index).page >= pages.size()) {
        Log::log("Text",
                 String("Tried to add non-existent char: ") + static_cast<int>(c) + " (ascii-value) of " +
                     font->getCharCount() + " (mapped: " + index + ") in font " + font->getFileName(),
                 3);
        return;
    }

    const FontChar& r = font->getChar(index);
    addGlyph(r.x, r.y, r.width, r.height, r.xoffset + font->getSingleCharOffset(c), r.yoffset, r.page);

    // A set width replaces the record's advance, even when it is 0. With xadvance 12, no set
    // width, a font spacing of 1 and a single advance of -2, the pen moves 11.
    int advance = font->getWidthOfChar(c);
    if (advance < 0)
        advance = r.xadvance;
    penX += advance;
    penX += font->getCharOffset();
    penX += font->getSingleCharAdvance(c);
}

void Text::addGlyph(int srcX, int srcY, int width, int height, int offsetX, int offsetY, int page)
{
    TextPageGeometry& g = pages.at(static_cast<std::size_t>(page));
    // Two floats make a vertex, so this is the index of the first new one. A page's second glyph
    // starts at 4, with triangles 4 5 6 and 5 6 7 sharing a diagonal.
    const std::uint16_t n = static_cast<std::uint16_t>(g.vertices.size() / 2);
    const std::uint16_t quad[6] = {n,
                                   static_cast<std::uint16_t>(n + 1),
                                   static_cast<std::uint16_t>(n + 2),
                                   static_cast<std::uint16_t>(n + 1),
                                   static_cast<std::uint16_t>(n + 2),
                                   static_cast<std::uint16_t>(n + 3)};
    g.indices.insert(g.indices.end(), quad, quad + 6);

    const float su = pageScaleU[static_cast<std::size_t>(page)];
    const float sv = pageScaleV[static_cast<std::size_t>(page)];
    const float left = static_cast<float>(penX + offsetX);
    const float right = static_cast<float>(penX + offsetX + width);
    const float top = static_cast<float>(penY + offsetY);
    const float bottom = static_cast<float>(penY + offsetY + height);
    const float uLeft = static_cast<float>(srcX) * su;
    const float uRight = static_cast<float>(srcX + width) * su;
    // Rows are stored bottom-up: the page's top row is the texture's last.
    const float vTop = 1.0f - static_cast<float>(srcY) * sv;
    // In a texture 256 high, a glyph at row 64 and 32 high runs from 0.75 at its top to 0.625
    // here.
    const float vBottom = 1.0f - static_cast<float>(srcY + height) * sv;

    const float vertices[8] = {left, top, right, top, left, bottom, right, bottom};
    const float coordinates[8] = {uLeft, vTop, uRight, vTop, uLeft, vBottom, uRight, vBottom};
    g.vertices.insert(g.vertices.end(), vertices, vertices + 8);
    g.textureCoordinates.insert(g.textureCoordinates.end(), coordinates, coordinates + 8);
    ++glyphCount;
}

int Text::getWidth() const
{
    // The pen position, so spacing after the last glyph and movePen count, while scale does not.
    return penX;
}

void Text::movePen(int dx, int dy)
{
    penX += dx;
    penY += dy;
}

void Text::setPosition(float newX, float newY)
{
    x = newX;
    y = newY;
}

void Text::setColor(std::uint32_t argb)
{
    color = argb;
}

void Text::setRGB(std::uint32_t rgb)
{
    color = (rgb & 0xFFFFFFu) | (color & 0xFF000000u);
}

void Text::setAlphaByte(int a)
{
    color = (static_cast<std::uint32_t>(a) << 24) | (color & 0xFFFFFFu);
}

void Text::setAlpha(float a)
{
    setAlphaByte(static_cast<int>(255.0f * a));
}

float Text::fadeElapsed() const
{
    return timer.getSeconds() - fadeStart;
}

void Text::fadeToText(const String& newText, float seconds)
{
    // Asking again for the text already on its way does not restart the fade, so repeated calls
    // are harmless to it. isFading also closes a fade whose time is up.
    if (isFading() && newText == fadeTarget)
        return;
    if (!isFading() && newText.getText() == text)
        return;
    fading = true;
    fadeTarget = newText;
    fadeDuration = seconds;
    fadeStart = timer.getSeconds();
    fadeState = 0;
}

bool Text::isFading()
{
    if (!fading)
        return false;
    const float t = fadeElapsed();
    if (t < fadeDuration || std::isnan(t) || std::isnan(fadeDuration))
        return true;
    if (fadeState == 2)
        fadeState = 3;
    fading = false;
    return false;
}

int Text::fadeFactor()
{
    const float t = fadeElapsed();
    const float h = 0.5f * fadeDuration;
    // The old text fades out in the first half and the new one in during the second: with a
    // duration of 1, both 0.25 and 0.75 give 127. A duration of 0 gives 0 / 0 at t = 0, which
    // clampedByte turns into 0.
    if (t <= h) {
        if (fadeState == 0)
            fadeState = 1;
        return clampedByte((1.0f - t / h) * 255.0f);
    }
    if (t <= fadeDuration) {
        // State 1 means the first half was drawn and the new text is not built yet; moving to 2
        // keeps later frames from building it again.
        if (fadeState == 1) {
            fadeState = 2;
            const String target = fadeTarget;
            buildText(target);
        }
        return clampedByte(((t - h) / h) * 255.0f);
    }
    if (fadeState == 2)
        fadeState = 3;
    fading = false;
    return 255;
}

void Text::render()
{
    // Comes first because it may rebuild the glyphs and the pen, which the alignment below reads.
    const int f = fading ? fadeFactor() : 255;

    const GLDispatch& gl = GLDispatch::get();
    gl.enable(GL_BLEND);
    gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.loadIdentity();

    if (Raster* raster = Canvas::getCurrentRaster()) {
        gl.translatef(raster->toScreenX(0.0f), raster->toScreenY(0.0f), 0.0f);
        gl.scalef(raster->toScreenWidth(1.0f), raster->toScreenHeight(1.0f), 1.0f);
    }

    // Multiplied before dividing, as integer division would drop the fraction: 200 * 127 / 255
    // gives 99.
    int alpha = static_cast<int>(color >> 24) * f / 255;
    alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    gl.color4ub(static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                static_cast<unsigned char>(color), static_cast<unsigned char>(alpha));

    if (alignment == 0)
        gl.translatef(x, y, 0.0f);
    else if (alignment == 1)
        gl.translatef(x - static_cast<float>(penX / 2), y, 0.0f);
    else
        gl.translatef(x - static_cast<float>(penX), y, 0.0f);
    // The last transform reaches the vertices first: glyphs are scaled, then moved to x and y, so
    // scale does not shift the position itself.
    gl.scalef(scale, scale, 1.0f);

    StatesCache* cache = StatesCache::getInstance();
    // Each flag must change together with its GL state, or code relying on the cache would skip a
    // call it needs.
    if (!cache->vertexArray) {
        gl.enableClientState(GL_VERTEX_ARRAY);
        cache->vertexArray = true;
    }
    if (!cache->texture2D) {
        gl.enable(GL_TEXTURE_2D);
        cache->texture2D = true;
    }
    if (!cache->texCoordArray) {
        gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
        cache->texCoordArray = true;
    }
    // With a colour array enabled, GL would take colours from it instead of the one set above.
    if (cache->colorArray) {
        gl.disableClientState(GL_COLOR_ARRAY);
        cache->colorArray = false;
    }

    const BitmapAccess& access = BitmapAccess::get();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const TextPageGeometry& g = pages[i];
        if (g.indices.empty())
            continue;
        Bitmap* bitmap = font->getPage(static_cast<unsigned>(i));
        if (bitmap == nullptr)
            continue;
        bitmap->setLoaded(1, true, false);
        const unsigned int texture = access.textureName(bitmap);
        // Skips the page for this frame only; its geometry stays for the next render.
        if (texture == 0 || texture != access.uploadedTexture(bitmap))
            continue;
        gl.bindTexture(GL_TEXTURE_2D, texture);
        gl.vertexPointer(2, GL_FLOAT, 0, g.vertices.data());
        gl.texCoordPointer(2, GL_FLOAT, 0, g.textureCoordinates.data());
        gl.drawElements(GL_TRIANGLES, static_cast<int>(g.indices.size()), GL_UNSIGNED_SHORT, g.indices.data());
    }
}

} // namespace zel

/*
 * Draws a rectangle cut from a bitmap, tinted at its four corners, through fixed-function OpenGL.
 * The image holds a list of frames; applying one copies its rectangle, bitmap and collision
 * pointer into the current state. Setters for colours, insets and frames raise a flag that makes
 * updateArrays rebuild the vertex data at the next draw, while position, scale, rotation and
 * matrices are read afresh by render. Most optional steps of render also need their flag bit, so
 * setting a value alone may show nothing.
 */
#include "render/Image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <GL/gl.h>

#include "render/Bitmap.h"
#include "render/BitmapAccess.h"
#include "render/Canvas.h"
#include "render/CollisionInfo.h"
#include "render/GLDispatch.h"
#include "render/Raster.h"
#include "render/StatesCache.h"

namespace zel {

namespace {

// Turns a handle's bit into its index: 1, 2, 4 and 8 give 0 to 3, the rest 4. In render, slot 0 is
// the point placed at the position, 1 the centre of scaling, 2 that of rotation and 3 that of both
// matrices; slot 4 serves the collision data.
int handleSlot(int kind)
{
    switch (kind) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 4;
    }
}

// In every corner the selector names (c0, c1, c2, c3), the bits outside
// `keep` become `bits`.
void paintCorners(int selector, const std::array<std::uint32_t*, 4>& colours, std::uint32_t keep, std::uint32_t bits)
{
    // One row per selector: 0 names all corners, 2 names c0 and c1, 4 names c0 and c2, 5 names c1
    // and c3, 7 names c2 and c3; 1, 3, 6 and 8 name a single corner.
    static const bool table[9][4] = {
        {true, true, true, true},   {true, false, false, false}, {true, true, false, false},
        {false, true, false, false}, {true, false, true, false},  {false, true, false, true},
        {false, false, true, false}, {false, false, true, true},  {false, false, false, true},
    };
    if (selector < 0 || selector > 8)
        return;
    // With keep 0x00FFFFFF and bits 0x80000000, the colour 0xFF336699 becomes 0x80336699.
    for (int i = 0; i < 4; ++i)
        if (table[selector][i])
            *colours[static_cast<std::size_t>(i)] = (*colours[static_cast<std::size_t>(i)] & keep) | bits;
}

// Writes the bytes red, green, blue, alpha, the order glColorPointer reads: 0x80FF4020 gives FF 40
// 20 80.
void writeColor(std::uint8_t* out, std::uint32_t argb)
{
    out[0] = static_cast<std::uint8_t>(argb >> 16);
    out[1] = static_cast<std::uint8_t>(argb >> 8);
    out[2] = static_cast<std::uint8_t>(argb);
    out[3] = static_cast<std::uint8_t>(argb >> 24);
}

// A resolution scale of 0 in an index file makes the factor infinite; the
// size must still be a number, not a float-to-int overflow.
int reportedSize(int texels, float factor)
{
    // A mirrored axis has its edges exchanged and so gives a negative texel count; the absolute
    // value hides that from callers.
    const float size = std::fabs(static_cast<float>(texels) * factor);
    // Zero texels times an infinite factor is NaN.
    if (std::isnan(size))
        return 0;
    // The limit is the largest float below 2^31; from there up, infinity included, the answer is
    // the largest int.
    if (size >= 2147483520.0f)
        return 2147483647;
    return static_cast<int>(size);
}

bool textureReady(Bitmap* bitmap)
{
    const BitmapAccess& access = BitmapAccess::get();
    const unsigned int name = access.textureName(bitmap);
    // Name 0 is no texture, and a name that differs from the uploaded one has no picture behind it
    // yet.
    return name != 0 && name == access.uploadedTexture(bitmap);
}

// The texel `offset` pixels from the edge that is drawn first, on an axis
// whose texture edges a mirror keeps exchanged, so the answer is the pixel as
// it appears; false past the far edge.
bool texelOnAxis(int first, int last, int offset, int& texel)
{
    if (first > last) {
        // Here first is one past the run: with first 10 and last 4, offset 0 gives texel 9, offset
        // 5 gives 4, and offset 6 gives 3, which is refused.
        texel = first - 1 - offset;
        return offset >= 0 && texel >= last;
    }
    texel = first + offset;
    return texel <= last;
}

} // namespace

Image::FrameTransform Image::FrameTransform::make(float tx, float ty, float a, float b, float c, float d)
{
    // Matrices are column by column, as glMultMatrixf takes them: x' = a * x + c * y + tx and y' =
    // b * x + d * y + ty.
    FrameTransform t;
    t.enabled = true;
    t.matrix[0] = a;
    t.matrix[1] = b;
    t.matrix[4] = c;
    t.matrix[5] = d;
    t.matrix[10] = 1.0f;
    t.matrix[12] = tx;
    t.matrix[13] = ty;
    t.matrix[15] = 1.0f;

    // For a = 2, d = 4, b = c = 0 and a shift of (10, 20), det is 8 and the inverse has scales 0.5
    // and 0.25 and shifts -40 / 8 = -5 and -40 / 8 = -5. A zero det shows up as inf or NaN in the
    // check below.
    const float det = a * d - b * c;
    float inverse[16] = {};
    inverse[0] = d / det;
    inverse[1] = -b / det;
    inverse[4] = -c / det;
    inverse[5] = a / det;
    inverse[10] = 1.0f;
    inverse[12] = (c * ty - d * tx) / det;
    inverse[13] = -(a * ty - b * tx) / det;
    inverse[15] = 1.0f;
    bool finite = true;
    for (float value : inverse)
        finite = finite && std::isfinite(value);
    // A singular matrix has no inverse; the identity keeps every later use
    // of it defined instead of spreading inf and NaN.
    if (!finite) {
        for (float& value : inverse)
            value = 0.0f;
        inverse[0] = inverse[5] = inverse[10] = inverse[15] = 1.0f;
    }
    for (int i = 0; i < 16; ++i)
        t.inverse[i] = inverse[i];
    return t;
}

Image::Image(Bitmap* bitmap, int x, int y, int width, int height)
{
    init(bitmap, x, y, width, height);
}

Image::Image(Bitmap* bitmap)
{
    // With no bitmap the image gets no frame, and render draws it only when withoutTexture is set.
    if (bitmap == nullptr)
        init(nullptr, 0, 0, 0, 0);
    else
        init(bitmap, 0, 0, bitmap->getWidth(), bitmap->getHeight());
}

Image::~Image()
{
    // The frames own their collision data. The image's own collisionInfo is a second pointer to
    // the current frame's, so it must not be deleted as well.
    for (Frame& frame : frames) {
        delete frame.collisionInfo;
        frame.collisionInfo = nullptr;
    }
}

void Image::init(Bitmap* newBitmap, int x, int y, int width, int height)
{
    name = String("");
    changed = true;
    bitmap = newBitmap;
    flags = 0;
    blendMode = 0;
    mirrorX = false;
    mirrorY = false;

    // The signs are kept for addFrame, which folds negative sizes itself and records the mirroring
    // in the frame.
    const int signedX = x;
    const int signedY = y;
    const int signedWidth = width;
    const int signedHeight = height;
    // A negative width extends to the left and mirrors: x 50 with width -20 becomes x 30 with
    // width 20.
    if (width < 0) {
        width = -width;
        x -= width;
        mirrorX = true;
    }
    if (height < 0) {
        height = -height;
        y -= height;
        mirrorY = true;
    }

    // No frame is current yet; with 0 here, setFrame(0) below would return at once as if nothing
    // had changed.
    currentFrame = -1;
    textureLeft = x;
    textureRight = x + width;
    textureTop = y;
    textureBottom = y + height;
    if (mirrorX)
        std::swap(textureLeft, textureRight);
    if (mirrorY)
        std::swap(textureTop, textureBottom);

    cornerX0 = 0;
    cornerX1 = width;
    cornerY0 = 0;
    cornerY1 = height;
    positionX = positionY = 0.0f;
    defaultX = defaultY = 0.0f;
    insetLeft = insetTop = insetRight = insetBottom = 0;
    rotation = 0.0f;
    scaleX = scaleY = 1.0f;
    resolutionFactorX = resolutionFactorY = 1.0f;
    c0 = c1 = c2 = c3 = 0xFFFFFFFFu;
    vertices.reset();
    colors.reset();
    textureCoordinates.reset();
    collisionInfo = nullptr;
    withoutTexture = false;
    mergeable = true;
    outlineCreated = false;

    frames.clear();
    clearTransform();
    clearSecondTransform();
    resetZoom();

    // Applying the frame replaces the texture edges set above with edges one texel further in.
    if (newBitmap != nullptr) {
        addFrame(newBitmap, signedX, signedY, signedWidth, signedHeight);
        setFrame(0);
    }
    for (auto& handle : handles)
        handle[0] = handle[1] = 0.0f;
    // The frame stays listed; only drawing and the pixel queries see no bitmap.
    if (width == 0 || height == 0)
        bitmap = nullptr;
}

void Image::render()
{
    // Loading comes first because it may provide the texture that textureReady looks for. A
    // textured image that isn't ready is skipped before this method touches any OpenGL state.
    if (bitmap != nullptr) {
        loadTexture();
        if (!withoutTexture && !textureReady(bitmap))
            return;
    } else if (!withoutTexture) {
        return;
    }

    const GLDispatch& gl = GLDispatch::get();
    StatesCache* cache = StatesCache::getInstance();

    if (flags & FLAG_BLEND) {
        gl.enable(GL_BLEND);
        if (blendMode == 0)
            gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else if (blendMode == 1)
            gl.blendFunc(GL_SRC_ALPHA, GL_ONE);
    } else {
        gl.disable(GL_BLEND);
    }

    // Must precede the pointer calls below, since the first run allocates the arrays. OpenGL reads
    // them only at drawArrays, so they have to stay unchanged until then.
    updateArrays();
    // Each later matrix call acts on the corners before the earlier ones do. They pass, in this
    // order, through the resolution factor, frame transform, second transform, scale, rotation,
    // handle offset, position, raster and zoom.
    gl.loadIdentity();

    // Zoom comes last for the corners, so its centre is in coordinates after the raster's mapping.
    // With centre 100 and factor 2, a point at 110 moves to 120.
    if ((flags & FLAG_ZOOM) && zoomFactor != 1.0f) {
        gl.translatef(zoomX, zoomY, 0.0f);
        gl.scalef(zoomFactor, zoomFactor, 1.0f);
        gl.translatef(-zoomX, -zoomY, 0.0f);
    }
    // The raster's mapping is taken as one shift and one scale, from where it puts 0 and how large
    // it makes 1.
    if (flags & FLAG_RASTER) {
        if (Raster* raster = Canvas::getCurrentRaster()) {
            gl.translatef(raster->toScreenX(0.0f), raster->toScreenY(0.0f), 0.0f);
            gl.scalef(raster->toScreenWidth(1.0f), raster->toScreenHeight(1.0f), 1.0f);
        }
    }
    gl.translatef(positionX, positionY, 0.0f);
    // Flat shading colours each triangle of the strip by its last corner, so the first takes c0
    // and the second c1.
    gl.shadeModel((flags & FLAG_SMOOTH) ? GL_SMOOTH : GL_FLAT);

    gl.vertexPointer(2, GL_FLOAT, 0, vertices.get());
    // The cache's fields are written beside the matching OpenGL calls here and below; changing one
    // without the other would make the cache disagree with the real state.
    cache->vertexArray = true;
    gl.enableClientState(GL_VERTEX_ARRAY);

    if (flags & FLAG_COLORS) {
        gl.colorPointer(4, GL_UNSIGNED_BYTE, 0, colors.get());
        cache->colorArray = true;
        gl.enableClientState(GL_COLOR_ARRAY);
    } else {
        // Without the array, OpenGL's current colour tints the image instead of c0 to c3.
        cache->colorArray = false;
        gl.disableClientState(GL_COLOR_ARRAY);
    }

    if (withoutTexture) {
        cache->texture2D = false;
        gl.disable(GL_TEXTURE_2D);
        cache->texCoordArray = false;
        gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        const unsigned int texture = BitmapAccess::get().textureName(bitmap);
        cache->texture2D = true;
        gl.enable(GL_TEXTURE_2D);
        gl.bindTexture(GL_TEXTURE_2D, texture);
        gl.texCoordPointer(2, GL_FLOAT, 0, textureCoordinates.get());
        cache->texCoordArray = true;
        gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
        const int filter = (flags & FLAG_LINEAR) ? GL_LINEAR : GL_NEAREST;
        // The cache answers true for every texture; the calls are made regardless.
        cache->isWrapSChange(texture, GL_REPEAT);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        cache->isWrapTChange(texture, GL_REPEAT);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        cache->isMinFilterChange(texture, filter);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        cache->isMagFilterChange(texture, filter);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }

    // Puts the handle at the position: with position 100 and handle 16, the left edge is drawn at
    // 84.
    gl.translatef(-handles[0][0], -handles[0][1], 0.0f);
    // Shifting the handle to the origin and back makes it the fixed point; scaling and both
    // matrices below work the same way.
    if ((flags & FLAG_ROTATION) && rotation != 0.0f) {
        gl.translatef(handles[2][0], handles[2][1], 0.0f);
        gl.rotatef(rotation, 0.0f, 0.0f, 1.0f);
        gl.translatef(-handles[2][0], -handles[2][1], 0.0f);
    }
    if ((flags & FLAG_SCALE) && (scaleX != 1.0f || scaleY != 1.0f)) {
        gl.translatef(handles[1][0], handles[1][1], 0.0f);
        gl.scalef(scaleX, scaleY, 1.0f);
        gl.translatef(-handles[1][0], -handles[1][1], 0.0f);
    }
    if ((flags & FLAG_SECOND_TRANSFORM) && secondTransform.enabled) {
        gl.translatef(handles[3][0], handles[3][1], 0.0f);
        gl.multMatrixf(secondTransform.matrix);
        gl.translatef(-handles[3][0], -handles[3][1], 0.0f);
    }
    if ((flags & FLAG_TRANSFORM) && frameTransform.enabled) {
        gl.translatef(handles[3][0], handles[3][1], 0.0f);
        gl.multMatrixf(frameTransform.matrix);
        gl.translatef(-handles[3][0], -handles[3][1], 0.0f);
    }
    // Innermost, so the corners are sized first and the handles above are measured in the resized
    // image.
    if ((flags & FLAG_RESOLUTION_SCALE) && (resolutionFactorX != 1.0f || resolutionFactorY != 1.0f))
        gl.scalef(resolutionFactorX, resolutionFactorY, 1.0f);

    gl.drawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Leaves a common state for whatever is drawn next: alpha test off, blending on, and the
    // ordinary blend function back after additive drawing.
    gl.disable(GL_ALPHA_TEST);
    gl.enable(GL_BLEND);
    if ((flags & FLAG_BLEND) && blendMode == 1)
        gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Rebuilds corners, colours and texture coordinates, and only when a setter has raised the flag. A
// new setter for data used here has to raise it too, or the old arrays are drawn.
void Image::updateArrays()
{
    if (!changed)
        return;
    changed = false;
    if (!vertices)
        vertices.reset(new float[8]);
    if (!colors)
        colors.reset(new std::uint8_t[16]);
    const float x0 = static_cast<float>(cornerX0);
    const float x1 = static_cast<float>(cornerX1);
    const float y0 = static_cast<float>(cornerY0);
    const float y1 = static_cast<float>(cornerY1);
    // Strip order: both corners at y0, then both at y1, left before right. Colours and texture
    // coordinates below follow the same order.
    const float corners[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    for (int i = 0; i < 8; ++i)
        vertices[i] = corners[i];
    // c2 and c3 belong to the y0 side, c0 and c1 to the y1 side.
    writeColor(colors.get(), c2);
    writeColor(colors.get() + 4, c3);
    writeColor(colors.get() + 8, c0);
    writeColor(colors.get() + 12, c1);

    if (bitmap == nullptr)
        return;
    if (!textureCoordinates)
        textureCoordinates.reset(new float[8]);
    // Divided by the texture's size, not the picture's, since padding can make them differ. Edges
    // 65 and 127 in a texture 256 wide give about 0.254 and 0.496.
    const float uL = static_cast<float>(textureLeft + insetLeft) / static_cast<float>(bitmap->getTextureWidth());
    const float uR = static_cast<float>(textureRight - insetRight) / static_cast<float>(bitmap->getTextureWidth());
    // Texel rows count from the top but v grows from the bottom, so v is turned over: row 1 of 128
    // gives 1 - 1/128, about 0.992.
    const float vT =
        1.0f - static_cast<float>(textureTop + insetTop) / static_cast<float>(bitmap->getTextureHeight());
    const float vB =
        1.0f - static_cast<float>(textureBottom - insetBottom) / static_cast<float>(bitmap->getTextureHeight());
    const float uv[8] = {uL, vT, uR, vT, uL, vB, uR, vB};
    for (int i = 0; i < 8; ++i)
        textureCoordinates[i] = uv[i];
}

bool Image::hasBitmap()
{
    return bitmap != nullptr;
}

Bitmap* Image::getBitmap()
{
    return bitmap;
}

void Image::setName(const String& newName)
{
    name = newName;
}

String Image::getName()
{
    return name;
}

void Image::setFlags(std::uint32_t newFlags)
{
    flags = newFlags;
}

void Image::addFlags(std::uint32_t bits)
{
    flags |= bits;
}

void Image::removeFlags(std::uint32_t bits)
{
    flags &= ~bits;
}

std::uint32_t Image::getFlags()
{
    return flags;
}

void Image::setPosition(float x, float y)
{
    positionX = x;
    positionY = y;
}

void Image::setScale(float x, float y)
{
    scaleX = x;
    scaleY = y;
}

void Image::setResolutionScale(float x, float y)
{
    // Stored as the reciprocal: a scale of 0.5 doubles the image. getWidth and getHeight apply the
    // factor at once, but render only with FLAG_RESOLUTION_SCALE.
    resolutionFactorX = 1.0f / x;
    resolutionFactorY = 1.0f / y;
}

void Image::setRotation(float degrees)
{
    rotation = degrees;
}

void Image::setTransform(float tx, float ty, float a, float b, float c, float d)
{
    // Replaces what selectTransform copied; the list of transforms stays as it is.
    frameTransform = FrameTransform::make(tx, ty, a, b, c, d);
}

void Image::clearTransform()
{
    // Only switches the transform off; the matrix values remain until the next set or select.
    frameTransform.enabled = false;
}

void Image::setSecondTransform(float tx, float ty, float a, float b, float c, float d)
{
    secondTransform = FrameTransform::make(tx, ty, a, b, c, d);
}

void Image::clearSecondTransform()
{
    secondTransform.enabled = false;
}

void Image::setZoom(float centreX, float centreY, float factor)
{
    zoomX = centreX;
    zoomY = centreY;
    zoomFactor = factor;
}

void Image::resetZoom()
{
    zoomX = zoomY = 0.0f;
    zoomFactor = 1.0f;
}

void Image::setHandle(int kindMask, float x, float y)
{
    // The mask may name several handles: 3 sets those of bits 1 and 2 to the same point.
    for (int kind : {1, 4, 2, 8}) {
        if (kindMask & kind) {
            handles[handleSlot(kind)][0] = x;
            handles[handleSlot(kind)][1] = y;
        }
    }
    // The collision data of every frame, not just the current one, moves by the old handle minus
    // the new: from 0 to 16 shifts it by -16. The difference has to be taken before the handle is
    // overwritten.
    if (kindMask & HANDLE_COLLISION) {
        const float dx = handles[4][0] - x;
        const float dy = handles[4][1] - y;
        for (Frame& frame : frames)
            if (frame.collisionInfo != nullptr)
                frame.collisionInfo->translate(dx, dy);
        handles[4][0] = x;
        handles[4][1] = y;
    }
}

// Uses the reported size at the time of the call, halved in whole numbers (63 gives 31). Handles
// don't follow later changes of frame or resolution scale.
void Image::centerHandle(int kindMask)
{
    setHandle(kindMask, static_cast<float>(getWidth() / 2), static_cast<float>(getHeight() / 2));
}

float Image::getHandleX(int kindMask)
{
    // For a mask with several bits the first match in this order answers, so 6 returns the handle
    // of bit 4, not of bit 2.
    for (int kind : {1, 4, 2, 8, 16})
        if (kindMask & kind)
            return handles[handleSlot(kind)][0];
    return 0.0f;
}

float Image::getHandleY(int kindMask)
{
    for (int kind : {1, 4, 2, 8, 16})
        if (kindMask & kind)
            return handles[handleSlot(kind)][1];
    return 0.0f;
}

// Measured between the texture edges, so a frame 64 wide with edges 1 and 63 reports 62, although
// its corners span 64. The resolution factor counts; the scale from setScale doesn't.
int Image::getWidth()
{
    return reportedSize(textureRight - textureLeft, resolutionFactorX);
}

int Image::getHeight()
{
    return reportedSize(textureBottom - textureTop, resolutionFactorY);
}

void Image::setColorRGB(std::uint32_t rgb, int selector)
{
    // The mask keeps each corner's alpha, and any alpha bits in the argument are dropped.
    paintCorners(selector, {&c0, &c1, &c2, &c3}, 0xFF000000u, rgb & 0x00FFFFFFu);
    changed = true;
}

void Image::setColorARGB(std::uint32_t argb, int selector)
{
    paintCorners(selector, {&c0, &c1, &c2, &c3}, 0u, argb);
    changed = true;
}

void Image::setAlpha(int alpha, int selector)
{
    // Only the low eight bits count: 255 is opaque and 256 wraps to 0.
    paintCorners(selector, {&c0, &c1, &c2, &c3}, 0x00FFFFFFu, (static_cast<std::uint32_t>(alpha) & 0xFFu) << 24);
    changed = true;
}

void Image::setAlpha(float alpha, int selector)
{
    // Expects 0 to 1 and cuts off the fraction: 0.5 gives 127.
    setAlpha(static_cast<int>(alpha * 255.0f), selector);
}

// Returns the first corner the selector names, so 5 gives c1 even when c3 differs. An unknown
// selector gives opaque white.
std::uint32_t Image::getColor(int selector)
{
    switch (selector) {
    case 0:
    case 1:
    case 2:
    case 4: return c0;
    case 3:
    case 5: return c1;
    case 6:
    case 7: return c2;
    case 8: return c3;
    default: return 0xFFFFFFFFu;
    }
}

void Image::setBlendMode(int mode)
{
    // render knows 0 (ordinary) and 1 (additive); another value leaves the blend function as it
    // was.
    blendMode = mode;
}

int Image::getBlendMode()
{
    return blendMode;
}

void Image::setTextureInsets(int left, int top, int right, int bottom)
{
    // Insets shift only the texture coordinates; getWidth, getHeight and getPixel don't take them
    // into account.
    insetLeft = left;
    insetTop = top;
    insetRight = right;
    insetBottom = bottom;
    changed = true;
}

// Appends without making the frame current. A negative size is folded as in init, but the
// rectangle stays unswapped; applyFrame exchanges the edges from the mirror marks.
void Image::addFrame(Bitmap* frameBitmap, int x, int y, int width, int height)
{
    Frame frame;
    frame.bitmap = frameBitmap;
    if (width < 0) {
        width = -width;
        x -= width;
        frame.mirrorX = true;
    }
    if (height < 0) {
        height = -height;
        y -= height;
        frame.mirrorY = true;
    }
    frame.x = x;
    frame.y = y;
    frame.width = width;
    frame.height = height;
    frames.push_back(std::move(frame));
}

void Image::addTransform(float tx, float ty, float a, float b, float c, float d)
{
    // The inverse is worked out once here, so selecting an entry later is a plain copy.
    transforms.push_back(FrameTransform::make(tx, ty, a, b, c, d));
}

void Image::addSecondTransform(float tx, float ty, float a, float b, float c, float d)
{
    secondTransforms.push_back(FrameTransform::make(tx, ty, a, b, c, d));
}

// Makes a frame current without checking the index, which callers must have done. It also
// refreshes a frame that is current already, a case setFrame skips.
void Image::applyFrame(int index)
{
    const Frame& frame = frames[static_cast<std::size_t>(index)];
    bitmap = frame.bitmap;
    mirrorX = frame.mirrorX;
    mirrorY = frame.mirrorY;
    // The edges lie one texel inside the frame: x 64 and width 64 give 65 and 127, while the drawn
    // corners still span 64.
    textureLeft = frame.x + 1;
    textureTop = frame.y + 1;
    textureRight = frame.x + frame.width - 1;
    textureBottom = frame.y + frame.height - 1;
    if (mirrorX)
        std::swap(textureLeft, textureRight);
    if (mirrorY)
        std::swap(textureTop, textureBottom);
    cornerX0 = 0;
    cornerX1 = frame.width;
    cornerY0 = 0;
    cornerY1 = frame.height;
    currentFrame = index;
    collisionInfo = frame.collisionInfo;
    changed = true;
}

void Image::setFrame(int index)
{
    // As unsigned, -1 becomes a huge number, so one comparison refuses both ends.
    if (static_cast<unsigned>(index) >= frames.size() || index == currentFrame)
        return;
    applyFrame(index);
}

int Image::getFrame()
{
    return currentFrame;
}

void Image::selectTransform(int index)
{
    if (static_cast<unsigned>(index) >= transforms.size())
        return;
    const FrameTransform& entry = transforms[static_cast<std::size_t>(index)];
    // A disabled entry only switches the transform off and leaves the old matrix in place.
    frameTransform.enabled = entry.enabled;
    if (entry.enabled)
        frameTransform = entry;
}

void Image::selectSecondTransform(int index)
{
    if (static_cast<unsigned>(index) >= secondTransforms.size())
        return;
    const FrameTransform& entry = secondTransforms[static_cast<std::size_t>(index)];
    secondTransform.enabled = entry.enabled;
    if (entry.enabled)
        secondTransform = entry;
}

void Image::setFrameRect(int index, float x, float y, float width, float height)
{
    if (static_cast<unsigned>(index) >= frames.size())
        return;
    Frame& frame = frames[static_cast<std::size_t>(index)];
    // Fractions are cut off, and the mirror marks stay as addFrame set them. Negative sizes are
    // not folded here.
    frame.x = static_cast<int>(x);
    frame.y = static_cast<int>(y);
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    // The frame's collision data is discarded with its old rectangle; a caller that still needs
    // some must set it again afterwards.
    delete frame.collisionInfo;
    frame.collisionInfo = nullptr;
    // Also replaces the image's own collision pointer, which would otherwise point to the deleted
    // object, and sets the bitmap again if init had cleared it for an empty size.
    if (index == currentFrame)
        applyFrame(index);
}

// The frame takes ownership and deletes the object later, so one object must not be given to two
// frames. With an index out of range nothing is taken and the caller keeps it. New data isn't
// shifted by a collision handle set earlier.
void Image::setFrameCollisionInfo(int index, CollisionInfo* info)
{
    if (static_cast<unsigned>(index) >= frames.size())
        return;
    Frame& frame = frames[static_cast<std::size_t>(index)];
    // Setting the same object again must not delete it.
    if (frame.collisionInfo != info)
        delete frame.collisionInfo;
    frame.collisionInfo = info;
    if (index == currentFrame)
        collisionInfo = info;
}

void Image::setFrameOutline(int index, std::vector<float> points)
{
    if (static_cast<unsigned>(index) < frames.size())
        frames[static_cast<std::size_t>(index)].points = std::move(points);
}

int Image::getFrameCount()
{
    return static_cast<int>(frames.size());
}

int Image::getTransformCount()
{
    return static_cast<int>(transforms.size());
}

int Image::getSecondTransformCount()
{
    return static_cast<int>(secondTransforms.size());
}

float Image::getX()
{
    return positionX;
}

float Image::getY()
{
    return positionY;
}

float Image::getScaleX()
{
    return scaleX;
}

float Image::getScaleY()
{
    return scaleY;
}

float Image::getRotation()
{
    return rotation;
}

void Image::setDefaultPosition(float x, float y)
{
    defaultX = x;
    defaultY = y;
}

float Image::getDefaultX()
{
    return defaultX;
}

float Image::getDefaultY()
{
    return defaultY;
}

// Coordinates count from the edges as drawn, mirroring included, but ignore scale, rotation and
// corner colours. With x 0 an unmirrored frame answers from its second column, as its edge lies
// one texel in. The 0 for a miss can't be told from a texel whose value is 0.
std::uint32_t Image::getPixel(int x, int y)
{
    if (bitmap == nullptr)
        return 0;
    int px = 0;
    int py = 0;
    if (!texelOnAxis(textureLeft, textureRight, x, px) || !texelOnAxis(textureTop, textureBottom, y, py))
        return 0;
    return BitmapAccess::get().pixel(bitmap, px, py);
}

void Image::setMergeable(bool value)
{
    mergeable = value;
}

void Image::loadTexture()
{
    // No result is passed on, which is why render checks textureReady after this call.
    if (bitmap != nullptr)
        bitmap->setLoaded(1, true, false);
}

const Image::Frame* Image::getFrameRecord(int index) const
{
    if (static_cast<unsigned>(index) >= frames.size())
        return nullptr;
    // Points into the vector, so a later addFrame may leave it dangling.
    return &frames[static_cast<std::size_t>(index)];
}

} // namespace zel

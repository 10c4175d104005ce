#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "render/Draw2DObject.h"

namespace zel {

class Bitmap;
class CollisionInfo;

// A picture cut out of a bitmap, drawn as one textured quad at a position with
// optional handles, scale, rotation, zoom, affine transforms, corner colours
// and blend mode, all switched by a word of render flags. It can hold several
// frames (rectangles, possibly of different bitmaps), of which one is current.
class Image : public Draw2DObject {
public:
    enum Flags : std::uint32_t {
        FLAG_BLEND = 0x1,
        FLAG_COLORS = 0x2,
        FLAG_SCALE = 0x4,
        FLAG_ROTATION = 0x8,
        FLAG_RESOLUTION_SCALE = 0x10,
        FLAG_LINEAR = 0x20,
        FLAG_SMOOTH = 0x40,
        FLAG_RASTER = 0x100,
        FLAG_TRANSFORM = 0x200,
        FLAG_SECOND_TRANSFORM = 0x400,
        FLAG_ZOOM = 0x800,
    };

    enum Handle {
        HANDLE_POSITION = 1,
        HANDLE_SCALE = 2,
        HANDLE_ROTATION = 4,
        HANDLE_TRANSFORM = 8,
        HANDLE_COLLISION = 16,
    };

    struct Frame {
        Bitmap* bitmap = nullptr;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool mirrorX = false;
        bool mirrorY = false;
        CollisionInfo* collisionInfo = nullptr;
        std::vector<float> points;
    };

    // Column-major 4 x 4; a point maps to (a x + c y + tx, b x + d y + ty).
    struct FrameTransform {
        bool enabled = false;
        float matrix[16] = {};
        float inverse[16] = {};

        static FrameTransform make(float tx, float ty, float a, float b, float c, float d);
    };

    Image(Bitmap* bitmap, int x, int y, int width, int height);
    explicit Image(Bitmap* bitmap);
    ~Image() override;

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void render() override;
    virtual bool hasBitmap();
    virtual Bitmap* getBitmap();
    virtual void setName(const String& name);
    virtual String getName();
    virtual void setFlags(std::uint32_t flags);
    virtual void addFlags(std::uint32_t flags);
    virtual void removeFlags(std::uint32_t flags);
    virtual std::uint32_t getFlags();
    virtual void setPosition(float x, float y);
    virtual void setScale(float x, float y);
    virtual void setResolutionScale(float x, float y);
    virtual void setRotation(float degrees);
    virtual void setTransform(float tx, float ty, float a, float b, float c, float d);
    virtual void clearTransform();
    virtual void setSecondTransform(float tx, float ty, float a, float b, float c, float d);
    virtual void clearSecondTransform();
    virtual void setZoom(float centreX, float centreY, float factor);
    virtual void resetZoom();
    virtual void setHandle(int kindMask, float x, float y);
    virtual void centerHandle(int kindMask);
    virtual float getHandleX(int kindMask);
    virtual float getHandleY(int kindMask);
    virtual int getWidth();
    virtual int getHeight();
    virtual void setColorRGB(std::uint32_t rgb, int selector);
    virtual void setColorARGB(std::uint32_t argb, int selector);
    virtual void setAlpha(int alpha, int selector);
    virtual void setAlpha(float alpha, int selector);
    virtual std::uint32_t getColor(int selector);
    virtual void setBlendMode(int mode);
    virtual int getBlendMode();
    virtual void setTextureInsets(int left, int top, int right, int bottom);
    virtual void addFrame(Bitmap* bitmap, int x, int y, int width, int height);
    virtual void addTransform(float tx, float ty, float a, float b, float c, float d);
    virtual void addSecondTransform(float tx, float ty, float a, float b, float c, float d);
    virtual void setFrame(int index);
    virtual int getFrame();
    virtual void selectTransform(int index);
    virtual void selectSecondTransform(int index);
    virtual void setFrameRect(int index, float x, float y, float width, float height);
    virtual int getFrameCount();
    virtual int getTransformCount();
    virtual int getSecondTransformCount();
    virtual float getX();
    virtual float getY();
    virtual float getScaleX();
    virtual float getScaleY();
    virtual float getRotation();
    virtual void setDefaultPosition(float x, float y);
    virtual float getDefaultX();
    virtual float getDefaultY();
    virtual std::uint32_t getPixel(int x, int y);
    virtual void setMergeable(bool mergeable);
    virtual void loadTexture();

    // Rebuilds the drawing arrays when something they hold has changed.
    void updateArrays();
    bool isMergeable() const { return mergeable; }
    bool isWithoutTexture() const { return withoutTexture; }
    // Null until the first rebuild; the texture coordinates stay null for a rect.
    const float* getVertices() const { return vertices.get(); }
    const std::uint8_t* getColors() const { return colors.get(); }
    const float* getTextureCoordinates() const { return textureCoordinates.get(); }
    int getTextureLeft() const { return textureLeft; }
    int getTextureRight() const { return textureRight; }
    int getTextureTop() const { return textureTop; }
    int getTextureBottom() const { return textureBottom; }
    // The crop margins of setTextureInsets, in pixels.
    int getInsetLeft() const { return insetLeft; }
    int getInsetTop() const { return insetTop; }
    int getInsetRight() const { return insetRight; }
    int getInsetBottom() const { return insetBottom; }
    // Null for an index out of range.
    const Frame* getFrameRecord(int index) const;
    const FrameTransform& getFrameTransform() const { return frameTransform; }
    const FrameTransform& getSecondTransform() const { return secondTransform; }

    // The image owns the outline from then on; the current frame's becomes
    // the image's. Out of range: ignored.
    void setFrameCollisionInfo(int index, CollisionInfo* info);
    CollisionInfo* getCollisionInfo() const { return collisionInfo; }
    // The frame's outline polygon; out of range: ignored.
    void setFrameOutline(int index, std::vector<float> points);
    // Outline polygons are built in one pass per image: set once it ran.
    bool isOutlineCreated() const { return outlineCreated; }
    void setOutlineCreated() { outlineCreated = true; }

protected:
    // For a rect: drawn as a coloured quad without bitmap.
    bool withoutTexture = false;

private:
    void init(Bitmap* bitmap, int x, int y, int width, int height);
    void applyFrame(int index);

    String name;
    Bitmap* bitmap = nullptr;
    std::uint32_t flags = 0;
    bool changed = true;
    int textureLeft = 0;
    int textureRight = 0;
    int textureTop = 0;
    int textureBottom = 0;
    int cornerX0 = 0;
    int cornerX1 = 0;
    int cornerY0 = 0;
    int cornerY1 = 0;
    int currentFrame = -1;
    float positionX = 0.0f;
    float positionY = 0.0f;
    float defaultX = 0.0f;
    float defaultY = 0.0f;
    std::uint32_t c0 = 0xFFFFFFFFu;
    std::uint32_t c1 = 0xFFFFFFFFu;
    std::uint32_t c2 = 0xFFFFFFFFu;
    std::uint32_t c3 = 0xFFFFFFFFu;
    int insetLeft = 0;
    int insetTop = 0;
    int insetRight = 0;
    int insetBottom = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float resolutionFactorX = 1.0f;
    float resolutionFactorY = 1.0f;
    float rotation = 0.0f;
    float zoomX = 0.0f;
    float zoomY = 0.0f;
    float zoomFactor = 1.0f;
    FrameTransform frameTransform;
    FrameTransform secondTransform;
    CollisionInfo* collisionInfo = nullptr;
    bool mergeable = true;
    int blendMode = 0;
    std::unique_ptr<float[]> vertices;
    std::unique_ptr<std::uint8_t[]> colors;
    std::unique_ptr<float[]> textureCoordinates;
    float handles[5][2] = {};
    std::vector<Frame> frames;
    std::vector<FrameTransform> transforms;
    std::vector<FrameTransform> secondTransforms;
    // The current frame's point list is reached through currentFrame, so
    // adding frames cannot leave a dangling pointer behind.
    bool outlineCreated = false;
    bool mirrorX = false;
    bool mirrorY = false;
};

} // namespace zel

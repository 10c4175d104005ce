#pragma once

#include <cstdint>
#include <vector>

namespace zel {

class Bitmap;
class Image;
class RenderPrepareHandler;

// A 2-D shape that a visualization layer batches: points in object units (x,
// y pairs), texture coordinates (u, v pairs), a texture source, a colour,
// scale factors and texture-coordinate options. It draws nothing itself; the
// layer reads it through these operations.
class VisualizationObject {
public:
    // Texture flags: transform the texture coordinates when added to a
    // layer, and add the placement's u or v offset while doing so.
    enum TextureFlags : std::uint32_t {
        TEXTURE_TRANSFORM = 1,
        TEXTURE_OFFSET_U = 2,
        TEXTURE_OFFSET_V = 4,
    };

    virtual ~VisualizationObject();

    virtual bool hasAlpha() = 0;
    virtual bool isOutline() = 0;
    // Whether the bitmap's texture is ready to draw with.
    virtual bool isTextured();
    // The image's texture when ready, else the bitmap's when ready, else 0.
    virtual unsigned int getTextureName();
    virtual Image* getImage();
    virtual void loadTexture();
    virtual void setTextureFlags(std::uint32_t flags);
    virtual std::uint32_t getTextureFlags();
    virtual void setTextureScale(float scale);
    virtual float getTextureScale();
    virtual void setExtraFloat1(float value);
    virtual void setExtraFloat2(float value);
    virtual float getExtraFloat1();
    virtual float getExtraFloat2();
    virtual void setScale(float value);
    virtual float getScale();
    virtual void setScaleX(float value);
    virtual float getScaleX();
    virtual void setScaleY(float value);
    virtual float getScaleY();
    // Packed ARGB.
    virtual void setColor(std::uint32_t argb);
    virtual std::uint32_t getColor();
    virtual void setExtraInt1(std::uint32_t value);
    virtual std::uint32_t getExtraInt1();
    virtual void setExtraInt2(std::uint32_t value);
    virtual std::uint32_t getExtraInt2();
    // Runs the render-prepare handler; a layer calls it as it takes the object.
    virtual void prepare(float x, float y);
    // Not owned.
    virtual void setRenderPrepareHandler(RenderPrepareHandler* handler);
    virtual RenderPrepareHandler* getRenderPrepareHandler();
    virtual std::vector<float>& getVertices();
    virtual std::vector<float>& getTexCoords();

protected:
    VisualizationObject() = default;
    VisualizationObject(const VisualizationObject&) = default;
    VisualizationObject& operator=(const VisualizationObject&) = delete;

    std::vector<float> vertices;
    std::vector<float> texCoords;
    // Never owned.
    Bitmap* bitmap = nullptr;
    // Owned only where a subclass says so.
    Image* image = nullptr;
    std::uint32_t textureFlags = 0;
    float textureScale = 1.0f;
    float extraFloat1 = 0.0f;
    float extraFloat2 = 0.0f;
    float scale = 1.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    std::uint32_t color = 0xFFFFFFFFu;
    std::uint32_t extraInt1 = 0;
    std::uint32_t extraInt2 = 0;
    RenderPrepareHandler* renderPrepareHandler = nullptr;
};

} // namespace zel

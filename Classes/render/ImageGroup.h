#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "render/Draw2DObject.h"

namespace zel {

class Image;

// Several images treated as one drawable: render draws every member and each
// setter applies the same setter to every member. The group owns its members.
class ImageGroup : public Draw2DObject {
public:
    // Where addImage gets its new images: the image registry, made on first
    // use, unless a test installs another source (nullptr restores it).
    using ImageSource = Image* (*)(const String& name);
    static void setImageSource(ImageSource source);

    ImageGroup();
    ~ImageGroup() override;

    ImageGroup(const ImageGroup&) = delete;
    ImageGroup& operator=(const ImageGroup&) = delete;

    void render() override;

    // Answers the new member's index.
    int addImage(const String& name);
    // Throws std::out_of_range for an index outside the members.
    Image* getImage(int index);
    int getImageCount();
    void setReverseOrder(bool reverse);
    void setName(const String& name);
    String getName();

    void setFlags(std::uint32_t flags);
    void addFlags(std::uint32_t flags);
    void removeFlags(std::uint32_t flags);
    void setPosition(float x, float y);
    void setScale(float x, float y);
    void setResolutionScale(float x, float y);
    void setRotation(float degrees);
    void setTransform(float tx, float ty, float a, float b, float c, float d);
    void clearTransform();
    void setHandle(int kindMask, float x, float y);
    void centerHandle(int kindMask);
    void setColorRGB(std::uint32_t rgb, int selector);
    void setColorARGB(std::uint32_t argb, int selector);
    void setAlpha(int alpha, int selector);
    void setAlpha(float alpha, int selector);
    void setTextureInsets(int left, int top, int right, int bottom);
    void selectTransform(int index);
    void addSecondTransform(float tx, float ty, float a, float b, float c, float d);
    void selectSecondTransform(int index);
    void loadTexture();

    // The largest count among the members; 0 without members.
    int getTransformCount();
    int getSecondTransformCount();

private:
    std::vector<Image*> members;
    bool reverseOrder = false;
    String name;
};

} // namespace zel

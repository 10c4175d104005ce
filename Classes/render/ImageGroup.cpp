/*
 * Keeps a list of owned images and passes drawing and setter calls on to them one after another.
 * addImage asks the installed source for an image by name, by default the shared registry, and
 * appends it; the index it returns is the one getImage takes. The setters store no value in the
 * group itself, so they reach just the images that are members at the time of the call. The image
 * source is shared by all groups, while the drawing order and the name belong to one group.
 */
#include "render/ImageGroup.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

namespace {

Image* fromRegistry(const String& name)
{
    return ImageHandler::getInstance()->getImage(name);
}

// Shared by all groups and read on each addImage call, so a change of source affects later
// additions and leaves existing members alone.
ImageGroup::ImageSource imageSource = &fromRegistry;

} // namespace

void ImageGroup::setImageSource(ImageSource source)
{
    imageSource = source ? source : &fromRegistry;
}

ImageGroup::ImageGroup() : name(String(""))
{
}

// Pointers obtained from getImage dangle once the group is gone, since the members are deleted
// here.
ImageGroup::~ImageGroup()
{
    for (Image*& member : members) {
        delete member;
        member = nullptr;
    }
}

// Order changes the drawing sequence and not the indices: with members 0, 1, 2 and reverseOrder
// set, 2 is drawn first and 0 last, and getImage(0) still answers the same image.
void ImageGroup::render()
{
    if (reverseOrder) {
        for (auto member = members.rbegin(); member != members.rend(); ++member)
            (*member)->render();
    } else {
        for (Image* member : members)
            member->render();
    }
}

// A new member does not pick up values set on the group earlier; callers that want them must add
// the images first or repeat the setters.
int ImageGroup::addImage(const String& imageName)
{
    Image* image = imageSource(imageName);
    // Members are never null, so render and the setters need no test.
    if (image == nullptr)
        image = new Image(nullptr);
    members.push_back(image);
    return static_cast<int>(members.size()) - 1;
}

Image* ImageGroup::getImage(int index)
{
    // The sign is tested before the cast below, which would turn -1 into a huge position. The
    // returned pointer stays the group's, so the caller must not delete it.
    if (index < 0 || index >= static_cast<int>(members.size()))
        throw std::out_of_range("ImageGroup::getImage: index " + std::to_string(index) + " of " +
                                std::to_string(members.size()) + " members");
    return members[static_cast<std::size_t>(index)];
}

int ImageGroup::getImageCount()
{
    return static_cast<int>(members.size());
}

void ImageGroup::setReverseOrder(bool reverse)
{
    reverseOrder = reverse;
}

void ImageGroup::setName(const String& newName)
{
    name = newName;
}

String ImageGroup::getName()
{
    return name;
}

void ImageGroup::setFlags(std::uint32_t flags)
{
    for (Image* member : members)
        member->setFlags(flags);
}

void ImageGroup::addFlags(std::uint32_t flags)
{
    for (Image* member : members)
        member->addFlags(flags);
}

void ImageGroup::removeFlags(std::uint32_t flags)
{
    for (Image* member : members)
        member->removeFlags(flags);
}

// Hands the same coordinates to all members, with no offset between them, so it places them on one
// point and does not shift a layout.
void ImageGroup::setPosition(float x, float y)
{
    for (Image* member : members)
        member->setPosition(x, y);
}

void ImageGroup::setScale(float x, float y)
{
    for (Image* member : members)
        member->setScale(x, y);
}

void ImageGroup::setResolutionScale(float x, float y)
{
    for (Image* member : members)
        member->setResolutionScale(x, y);
}

void ImageGroup::setRotation(float degrees)
{
    for (Image* member : members)
        member->setRotation(degrees);
}

void ImageGroup::setTransform(float tx, float ty, float a, float b, float c, float d)
{
    for (Image* member : members)
        member->setTransform(tx, ty, a, b, c, d);
}

void ImageGroup::clearTransform()
{
    for (Image* member : members)
        member->clearTransform();
}

void ImageGroup::setHandle(int kindMask, float x, float y)
{
    for (Image* member : members)
        member->setHandle(kindMask, x, y);
}

void ImageGroup::centerHandle(int kindMask)
{
    for (Image* member : members)
        member->centerHandle(kindMask);
}

void ImageGroup::setColorRGB(std::uint32_t rgb, int selector)
{
    for (Image* member : members)
        member->setColorRGB(rgb, selector);
}

void ImageGroup::setColorARGB(std::uint32_t argb, int selector)
{
    for (Image* member : members)
        member->setColorARGB(argb, selector);
}

void ImageGroup::setAlpha(int alpha, int selector)
{
    for (Image* member : members)
        member->setAlpha(alpha, selector);
}

void ImageGroup::setAlpha(float alpha, int selector)
{
    for (Image* member : members)
        member->setAlpha(alpha, selector);
}

void ImageGroup::setTextureInsets(int left, int top, int right, int bottom)
{
    for (Image* member : members)
        member->setTextureInsets(left, top, right, bottom);
}

// The index goes on unchecked against any member's own count: with counts 2 and 5, index 4 is
// passed to both.
void ImageGroup::selectTransform(int index)
{
    for (Image* member : members)
        member->selectTransform(index);
}

void ImageGroup::addSecondTransform(float tx, float ty, float a, float b, float c, float d)
{
    for (Image* member : members)
        member->addSecondTransform(tx, ty, a, b, c, d);
}

void ImageGroup::selectSecondTransform(int index)
{
    for (Image* member : members)
        member->selectSecondTransform(index);
}

void ImageGroup::loadTexture()
{
    for (Image* member : members)
        member->loadTexture();
}

// Starts from 0, which is the answer for an empty group; counts of 2, 5 and 3 give 5, so not every
// member need have a transform at each index below the result.
int ImageGroup::getTransformCount()
{
    int most = 0;
    for (Image* member : members)
        most = std::max(most, member->getTransformCount());
    return most;
}

int ImageGroup::getSecondTransformCount()
{
    int most = 0;
    for (Image* member : members)
        most = std::max(most, member->getSecondTransformCount());
    return most;
}

} // namespace zel

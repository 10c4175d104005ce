#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"

namespace zel {

class CollisionInfo;
class Image;

// The collision outline of every frame of an image that has none yet: read
// from the frame's ".cic" cache file, else scanned from the frame's alpha
// (halved `passes` times, a pixel solid from alphaThreshold on; one bounding
// box when boxOnly, else rectangles covering the solid pixels), moved by the
// image's collision handle, grown by the margin (sizeX, sizeY) and cached.
// The image owns the outlines; the answer is the current frame's, and once
// the image has one, nothing is built again.
CollisionInfo* createCollisionInfo(Image& image, int passes, int alphaThreshold, bool boxOnly, float sizeX,
                                   float sizeY);

// The convex outline polygon (at most eight corners, x before y) of every
// frame with an empty one, in one pass per image: frames whose outline stays
// empty are not tried again. Null when the current frame has none; the list
// lives in the frame record.
const std::vector<float>* createOutlinePolygon(Image& image);
// One frame's outline: read from its ".opo" cache file, else built from the
// cells of alpha 128 and above around their centre, cached and answered.
std::vector<float> createOutlinePolygon(Image& image, int frameIndex);

// "Cache/CollisionInfo/" + the image's name + "_" + frame + extension, with
// every character that could leave that folder replaced.
String collisionCacheFileName(Image& image, int frameIndex, const char* extension);
// Which of the outline's eight 45-degree sectors holds an angle in 0..360
// (0 pointing right, 90 down); sector 0 wraps around 0.
int outlineSector(float degrees);

} // namespace zel

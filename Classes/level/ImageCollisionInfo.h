#pragma once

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

} // namespace zel

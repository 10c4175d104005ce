#pragma once

#include <string>
#include <vector>

#include "menu/MenuOverlay.h"

namespace zel {

class Image;

// An overlay made of images drawn one over the other in the order they were
// added, through whatever raster the menu made current. It owns the images.
// Concrete overlays supply onEntered.
class StandardMenuOverlay : public MenuOverlay {
public:
    explicit StandardMenuOverlay(const std::string& name);
    ~StandardMenuOverlay() override;

    void update() override;
    void render() override;
    void onRun() override;
    void onStop() override;
    void reset() override;
    void onFirstEnter() override;
    void onEnter() override;
    void onEntered() override = 0;
    void onLeaving() override;
    void onLeave() override;

    // A new image of that name from the image registry; the index stays in
    // step with the calls even when the registry gives nothing.
    virtual int addImage(const std::string& imageName);
    // Null outside the list.
    virtual Image* getImage(int index);

private:
    std::vector<Image*> images;
};

} // namespace zel

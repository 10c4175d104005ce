#pragma once

#include <cstddef>
#include <memory>

#include "foundation/String.h"

class SaveImage;

// A save's file, read whole when it opens: a missing one, anything but a
// regular file, or one too large, which the opener names in its own log
// line, has no bytes and reads as no save game.
class SaveFile {
public:
    // Far beyond any career; the file is held whole at once.
    static constexpr std::size_t largestFile = std::size_t(256) << 20;

    explicit SaveFile(const zel::String& source);

    bool wasOpened() const { return opened; }
    // Whether the read failed once the file had opened.
    bool isUnreadable() const { return unreadable; }
    // The bytes as read, none where the read failed: a career loaded from
    // them keeps them.
    const std::shared_ptr<const SaveImage>& getImage() const { return image; }

    // What was refused is noted as it was read; what was not read, as it stands.
    void noteRefused(const zel::String& source) const;

private:
    bool opened = false;
    bool unreadable = false;
    std::shared_ptr<const SaveImage> image;
};

#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "foundation/String.h"

class SaveImage;

// A save's file, read whole when it opens: a missing one, anything but a
// regular file, or one too large or forbidden has no bytes; why one that is
// there did not open is kept for the reader's log line.
class SaveFile {
public:
    // Far beyond any career; the file is held whole at once.
    static constexpr std::size_t largestFile = std::size_t(256) << 20;

    explicit SaveFile(const zel::String& source);

    bool wasOpened() const { return opened; }
    // Why it did not open; empty when it did, or when there is no file.
    const std::string& whyNotOpened() const { return notOpened; }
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
    std::string notOpened;
    std::shared_ptr<const SaveImage> image;
};

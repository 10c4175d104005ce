#include "career/SaveFile.h"

#include <cerrno>

#include "career/SaveImage.h"
#include "platform/File.h"
#include "platform/RefusedFiles.h"

SaveFile::SaveFile(const zel::String& source)
{
    zel::File file(source, 0, largestFile);
    opened = !file.hasError();
    // No file at all is no save game; anything else is said with its reason.
    if (!opened && file.getOpenError() != ENOENT)
        notOpened = file.getReason().empty() ? std::string("it could not be opened") : file.getReason();
    const std::size_t size = opened && file.getSize() > 0 ? static_cast<std::size_t>(file.getSize()) : 0;
    const std::shared_ptr<SaveImage> read = std::make_shared<SaveImage>(size);
    // The read answers the file's error flag. The file may have shrunk since
    // it was measured: the read then fails.
    if (size > 0 && file.read(read->bytes(), static_cast<unsigned>(size))) {
        read->shorten(0);
        unreadable = true;
    }
    image = read;
    file.close();
}

void SaveFile::noteRefused(const zel::String& source) const
{
    if (opened && !unreadable)
        zel::RefusedFiles::note(source, zel::Fingerprint(image->bytes(), image->getSize()));
    else
        zel::RefusedFiles::note(source);
}

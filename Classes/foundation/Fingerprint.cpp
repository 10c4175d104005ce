#include "foundation/Fingerprint.h"

#include <string>

namespace zel {

Fingerprint::Fingerprint(const void* bytes, std::size_t size)
{
    add(bytes, size);
}

void Fingerprint::add(const void* bytes, std::size_t size)
{
    // The digest takes 32-bit lengths.
    const char* data = static_cast<const char*>(bytes);
    for (std::size_t left = size; left > 0;) {
        const std::uint32_t piece = left > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(left);
        md5.update(data, piece);
        data += piece;
        left -= piece;
    }
    this->size += size;
}

bool Fingerprint::operator==(const Fingerprint& other) const
{
    // Finalising ends a digest: copies are finalised, so more can be added.
    MD5 mine = md5;
    MD5 theirs = other.md5;
    return size == other.size && mine.finalize().hexDigest() == theirs.finalize().hexDigest();
}

} // namespace zel

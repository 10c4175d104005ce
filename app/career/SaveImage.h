#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// The bytes of a save, whole, in words: the block starts aligned for every
// record type.
class SaveImage {
public:
    explicit SaveImage(std::size_t size)
        : words(new std::uint64_t[size / sizeof(std::uint64_t) + 1]), size(size)
    {
    }

    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words.get()); }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(words.get()); }
    std::size_t getSize() const { return size; }
    // Fewer bytes than made room for, when the file ended early.
    void shorten(std::size_t to) { size = to < size ? to : size; }

    bool sameBytes(const SaveImage& other) const
    {
        return size == other.size && std::memcmp(bytes(), other.bytes(), size) == 0;
    }

private:
    std::unique_ptr<std::uint64_t[]> words;
    std::size_t size;
};

#include "render/ImageDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/ReaderTestSupport.h"

namespace {

using rendertest::Bytes;

// Leaves blocks of `size` bytes full of a pattern free on the heap, so that
// the decoder's next block of that size may be one of them.
void dirtyTheHeap(std::size_t size)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 16; ++i) {
        void* block = std::malloc(size);
        if (block != nullptr)
            std::memset(block, 0xA5, size);
        blocks.push_back(block);
    }
    for (void* block : blocks)
        std::free(block);
}

Bytes text(const std::string& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

// Whatever a check before the decoder misses, its blocks start zeroed: a
// picture it does not write whole shows zeros where it wrote nothing, never
// what its memory held before.
TEST(ImageDecoder, WhatTheDecoderDoesNotWriteIsZero)
{
    struct Case {
        const char* title;
        Bytes file;
        std::size_t written; // the picture's first bytes, which the file holds
    };
    // 8 x 8 grey, top row first, only its first three rows there: the decoder
    // copies whole rows only.
    Bytes tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 8, 0x20};
    tga.insert(tga.end(), 24, 7);
    // The decoder copies a PNM's pixels only when all of them are there.
    Bytes pnm = text("P5\n8 8\n255\n");
    pnm.insert(pnm.end(), 10, 7);
    const Case cases[] = {
        {"raw TGA, three rows of eight", tga, 24},
        {"PNM, ten bytes of 64", pnm, 0},
    };
    for (const Case& c : cases) {
        dirtyTheHeap(64);
        int width = 0;
        int height = 0;
        int components = 0;
        unsigned char* pixels =
            zelDecodeImage(c.file.data(), static_cast<int>(c.file.size()), 0, &width, &height, &components);
        std::size_t length = 0;
        const char* reason = zelImageFailure(&length);
        ASSERT_NE(pixels, nullptr) << c.title << ": " << std::string(reason, length);
        ASSERT_EQ(width * height * components, 64) << c.title;
        Bytes expected(64, 0);
        std::fill(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(c.written), 7);
        EXPECT_EQ(Bytes(pixels, pixels + 64), expected) << c.title;
        zelFreeImage(pixels);
    }
}

} // namespace

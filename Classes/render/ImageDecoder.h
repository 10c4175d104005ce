#pragma once

#include <stddef.h>

// The image decoder the generic reader hands its checked bytes to: Debian's
// stb_image, compiled into the engine on its own (ImageDecoder.c) with every
// block it allocates starting zeroed, so that no picture can show memory the
// decoder did not write, whatever a check before it misses. Its functions
// stay private to that file: a program that also links Debian's library
// meets no second definition of them.
#ifdef __cplusplus
extern "C" {
#endif

// The decoder's size and channel count for the bytes, without decoding them;
// 0 when it does not take them for an image.
int zelImageInfo(const unsigned char* bytes, int size, int* width, int* height, int* components);
// The pixels, rows from the top and components channels a pixel as the file
// holds them; null when the decoder fails, which zelImageFailure then names.
// No block the decoder grows may grow past `largestBlock` bytes (0: no
// bound): where it would, the decoder fails.
unsigned char* zelDecodeImage(const unsigned char* bytes, int size, size_t largestBlock, int* width, int* height,
                              int* components);
// The decoded block, moved if need be, at newSize bytes (not 0): its first
// oldSize bytes as they were, the rest not set (the caller writes them).
// Null when memory is short; pixels is then still the caller's.
unsigned char* zelResizeImage(unsigned char* pixels, size_t oldSize, size_t newSize);
void zelFreeImage(unsigned char* pixels);
// Why the decoder failed last, length bytes: a reason may hold the file's
// own bytes, a zero byte among them.
const char* zelImageFailure(size_t* length);

#ifdef __cplusplus
}
#endif

/* Debian's stb_image, as the engine decodes images with it (ImageDecoder.h).
   Its functions are static here, so only the few below are seen outside.
   Its arithmetic is compiled wrapping (-fwrapv, see Classes/CMakeLists.txt):
   the checks before it (ImageCheck) follow its numbers as they wrap. */
#include "render/ImageDecoder.h"

#include <stdlib.h>
#include <string.h>

/* A file that includes this one may bring an allocator of its own (the fuzz
   target fills the decoder's blocks with a byte of its choice, to see what a
   check lets through). Otherwise every block starts zeroed, and so does the
   grown part of every block the decoder enlarges. */
#ifndef STBI_MALLOC
static void* zelZeroedMalloc(size_t size)
{
    return calloc(size > 0 ? size : 1, 1);
}

static void* zelZeroedRealloc(void* block, size_t oldSize, size_t newSize)
{
    unsigned char* grown = (unsigned char*) realloc(block, newSize);
    if (grown != NULL && newSize > oldSize)
        memset(grown + oldSize, 0, newSize - oldSize);
    return grown;
}

#define STBI_MALLOC(size) zelZeroedMalloc(size)
#define STBI_REALLOC_SIZED(block, oldSize, newSize) zelZeroedRealloc(block, oldSize, newSize)
#define STBI_FREE(block) free(block)
#endif

/* The header declares stbi_set_unpremultiply_on_load_thread but defines it
   under another name: made static, that declaration is never defined. */
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>

int zelImageInfo(const unsigned char* bytes, int size, int* width, int* height, int* components)
{
    return stbi_info_from_memory(bytes, size, width, height, components);
}

unsigned char* zelDecodeImage(const unsigned char* bytes, int size, int* width, int* height, int* components)
{
    return stbi_load_from_memory(bytes, size, width, height, components, 0);
}

void zelFreeImage(unsigned char* pixels)
{
    stbi_image_free(pixels);
}

const char* zelImageFailure(void)
{
    return stbi_failure_reason();
}

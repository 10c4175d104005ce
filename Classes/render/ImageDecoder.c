/* Debian's stb_image, as the engine decodes images with it (ImageDecoder.h).
   Its functions are static here, so only the few below are seen outside.
   Its arithmetic is compiled wrapping (-fwrapv, see Classes/CMakeLists.txt):
   the checks before it (ImageCheck) follow its numbers as they wrap. */
#include "render/ImageDecoder.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

/* A file that includes this one may bring an allocator of its own (the fuzz
   target fills the decoder's blocks with a byte of its choice, to see what a
   check lets through). Otherwise every block starts zeroed, and so does the
   grown part of every block the decoder enlarges. */
#ifndef ZEL_DECODER_MALLOC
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

#define ZEL_DECODER_MALLOC(size) zelZeroedMalloc(size)
#define ZEL_DECODER_REALLOC(block, oldSize, newSize) zelZeroedRealloc(block, oldSize, newSize)
#define ZEL_DECODER_FREE(block) free(block)
/* The finished picture's block is resized for a caller that writes all of it. */
#define ZEL_DECODER_RESIZE(block, oldSize, newSize) realloc(block, newSize)
#endif

#ifndef ZEL_DECODER_RESIZE
#define ZEL_DECODER_RESIZE(block, oldSize, newSize) ZEL_DECODER_REALLOC(block, oldSize, newSize)
#endif

/* The largest block the decoder may grow one to in the decoding under way
   (0: no bound), and whether it asked for more. Only a PNG's blocks grow:
   the image data it gathers from the chunks, and the rows it inflates,
   which it would grow for as long as the data inflates, past the picture. */
static _Thread_local size_t zelLargestBlock;
static _Thread_local int zelGrowthRefused;

static void* zelGrow(void* block, size_t oldSize, size_t newSize)
{
    if (zelLargestBlock != 0 && newSize > zelLargestBlock) {
        zelGrowthRefused = 1;
        return NULL;
    }
    return ZEL_DECODER_REALLOC(block, oldSize, newSize);
}

#define STBI_MALLOC(size) ZEL_DECODER_MALLOC(size)
#define STBI_REALLOC_SIZED(block, oldSize, newSize) zelGrow(block, oldSize, newSize)
#define STBI_FREE(block) ZEL_DECODER_FREE(block)

/* The header declares stbi_set_unpremultiply_on_load_thread but defines it
   under another name: made static, that declaration is never defined. */
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>

/* The reason the decoder gives for an unknown critical chunk is a buffer of
   its own holding that chunk's type, which may hold a zero byte: found once,
   by giving the decoder such a chunk, so that it is told by its address from
   every other reason (all text of the decoder's own, one of them empty). */
static const char* zelUnknownChunkReason;
static pthread_once_t zelUnknownChunkFound = PTHREAD_ONCE_INIT;

static void zelFindUnknownChunkReason(void)
{
    static const unsigned char png[] = {
        0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
        0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 'X', 'X', 'X', 'X', 0, 0, 0, 0,
    };
    int width, height, components;
    unsigned char* pixels = stbi_load_from_memory(png, (int) sizeof png, &width, &height, &components, 0);
    const char* reason = stbi_failure_reason();
    if (pixels == NULL && reason != NULL && strcmp(reason, "XXXX PNG chunk not known") == 0)
        zelUnknownChunkReason = reason;
    stbi_image_free(pixels);
}

int zelImageInfo(const unsigned char* bytes, int size, int* width, int* height, int* components)
{
    pthread_once(&zelUnknownChunkFound, zelFindUnknownChunkReason);
    zelGrowthRefused = 0;
    return stbi_info_from_memory(bytes, size, width, height, components);
}

unsigned char* zelDecodeImage(const unsigned char* bytes, int size, size_t largestBlock, int* width, int* height,
                              int* components)
{
    unsigned char* pixels;
    pthread_once(&zelUnknownChunkFound, zelFindUnknownChunkReason);
    zelLargestBlock = largestBlock;
    zelGrowthRefused = 0;
    pixels = stbi_load_from_memory(bytes, size, width, height, components, 0);
    zelLargestBlock = 0;
    return pixels;
}

unsigned char* zelResizeImage(unsigned char* pixels, size_t oldSize, size_t newSize)
{
    if (newSize == oldSize)
        return pixels;
    return (unsigned char*) ZEL_DECODER_RESIZE(pixels, oldSize, newSize);
}

void zelFreeImage(unsigned char* pixels)
{
    stbi_image_free(pixels);
}

const char* zelImageFailure(size_t* length)
{
    static const char unknownChunk[] = "XXXX PNG chunk not known";
    const char* reason = zelGrowthRefused ? "image data past the picture" : stbi_failure_reason();
    if (reason == NULL) {
        *length = 0;
        return "";
    }
    *length = reason == zelUnknownChunkReason ? sizeof unknownChunk - 1 : strlen(reason);
    return reason;
}

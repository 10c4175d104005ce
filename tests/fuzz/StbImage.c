/* The engine's image decoder (Classes/render/ImageDecoder.c) compiled into
   the generic reader's fuzz target, so that libFuzzer sees coverage inside it
   too. Its memory comes filled with a byte the target sets, in place of the
   engine's zeros, so that a picture made of memory the decoder never wrote
   shows as one that changes with that byte: what the checks let through. */
#include <stdlib.h>
#include <string.h>

unsigned char zelFuzzDecoderFill = 0;

static void* zelFuzzMalloc(size_t size)
{
    void* block = malloc(size);
    if (block != NULL)
        memset(block, zelFuzzDecoderFill, size);
    return block;
}

static void* zelFuzzRealloc(void* block, size_t oldSize, size_t newSize)
{
    unsigned char* grown = (unsigned char*) realloc(block, newSize);
    if (grown != NULL && newSize > oldSize)
        memset(grown + oldSize, zelFuzzDecoderFill, newSize - oldSize);
    return grown;
}

#define ZEL_DECODER_MALLOC(size) zelFuzzMalloc(size)
#define ZEL_DECODER_REALLOC(block, oldSize, newSize) zelFuzzRealloc(block, oldSize, newSize)
#define ZEL_DECODER_FREE(block) free(block)
#include "render/ImageDecoder.c"

/* The image decoder compiled into the generic reader's fuzz target, so that
   libFuzzer sees coverage inside it too. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

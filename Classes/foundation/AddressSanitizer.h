#pragma once

// ZEL_ADDRESS_SANITIZER is defined where the address sanitizer is built in:
// gcc says so by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_ADDRESS_SANITIZER 1
#endif
#endif

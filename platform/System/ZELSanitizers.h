#pragma once
// Which memory checkers this translation unit is built for, as GCC and Clang
// each tell it: ZEL_ADDRESS_SANITIZER under AddressSanitizer,
// ZEL_ANY_SANITIZER under it, ThreadSanitizer or MemorySanitizer.

#if defined(__SANITIZE_ADDRESS__)
#define ZEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(ZEL_ADDRESS_SANITIZER) || defined(__SANITIZE_THREAD__)
#define ZEL_ANY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZEL_ANY_SANITIZER 1
#endif
#endif

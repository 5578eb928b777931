#pragma once
// Symbol visibility of the stand-in platform library. The library is built
// with hidden visibility; the classes and functions that applications use
// carry this macro. ZEL_PLATFORM_BUILD is defined only while the platform
// itself is compiled: on Windows the platform then exports what carries the
// macro and its users import it; elsewhere the macro makes a symbol visible.

#if defined(_WIN32)
#if defined(ZEL_PLATFORM_BUILD)
#define ZEL_PLATFORM_EXPORT __declspec(dllexport)
#else
#define ZEL_PLATFORM_EXPORT __declspec(dllimport)
#endif
#else
#define ZEL_PLATFORM_EXPORT __attribute__((visibility("default")))
#endif

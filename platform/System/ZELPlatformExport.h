#pragma once
// Symbol visibility of the stand-in platform library. The library is built
// with hidden visibility; the classes and functions that applications use
// carry this macro.

#define ZEL_PLATFORM_EXPORT __attribute__((visibility("default")))

#pragma once
// Symbol visibility of the ZELCamAnimationThumbnail library. The library is
// built with hidden visibility; its two classes (whole) and its marker carry
// this macro. ZEL_THUMBNAIL_BUILD is defined only while the library itself is
// compiled: on Windows the library then exports what carries the macro and
// its users import it; elsewhere the macro makes a symbol visible.

#if defined(_WIN32)
#if defined(ZEL_THUMBNAIL_BUILD)
#define ZEL_THUMBNAIL_EXPORT __declspec(dllexport)
#else
#define ZEL_THUMBNAIL_EXPORT __declspec(dllimport)
#endif
#else
#define ZEL_THUMBNAIL_EXPORT __attribute__((visibility("default")))
#endif

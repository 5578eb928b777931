#pragma once
// Symbol visibility of the ZELCamAnimationThumbnail library: built with hidden
// visibility, it exports its two classes whole and its marker function.

#define ZEL_THUMBNAIL_EXPORT __attribute__((visibility("default")))

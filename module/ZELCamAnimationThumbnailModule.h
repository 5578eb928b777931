#pragma once
// The library's marker: an undecorated function whose presence marks the
// library for whoever looks it up. Nothing in the library calls it.

#include "export/ZELCamAnimationThumbnailExport.h"

extern "C" ZEL_THUMBNAIL_EXPORT int NORVALE_OXA2_INTERNAL_ZELCamAnimationThumbnail();

/*
 * The definition takes its C linkage and export from the header's declaration.
 */
#include "module/ZELCamAnimationThumbnailModule.h"

int NORVALE_OXA2_INTERNAL_ZELCamAnimationThumbnail() { return 1; }

#pragma once
// The current viewer: the viewer of the current window of the current frame
// layout, or null when any of the three is missing. A borrowed pointer.

#include "Vis/Forward.h"

ZELViewer* ZELCamAnimationCurrentViewer();

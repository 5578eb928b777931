#pragma once
// Forward declarations of the Image framework.

class ZELPixelImage;
class ZELPixelAnimation;

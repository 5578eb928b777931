#pragma once
// Forward declarations of the Cam framework.

class ZELCamAnimationSnapShot;
class ZELICamera;
class ZELCamCamera;

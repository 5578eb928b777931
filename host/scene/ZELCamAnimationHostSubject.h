#pragma once
// What the cameras of the built-in animation look at: a sphere around the
// interesting part of a scene, in scene coordinates (z up).

#include "Math/ZELMathPoint.h"

struct ZELCamAnimationHostSubject {
  ZELMathPoint Centre;
  double Radius = 1.0;
};

#pragma once
// A scene read from a file (OBJ or glTF), ready for the viewer: the scene
// with one reference, what the built-in animation circles, its identity for
// the thumbnails' keys and what a person should know about it.

#include "ZELCamAnimationHostProblem.h"
#include "ZELCamAnimationHostSubject.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisScene.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ZELCamAnimationHostLoadedScene {
  ZELRefPtr<ZELVisScene> Scene;
  ZELCamAnimationHostSubject Subject;
  std::size_t TriangleCount = 0;
  // ZELCamAnimationHostSceneDigest of every file read for the scene, as read.
  std::string Digest;
  // Things a person should know that did not stop the reading, with the
  // line they concern (0: none).
  std::vector<ZELCamAnimationHostProblem> Warnings;
  // The scene's own bytes, counted as they were read (ZELCamAnimationHostSceneMemory).
  std::uint64_t Bytes = 0;
};

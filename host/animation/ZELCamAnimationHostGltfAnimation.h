#pragma once
// The camera animation a glTF file holds, as the dialog's keyframes. One
// camera node is chosen: by its name, or else the first camera node (in
// node order) that an animation moves, or else the first camera node. Each
// distinct key time of the channels that move that node or one of its
// ancestors (translation, rotation, scale, in any of the file's animations)
// is a keyframe at frame round(time x fps); a camera nothing moves gives one
// keyframe at frame 0. At each time every sampler is evaluated
// (ZELCamAnimationHostGltfSampler) and the node's world transform, scale
// taken out and turned z-up as the scene is, is the keyframe's Matrix; the
// camera's yfov is its ViewAngle, and its Focal the focal length that gives
// that angle on the keyframes file's film (FilmHeight). glTF cameras look
// along their -z axis with +y up, as the keyframes' cameras do. An
// orthographic camera is refused, and so is a file of more keyframes than
// an animation file holds. Problems name the part ("/animations/0/samplers/2:").
//
//   auto keyframes = ZELCamAnimationHostGltfAnimation::Read("shot.glb", {"", 24});

#include "ZELCamAnimationHostKeyframe.h"
#include "ZELCamAnimationHostResult.h"

#include <string>
#include <vector>

class ZELCamAnimationHostGltfFile;

class ZELCamAnimationHostGltfAnimation {
public:
  static constexpr int DefaultFps = 24;

  struct Choice {
    std::string Camera; // the camera node's name; empty: the default choice
    int Fps = DefaultFps;
  };
  struct Animation {
    std::string Camera;  // the chosen node's name, or "/nodes/N" without one
    bool Moving = false; // false: a still camera, one keyframe
    std::vector<ZELCamAnimationHostKeyframe> Keyframes;
  };

  ZELCamAnimationHostGltfAnimation() = delete;

  // True when an animation of the file moves one of its camera nodes.
  [[nodiscard]] static bool HasAnimatedCamera(const ZELCamAnimationHostGltfFile& file);
  [[nodiscard]] static ZELCamAnimationHostResult<Animation>
  Make(const ZELCamAnimationHostGltfFile& file, const Choice& choice);
  // Reads the file (its buffers from its folder) and makes its animation.
  [[nodiscard]] static ZELCamAnimationHostResult<Animation> Read(const std::string& path,
                                                                 const Choice& choice);
};

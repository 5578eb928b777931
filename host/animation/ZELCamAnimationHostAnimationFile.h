#pragma once
// Camera animations in the host program's own text format (files named
// NAME.keyframes by convention), read into keyframes for the dialog.

#include "ZELCamAnimationHostKeyframe.h"
#include "ZELCamAnimationHostResult.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The format. A keyframe starts with Frame=N, N its frame number (a whole
// number from 0 up, larger than the frame before), and takes every property
// after it up to the next Frame=. A property is written NAME=VALUE with the
// name as the thumbnail key labels it; arrays take their values one after
// the other, separated by blanks, over as many lines as they like. A keyframe
// may sit on one line or spread over a block of lines; "#" starts a comment
// that runs to the end of the line.
//
//   # frame  camera
//   Frame=0  Focal=35 ViewAngle=37.8
//   Matrix=  1 0 0   0 1 0   0 0 1   0 -1 -12
//   Frame=24 Focal=40 ViewAngle=33.4 Matrix= 0.8 0 0.6 0 1 0 -0.6 0 0.8 0 -1 -12
//   Frame=48 LookFrom= 10 -10 4  LookAt= 0 0 1
//
// Properties and their values:
//   Matrix=          12 numbers: the camera's view matrix, which maps the
//                    world into the camera: the images of the world's x, y
//                    and z axes (three perpendicular triples of length 1,
//                    right-handed, within 1e-3: a matrix off by less is made
//                    exactly rigid), then the translation. Its inverse places
//                    the camera, which looks along its own -z with +y up.
//   LookFrom= LookAt= 3 numbers each: where the camera stands and the point
//                    it looks at, in place of Matrix=.
//   Up=              3 numbers: the direction towards the top of the
//                    picture with LookFrom=; default 0 0 1 (the world is z-up).
// Every keyframe gives its camera by Matrix= or by LookFrom= and LookAt=.
//   WhitePoint=      4 numbers.
//   Focal=           1 number above 0 (millimetres).
//   ViewAngle=       1 number above 0 and below 180 (degrees, vertical).
//   ShutterTime= FNumber= FilmISO= StereoX= StereoY= Vignetting= CrushBlacks=
//   BurnHighlights= Gamma= Saturation= LensFocus= LensRadius= Version=
//                    1 number each.
// Every number is finite and written in decimal ("35", "-0.5", "1e-3"). A
// property appears at most once per keyframe; a file holds 1 to
// MaxKeyframes keyframes.
//
// A property of another name, written NAME=WORDS, is another program's: it
// is not read, a note says so, and each keyframe keeps it in its source
// text, which also holds the keyframe's comments and layout for a save
// (ZELCamAnimationHostKeyframeSource); a name that differs from a known one
// only in letter case is a problem. Any other departure is a problem with
// the line it was found on, and no keyframe is given.
//
//   auto keyframes = ZELCamAnimationHostAnimationFile::Read("orbit.keyframes");
//   if (!keyframes.IsOk()) puts(keyframes.GetProblem().Describe("orbit.keyframes").c_str());
class ZELCamAnimationHostAnimationFile {
public:
  using Keyframes = std::vector<ZELCamAnimationHostKeyframe>;

  static constexpr std::size_t MaxKeyframes = 256;
  // The height of the film that a Focal= is a focal length on, in millimetres:
  // a view angle a goes with the focal length FilmHeight / 2 / tan(a / 2).
  static constexpr double FilmHeight = 24.0;
  static constexpr std::size_t MaxFileBytes = std::size_t{4} << 20U;
  static constexpr const char* FrameLabel = "Frame=";

  ZELCamAnimationHostAnimationFile() = delete;

  // `notes`, when given, receives "LINE: text" for what was mended on the
  // way (a matrix made exactly rigid).
  [[nodiscard]] static ZELCamAnimationHostResult<Keyframes>
  Parse(std::string_view text, std::vector<std::string>* notes = nullptr);
  // Reads and parses the file; a file that cannot be read is a problem of line 0.
  [[nodiscard]] static ZELCamAnimationHostResult<Keyframes>
  Read(const std::string& path, std::vector<std::string>* notes = nullptr);
};

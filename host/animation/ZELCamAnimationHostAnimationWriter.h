#pragma once
// Camera animations written back in the host program's own text format, as
// ZELCamAnimationHostAnimationFile reads it: one keyframe per line, its frame
// and then every property it defines, in property order, each number with
// enough digits to read back exactly. The file appears whole or not at all
// (ZELAtomicOutputFile); the keyframes stay the caller's.
//
//   if (auto saved = ZELCamAnimationHostAnimationWriter::Write(path, keyframes); !saved.IsOk())
//     tell(saved.GetProblem().Describe(path));

#include "ZELCamAnimationHostKeyframe.h"
#include "ZELCamAnimationHostResult.h"

#include <string>
#include <vector>

class ZELCamAnimationHostAnimationWriter {
public:
  using Keyframes = std::vector<ZELCamAnimationHostKeyframe>;

  ZELCamAnimationHostAnimationWriter() = delete;

  // The text of the file.
  [[nodiscard]] static std::string Format(const Keyframes& keyframes);
  // Writes the text to `path`, replacing what stood there only once it is whole.
  [[nodiscard]] static ZELCamAnimationHostDone Write(const std::string& path,
                                                     const Keyframes& keyframes);
};

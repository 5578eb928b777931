#pragma once
// Camera animations written back in the host program's own text format, as
// ZELCamAnimationHostAnimationFile reads it: one keyframe per line, its frame
// and then every property it defines, in property order, each number with
// enough digits to read back exactly. A keyframe read from a file that has
// not changed since is written as it stood there, comments and layout
// included, and the file's opening text is kept; a changed keyframe keeps
// the properties the program does not know at the end of its line and its
// comments on the lines after it. The file appears whole or not at all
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
  // The writer's own line for one keyframe, without its end.
  [[nodiscard]] static std::string FormatLine(const ZELCamAnimationHostKeyframe& keyframe);
  // Writes the text to `path`, replacing what stood there only once it is whole.
  [[nodiscard]] static ZELCamAnimationHostDone Write(const std::string& path,
                                                     const Keyframes& keyframes);
};

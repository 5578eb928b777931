#pragma once
// One keyframe of the camera animation the dialog shows: its frame number and
// its camera properties, and, for a keyframe read from a file, its text there
// (so that a save keeps the file as the person wrote it, comments and other
// programs' properties included). The keyframe holds
// one reference on its snapshot; copies share the source text.

#include "Cam/ZELCamAnimationSnapShot.h"
#include "System/ZELRefPtr.h"

#include <memory>
#include <string>

// A keyframe's place in the file it was read from.
struct ZELCamAnimationHostKeyframeSource {
  std::string Header;   // the file's text before its first keyframe
  std::string Text;     // the keyframe's text, from its Frame= up to the next one
  std::string AsRead;   // the writer's own line for the keyframe as it was read
  std::string Comments; // the keyframe's comments, one a line, each with its '#'
  std::string Unknown;  // the properties the program does not know, with their words
};

struct ZELCamAnimationHostKeyframe {
  int Frame = 0;
  ZELRefPtr<ZELCamAnimationSnapShot> Snapshot{};
  std::shared_ptr<const ZELCamAnimationHostKeyframeSource> Source = nullptr; // none: a new keyframe
};

/*
 * Keeps the animation's states in a list with an index to the current one, and moves that index to
 * undo and redo. Keyframes are copied both on the way in and on the way out, so neither the
 * caller's later edits nor changes to a state given back reach what is kept.
 */
#include "ZELCamAnimationHostHistory.h"

#include "ZELCamAnimationHostAnimationWriter.h"

std::string ZELCamAnimationHostHistory::Fingerprint(const Keyframes& keyframes) {
  std::string print;
  for (const ZELCamAnimationHostKeyframe& keyframe : keyframes) {
    print += ZELCamAnimationHostAnimationWriter::FormatLine(keyframe);
    print += '\n';
  }
  return print;
}

ZELCamAnimationHostHistory::Keyframes ZELCamAnimationHostHistory::Copy(const Keyframes& keyframes) {
  Keyframes copy;
  copy.reserve(keyframes.size());
  for (const ZELCamAnimationHostKeyframe& keyframe : keyframes) {
    auto snapshot = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(
        new ZELCamAnimationSnapShot(keyframe.Snapshot.Get()));
    copy.push_back({keyframe.Frame, std::move(snapshot), keyframe.Source});
  }
  return copy;
}

void ZELCamAnimationHostHistory::Reset(const Keyframes& keyframes) {
  States.clear();
  States.push_back({Copy(keyframes), Fingerprint(keyframes)});
  Current = 0;
}

bool ZELCamAnimationHostHistory::Record(const Keyframes& keyframes) {
  std::string print = Fingerprint(keyframes);
  // Recording a state that Undo has just given back finds the same print and returns here, which
  // keeps the states to redo.
  if (!States.empty() && States[Current].Print == print) {
    return false;
  }
  // With states A, B, C and B current, recording D drops C and leaves A, B, D with D current.
  States.erase(States.begin() + static_cast<std::ptrdiff_t>(States.empty() ? 0 : Current + 1),
               States.end());
  States.push_back({Copy(keyframes), std::move(print)});
  if (States.size() > MaxStates) {
    States.pop_front();
  }
  Current = States.size() - 1;
  return true;
}

std::optional<ZELCamAnimationHostHistory::Keyframes> ZELCamAnimationHostHistory::Undo() {
  if (!CanUndo()) {
    return std::nullopt;
  }
  --Current;
  return Copy(States[Current].Frames);
}

std::optional<ZELCamAnimationHostHistory::Keyframes> ZELCamAnimationHostHistory::Redo() {
  if (!CanRedo()) {
    return std::nullopt;
  }
  ++Current;
  return Copy(States[Current].Frames);
}

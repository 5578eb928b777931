#pragma once
// Undo and redo of the editor's edits. The history keeps the animation as
// it stood after each edit, each a copy of its own (its snapshots copied,
// so that a later edit of a keyframe in place does not reach it): Record,
// called after anything that may have changed the keyframes, keeps a new
// state only when they differ from the last one; Undo and Redo give the
// state to go back or forth to. At most MaxStates are kept; the oldest go.
//
//   history.Reset(dialog.GetKeyframes());
//   ... an edit ...; history.Record(dialog.GetKeyframes());
//   if (auto state = history.Undo()) dialog.Reopen(*state);

#include "ZELCamAnimationHostKeyframe.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class ZELCamAnimationHostHistory {
public:
  using Keyframes = std::vector<ZELCamAnimationHostKeyframe>;
  static constexpr std::size_t MaxStates = 200;

  // Forgets everything: `keyframes` is where undo stops.
  void Reset(const Keyframes& keyframes);
  // True when `keyframes` differ from the last state and were kept (the
  // states to redo are then forgotten).
  bool Record(const Keyframes& keyframes);
  // The state before the current one, which becomes current; none at the start.
  [[nodiscard]] std::optional<Keyframes> Undo();
  [[nodiscard]] std::optional<Keyframes> Redo();
  [[nodiscard]] bool CanUndo() const { return Current > 0; }
  [[nodiscard]] bool CanRedo() const { return Current + 1 < States.size(); }

  // The keyframes, compared: their frames and every property they define.
  [[nodiscard]] static std::string Fingerprint(const Keyframes& keyframes);
  // A copy that shares nothing that an edit changes in place.
  [[nodiscard]] static Keyframes Copy(const Keyframes& keyframes);

private:
  struct State {
    Keyframes Frames;
    std::string Print;
  };

  std::deque<State> States;
  std::size_t Current = 0; // index of the current state
};

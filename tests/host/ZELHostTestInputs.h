#pragma once
// A person's inputs to the editor, built by hand for the tests: the pointer
// at a place, a command key, a new window size.
//
//   editor.Handle(ZELHostTestInputs::At(Input::Kind::Press, 40, 300), 0.0);

#include "ZELCamAnimationHostInput.h"

#include "Vid/ZELVidRectangle.h"

namespace ZELHostTestInputs {

using Input = ZELCamAnimationHostInput;

struct Point {
  float X;
  float Y;
};

inline Point CentreOf(const ZELVidRectangle& r) { return {r.X + r.Width / 2, r.Y + r.Height / 2}; }

inline Input At(Input::Kind kind, float x, float y, bool shift = false) {
  Input input;
  input.Type = kind;
  input.X = x;
  input.Y = y;
  input.Which = Input::Button::Primary;
  input.Shift = shift;
  return input;
}

inline Input CommandInput(ZELCamAnimationHostCommand command) {
  Input input;
  input.Type = Input::Kind::Command;
  input.Command = command;
  return input;
}

inline Input ResizeInput(unsigned int width, unsigned int height) {
  Input input;
  input.Type = Input::Kind::Resize;
  input.Width = width;
  input.Height = height;
  return input;
}

} // namespace ZELHostTestInputs

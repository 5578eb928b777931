#pragma once
// One thing a person did to the editor's window, in the editor's own terms,
// whatever the windowing library: pointer motion, entry and leave, a button
// pressed or released, the wheel, a command key, a new window size, a
// request to close, or the passing of time (for tooltips). Positions are
// window pixels from the top left.

enum class ZELCamAnimationHostCommand {
  None,
  DeleteSelected,
  SelectLeft,
  SelectRight,
  Save,
  Quit,
  Screenshot,
};

struct ZELCamAnimationHostInput {
  enum class Kind { Motion, Enter, Leave, Press, Release, Wheel, Command, Resize, Close, Redraw };
  enum class Button { None, Primary, Middle, Secondary };

  Kind Type = Kind::Redraw;
  float X = 0.0F;
  float Y = 0.0F;
  Button Which = Button::None;
  bool Shift = false;
  double WheelSteps = 0.0; // positive away from the person: closer
  ZELCamAnimationHostCommand Command = ZELCamAnimationHostCommand::None;
  unsigned int Width = 0; // Resize
  unsigned int Height = 0;
};

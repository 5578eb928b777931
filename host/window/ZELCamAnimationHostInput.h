#pragma once
// One thing a person did to the editor's window, in the editor's own terms,
// whatever the windowing library: pointer motion, entry and leave, a button
// pressed or released, the wheel, a command key, a new window size, a
// request to close, or a request to show the picture again (an exposure). Positions are
// window pixels from the top left.

enum class ZELCamAnimationHostCommand {
  None,
  DeleteSelected,
  SelectLeft,
  SelectRight,
  Save,
  Quit,
  Screenshot,
  Undo,
  Redo,
  Play,        // starts or stops playing the animation
  AddKeyframe, // a keyframe at the current frame, from the view
  Cancel,      // a pending update
  PageUp,      // the strip scrolls by its height
  PageDown,
  First, // the first keyframe, scrolled into view
  Last,
  FocalShorter, // the view's focal length
  FocalLonger,
};

struct ZELCamAnimationHostInput {
  enum class Kind { Motion, Enter, Leave, Press, Release, Wheel, Command, Resize, Close, Redraw };
  enum class Button { None, Primary, Middle, Secondary };

  Kind Type = Kind::Redraw;
  float X = 0.0F;
  float Y = 0.0F;
  Button Which = Button::None;
  bool Shift = false;
  bool Alt = false;        // Wheel: the view's focal length instead of a zoom or a scroll
  double WheelSteps = 0.0; // positive away from the person: closer
  ZELCamAnimationHostCommand Command = ZELCamAnimationHostCommand::None;
  unsigned int Width = 0; // Resize
  unsigned int Height = 0;
};

#pragma once
// A person's hand on the dialog: the pointer moves over the strip and
// presses buttons as the toolkit delivers them, and the dialog acts on what
// it receives. The session works on as few widgets as it can, since a widget
// keeps the action buttons that a hover showed. The second keyframe has its
// thumbnail pressed (selected), its update button pressed, the view widened
// in the viewer, its thumbnail pressed again (the keyframe takes the view),
// its swap-right and add-right buttons pressed; the keyframe three further
// on has update pressed and is left waiting for its view; the keyframe
// before the last has delete pressed; and the pointer comes to rest on the
// second keyframe, which shows its selection frame and action buttons. A
// press whose keyframe or button is not there (a short animation, an action
// not allowed) is left out. The last keyframe, the one edited live, is never
// pressed (in a strip of two, the first one is worked on). The session holds
// references on the dialog and on its pointer, which holds the button it is
// over.
//
//   ZELCamAnimationHostUserSession session(*dialog);
//   session.Play(); // the pointer stays where it rested until the session goes

#include "ZELCamAnimationHostDialog.h"

#include "System/ZELRefPtr.h"
#include "Vid/ZELVidPointer.h"

class ZELCamAnimationHostUserSession {
public:
  // How much the user widens the view before setting it into a keyframe.
  static constexpr float ViewWidening = 1.25F;

  explicit ZELCamAnimationHostUserSession(ZELCamAnimationHostDialog& dialog);
  ZELCamAnimationHostUserSession(const ZELCamAnimationHostUserSession&) = delete;
  ZELCamAnimationHostUserSession& operator=(const ZELCamAnimationHostUserSession&) = delete;
  ~ZELCamAnimationHostUserSession();

  // False when the pointer could not be had.
  [[nodiscard]] bool Play();

private:
  // Moves the pointer onto the keyframe's thumbnail, then presses the named
  // button of the widget there, if the widget shows it. False when it could not.
  bool Press(int index, const char* button);
  void RestOn(int index);
  void WidenView();

  ZELRefPtr<ZELCamAnimationHostDialog> Dialog;
  ZELRefPtr<ZELVidPointer> Pointer;
};

#pragma once
// The editor in a real window on the desktop (SDL2): the window shows the
// editor's picture, its events go to the editor through the event map, and
// only the rectangles the editor drew again are sent to the screen. The
// first window, frame included, fits the display's usable area. Every event
// that waits is handled before the picture is drawn again, once; between
// events the editor's Tick makes thumbnails and plays the animation, and an
// exposure presents the last picture again. The program's screenshot is
// written on F12 and when the window closes.
//
//   return ZELCamAnimationHostWindow(*dialog, settings, out, err).Run(1280, 720);

#include "ZELCamAnimationHostDialog.h"
#include "ZELCamAnimationHostEditor.h"

#include "System/ZELRefPtr.h"

#include <SDL2/SDL_events.h>

#include <cstdio>

class ZELCamAnimationHostWindow {
public:
  // Exit statuses of Run.
  static constexpr int StatusClosed = 0;
  static constexpr int StatusFailed = 1; // no display, or no memory for the picture
  // How long the loop sleeps without events at most: the tooltip's clock.
  // It sleeps less while the editor has work (ZELCamAnimationHostEditor::SecondsToWork).
  static constexpr int WaitMilliseconds = 50;

  ZELCamAnimationHostWindow(ZELCamAnimationHostDialog& dialog,
                            ZELCamAnimationHostEditor::Settings settings, std::FILE* out,
                            std::FILE* err);
  ZELCamAnimationHostWindow(const ZELCamAnimationHostWindow&) = delete;
  ZELCamAnimationHostWindow& operator=(const ZELCamAnimationHostWindow&) = delete;
  ~ZELCamAnimationHostWindow();

  // Opens the window with a view of `viewWidth` x `viewHeight` above the
  // strip and runs until the person quits.
  [[nodiscard]] int Run(unsigned int viewWidth, unsigned int viewHeight);

private:
  class Screen;

  void Show();
  void Dispatch(const SDL_Event& event);

  ZELCamAnimationHostEditor Editor;
  std::FILE* Err;
  Screen* Display = nullptr;  // while Run runs
  bool PresentWanted = false; // an exposure asks for the picture again
};

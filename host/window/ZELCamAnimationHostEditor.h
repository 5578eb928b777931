#pragma once
// The camera-animation editor behind the window, without the window: it
// takes a person's inputs and drives the dialog, the toolkit's pointer, the
// camera and the window's picture with them.
//
//   - The pointer over the strip is the toolkit's pointer (ZELVidPointer):
//     motion, leave and a press released on the same button reach the
//     widgets as in the scripted session, and the dialog acts on them. A
//     button's short help shows as a tooltip once the pointer has rested on
//     it for TooltipDelay seconds.
//   - Over the view, a drag orbits the camera about the scene's centre, a
//     drag with shift pans it, the wheel zooms (ZELCamAnimationHostOrbit).
//   - Commands: delete the selected keyframe, select its neighbours (each
//     through the widget's own buttons, so the same rules hold), save the
//     animation, take a screenshot, quit (asking once when there are
//     unsaved changes).
//
// What an input changed is invalidated in the frame: the cells whose hover
// changed, the strip after a press, the view when the camera moved. The
// status line tells what the last action did.
//
// Ownership: the editor owns the frame, the pointer, the status and tooltip
// widgets; it holds a reference on the dialog.
//
//   ZELCamAnimationHostEditor editor(*dialog, settings, stdout);
//   editor.Start(1280, 960);
//   editor.Handle(input, seconds); ... editor.GetFrame().Draw(seconds);

#include "ZELCamAnimationHostDialog.h"
#include "ZELCamAnimationHostInput.h"
#include "ZELCamAnimationHostOrbit.h"
#include "ZELCamAnimationHostSubject.h"
#include "ZELCamAnimationHostWindowFrame.h"

#include "System/ZELRefPtr.h"
#include "Vid/ZELVidCtlButton.h"
#include "Vid/ZELVidLayGrid.h"
#include "Vid/ZELVidPointer.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZELCamAnimationHostEditor {
public:
  static constexpr double TooltipDelay = 0.5; // seconds

  struct Settings {
    std::string AnimationPath;  // where Save writes; empty: it asks for one
    std::string ScreenshotPath; // where Screenshot writes; empty: none
    ZELCamAnimationHostSubject Subject;
    bool Verbose = false; // prints the widgets' places after each change
  };

  ZELCamAnimationHostEditor(ZELCamAnimationHostDialog& dialog, Settings settings, std::FILE* out);
  ZELCamAnimationHostEditor(const ZELCamAnimationHostEditor&) = delete;
  ZELCamAnimationHostEditor& operator=(const ZELCamAnimationHostEditor&) = delete;
  ~ZELCamAnimationHostEditor();

  // The window's first size (see PreferredHeight). False when memory ran out.
  [[nodiscard]] bool Start(unsigned int width, unsigned int height);
  // The window's height that shows a view `viewHeight` high above the whole
  // strip at `width`.
  [[nodiscard]] unsigned int PreferredHeight(unsigned int width, unsigned int viewHeight) const;

  // `seconds`: the time of the input, on any steady clock.
  void Handle(const ZELCamAnimationHostInput& input, double seconds);
  // Time passes without input: tooltips come.
  void Tick(double seconds);

  [[nodiscard]] bool WantsQuit() const { return Quitting; }
  [[nodiscard]] bool HasUnsavedChanges() const;
  [[nodiscard]] const std::string& GetMessage() const { return Message; }
  [[nodiscard]] std::string GetTitle() const;
  [[nodiscard]] int GetSelectedFrame() const { return SelectedFrame; }
  [[nodiscard]] ZELCamAnimationHostWindowFrame& GetFrame() const { return *Frame; }
  [[nodiscard]] ZELVidPointer& GetPointer() const { return *Pointer; }
  [[nodiscard]] ZELCamAnimationHostOrbit& GetOrbit() const { return *Orbit; }
  [[nodiscard]] const Settings& GetSettings() const { return Options; }
  // True once after the screenshot command: the window writes it once the
  // frame is drawn.
  [[nodiscard]] bool TakeScreenshotRequest();
  // Writes the window's picture as PNG to the screenshot path, when there is one.
  bool WriteScreenshot();
  // Called when a thumbnail is about to be made, after its loading square
  // was invalidated: the window shows the frame at once.
  void SetShowNowCB(std::function<void()> callback) { ShowNow = std::move(callback); }

private:
  void Motion(float x, float y, bool shift);
  void Press(const ZELCamAnimationHostInput& input);
  void Release(const ZELCamAnimationHostInput& input);
  void Wheel(double steps);
  void Command(ZELCamAnimationHostCommand command);
  void Resize(unsigned int width, unsigned int height);
  void RequestQuit();
  void Save();
  // The toolkit's pointer to (x, y), or out of the strip; invalidates the
  // cells whose hover changed.
  void HoverAt(float x, float y);
  void LeaveStrip();
  // Presses the named button of the keyframe's widget as the pointer would,
  // then puts the pointer back. False when the widget does not show it.
  bool PressButtonOf(int index, const char* button);
  // What a press may have changed: layout, view, keyframes, message.
  void AfterPress(int pressesBefore, unsigned int refreshesBefore);
  void Tell(const std::string& message);
  void PrintPlaces();
  [[nodiscard]] bool InView(float x, float y) const;
  [[nodiscard]] bool InStrip(float x, float y) const;
  [[nodiscard]] int IndexOfFrame(int frame) const;
  void ThumbnailStarts(ZELCamAnimationThumbnailSnapshot& widget);

  ZELRefPtr<ZELCamAnimationHostDialog> Dialog;
  Settings Options;
  std::FILE* Out;
  ZELRefPtr<ZELVidLayGrid> StatusRoot;
  ZELVidCtlButton* StatusLabel = nullptr; // a child of StatusRoot
  ZELRefPtr<ZELVidLayGrid> TooltipRoot;
  ZELVidCtlButton* TooltipLabel = nullptr; // a child of TooltipRoot
  std::unique_ptr<ZELCamAnimationHostWindowFrame> Frame;
  std::unique_ptr<ZELCamAnimationHostOrbit> Orbit;
  ZELRefPtr<ZELVidPointer> Pointer;
  std::function<void()> ShowNow;
  std::string SavedText;
  std::string Message;
  std::vector<std::string> Places;
  int SelectedFrame = -1;
  bool Dragging = false;
  bool QuitAsked = false;
  bool Quitting = false;
  bool ScreenshotWanted = false;
  float LastX = 0.0F;
  float LastY = 0.0F;
  bool PointerInside = false;
  ZELVidCtlButton* PressedButton = nullptr; // compared only, never used
  double HoverSince = 0.0;
  double Now = 0.0;
};

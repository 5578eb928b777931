#pragma once
// The camera-animation editor behind the window, without the window: it
// takes a person's inputs and drives the dialog, the toolkit's pointer, the
// camera and the window's picture with them.
//
//   ZELCamAnimationHostEditor editor(*dialog, settings, stdout);
//   editor.Start(1280, 960);
//   editor.Handle(input, seconds); editor.Tick(seconds); editor.GetFrame().Draw(seconds);

#include "ZELCamAnimationHostDialog.h"
#include "ZELCamAnimationHostHistory.h"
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

//   - The pointer over the strip is the toolkit's pointer (ZELVidPointer):
//     motion, leave and a press released on the same button reach the
//     widgets as in the scripted session, and the dialog acts on them. A
//     button's short help shows as a tooltip once the pointer has rested on
//     it for TooltipDelay seconds. Only the cell under the pointer shows its
//     action buttons, and it shows the lowlight frame unless it is the
//     selected keyframe's, whose frame is the highlight.
//   - Over the view, a drag orbits the camera about the scene's centre, a
//     drag with shift pans it, the wheel zooms, the wheel with Alt (or [
//     and ]) changes its focal length (ZELCamAnimationHostOrbit).
//   - The strip scrolls: the wheel over it, its scroll bar, Page Up and
//     Down, Home and End; the selected keyframe is kept in view.
//   - The ruler: a drag scrubs the camera along the animation's path
//     (ZELCamAnimationHostInterpolation), a drag on a keyframe's mark moves
//     the keyframe to another free frame; Space plays the path at the
//     frames per second of the settings, looping; K adds a keyframe at the
//     current frame from the view.
//   - Commands: delete the selected keyframe, select its neighbours (each
//     through the widget's own buttons, so the same rules hold), undo and
//     redo every edit (ZELCamAnimationHostHistory), cancel a pending
//     update, save, take a screenshot, quit (asking once when there are
//     unsaved changes).
//   - Thumbnails are made a few at a time when Tick is called, those in view
//     first, the status line counting them.
//
// What an input changed is invalidated in the frame. The status line tells
// what the last action did and the keys for what the pointer is over.
//
// Ownership: the editor owns the frame, the pointer, the status and tooltip
// widgets; it holds a reference on the dialog.
class ZELCamAnimationHostEditor {
public:
  static constexpr double TooltipDelay = 0.5; // seconds
  static constexpr float WheelScroll = 48.0F; // pixels of strip a wheel step scrolls
  static constexpr double FocalStep = 1.1;    // a focal-length key's factor
  static constexpr double MinFocal = 6.0;     // millimetres
  static constexpr double MaxFocal = 600.0;

  struct Settings {
    std::string AnimationPath;  // where Save writes; empty: it asks for one
    std::string ScreenshotPath; // where Screenshot writes; empty: none
    ZELCamAnimationHostSubject Subject;
    bool Verbose = false; // prints the widgets' places after each change
    int FramesPerSecond = 24;
    double ThumbnailSeconds = 0.03; // of thumbnails a Tick makes, at least one
  };

  ZELCamAnimationHostEditor(ZELCamAnimationHostDialog& dialog, Settings settings, std::FILE* out);
  ZELCamAnimationHostEditor(const ZELCamAnimationHostEditor&) = delete;
  ZELCamAnimationHostEditor& operator=(const ZELCamAnimationHostEditor&) = delete;
  ~ZELCamAnimationHostEditor();

  // The window's first size (see PreferredHeight). False when memory ran out.
  [[nodiscard]] bool Start(unsigned int width, unsigned int height);
  // The window's height that shows a view at least `viewHeight` high (and
  // its share of the window) above the whole strip at `width`, the ruler and
  // the status line.
  [[nodiscard]] unsigned int PreferredHeight(unsigned int width, unsigned int viewHeight) const;

  // `seconds`: the time of the input, on any steady clock.
  void Handle(const ZELCamAnimationHostInput& input, double seconds);
  // Time passes: tooltips come, the animation plays, thumbnails are made.
  void Tick(double seconds);
  // How long after `seconds` Tick has work: none for thumbnails to make, the
  // next frame's time while playing, else infinity. The window waits for
  // events no longer.
  [[nodiscard]] double SecondsToWork(double seconds) const;

  [[nodiscard]] bool WantsQuit() const { return Quitting; }
  [[nodiscard]] bool HasUnsavedChanges() const;
  [[nodiscard]] bool IsPlaying() const { return Playing; }
  [[nodiscard]] double GetCurrentFrame() const { return CurrentFrame; }
  [[nodiscard]] const std::string& GetMessage() const { return Message; }
  // The whole status line: the message, the frame and focal length, the keys.
  [[nodiscard]] const std::string& GetStatusText() const { return StatusText; }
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
  enum class Drag { None, View, Scrub, Mark, ScrollBar };
  enum class Region { Elsewhere, View, Strip, Ruler };

  void Motion(const ZELCamAnimationHostInput& input);
  void Press(const ZELCamAnimationHostInput& input);
  void Release(const ZELCamAnimationHostInput& input);
  void Wheel(const ZELCamAnimationHostInput& input);
  void Command(ZELCamAnimationHostCommand command);
  void SelectNeighbour(ZELCamAnimationHostCommand command);
  void Resize(unsigned int width, unsigned int height);
  void RequestQuit();
  void Save();
  // The toolkit's pointer to (x, y), or out of the strip; invalidates the
  // cells whose hover changed.
  void HoverAt(float x, float y);
  void LeaveStrip();
  // Only the hovered cell shows its action buttons; its frame is the
  // lowlight one unless it is the selected keyframe's.
  void DressCells(ZELVidCtlButton* before, ZELVidCtlButton* after);
  // Presses the named button of the keyframe's widget as the pointer would,
  // then puts the pointer back. False when the widget does not show it.
  bool PressButtonOf(int index, const char* button);
  // What a press may have changed: layout, view, keyframes, message.
  void AfterPress(int pressesBefore, unsigned int refreshesBefore);
  // After anything that may have changed the keyframes: the history, the
  // ruler, the unsaved mark.
  void AfterEdit();
  // The dialog made again for `keyframes` (undo, redo, insert, move).
  void Reopen(const std::vector<ZELCamAnimationHostKeyframe>& keyframes, const std::string& done);
  void UndoOrRedo(bool undo);
  void AddKeyframeHere();
  void MoveKeyframe(int index, int frame);
  void TogglePlay();
  void ShowFrame(double frame);
  void ChangeFocal(double factor);
  void Scroll(float pixels);
  void ScrollToKeyframe(int index);
  void MakeThumbnails();
  // What an action did, kept in the status line while thumbnails are made.
  void Tell(const std::string& message);
  // How far the thumbnails are, after what the last action did.
  void TellProgress(const std::string& progress);
  void ShowMessage(const std::string& message);
  void ShowStatus();
  void PrintPlaces();
  void UpdateRuler();
  [[nodiscard]] Region RegionAt(float x, float y) const;
  [[nodiscard]] std::string KeysFor(Region region) const;
  [[nodiscard]] int IndexOfFrame(int frame) const;
  void ThumbnailStarts(ZELCamAnimationThumbnailSnapshot& widget);
  void ShowTooltip(ZELVidCtlButton& hovered);
  // The tooltip's top edge, for a control of `cell` (or of none).
  [[nodiscard]] float TooltipTop(const ZELCamAnimationThumbnailSnapshot* cell) const;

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
  ZELCamAnimationHostHistory History;
  std::function<void()> ShowNow;
  std::string SavedText;
  std::string Message;
  std::string Said; // by the last Tell, since the window opened or the last thumbnails were made
  std::string StatusText;
  std::vector<std::string> Places;
  int SelectedFrame = -1;
  Drag Dragging = Drag::None;
  int HeldMark = -1;
  bool QuitAsked = false;
  bool Quitting = false;
  bool ScreenshotWanted = false;
  bool Playing = false;
  double PlayStartSeconds = 0.0;
  double PlayStartFrame = 0.0;
  double CurrentFrame = 0.0;
  int ThumbnailsToMake = 0; // in the current run of them
  int ThumbnailsMade = 0;
  float LastX = 0.0F;
  float LastY = 0.0F;
  bool PointerInside = false;
  Region PointerRegion = Region::Elsewhere;
  ZELVidCtlButton* PressedButton = nullptr; // compared only, never used
  double HoverSince = 0.0;
  double Now = 0.0;
};

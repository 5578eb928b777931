#pragma once
// The camera-animation dialog as the host program plays it: a grid whose
// first row is its title and whose other rows hold one keyframe thumbnail
// widget per keyframe, Columns to a row. The dialog is the widgets' father:
// it owns them through the command tree and destroys one from its delete
// handler. It owns one thumbnail generator and asks it for each keyframe's
// thumbnail after moving the viewer to the keyframe's camera, as the dialog
// of the application does, and acts on every press its widgets report:
//
//   1 thumbnail       selects the keyframe and shows its camera in the viewer
//   2 update          waits for the user to set the view
//   6 thumbnail while waiting: the keyframe takes the viewer's camera and
//                     its thumbnail is made again
//   3 delete          removes the keyframe and destroys its widget
//   4, 5 swap         exchanges the keyframe's camera with its right or left
//                     neighbour's
//   7, 8 add          inserts a copy of the keyframe to its right or left,
//                     at the frame halfway to the neighbour

#include "ZELCamAnimationHostKeyframe.h"
#include "ZELCamAnimationHostReport.h"

#include "Cam/ZELICamera.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidLayGrid.h"
#include "Vid/ZELVidRectangle.h"
#include "Vis/ZELViewer.h"
#include "generator/ZELCamAnimationThumbnailGenerator.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class ZELCamAnimationThumbnailSnapshot;
class ZELVidCtlButton;

// Allowed actions follow each keyframe's place: no swap or add towards an
// end of the strip, no add between frames with none free between them, no
// delete of the last keyframe. Every press goes to the report.
//
// In a window (SetLiveView, before Open) the dialog works on the live view
// instead: a selected keyframe moves the view to its camera, an added
// keyframe takes the view's camera rather than its neighbour's, a keyframe
// that takes the view keeps its focal length and view angle consistent, and
// making a thumbnail leaves the view where it was. Thumbnails are then not
// made as widgets come: each waits, showing its loading look, until the
// window asks for it (MakeThumbnail), a few at a time between events.
//
// Lifetime: made without a father, it belongs to its maker (hold it in a
// ZELRefPtr); it holds references on the viewer and the camera.
class ZELCamAnimationHostDialog : public ZELVidLayGrid {
public:
  static constexpr float Margin = 8.0F; // around the dialog in the picture
  static constexpr int Spacing = 8;     // between keyframes
  static constexpr float TitleHeight = 26.0F;

  ZELCamAnimationHostDialog(ZELViewer& viewer, ZELICamera& camera,
                            ZELCamAnimationHostReport& report, int columns,
                            const ZELUnicodeString& title);
  ZELCamAnimationHostDialog(const ZELCamAnimationHostDialog&) = delete;
  ZELCamAnimationHostDialog& operator=(const ZELCamAnimationHostDialog&) = delete;
  ~ZELCamAnimationHostDialog() override;

  // A widget per keyframe, each with its frame number and thumbnail. False
  // when memory ran out on the way (the widgets made so far stay).
  [[nodiscard]] bool Open(const std::vector<ZELCamAnimationHostKeyframe>& keyframes);
  // The keyframe being edited live: its widget moves the viewer to the
  // keyframe's camera and draws its own preview, without the image cache.
  void PreviewKeyframe(int index);

  // The keyframes per row; the rows follow at once.
  void SetColumns(int columns);
  [[nodiscard]] int GetColumns() const { return Columns; }
  void SetLiveView(bool live) { LiveView = live; }
  // Widgets whose thumbnail waits to be made (live view only).
  [[nodiscard]] int GetPendingCount() const;
  [[nodiscard]] bool IsPending(int index) const;
  // Makes the keyframe's thumbnail now, if it waits.
  void MakeThumbnail(int index);
  // Leaves the waiting state of a pressed update: the keyframe keeps its
  // camera and its thumbnail. False when the keyframe was not waiting.
  bool CancelUpdate(int index);
  // The keyframe waiting for its new view, or -1.
  [[nodiscard]] int GetWaitingIndex() const;
  // Every widget made again for these keyframes (an undo, a keyframe put
  // at another frame). False when memory ran out on the way.
  [[nodiscard]] bool Reopen(const std::vector<ZELCamAnimationHostKeyframe>& keyframes);
  // Called with the widget before its thumbnail is asked for, which may render.
  void SetThumbnailStartCB(std::function<void(ZELCamAnimationThumbnailSnapshot&)> callback) {
    ThumbnailStart = std::move(callback);
  }
  // The keyframes in strip order, sharing their snapshots with the dialog.
  [[nodiscard]] std::vector<ZELCamAnimationHostKeyframe> GetKeyframes() const;
  // The last press the dialog acted on, and how many it has received.
  [[nodiscard]] const ZELCamAnimationHostReport::PressRecord& GetLastPress() const {
    return LastPress;
  }
  [[nodiscard]] int GetPressCount() const { return PressCount; }

  [[nodiscard]] int GetKeyframeCount() const { return static_cast<int>(Keyframes.size()); }
  // Null for an index out of range.
  [[nodiscard]] ZELCamAnimationThumbnailSnapshot* GetWidget(int index) const;
  [[nodiscard]] int GetFrame(int index) const;
  [[nodiscard]] ZELViewer& GetViewer() const { return *Viewer; }

  // The rectangle the dialog takes in the strip picture (Margin all round)
  // and the picture's size, once laid out there.
  [[nodiscard]] ZELVidRectangle GetStripRectangle() const;
  void LayoutInStrip();
  // "Keyframe24 (frame 24) at 176,42 160 x 90: shows ThumbnailSnapshot ...",
  // one line per widget with the children it shows, after LayoutInStrip.
  [[nodiscard]] std::vector<std::string> DescribeLayout() const;

private:
  struct Entry {
    ZELCamAnimationThumbnailSnapshot* Widget = nullptr; // a child: the dialog owns it
    ZELCamAnimationHostKeyframe Keyframe;
    bool Pending = false; // its thumbnail waits to be made
    bool Waiting = false; // for the view an update takes
  };

  [[nodiscard]] bool Insert(std::size_t position, ZELCamAnimationHostKeyframe keyframe);
  ZELCamAnimationHostReport::Source ShowThumbnail(Entry& entry);
  // The keyframe takes the view's camera, with a focal length to match its angle.
  void CaptureView(ZELCamAnimationSnapShot& snapshot) const;
  void Arrange();
  void UpdateAllowedActions();
  [[nodiscard]] std::size_t IndexOf(const ZELCommand* widget) const;
  void PressCB(ZELCommand* sender, ZELNotification* notification, void* data);
  // Each handler acts on one press and says what it did.
  std::string Select(std::size_t index);
  std::string SetView(std::size_t index);
  std::string Delete(std::size_t index);
  std::string Swap(std::size_t index, std::size_t other);
  std::string AddCopy(std::size_t index, bool right);

  ZELRefPtr<ZELViewer> Viewer;
  ZELRefPtr<ZELICamera> Camera;
  ZELCamAnimationHostReport& Report;
  int Columns;
  ZELVidCtlButton* Title = nullptr; // a child
  ZELCamAnimationThumbnailGenerator Generator;
  std::vector<Entry> Keyframes;
  bool LiveView = false;
  std::function<void(ZELCamAnimationThumbnailSnapshot&)> ThumbnailStart;
  ZELCamAnimationHostReport::PressRecord LastPress;
  int PressCount = 0;
};

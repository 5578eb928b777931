#pragma once
// The camera-animation dialog as the host program plays it: it owns one
// thumbnail generator and one keyframe thumbnail widget per keyframe, asks the
// generator for each keyframe's thumbnail (moving the viewer to the keyframe's
// camera first, as the dialog does), and acts on every press its widgets
// report. The widgets are its children; it destroys one from its delete
// handler.

#include "Cam/Forward.h"
#include "Command/ZELCommand.h"
#include "System/ZELRefPtr.h"
#include "generator/ZELCamAnimationThumbnailGenerator.h"

#include <cstdio>
#include <vector>

class ZELCamAnimationThumbnailSnapshot;
class ZELViewer;

class ZELCamAnimationHostDialog : public ZELCommand {
public:
  ZELCamAnimationHostDialog(ZELViewer* viewer, ZELICamera* camera, std::FILE* log);
  ZELCamAnimationHostDialog(const ZELCamAnimationHostDialog&) = delete;
  ZELCamAnimationHostDialog& operator=(const ZELCamAnimationHostDialog&) = delete;
  ~ZELCamAnimationHostDialog() override;

  // A widget for `keyframe` at `frame`, with its thumbnail.
  ZELCamAnimationThumbnailSnapshot* AddKeyframe(ZELCamAnimationSnapShot* keyframe, int frame);
  // Every widget asks the generator again, as after reopening the dialog.
  void RefreshThumbnails();
  // The keyframe being edited live: its widget moves the viewer to the
  // keyframe's camera and draws its own preview, without the image cache.
  void PreviewKeyframe(int index);
  // The swap and add buttons that make sense for each widget's position.
  void UpdateAllowedActions();

  [[nodiscard]] int GetWidgetCount() const { return static_cast<int>(Keyframes.size()); }
  [[nodiscard]] ZELCamAnimationThumbnailSnapshot* GetWidget(int index) const;
  [[nodiscard]] ZELCamAnimationThumbnailGenerator& GetGenerator() { return Generator; }

private:
  struct Keyframe {
    ZELCamAnimationThumbnailSnapshot* Widget; // a child of the dialog
    ZELRefPtr<ZELCamAnimationSnapShot> Snapshot;
    int Frame;
  };

  void ShowThumbnail(const Keyframe& keyframe);
  void PressCB(ZELCommand* sender, ZELNotification* notification, void* data);
  [[nodiscard]] std::size_t IndexOf(const ZELCommand* widget) const;

  ZELViewer* Viewer;  // borrowed: the current viewer
  ZELICamera* Camera; // borrowed
  std::FILE* Log;
  ZELCamAnimationThumbnailGenerator Generator;
  std::vector<Keyframe> Keyframes;
};

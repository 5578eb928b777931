#pragma once
// The dialog of the built-in animation over the built-in scene, at a small
// view size, with the editor around it, as the window program makes them.
//
//   ZELHostTestEditor bench(320, 180);
//   bench.Editor->Handle(input, 0.0);

#include "ZELCamAnimationHostApplication.h"
#include "ZELCamAnimationHostDialog.h"
#include "ZELCamAnimationHostEditor.h"
#include "ZELCamAnimationHostProgress.h"
#include "ZELCamAnimationHostReport.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisScene.h"

#include <memory>
#include <string>

struct ZELHostTestEditor {
  // `scene`, when given, is shown instead of the built-in one, named `alias`
  // in the thumbnails' keys.
  ZELHostTestEditor(unsigned int width, unsigned int viewHeight, std::string animationPath = {},
                    int keyframeCount = 8, ZELVisScene* scene = nullptr,
                    const char* alias = "Turntable Rig");
  ~ZELHostTestEditor();

  bool Ready = false; // everything was made: check it first
  ZELRefPtr<ZELVisScene> Scene;
  std::unique_ptr<ZELCamAnimationHostApplication> Application;
  ZELCamAnimationHostProgress Progress{nullptr, false};
  ZELCamAnimationHostReport Report{ZELCamAnimationHostOptions::Verbosity::Quiet, Progress};
  ZELRefPtr<ZELCamAnimationHostDialog> Dialog;
  std::unique_ptr<ZELCamAnimationHostEditor> Editor;
};

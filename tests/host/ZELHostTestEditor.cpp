/*
 * Builds a running editor for tests in stages: scene, application, dialog with its keyframes, then
 * the editor, each made from the one before. A stage that yields nothing ends the constructor
 * early, so Ready is assigned only once the earlier stages have succeeded, and then holds what the
 * editor's Start returned.
 */
#include "ZELHostTestEditor.h"

#include "ZELCamAnimationHostBuiltInAnimation.h"
#include "ZELCamAnimationHostCacheFolder.h"
#include "ZELCamAnimationHostCameraPlacement.h"

#include <array>

ZELHostTestEditor::ZELHostTestEditor(unsigned int width, unsigned int viewHeight,
                                     std::string animationPath, int keyframeCount,
                                     ZELVisScene* scene, const char* alias) {
  ZELCamAnimationHostCacheFolder::Install("");
  Scene = scene != nullptr ? ZELRefPtr<ZELVisScene>::Retain(scene)
                           : ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
  const ZELCamAnimationHostSubject subject{ZELMathPoint(0.1, 1.1, 1.0), 2.6};
  if (!Scene) {
    return;
  }
  Application =
      ZELCamAnimationHostApplication::Start(*Scene, width, viewHeight, ZELUnicodeString(alias));
  if (!Scene || !Application) {
    return;
  }
  Dialog = ZELRefPtr<ZELCamAnimationHostDialog>::Adopt(new ZELCamAnimationHostDialog(
      Application->GetViewer(), Application->GetCamera(), Report, 4, ZELUnicodeString("Test")));
  std::vector<ZELCamAnimationHostKeyframe> keyframes =
      ZELCamAnimationHostBuiltInAnimation::Make(subject);
  // More keyframes than the built-in eight go round again, at later frames,
  // each round a little further back, so that every keyframe has a
  // thumbnail of its own.
  for (int i = static_cast<int>(keyframes.size()); i < keyframeCount; ++i) {
    // Copies come from the first eight, which stay unshifted, so the offsets do not add up: i = 8
    // to 15 move by 0.05, i = 16 to 23 by 0.10.
    auto snapshot = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(
        new ZELCamAnimationSnapShot(keyframes[static_cast<std::size_t>(i % 8)].Snapshot.Get()));
    std::array<double, 12> matrix{};
    if (snapshot && ZELSucceeded(snapshot->GetMatrix(matrix.data()))) {
      matrix[11] -= 0.05 * (i / 8); // along the camera's own axis, away from what it sees
      (void)snapshot->SetMatrix(matrix.data());
    }
    keyframes.push_back({keyframes.back().Frame + 24, std::move(snapshot)});
  }
  // A count below eight skips the loop and is cut here: 3 keeps the first three.
  keyframes.resize(static_cast<std::size_t>(keyframeCount));
  if (Dialog) {
    Dialog->SetLiveView(true); // as the window program opens it
  }
  if (!Dialog || !Dialog->Open(keyframes)) {
    return;
  }
  ZELCamAnimationHostEditor::Settings settings;
  settings.AnimationPath = std::move(animationPath);
  settings.Subject = subject;
  Editor = std::make_unique<ZELCamAnimationHostEditor>(*Dialog, settings, stdout);
  Ready = Editor->Start(width, Editor->PreferredHeight(width, viewHeight));
}

ZELHostTestEditor::~ZELHostTestEditor() {
  // The editor was given the dialog, the dialog the application's viewer and camera, and the
  // application the scene, so each goes before what it was built on.
  Editor.reset();
  Dialog.Reset();
  Application.reset();
  Scene.Reset();
}

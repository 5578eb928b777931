#pragma once
// One run of the host program, from its options to the written picture. The
// inputs (the scene, built-in or a file, and the keyframes, built-in or an
// animation file, and the memory they will need) are all read first: a
// problem in either, or a run beyond the memory limit, ends the run with
// StatusBadInput before anything is written. The output is then worked out
// (ZELCamAnimationHostOutput), so that a path that cannot be written ends
// the run with StatusOutputFailed before any rendering; nothing is made
// there until the picture is written. Then come the thumbnail cache's bound
// and folder, tried before use; the application and the dialog, which opens
// every keyframe and previews the last one; the user session on the strip,
// unless switched off; the picture; and the report, once the cache's files
// are written.
//
//   return ZELCamAnimationHostProgram(options, stdout, stderr).Run();

#include "ZELCamAnimationHostGltfAnimation.h"
#include "ZELCamAnimationHostKeyframe.h"
#include "ZELCamAnimationHostOptions.h"
#include "ZELCamAnimationHostSubject.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisScene.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class ZELCamAnimationHostApplication;
class ZELCamAnimationHostDialog;
class ZELCamAnimationHostProgress;
class ZELCamAnimationHostReport;
class ZELCamAnimationHostStripWriter;
class ZELPixelImage;

class ZELCamAnimationHostProgram {
public:
  ZELCamAnimationHostProgram(const ZELCamAnimationHostOptions& options, std::FILE* out,
                             std::FILE* err);

  // Where the window saves the animation read from `source`: that file, or
  // for a glTF file a .keyframes file beside it, never the glTF file itself.
  [[nodiscard]] static std::string SavePath(const std::string& source);

  // The exit status: ZELCamAnimationHostOptions::StatusWritten, StatusOutputFailed
  // or StatusBadInput.
  [[nodiscard]] int Run();

private:
  struct Inputs {
    ZELRefPtr<ZELVisScene> Scene;
    ZELCamAnimationHostSubject Subject;
    std::string SceneAlias; // the scene's name and identity, and the viewer's size
    std::string SceneWords;
    std::uint64_t SceneBytes = 0; // what the scene's reader counted
    std::size_t SceneTriangles = 0;
    // The camera animation of a glTF scene, when it holds one.
    std::optional<ZELCamAnimationHostGltfAnimation::Animation> SceneAnimation;
    std::vector<ZELCamAnimationHostKeyframe> Keyframes;
    std::string AnimationWords;
  };

  // Nothing when the scene and the animation were read and fit the memory
  // limit; otherwise the exit status, told on Err.
  [[nodiscard]] std::optional<int> ReadInputs(Inputs& inputs);
  // Nothing when both were read; otherwise the exit status, told on Err.
  [[nodiscard]] std::optional<int> ReadScene(Inputs& inputs);
  [[nodiscard]] std::optional<int> ReadAnimation(Inputs& inputs);
  // The camera animation of the glTF file --animation names.
  [[nodiscard]] std::optional<int> ReadGltfAnimation(Inputs& inputs);

  // Nothing when the run fits the memory limit; otherwise StatusBadInput,
  // told with the figures.
  [[nodiscard]] std::optional<int> CheckMemory(const Inputs& inputs) const;
  void Tell(const std::string& message) const;
  // The --memory-limit, or its default; 0 for none.
  [[nodiscard]] std::uint64_t MemoryLimit() const;
  // What the limit leaves the scene's reader.
  [[nodiscard]] std::uint64_t SceneMemoryLimit() const;
  // The cache folder, its bound first; a folder that cannot be used is told once.
  void InstallCacheFolder() const;
  // The dialog, titled with the animation's and the scene's names; null
  // when out of memory.
  [[nodiscard]] ZELRefPtr<ZELCamAnimationHostDialog>
  MakeDialog(ZELCamAnimationHostApplication& application, ZELCamAnimationHostReport& report) const;
  // Composes and writes the picture, then reports; the exit status.
  [[nodiscard]] int WriteStrip(ZELCamAnimationHostDialog& dialog,
                               ZELCamAnimationHostStripWriter& writer,
                               ZELCamAnimationHostProgress& progress,
                               const ZELCamAnimationHostReport& report, const Inputs& inputs) const;
  void PrintReport(const ZELCamAnimationHostDialog& dialog,
                   const ZELCamAnimationHostStripWriter& writer, const ZELPixelImage& picture,
                   const ZELCamAnimationHostReport& report, const Inputs& inputs) const;
  // With --window: the editor in its window instead of the session, the
  // picture and the report.
  [[nodiscard]] int RunWindow(ZELCamAnimationHostDialog& dialog,
                              const ZELCamAnimationHostSubject& subject);

  const ZELCamAnimationHostOptions& Options;
  std::FILE* Out;
  std::FILE* Err;
  bool AnimationFromScene = false; // the glTF scene's camera is the animation
};

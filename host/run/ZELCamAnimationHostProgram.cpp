/*
 * Takes one run from its options to an exit status, stopping at the first step that fails. The
 * readers fill one Inputs: the scene, then the keyframes, then a memory check that needs the
 * figures of both. Run then tries the output, sets up the thumbnail store, starts the application
 * and opens the dialog. From there it either hands over to the window or composes, writes and
 * reports the picture. AnimationFromScene, set while the keyframes are read, later decides the
 * dialog's title and the window's save path, so reading has to come first.
 */
#include "ZELCamAnimationHostProgram.h"

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELCamAnimationHostApplication.h"
#include "ZELCamAnimationHostBuiltInAnimation.h"
#include "ZELCamAnimationHostCacheFolder.h"
#include "ZELCamAnimationHostDialog.h"
#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostMemory.h"
#include "ZELCamAnimationHostOutput.h"
#include "ZELCamAnimationHostProgress.h"
#include "ZELCamAnimationHostReport.h"
#include "ZELCamAnimationHostSceneFile.h"
#include "ZELCamAnimationHostSceneMemory.h"
#include "ZELCamAnimationHostStripWriter.h"
#include "ZELCamAnimationHostUserSession.h"
#include "ZELCamAnimationHostWindow.h"

#include "Rba/ZELRbaImageStore.h"

#include <filesystem>
#include <memory>

namespace {

// The subject of the built-in scene: its solids, not the whole ground.
constexpr double BuiltInSubjectRadius = 2.6;
const ZELMathPoint BuiltInSubjectCentre(0.1, 1.1, 1.0);
constexpr const char* BuiltInSceneName = "Turntable Rig";
// The built-in scene's identity: fixed, and unlike any file's digest.
constexpr const char* BuiltInSceneIdentity = "built-in";

// The last part of the path only: "scenes/rig.gltf" gives "rig.gltf", and a path that ends in a
// slash gives an empty string.
std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The root product's alias, which the thumbnails' cache key holds: the
// scene's name and identity, and the viewer's size, since the key holds no
// size of its own. Thumbnails of another scene, of an edited one or of
// another size thus never share a key, and all of them share one folder and
// its bound.
std::string SceneAlias(const std::string& name, const std::string& identity, unsigned int width,
                       unsigned int height) {
  // For the built-in scene in a 1280 by 720 viewer this gives "Turntable Rig built-in 1280x720".
  return name + " " + identity + " " + std::to_string(width) + "x" + std::to_string(height);
}

std::string Keyframes(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " keyframe" : " keyframes");
}

// Tidies "." and ".." in the text alone, so the file need not exist: "/work/out/../strip.png"
// becomes "/work/strip.png". When the system cannot work out an absolute path, the path is given
// back as it came rather than thrown about, since it only serves the report.
std::string Absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

} // namespace

// The options are kept by reference, not copied, so the caller's object has to live as long as
// this one.
ZELCamAnimationHostProgram::ZELCamAnimationHostProgram(const ZELCamAnimationHostOptions& options,
                                                       std::FILE* out, std::FILE* err)
    // With the picture on standard output, what the program says goes to
    // standard error.
    : Options(options),
      Out(options.OutputPath == ZELCamAnimationHostOutput::StandardOutputName ? err : out),
      Err(err) {}

// An explicit 0 is a value like any other and is kept, not replaced by the default; the callers
// read it as no limit.
std::uint64_t ZELCamAnimationHostProgram::MemoryLimit() const {
  return Options.MemoryLimit.value_or(ZELCamAnimationHostMemory::DefaultLimit());
}

std::uint64_t ZELCamAnimationHostProgram::SceneMemoryLimit() const {
  // What the program needs besides is not the scene's: it stops reading
  // before the whole run could no longer fit.
  const std::uint64_t limit = MemoryLimit();
  // Handled before the subtraction: a 0 that means no limit would otherwise come out as a budget
  // of no bytes at all.
  if (limit == 0) {
    return ZELCamAnimationHostSceneMemory::NoLimit;
  }
  // The figures are unsigned, so the comparison keeps a small limit from wrapping round to a huge
  // budget. A limit 1000 bytes above FixedBytes leaves the scene 1000; a limit at or below
  // FixedBytes leaves it 0.
  return limit > ZELCamAnimationHostMemory::FixedBytes
             ? limit - ZELCamAnimationHostMemory::FixedBytes
             : 0;
}

// The message is passed as an argument, never as the format, so a percent sign in a path is
// printed as it stands.
void ZELCamAnimationHostProgram::Tell(const std::string& message) const {
  std::fprintf(Err, "%s: %s\n", ZELCamAnimationHostOptions::ProgramName, message.c_str());
}

// Fills the scene's part of the inputs. The built-in scene leaves SceneBytes, SceneTriangles and
// SceneAnimation at their defaults, so the memory check is given 0 for the first two and
// ReadAnimation finds no camera.
std::optional<int> ZELCamAnimationHostProgram::ReadScene(Inputs& inputs) {
  if (Options.ScenePath.empty()) {
    inputs.Scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
    if (!inputs.Scene) {
      Tell("out of memory");
      return ZELCamAnimationHostOptions::StatusBadInput;
    }
    // The built-in keyframes are made from this subject, and the window is given it too.
    inputs.Subject = {BuiltInSubjectCentre, BuiltInSubjectRadius};
    inputs.SceneAlias =
        SceneAlias(BuiltInSceneName, BuiltInSceneIdentity, Options.Width, Options.Height);
    inputs.SceneWords = "built-in";
    return std::nullopt;
  }
  // The scene's own camera is asked for by name only when no animation file is given.
  const ZELCamAnimationHostGltfAnimation::Choice camera{
      Options.AnimationPath.empty() ? Options.CameraName : std::string(), Options.FramesPerSecond};
  auto contents = ZELCamAnimationHostSceneFile::Read(Options.ScenePath, SceneMemoryLimit(), camera);
  if (!contents.IsOk()) {
    std::fprintf(Err, "%s\n", contents.GetProblem().Describe(Options.ScenePath).c_str());
    return ZELCamAnimationHostOptions::StatusBadInput;
  }
  // Kept only without --animation. ReadAnimation looks at SceneAnimation before it opens a
  // keyframe file, so a camera left here would win over the file the user named.
  if (Options.AnimationPath.empty()) {
    inputs.SceneAnimation = std::move(contents.GetValue().Animation);
  }
  auto& scene = contents.GetValue().Scene;
  // Warnings do not end the run, and they are told whatever the verbosity, Quiet included.
  for (const ZELCamAnimationHostProblem& warning : scene.Warnings) {
    std::fprintf(Err, "%s\n", warning.Describe(Options.ScenePath).c_str());
  }
  // Only the scene itself is moved out; the other fields of the result stay valid and are read
  // below.
  inputs.Scene = std::move(scene.Scene);
  inputs.SceneBytes = scene.Bytes;
  inputs.SceneTriangles = scene.TriangleCount;
  inputs.Subject = scene.Subject;
  // The folder is left out of the alias, so a file moved elsewhere keeps its thumbnails as long as
  // its name and digest stay the same.
  inputs.SceneAlias =
      SceneAlias(FileName(Options.ScenePath), scene.Digest, Options.Width, Options.Height);
  const std::size_t triangles = scene.TriangleCount;
  inputs.SceneWords = Options.ScenePath + ", " + std::to_string(triangles) +
                      (triangles == 1 ? " triangle" : " triangles");
  return std::nullopt;
}

// Puts the result in SceneAnimation, the slot a glTF scene's own camera would use, so that
// ReadAnimation turns both into keyframes in one place. The slot is free by then, because
// ReadScene drops the scene's camera when --animation is given.
std::optional<int> ZELCamAnimationHostProgram::ReadGltfAnimation(Inputs& inputs) {
  auto animation = ZELCamAnimationHostGltfAnimation::Read(
      Options.AnimationPath, {Options.CameraName, Options.FramesPerSecond});
  if (!animation.IsOk()) {
    std::fprintf(Err, "%s\n", animation.GetProblem().Describe(Options.AnimationPath).c_str());
    return ZELCamAnimationHostOptions::StatusBadInput;
  }
  inputs.SceneAnimation = std::move(animation.GetValue());
  return std::nullopt;
}

// Picks the keyframes from the first source that applies: a glTF file given as the animation, the
// scene's own camera, the built-in circle when no file is named, or else a keyframe file. It needs
// ReadScene to have run, for both SceneAnimation and the subject.
std::optional<int> ZELCamAnimationHostProgram::ReadAnimation(Inputs& inputs) {
  const bool gltfAnimation = ZELCamAnimationHostGltfFile::IsGltfName(Options.AnimationPath);
  // Asked before any animation file is opened. With --camera and a keyframe file, neither the file
  // nor the scene supplies a camera, so the name could only be ignored; the run ends instead.
  if (!Options.CameraName.empty() && !gltfAnimation && !inputs.SceneAnimation) {
    Tell("--camera: only a glTF file (--animation, or --scene without it) has cameras");
    return ZELCamAnimationHostOptions::StatusBadInput;
  }
  if (gltfAnimation) {
    if (auto status = ReadGltfAnimation(inputs)) {
      return status;
    }
  }
  if (inputs.SceneAnimation) {
    const auto& animation = *inputs.SceneAnimation;
    // SceneAnimation may have come from either file; gltfAnimation tells which one to name.
    const std::string& file = gltfAnimation ? Options.AnimationPath : Options.ScenePath;
    inputs.Keyframes = animation.Keyframes;
    // True only when the keyframes are the scene's own; the other sources leave the flag false.
    AnimationFromScene = !gltfAnimation;
    inputs.AnimationWords = file + ", camera " + ZELCamAnimationHostQuoted(animation.Camera) +
                            (animation.Moving ? ", " : " (still), ") +
                            Keyframes(inputs.Keyframes.size());
    return std::nullopt;
  }
  if (Options.AnimationPath.empty()) {
    inputs.Keyframes = ZELCamAnimationHostBuiltInAnimation::Make(inputs.Subject);
    // The maker has no other way here to report a failure: a count short of KeyframeCount is taken
    // as lack of memory.
    if (inputs.Keyframes.size() !=
        static_cast<std::size_t>(ZELCamAnimationHostBuiltInAnimation::KeyframeCount)) {
      Tell("out of memory");
      return ZELCamAnimationHostOptions::StatusBadInput;
    }
    inputs.AnimationWords =
        "built-in, " + std::to_string(inputs.Keyframes.size()) + " keyframes circling the scene";
    return std::nullopt;
  }
  std::vector<std::string> notes;
  auto keyframes = ZELCamAnimationHostAnimationFile::Read(Options.AnimationPath, &notes);
  if (!keyframes.IsOk()) {
    std::fprintf(Err, "%s\n", keyframes.GetProblem().Describe(Options.AnimationPath).c_str());
    return ZELCamAnimationHostOptions::StatusBadInput;
  }
  // The notes are gathered in any case but shown only at Verbose. They go to Out, which is
  // standard error when the picture takes standard output.
  if (Options.Level == ZELCamAnimationHostOptions::Verbosity::Verbose) {
    for (const std::string& note : notes) {
      std::fprintf(Out, "%s:%s\n", Options.AnimationPath.c_str(), note.c_str());
    }
  }
  inputs.Keyframes = std::move(keyframes.GetValue());
  inputs.AnimationWords = Options.AnimationPath + ", " + Keyframes(inputs.Keyframes.size());
  return std::nullopt;
}

// Weighs the whole run, not only the scene, so it needs the final keyframe count and the scene's
// figures. At Verbose the estimate is printed before the decision, so a refused run shows it too.
std::optional<int> ZELCamAnimationHostProgram::CheckMemory(const Inputs& inputs) const {
  ZELCamAnimationHostMemory::Run run;
  run.Keyframes = inputs.Keyframes.size();
  run.Width = Options.Width;
  run.Height = Options.Height;
  run.Columns = Options.Columns;
  run.SceneBytes = inputs.SceneBytes;
  run.SceneTriangles = inputs.SceneTriangles;
  const ZELCamAnimationHostMemory::Need need = ZELCamAnimationHostMemory::Estimate(run);
  const std::uint64_t limit = MemoryLimit();
  const bool bounded = limit != 0;
  if (Options.Level == ZELCamAnimationHostOptions::Verbosity::Verbose) {
    std::fprintf(Out, "Memory estimate: %s (%llu bytes); limit: %s\n", need.Describe(run).c_str(),
                 static_cast<unsigned long long>(need.Total()),
                 bounded ? ZELCamAnimationHostMemory::Describe(limit).c_str() : "none");
  }
  // A need equal to the limit still fits: 500 bytes against a limit of 500 pass, 501 do not.
  if (!bounded || need.Total() <= limit) {
    return std::nullopt;
  }
  Tell("the run would need " + need.Describe(run) + ", above the memory limit of " +
       ZELCamAnimationHostMemory::Describe(limit) +
       "; give fewer keyframes, a smaller --size or a larger --memory-limit");
  return ZELCamAnimationHostOptions::StatusBadInput;
}

std::optional<int> ZELCamAnimationHostProgram::ReadInputs(Inputs& inputs) {
  // The condition asks whether a status is held, not what its value is, so even a status of 0
  // would end the run here.
  if (auto status = ReadScene(inputs)) {
    return status;
  }
  if (auto status = ReadAnimation(inputs)) {
    return status;
  }
  return CheckMemory(inputs);
}

// A folder with a problem is told but does not end the run: whatever Choose left in InUse is
// installed, and an empty name there means that thumbnails are kept in memory only.
void ZELCamAnimationHostProgram::InstallCacheFolder() const {
  if (Options.CacheLimit) {
    ZELCamAnimationHostCacheFolder::InstallLimit(*Options.CacheLimit);
  }
  const ZELCamAnimationHostCacheFolder::Choice folder =
      ZELCamAnimationHostCacheFolder::Choose(Options.CacheFolder);
  if (!folder.Problem.empty()) {
    Tell(folder.Problem);
  }
  ZELCamAnimationHostCacheFolder::Install(folder.InUse);
}

ZELRefPtr<ZELCamAnimationHostDialog>
ZELCamAnimationHostProgram::MakeDialog(ZELCamAnimationHostApplication& application,
                                       ZELCamAnimationHostReport& report) const {
  // A scene that brings its own camera is named twice: "Camera animation: rig.gltf   Scene:
  // rig.gltf". This reads AnimationFromScene, so the dialog has to be made after the inputs are
  // read.
  const std::string animationName = !Options.AnimationPath.empty() ? FileName(Options.AnimationPath)
                                    : AnimationFromScene           ? FileName(Options.ScenePath)
                                                                   : std::string("built-in");
  const std::string title =
      "Camera animation: " + animationName + "   Scene: " +
      (Options.ScenePath.empty() ? std::string("built-in") : FileName(Options.ScenePath));
  auto dialog = ZELRefPtr<ZELCamAnimationHostDialog>::Adopt(
      new ZELCamAnimationHostDialog(application.GetViewer(), application.GetCamera(), report,
                                    Options.Columns, ZELUnicodeString(title.c_str())));
  if (dialog) {
    dialog->SetLiveView(Options.OpenWindow); // the window makes the thumbnails
  }
  return dialog;
}

// The locals are destroyed in reverse order, so this function lets go of the dialog before the
// report, the progress line and the application it was built on; keep their declarations in this
// order.
int ZELCamAnimationHostProgram::Run() {
  using Verbosity = ZELCamAnimationHostOptions::Verbosity;
  // The inputs are all read, and the output tried, before any work.
  Inputs inputs;
  if (auto status = ReadInputs(inputs)) {
    return *status;
  }
  ZELCamAnimationHostStripWriter writer(Options.OutputPath);
  // The window writes no strip, so there the output is not tried and a ready-made success stands
  // in, which lets both cases share one check.
  if (auto prepared =
          Options.OpenWindow ? ZELCamAnimationHostDone(std::monostate{}) : writer.Prepare();
      !prepared.IsOk()) {
    Tell(prepared.GetProblem().Describe(Options.OutputPath));
    return ZELCamAnimationHostOptions::StatusOutputFailed;
  }
  InstallCacheFolder();
  // The store belongs to the whole process. Its counts start again here so that the report covers
  // this run alone.
  ZELRbaImageStore::GetProcessStore().ResetStatistics();

  // The scene is passed by reference and the inputs live until Run returns, so they outlast the
  // application.
  const auto application = ZELCamAnimationHostApplication::Start(
      *inputs.Scene, Options.Width, Options.Height, ZELUnicodeString(inputs.SceneAlias.c_str()));
  if (!application) {
    Tell("out of memory");
    return ZELCamAnimationHostOptions::StatusOutputFailed;
  }
  // A quiet run, or one whose standard error is a log or a pipe, still gets the object, but its
  // steps then print nothing.
  ZELCamAnimationHostProgress progress(Err, Options.Level != Verbosity::Quiet &&
                                                ZELCamAnimationHostProgress::OnTerminal(Err));
  ZELCamAnimationHostReport report(Options.Level, progress);
  const auto dialog = MakeDialog(*application, report);
  // From here on a failure is no longer the input's fault, so lack of memory ends with
  // StatusOutputFailed, where the readers give StatusBadInput.
  if (!dialog || !dialog->Open(inputs.Keyframes)) {
    Tell("out of memory");
    return ZELCamAnimationHostOptions::StatusOutputFailed;
  }
  // Leaves before the preview, the session and the strip, none of which the window run uses.
  if (Options.OpenWindow) {
    return RunWindow(*dialog, inputs.Subject);
  }
  // The index counts from 0: with 24 keyframes the last is 23.
  dialog->PreviewKeyframe(dialog->GetKeyframeCount() - 1);

  // The user at work; the pointer stays where it rested for the picture.
  ZELCamAnimationHostUserSession session(*dialog);
  // Play is not called at all when the session is switched off; the strip then shows the dialog as
  // it was opened and previewed.
  if (Options.PlaySession && !session.Play()) {
    Tell("out of memory");
    return ZELCamAnimationHostOptions::StatusOutputFailed;
  }
  return WriteStrip(*dialog, writer, progress, report, inputs);
}

int ZELCamAnimationHostProgram::WriteStrip(ZELCamAnimationHostDialog& dialog,
                                           ZELCamAnimationHostStripWriter& writer,
                                           ZELCamAnimationHostProgress& progress,
                                           const ZELCamAnimationHostReport& report,
                                           const Inputs& inputs) const {
  std::string warning;
  auto picture = ZELCamAnimationHostStripWriter::Compose(dialog, warning);
  // Ends the progress line before anything else is told, on success and failure alike; otherwise
  // the next message would run on from it.
  progress.Finish();
  // A warning may come with a picture or without one, so it is told before the result is looked
  // at.
  if (!warning.empty()) {
    Tell(warning);
  }
  if (!picture.IsOk()) {
    Tell(picture.GetProblem().Describe(Options.OutputPath));
    return ZELCamAnimationHostOptions::StatusOutputFailed;
  }
  if (auto written = writer.Write(*picture.GetValue()); !written.IsOk()) {
    Tell(written.GetProblem().Describe(Options.OutputPath));
    return ZELCamAnimationHostOptions::StatusOutputFailed;
  }
  // Reached only once the picture is written, since the report states that it was.
  PrintReport(dialog, writer, *picture.GetValue(), report, inputs);
  return ZELCamAnimationHostOptions::StatusWritten;
}

void ZELCamAnimationHostProgram::PrintReport(const ZELCamAnimationHostDialog& dialog,
                                             const ZELCamAnimationHostStripWriter& writer,
                                             const ZELPixelImage& picture,
                                             const ZELCamAnimationHostReport& report,
                                             const Inputs& inputs) const {
  // The cache's counts once its files are written.
  ZELRbaImageStore& store = ZELRbaImageStore::GetProcessStore();
  store.Flush();
  ZELRbaImageStore::Statistics statistics = store.GetStatistics();
  // The folder the store used, which is the one chosen above.
  const std::string inUse = store.GetCacheFolder();
  // Without a folder nothing was meant for the disk, so failed writes are told only when one is in
  // use. The run still counts as a success, for the picture is already written.
  if (statistics.DiskWriteFailures > 0 && !inUse.empty()) {
    Tell(std::to_string(statistics.DiskWriteFailures) +
         " thumbnails could not be written to the cache folder " + inUse +
         "; the next run renders them again");
  }
  ZELCamAnimationHostReport::Summary summary;
  // A stream has no path to make absolute, so it is named in words.
  summary.OutputPath = writer.GetOutput().GetKind() == ZELCamAnimationHostOutput::Kind::Stream
                           ? std::string("standard output")
                           : Absolute(Options.OutputPath);
  summary.PictureWidth = picture.GetWidth();
  summary.PictureHeight = picture.GetHeight();
  summary.Animation = inputs.AnimationWords;
  summary.Scene = inputs.SceneWords;
  summary.CacheFolder = inUse;
  summary.KeyframeCount = dialog.GetKeyframeCount();
  summary.Cache = statistics;
  summary.Layout = dialog.DescribeLayout();
  report.Print(Out, summary);
}

// Only the last extension is replaced, and the folder is kept: "shots/rig.v2.gltf" gives
// "shots/rig.v2.keyframes". Any name that is not a glTF one comes back unchanged.
std::string ZELCamAnimationHostProgram::SavePath(const std::string& source) {
  if (!ZELCamAnimationHostGltfFile::IsGltfName(source)) {
    return source;
  }
  return std::filesystem::path(source).replace_extension(".keyframes").string();
}

int ZELCamAnimationHostProgram::RunWindow(ZELCamAnimationHostDialog& dialog,
                                          const ZELCamAnimationHostSubject& subject) {
  ZELCamAnimationHostEditor::Settings settings;
  // With a scene "rig.gltf" that brings its own camera, saving goes to "rig.keyframes". When both
  // scene and animation are built in, AnimationPath is empty and it is that empty path that is
  // passed on.
  settings.AnimationPath =
      SavePath(Options.AnimationPath.empty() && AnimationFromScene ? Options.ScenePath
                                                                   : Options.AnimationPath);
  settings.ScreenshotPath = Options.ScreenshotPath;
  settings.Subject = subject;
  settings.Verbose = Options.Level == ZELCamAnimationHostOptions::Verbosity::Verbose;
  settings.FramesPerSecond = Options.FramesPerSecond;
  const int closed = ZELCamAnimationHostWindow(dialog, settings, Out, Err).Run(Options.Width,
                                                                              Options.Height);
  // The window has been closed and destroyed by now; thumbnails still waiting for the disk are
  // written before the run ends.
  ZELRbaImageStore::GetProcessStore().Flush();
  // A window closed in the ordinary way counts as success; any other result becomes
  // StatusOutputFailed.
  return closed == ZELCamAnimationHostWindow::StatusClosed
             ? ZELCamAnimationHostOptions::StatusWritten
             : ZELCamAnimationHostOptions::StatusOutputFailed;
}

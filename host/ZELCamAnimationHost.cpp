// The host program: plays the application around the library. It builds a
// scene with a viewer, a root product and a camera, opens the camera-animation
// dialog with a few keyframes on an orbit, gets their thumbnails (rendered on
// the first run, from the image cache afterwards), then moves and presses the
// pointer over one keyframe's widget as a user would and prints what the
// dialog receives.
//
//   ZELCamAnimationHost [--keyframes N] [--cache-folder DIR] [--save DIR]
//
// --cache-folder sets the persistent thumbnail folder ("" keeps thumbnails in
// memory only); --save writes the thumbnails and a picture of the widgets as
// PNG files into DIR.

#include "ZELCamAnimationHostDialog.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Cam/ZELCamCamera.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"
#include "Image/ZELPixelImage.h"
#include "Math/ZELMathTransformation.h"
#include "Prd/ZELPrdProduct.h"
#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaPLMServices.h"
#include "Rba/ZELRbaSettingManager.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidPointer.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>

namespace {

struct Options {
  int Keyframes = 4;
  std::optional<std::string> CacheFolder;
  std::string SaveFolder;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--keyframes" && hasValue) {
      options.Keyframes = std::atoi(argv[++i]);
    } else if (argument == "--cache-folder" && hasValue) {
      options.CacheFolder = argv[++i];
    } else if (argument == "--save" && hasValue) {
      options.SaveFolder = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--keyframes N] [--cache-folder DIR] [--save DIR]\n",
                   argv[0]);
      return false;
    }
  }
  if (options.Keyframes < 1 || options.Keyframes > 64) {
    std::fprintf(stderr, "--keyframes takes 1 to 64\n");
    return false;
  }
  return true;
}

// A keyframe on a circle around the scene, looking at its centre: the matrix
// maps the world into the camera (the inverse of the camera's placement).
ZELCamAnimationSnapShot* MakeOrbitKeyframe(int index, int count) {
  const double angle = 2.0 * std::numbers::pi * index / count;
  const double radius = 9.0;
  const double height = 4.0;
  const std::array<double, 3> origin = {radius * std::cos(angle), radius * std::sin(angle), height};
  // back: from the centre (0, 0, 0.8) to the camera; right = up-world x back; up = back x right
  std::array<double, 3> back = {origin[0], origin[1], origin[2] - 0.8};
  const double length = std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
  for (double& value : back) {
    value /= length;
  }
  std::array<double, 3> right = {-back[1], back[0], 0.0};
  const double rightLength = std::sqrt(right[0] * right[0] + right[1] * right[1]);
  right[0] /= rightLength;
  right[1] /= rightLength;
  const std::array<double, 3> up = {back[1] * right[2] - back[2] * right[1],
                                    back[2] * right[0] - back[0] * right[2],
                                    back[0] * right[1] - back[1] * right[0]};
  const double placement[12] = {right[0], right[1], right[2], up[0],     up[1],     up[2],
                                back[0],  back[1],  back[2],  origin[0], origin[1], origin[2]};
  ZELMathTransformation view;
  if (ZELMathTransformation(placement, 12).Inverse(view) == 0) {
    return nullptr;
  }
  double matrix[12];
  view.GetCoef(matrix, 12);

  auto* keyframe = new ZELCamAnimationSnapShot();
  if (keyframe == nullptr) {
    return nullptr;
  }
  (void)keyframe->SetMatrix(matrix);
  (void)keyframe->SetFocal(35.0 + 5.0 * index);
  (void)keyframe->SetViewAngle(40.0);
  (void)keyframe->SetFNumber(2.8);
  (void)keyframe->SetVersion(1);
  return keyframe;
}

void PrintStatistics(const char* when) {
  const ZELRbaImageStore::Statistics s = ZELRbaImageStore::GetProcessStore().GetStatistics();
  std::printf(
      "%s: %llu pictures drawn; cache: %llu memory hits, %llu disk hits, %llu misses, "
      "%llu writes, %llu null writes, %llu evictions, %zu entries (%zu bytes), "
      "%llu files written\n",
      when, static_cast<unsigned long long>(ZELVisPrintSupport::GetPictureCount()),
      static_cast<unsigned long long>(s.MemoryHits), static_cast<unsigned long long>(s.DiskHits),
      static_cast<unsigned long long>(s.Misses), static_cast<unsigned long long>(s.Writes),
      static_cast<unsigned long long>(s.NullWrites), static_cast<unsigned long long>(s.Evictions),
      s.EntriesInMemory, s.BytesInMemory, static_cast<unsigned long long>(s.DiskWrites));
}

void PrintPlaced(ZELCamAnimationThumbnailSnapshot& widget) {
  std::printf("  %s shows:", widget.GetName().CastToCharPtr());
  for (int i = 0; i < widget.GetPlacedCount(); ++i) {
    std::printf(" %s", widget.GetPlaced(i)->GetName().CastToCharPtr());
  }
  std::printf("\n");
}

// The user's hand on one widget: the pointer in the widget's own coordinates.
void PlayUser(ZELCamAnimationHostDialog& dialog) {
  // The widget is kept while the pointer works on it: its delete button destroys it.
  const auto widget = ZELRefPtr<ZELCamAnimationThumbnailSnapshot>::Retain(
      dialog.GetWidget(dialog.GetWidgetCount() > 1 ? 1 : 0));
  auto pointer = ZELRefPtr<ZELVidPointer>::Adopt(new ZELVidPointer(widget.Get()));
  if (!pointer) {
    return;
  }
  std::printf("The pointer enters %s:\n", widget->GetName().CastToCharPtr());
  pointer->MoveTo(80, 45);
  PrintPlaced(*widget);
  std::printf("Click on the thumbnail:\n");
  pointer->Click();
  std::printf("Click on the update button (bottom middle):\n");
  pointer->ClickAt(80, 80);
  PrintPlaced(*widget);
  std::printf("Click on the thumbnail while it waits for the new view:\n");
  pointer->ClickAt(80, 45);
  std::printf("Click on swap right (bottom right):\n");
  pointer->ClickAt(150, 80);
  std::printf("Click on delete (top right):\n");
  pointer->ClickAt(150, 10);
  pointer->MoveTo(-10, -10);
  std::printf("The dialog holds %d keyframes now.\n", dialog.GetWidgetCount());
}

void Save(const std::string& folder, ZELCamAnimationHostDialog& dialog) {
  if (folder.empty()) {
    return;
  }
  const int count = dialog.GetWidgetCount();
  auto strip = ZELRefPtr<ZELPixelImage>::Adopt(
      ZELPixelImage::Create(static_cast<unsigned>(170 * count), 100, ZELPixelImage_RGBA32));
  for (int i = 0; i < count && strip; ++i) {
    ZELCamAnimationThumbnailSnapshot* widget = dialog.GetWidget(i);
    widget->RefreshWidget();
    widget->Layout(static_cast<float>(5 + 170 * i), 5, 160, 90);
    widget->Draw(*strip);
    auto* button =
        static_cast<ZELVidCtlPushButton*>(widget->FindChild(ZELString("ThumbnailSnapshot")));
    if (button != nullptr && button->GetTextureImage(ZELVidState_Normal) != nullptr) {
      const std::string path = folder + "/" + widget->GetName().CastToCharPtr() + ".png";
      if (button->GetTextureImage(ZELVidState_Normal)->WritePNGFile(path.c_str()) >= 0) {
        std::printf("  wrote %s\n", path.c_str());
      }
    }
  }
  const std::string path = folder + "/dialog.png";
  if (strip && strip->WritePNGFile(path.c_str()) >= 0) {
    std::printf("  wrote %s\n", path.c_str());
  }
}

int Run(const Options& options) {
  // 1. The application: settings, a current viewer, a root product, a camera.
  ZELRbaSettingManager* settings = ZELRbaSettingManager::GetManager();
  if (options.CacheFolder) {
    (void)settings->SetSettingValue(ZELString("ThumbnailCacheFolder"),
                                    ZELString(options.CacheFolder->c_str()));
  }
  ZELString folder;
  (void)settings->GetSettingValue(ZELString("ThumbnailCacheFolder"), folder);
  std::printf("Thumbnail cache folder: %s\n",
              folder.IsEmpty() ? "(none, memory only)" : folder.CastToCharPtr());

  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(viewer.Get()));
  auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
  auto reference = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Turntable"));
  auto root = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Turntable.1"));
  auto camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1"));
  if (!viewer || !window || !layout || !reference || !root || !camera) {
    std::fprintf(stderr, "out of memory\n");
    return 1;
  }
  layout->SetCurrentWindow(window.Get());
  ZELFrmLayout::SetCurrentLayout(layout.Get());
  (void)reference->SetAlias(ZELUnicodeString("Turntable Rig"));
  root->SetReferenceObject(reference.Get());
  ZELRbaPLMServices::SetRootProduct(root.Get());
  float width = 0;
  float height = 0;
  viewer->GetGraphicSize(&width, &height);
  std::printf("Viewer: %.0f x %.0f, environment %s\n", static_cast<double>(width),
              static_cast<double>(height),
              viewer->GetInfiniteEnvironmentRootName().CastToCharPtr());

  {
    // 2. The dialog with its keyframes.
    auto dialog = ZELRefPtr<ZELCamAnimationHostDialog>::Adopt(
        new ZELCamAnimationHostDialog(viewer.Get(), camera.Get(), stdout));
    if (!dialog) {
      return 1;
    }
    std::printf("Opening the dialog with %d keyframes:\n", options.Keyframes);
    for (int i = 0; i < options.Keyframes; ++i) {
      auto keyframe =
          ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(MakeOrbitKeyframe(i, options.Keyframes));
      if (keyframe) {
        dialog->AddKeyframe(keyframe.Get(), 24 * i);
      }
    }
    dialog->UpdateAllowedActions();
    PrintStatistics("After opening");

    // 3. The same thumbnails again: the cache answers.
    std::printf("Refreshing every thumbnail:\n");
    dialog->RefreshThumbnails();
    PrintStatistics("After refreshing");

    // 4. One keyframe edited live: its widget previews it itself.
    std::printf("Editing the last keyframe live:\n");
    dialog->PreviewKeyframe(dialog->GetWidgetCount() - 1);

    // 5. The user's hand on one widget, then the pictures when asked to save them.
    PlayUser(*dialog);
    Save(options.SaveFolder, *dialog);
  }

  // 6. Close the application; everything made must be gone.
  ZELFrmLayout::SetCurrentLayout(nullptr);
  ZELRbaPLMServices::SetRootProduct(nullptr);
  ZELRbaImageStore::GetProcessStore().Flush();
  PrintStatistics("At exit");
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    return 2;
  }
  const std::int64_t liveBefore = ZELBaseUnknown::GetLiveObjectCount();
  const int status = Run(options);
  // The process store and the settings manager keep what they hold until exit.
  ZELRbaImageStore::GetProcessStore().Clear();
  const std::int64_t left = ZELBaseUnknown::GetLiveObjectCount() - liveBefore;
  std::printf("Objects left alive: %lld\n", static_cast<long long>(left));
  return status != 0 ? status : (left == 0 ? 0 : 3);
}

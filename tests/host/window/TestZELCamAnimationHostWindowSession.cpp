// The program's window on a real display (Xvfb in CI): a person's pointer
// and keys sent with xdotool, the window's screenshots read back. Skipped
// when there is no display or no xdotool.

#include "ZELCamAnimationHostAnimationFile.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRun.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The window's layout at --size 640x360: the view on top, then the strip's
// title row and three cells of 160 x 90 to a row.
constexpr int ViewWidth = 640;
constexpr int ViewHeight = 360;
constexpr int CellWidth = 160;
constexpr int CellHeight = 90;
constexpr int FirstCellX = 8;
constexpr int FirstCellY = ViewHeight + 8 + 26 + 8;
constexpr int Step = 8;
constexpr int Columns = 3;

struct Pixel {
  int X;
  int Y;
};

Pixel CellOrigin(int index) {
  return {FirstCellX + (index % Columns) * (CellWidth + Step),
          FirstCellY + (index / Columns) * (CellHeight + Step)};
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Where the named button of a widget lies in its cell, once all its buttons show.
Pixel ButtonOffset(const char* name) {
  auto* widget = new ZELCamAnimationThumbnailSnapshot(nullptr, ZELString("Probe"), 1, 1);
  widget->SetSwapToRightAllowed(1);
  widget->SetSwapToLeftAllowed(1);
  widget->SetAddToRightAllowed(1);
  widget->SetAddToLeftAllowed(1);
  widget->RefreshWidget();
  widget->Layout(0, 0, CellWidth, CellHeight);
  Pixel offset{CellWidth / 2, CellHeight / 2};
  if (ZELVidWidget* button = widget->FindChildWidget(ZELString(name))) {
    const ZELVidRectangle& r = button->GetRectangle();
    offset = {static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 2)};
  }
  widget->Destroy();
  return offset;
}

class ZELCamAnimationHostWindowSession : public testing::Test {
protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      GTEST_SKIP() << "no display: start Xvfb and set DISPLAY to run the window tests";
    }
    if (!Shell("command -v xdotool >/dev/null 2>&1")) {
      GTEST_SKIP() << "xdotool is not installed";
    }
  }

  void Xdotool(const std::string& arguments) {
    ASSERT_TRUE(Shell("xdotool " + arguments)) << arguments;
  }
  void MoveTo(Pixel at) {
    Xdotool("mousemove --window " + Window + " " + std::to_string(at.X) + " " +
            std::to_string(at.Y));
    Pause();
  }
  void ClickAt(Pixel at) {
    MoveTo(at);
    Xdotool("click 1");
    Pause();
  }
  void Key(const std::string& key) {
    Xdotool("key --clearmodifiers " + key);
    Pause();
  }
  static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }
  // F12, then the screenshot once it is whole.
  ZELRefPtr<ZELPixelImage> Screenshot() {
    std::filesystem::remove(Folder / "shot.png");
    Key("F12");
    ZELPixelImage* image = nullptr;
    for (int tries = 0; tries < 50 && image == nullptr; ++tries) {
      if (ZELFailed(ZELPixelImage::ReadPNGFile((Folder / "shot.png").c_str(), &image))) {
        image = nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    EXPECT_NE(image, nullptr) << "no screenshot";
    return ZELRefPtr<ZELPixelImage>::Adopt(image);
  }
  // Pixels that differ between the two pictures inside the rectangle.
  static int Differences(const ZELPixelImage& a, const ZELPixelImage& b, Pixel at, int width,
                         int height) {
    int count = 0;
    for (int y = at.Y; y < at.Y + height; ++y) {
      for (int x = at.X; x < at.X + width; ++x) {
        std::uint8_t p[4];
        std::uint8_t q[4];
        a.GetPixel(static_cast<unsigned int>(x), static_cast<unsigned int>(y), p);
        b.GetPixel(static_cast<unsigned int>(x), static_cast<unsigned int>(y), q);
        count += (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ? 1 : 0;
      }
    }
    return count;
  }
  static int CellDifferences(const ZELPixelImage& a, const ZELPixelImage& b, int index) {
    return Differences(a, b, CellOrigin(index), CellWidth, CellHeight);
  }
  static std::array<double, 12> MatrixOf(const ZELCamAnimationHostKeyframe& keyframe) {
    std::array<double, 12> matrix{};
    (void)keyframe.Snapshot->GetMatrix(matrix.data());
    return matrix;
  }

  ZELHostTestFolder Folder;
  std::string Window;
};

TEST_F(ZELCamAnimationHostWindowSession, APersonEditsTheAnimationWithThePointerAndKeys) {
  const std::string animation = Folder / "edit.keyframes";
  std::filesystem::copy_file(ZEL_EXAMPLES_DIR "/orbit.keyframes", animation);
  auto original = ZELCamAnimationHostAnimationFile::Read(animation);
  ASSERT_TRUE(original.IsOk());
  const std::size_t count = original.GetValue().size();
  ZELHostTestRun run;
  std::thread program([&] {
    run = ZELHostTestRun::Start(ZEL_HOST_PROGRAM,
                                {"--window", "--verbose", "--size", "640x360", "--cache-folder",
                                 "", "--animation", animation, "--screenshot",
                                 Folder / "shot.png"},
                                Folder.GetPath().string(), {});
  });
  // The window, once it is mapped.
  const std::string found = Folder / "window";
  ASSERT_TRUE(Shell("timeout 30 xdotool search --sync --onlyvisible --name 'camera animation' | "
                  "head -1 > " + found));
  std::ifstream(found) >> Window;
  ASSERT_FALSE(Window.empty());
  Pause();

  // Hovering a thumbnail shows its selection frame and action buttons, and
  // changes no other cell.
  MoveTo({ViewWidth / 2, 20});
  const auto plain = Screenshot();
  const Pixel first = CellOrigin(1);
  MoveTo({first.X + CellWidth / 2, first.Y + CellHeight / 2});
  const auto hovered = Screenshot();
  ASSERT_TRUE(plain && hovered);
  EXPECT_GT(CellDifferences(*plain, *hovered, 1), 200);
  EXPECT_EQ(CellDifferences(*plain, *hovered, 2), 0);
  EXPECT_EQ(Differences(*plain, *hovered, {0, 0}, ViewWidth, ViewHeight), 0);

  // A drag in the view orbits the camera.
  MoveTo({300, 180});
  Xdotool("mousedown 1");
  MoveTo({340, 190});
  MoveTo({380, 200});
  Xdotool("mouseup 1");
  Pause();
  const auto orbited = Screenshot();
  ASSERT_TRUE(orbited);
  EXPECT_GT(Differences(*hovered, *orbited, {0, 0}, ViewWidth, ViewHeight), 1000);

  // Update on keyframe 0: pressed, then its thumbnail takes the orbited view.
  const Pixel zero = CellOrigin(0);
  const Pixel update = ButtonOffset("UpdateButton");
  MoveTo({zero.X + CellWidth / 2, zero.Y + CellHeight / 2});
  ClickAt({zero.X + update.X, zero.Y + update.Y});
  ClickAt({zero.X + CellWidth / 2, zero.Y + CellHeight / 2});
  // Swap keyframe 2 with its right neighbour, delete keyframe 5 by
  // selecting it and pressing Delete, add one right of keyframe 3: the strip
  // keeps its two rows.
  const Pixel swap = ButtonOffset("SwapRightButton");
  const Pixel add = ButtonOffset("AddRightButton");
  const Pixel two = CellOrigin(2);
  MoveTo({two.X + CellWidth / 2, two.Y + CellHeight / 2});
  ClickAt({two.X + swap.X, two.Y + swap.Y});
  const Pixel five = CellOrigin(5);
  ClickAt({five.X + CellWidth / 2, five.Y + CellHeight / 2});
  Key("Delete");
  const Pixel three = CellOrigin(3);
  MoveTo({three.X + CellWidth / 2, three.Y + CellHeight / 2});
  ClickAt({three.X + add.X, three.Y + add.Y});
  const auto edited = Screenshot();
  ASSERT_TRUE(edited);
  EXPECT_GT(CellDifferences(*orbited, *edited, 0), 200); // a new thumbnail
  EXPECT_GT(CellDifferences(*orbited, *edited, 2), 200); // swapped
  EXPECT_GT(CellDifferences(*orbited, *edited, 4), 200); // the added keyframe moved in

  // Ctrl+S writes the file; Ctrl+Q quits.
  Key("ctrl+s");
  Key("ctrl+q");
  program.join();
  EXPECT_EQ(run.Status, 0) << run.Err;
  auto saved = ZELCamAnimationHostAnimationFile::Read(animation);
  ASSERT_TRUE(saved.IsOk()) << saved.GetProblem().Describe(animation);
  const auto& before = original.GetValue();
  const auto& after = saved.GetValue();
  ASSERT_EQ(after.size(), count); // one added, one deleted
  EXPECT_NE(MatrixOf(after[0]), MatrixOf(before[0]));
  EXPECT_EQ(MatrixOf(after[2]), MatrixOf(before[3]));
  EXPECT_EQ(MatrixOf(after[3]), MatrixOf(before[2]));
  EXPECT_GT(after[4].Frame, before[3].Frame);
  EXPECT_LT(after[4].Frame, before[4].Frame);
  EXPECT_EQ(after[5].Frame, before[4].Frame);
  EXPECT_NE(run.Out.find("Saved " + std::to_string(count) + " keyframes"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("Widgets in the window:"), std::string::npos);
}

} // namespace

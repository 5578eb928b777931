// The program's window on a real display (Xvfb in CI, with a window
// manager): a person's pointer and keys sent with xdotool, the window
// manager's close with wmctrl, the window's screenshots and its verbose
// report read back. Skipped when there is no display, no xdotool or no
// wmctrl.

#include "ZELCamAnimationHostAnimationFile.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRun.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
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
    if (!Shell("command -v xdotool >/dev/null 2>&1") ||
        !Shell("command -v wmctrl >/dev/null 2>&1")) {
      GTEST_SKIP() << "xdotool or wmctrl is not installed";
    }
  }

  // The program started in the test's folder, once its window is mapped.
  ZELHostTestRun::Child Launch(const std::vector<std::string>& arguments) {
    ZELHostTestRun::Child child =
        ZELHostTestRun::Launch(ZEL_HOST_PROGRAM, arguments, Folder.GetPath().string(), {});
    const std::string found = Folder / "window";
    EXPECT_TRUE(Shell("timeout 30 xdotool search --sync --onlyvisible --pid " +
                      std::to_string(child.Pid) + " | head -1 > " + found));
    std::ifstream(found) >> Window;
    EXPECT_FALSE(Window.empty());
    Pause();
    return child;
  }
  static bool Alive(const ZELHostTestRun::Child& child) {
    int status = 0;
    return ::waitpid(child.Pid, &status, WNOHANG) == 0;
  }
  // The window manager's close, as its title bar's button sends it.
  void Close() {
    char id[32];
    (void)std::snprintf(id, sizeof id, "0x%lx", std::stoul(Window));
    ASSERT_TRUE(Shell(std::string("wmctrl -i -c ") + id));
    Pause();
  }
  // The text of a command's output.
  std::string Capture(const std::string& command) {
    const std::string file = Folder / "captured";
    EXPECT_TRUE(Shell(command + " > " + file));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string Text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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

  // Waits for the program's window to be mapped and keeps its id.
  [[nodiscard]] bool AwaitWindow() {
    const std::string found = Folder / "window";
    if (!Shell("timeout 30 xdotool search --sync --onlyvisible --name 'camera animation' | "
               "head -1 > " +
               found)) {
      return false;
    }
    std::ifstream(found) >> Window;
    return !Window.empty();
  }
  // A drag of the left button across the view, right and a little down.
  void DragInTheView() {
    MoveTo({300, 180});
    Xdotool("mousedown 1");
    MoveTo({340, 190});
    MoveTo({380, 200});
    Xdotool("mouseup 1");
    Pause();
  }
  // Swaps keyframe 2 with its right neighbour, deletes keyframe 5 by
  // selecting it and pressing Delete, adds one right of keyframe 3: the strip
  // keeps its two rows.
  void SwapDeleteAndAdd() {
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
  }
  // What SwapDeleteAndAdd and an update of keyframe 0 leave in the saved file.
  static void ExpectTheEditsSaved(const std::vector<ZELCamAnimationHostKeyframe>& before,
                                  const std::vector<ZELCamAnimationHostKeyframe>& after) {
    ASSERT_EQ(after.size(), before.size()); // one added, one deleted
    EXPECT_NE(MatrixOf(after[0]), MatrixOf(before[0]));
    EXPECT_EQ(MatrixOf(after[2]), MatrixOf(before[3]));
    EXPECT_EQ(MatrixOf(after[3]), MatrixOf(before[2]));
    EXPECT_GT(after[4].Frame, before[3].Frame);
    EXPECT_LT(after[4].Frame, before[4].Frame);
    EXPECT_EQ(after[5].Frame, before[4].Frame);
  }

  ZELHostTestFolder Folder;
  std::string Window;
};

// A rectangle of the window as --verbose prints it.
struct Place {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// The last place printed for `name` ("Keyframe590", "Strip") in `out`.
std::optional<Place> LastPlace(const std::string& out, const std::string& name) {
  const std::regex line(name + R"([^\n]* at (-?\d+),(-?\d+) (\d+) x (\d+))");
  std::optional<Place> place;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
       ++it) {
    place =
        Place{std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])};
  }
  return place;
}

// Sixty keyframes round the built-in scene, with comments.
std::string SixtyKeyframes() {
  std::string text = "# sixty keyframes round the scene\n";
  for (int i = 0; i < 60; ++i) {
    const double a = i * 6.0 * 3.14159265358979 / 180.0;
    char line[160];
    (void)std::snprintf(
        line, sizeof line, "Frame=%d LookFrom= %.3f %.3f %.3f LookAt= 0.1 1.1 1.0  # shot %d\n",
        i * 10, 0.1 + 8 * std::cos(a), 1.1 + 8 * std::sin(a), 3 + std::sin(3 * a), i);
    text += line;
  }
  return text;
}

TEST_F(ZELCamAnimationHostWindowSession, APersonEditsTheAnimationWithThePointerAndKeys) {
  const std::string animation = Folder / "edit.keyframes";
  std::filesystem::copy_file(ZEL_EXAMPLES_DIR "/orbit.keyframes", animation);
  auto original = ZELCamAnimationHostAnimationFile::Read(animation);
  ASSERT_TRUE(original.IsOk());
  const std::size_t count = original.GetValue().size();
  ZELHostTestRun run;
  std::thread program([&] {
    run = ZELHostTestRun::Start(ZEL_HOST_PROGRAM,
                                {"--window", "--verbose", "--size", "640x360", "--cache-folder", "",
                                 "--animation", animation, "--screenshot", Folder / "shot.png"},
                                Folder.GetPath().string(), {});
  });
  ASSERT_TRUE(AwaitWindow());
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
  DragInTheView();
  const auto orbited = Screenshot();
  ASSERT_TRUE(orbited);
  EXPECT_GT(Differences(*hovered, *orbited, {0, 0}, ViewWidth, ViewHeight), 1000);

  // Update on keyframe 0: pressed, then its thumbnail takes the orbited view.
  const Pixel zero = CellOrigin(0);
  const Pixel update = ButtonOffset("UpdateButton");
  MoveTo({zero.X + CellWidth / 2, zero.Y + CellHeight / 2});
  ClickAt({zero.X + update.X, zero.Y + update.Y});
  ClickAt({zero.X + CellWidth / 2, zero.Y + CellHeight / 2});
  SwapDeleteAndAdd();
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
  ExpectTheEditsSaved(original.GetValue(), saved.GetValue());
  EXPECT_NE(run.Out.find("Saved " + std::to_string(count) + " keyframes"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("Widgets in the window:"), std::string::npos);
}

struct CloseRow {
  const char* Name;
  bool Edited;
};

class ClosingTheWindow : public ZELCamAnimationHostWindowSession,
                         public testing::WithParamInterface<CloseRow> {};

TEST_P(ClosingTheWindow, AsksOnceWhenThereAreUnsavedEditsAndLeavesTheFileAlone) {
  const std::string animation = Folder / "close.keyframes";
  std::filesystem::copy_file(ZEL_EXAMPLES_DIR "/orbit.keyframes", animation);
  const std::string before = Text(animation);
  ZELHostTestRun::Child child =
      Launch({"--window", "--size", "640x360", "--cache-folder", "", "--animation", animation});
  if (GetParam().Edited) {
    const Pixel one = CellOrigin(1);
    ClickAt({one.X + CellWidth / 2, one.Y + CellHeight / 2});
    Key("Delete");
  }
  Close();
  if (GetParam().Edited) {
    EXPECT_TRUE(Alive(child)) << "one close quit with unsaved edits";
    Close();
  }
  const ZELHostTestRun run = ZELHostTestRun::Finish(child);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(Text(animation), before);
}

INSTANTIATE_TEST_SUITE_P(Close, ClosingTheWindow,
                         testing::Values(CloseRow{"WithoutEditsQuitsAtOnce", false},
                                         CloseRow{"WithUnsavedEditsAsksOnce", true}),
                         [](const testing::TestParamInfo<CloseRow>& row) {
                           return std::string(row.param.Name);
                         });

TEST_F(ZELCamAnimationHostWindowSession, SixtyKeyframesFitTheScreenScrollUndoAndSaveAsWritten) {
  const std::string animation = Folder.Write("sixty.keyframes", SixtyKeyframes());
  const std::string original = Text(animation);
  ZELHostTestRun::Child child = Launch({"--window", "--verbose", "--size", "1280x720",
                                        "--cache-folder", "", "--animation", animation});
  // The window and the window manager's frame round it, on the 1920 x 1200 screen.
  const std::string info = Capture("xwininfo -id " + Window);
  const std::string extents = Capture("xprop -id " + Window + " _NET_FRAME_EXTENTS");
  std::smatch at;
  ASSERT_TRUE(std::regex_search(
      info, at,
      std::regex(
          R"(Absolute upper-left X:\s+(-?\d+)[\s\S]*Absolute upper-left Y:\s+(-?\d+)[\s\S]*Width:\s+(\d+)[\s\S]*Height:\s+(\d+))")))
      << info;
  const int x = std::stoi(at[1]);
  const int y = std::stoi(at[2]);
  const int width = std::stoi(at[3]);
  const int height = std::stoi(at[4]);
  std::smatch frame;
  ASSERT_TRUE(std::regex_search(extents, frame, std::regex(R"((\d+), (\d+), (\d+), (\d+))")))
      << extents;
  EXPECT_GE(x - std::stoi(frame[1]), 0);
  EXPECT_LE(x + width + std::stoi(frame[2]), 1920);
  EXPECT_GE(y - std::stoi(frame[3]), 0) << "the title bar is above the screen";
  EXPECT_LE(y + height + std::stoi(frame[4]), 1200) << "the window's bottom is below the screen";

  // End brings the last keyframe into the strip's view; a click selects it.
  ASSERT_TRUE(ZELHostTestRun::WaitForOut(child, "All 60 thumbnails made", 60));
  MoveTo({400, 200});
  Key("End");
  const std::string out = ZELHostTestRun::OutSoFar(child);
  const auto last = LastPlace(out, "Keyframe590");
  const auto strip = LastPlace(out, "Strip");
  ASSERT_TRUE(last && strip) << out;
  EXPECT_GE(last->Y, strip->Y);
  EXPECT_LE(last->Y + last->Height, strip->Y + strip->Height);
  ClickAt({last->X + last->Width / 2, last->Y + last->Height / 2});
  EXPECT_TRUE(ZELHostTestRun::WaitForOut(child, "status Keyframe 590: selected", 5));

  // Delete, undo, save: the file as it was; redo, save: one keyframe fewer.
  Key("Delete");
  Key("ctrl+z");
  Key("ctrl+s");
  ASSERT_TRUE(ZELHostTestRun::WaitForOut(child, "Saved 60 keyframes", 5));
  EXPECT_EQ(Text(animation), original);
  Key("ctrl+shift+z");
  Key("ctrl+s");
  ASSERT_TRUE(ZELHostTestRun::WaitForOut(child, "Saved 59 keyframes", 5));
  auto saved = ZELCamAnimationHostAnimationFile::Read(animation);
  ASSERT_TRUE(saved.IsOk()) << saved.GetProblem().Describe(animation);
  EXPECT_EQ(saved.GetValue().size(), 59U);
  const std::string text = Text(animation);
  EXPECT_NE(text.find("# sixty keyframes round the scene"), std::string::npos);
  EXPECT_NE(text.find("# shot 58"), std::string::npos);
  Key("ctrl+q"); // saved: at once
  const ZELHostTestRun run = ZELHostTestRun::Finish(child);
  EXPECT_EQ(run.Status, 0) << run.Err;
}

TEST_F(ZELCamAnimationHostWindowSession, SpacePlaysTheCameraInTheViewAndSpaceStopsIt) {
  const std::string animation = Folder / "play.keyframes";
  std::filesystem::copy_file(ZEL_EXAMPLES_DIR "/orbit.keyframes", animation);
  ZELHostTestRun::Child child =
      Launch({"--window", "--size", "640x360", "--cache-folder", "", "--animation", animation,
              "--screenshot", Folder / "shot.png"});
  MoveTo({ViewWidth / 2, ViewHeight / 2});
  Key("space");
  const auto early = Screenshot();
  Pause();
  const auto later = Screenshot();
  ASSERT_TRUE(early && later);
  EXPECT_GT(Differences(*early, *later, {0, 0}, ViewWidth, ViewHeight), 1000);
  Key("space");
  const auto stopped = Screenshot();
  Pause();
  const auto still = Screenshot();
  ASSERT_TRUE(stopped && still);
  EXPECT_EQ(Differences(*stopped, *still, {0, 0}, ViewWidth, ViewHeight), 0);
  Key("ctrl+q");
  const ZELHostTestRun run = ZELHostTestRun::Finish(child);
  EXPECT_EQ(run.Status, 0) << run.Err;
}

TEST_F(ZELCamAnimationHostWindowSession, AThumbnailUpdatedInASmallWindowHasTheSizesAspect) {
  const std::string animation = Folder / "small.keyframes";
  std::filesystem::copy_file(ZEL_EXAMPLES_DIR "/orbit.keyframes", animation);
  const std::string cache = Folder / "cache";
  ZELHostTestRun::Child child = Launch({"--window", "--verbose", "--size", "640x360",
                                        "--cache-folder", cache, "--animation", animation});
  ASSERT_TRUE(Shell("xdotool windowsize " + Window + " 640 400"));
  Pause();
  // Orbit, so that the update renders a thumbnail of its own.
  MoveTo({300, 100});
  Xdotool("mousedown 1");
  MoveTo({360, 110});
  Xdotool("mouseup 1");
  const auto place = LastPlace(ZELHostTestRun::OutSoFar(child), "Keyframe0 ");
  ASSERT_TRUE(place);
  const Pixel update = ButtonOffset("UpdateButton");
  MoveTo({place->X + place->Width / 2, place->Y + place->Height / 2});
  ClickAt({place->X + update.X, place->Y + update.Y});
  ClickAt({place->X + place->Width / 2, place->Y + place->Height / 2});
  EXPECT_TRUE(ZELHostTestRun::WaitForOut(child, "status Keyframe 0: view set", 5));
  Key("ctrl+s");
  Key("ctrl+q");
  const ZELHostTestRun run = ZELHostTestRun::Finish(child);
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Every thumbnail in the cache, the updated one among them, is --size.
  int thumbnails = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cache)) {
    if (!entry.path().string().ends_with(".animation.png")) {
      continue; // the folder's ledger of bytes
    }
    ZELPixelImage* image = nullptr;
    ASSERT_FALSE(ZELFailed(ZELPixelImage::ReadPNGFile(entry.path().c_str(), &image)))
        << entry.path();
    const auto held = ZELRefPtr<ZELPixelImage>::Adopt(image);
    EXPECT_EQ(held->GetWidth(), 640U) << entry.path();
    EXPECT_EQ(held->GetHeight(), 360U) << entry.path();
    ++thumbnails;
  }
  EXPECT_EQ(thumbnails, 7); // six keyframes and the update
}

} // namespace

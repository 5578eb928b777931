// The host program run as a person runs it, in a folder of its own: the
// picture it writes, what it reports, the cache across runs, the examples,
// and every kind of bad input, option and output path.

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"
#include "ZELHostTestRun.h"

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELCamAnimationHostMemory.h"
#include "ZELCamAnimationHostProgram.h"

#include "Cam/ZELCamViewpointPlacement.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELVisPrintSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Arguments = std::vector<std::string>;
using Rgba = std::array<std::uint8_t, 4>;

// The widgets' labels are pure blue: their ink, whole or blended, is the only
// strong blue with hardly any red or green (the scene's blue sphere has much
// more green, its shadows far less blue).
bool IsLabelInk(const Rgba& rgba) { return rgba[0] <= 40 && rgba[1] <= 40 && rgba[2] >= 160; }

// A run in `folder` whose thumbnail cache is `folder`/cache, as a person's
// default folder would be, unless the arguments name another.
ZELHostTestRun RunHost(const ZELHostTestFolder& folder, const Arguments& arguments) {
  return ZELHostTestRun::Start(ZEL_HOST_PROGRAM, arguments, folder.GetPath().string(),
                               {{"ZEL_THUMBNAIL_CACHE_DIR", folder / "cache"}});
}

// Joins the examples folder, fixed when the tests are built, with a file name; the result does not
// depend on the folder a run is started in.
std::string Example(const char* name) { return std::string(ZEL_EXAMPLES_DIR) + "/" + name; }

// A negative result means the file could not be read. That fails the test without ending it, and
// the pointer returned may then be null, so a caller that uses the pixels asserts on the picture
// first.
ZELRefPtr<ZELPixelImage> ReadPicture(const std::string& path) {
  ZELRefPtr<ZELPixelImage> picture;
  EXPECT_GE(ZELPixelImage::ReadPNGFile(path.c_str(), picture.Out()), 0) << path;
  return picture;
}

// The four bytes come in the order red, green, blue, alpha, which IsLabelInk and ModelPixels rely
// on.
Rgba PixelAt(const ZELPixelImage& image, unsigned int x, unsigned int y) {
  Rgba rgba{};
  image.GetPixel(x, y, rgba.data());
  return rgba;
}

// The names in the folder, its cache folder left out.
std::set<std::string> Entries(const ZELHostTestFolder& folder) {
  // A set, so that a comparison does not depend on the order in which the folder lists its
  // entries.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.GetPath())) {
    // RunHost puts the default cache here, so the name is expected after a run that draws. Leaving
    // it out lets the tests state exactly which other files a run may leave.
    if (entry.path().filename() != "cache") {
      names.insert(entry.path().filename().string());
    }
  }
  return names;
}

// The figures of the report's cache line. A miss stands for a thumbnail the run had to render; a
// disk hit for one found in the cache folder, which an earlier run must have left there.
struct CacheCounts {
  unsigned long MemoryHits = 0;
  unsigned long DiskHits = 0;
  unsigned long Misses = 0;
};

// Finds the cache line anywhere in the report: "Cache: 3 memory hits, 8 disk hits, 0 misses" gives
// {3, 8, 0}. A report without the line fails the test here and gives zeros, so a caller's check
// for zero may still pass, but the test as a whole does not.
CacheCounts CountsOf(const std::string& report) {
  std::smatch match;
  const std::regex line(R"(Cache: (\d+) memory hits, (\d+) disk hits, (\d+) misses)");
  EXPECT_TRUE(std::regex_search(report, match, line)) << report;
  // match is empty when the search found nothing, and the groups read below would then be empty
  // strings, on which stoul throws.
  if (match.empty()) {
    return {};
  }
  return {std::stoul(match[1]), std::stoul(match[2]), std::stoul(match[3])};
}

// A widget as the verbose report places it in the picture.
struct Placed {
  std::string Name;
  // The keyframe's frame number, from the brackets after the name. ExpectThumbnailsDiffer finds
  // the copy by it.
  int Frame = 0;
  // X and Y are the widget's top left corner in pixels of the whole picture, so they can be used
  // for PixelAt as they are.
  unsigned int X = 0;
  unsigned int Y = 0;
  unsigned int Width = 0;
  unsigned int Height = 0;
  std::string Shows; // the names of the children it shows

  // Spaces are put round both the list and the name so that only a whole name matches: "Button" is
  // not found in "UpdateButton", while the first and last names of the list are.
  [[nodiscard]] bool ShowsChild(const char* child) const {
    return Holds(" " + Shows + " ", std::string(" ") + child + " ");
  }
};

// Collects the widgets in the order the report lists them. The line "  Keyframe24 (frame 24) at
// 16,40 160 x 90: shows UpdateButton" becomes {"Keyframe24", 24, 16, 40, 160, 90, "UpdateButton"}.
// Only a --verbose run prints such lines; without them the list is empty, so callers assert its
// size before they look at the widgets.
std::vector<Placed> LayoutOf(const std::string& report) {
  std::vector<Placed> widgets;
  // The pattern starts with the newline before the line and stops short of the one after it. That
  // second newline is the first character of the next match; taking it here would skip every other
  // widget.
  const std::regex line(
      R"(\n  (Keyframe\d+) \(frame (\d+)\) at (\d+),(\d+) (\d+) x (\d+): shows ([^\n]*))");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), line);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    widgets.push_back({m[1], std::stoi(m[2]), static_cast<unsigned int>(std::stoul(m[3])),
                       static_cast<unsigned int>(std::stoul(m[4])),
                       static_cast<unsigned int>(std::stoul(m[5])),
                       static_cast<unsigned int>(std::stoul(m[6])), m[7]});
  }
  return widgets;
}

// Pixels of label ink in [x0, x1) x [y0, y1).
int LabelPixels(const ZELPixelImage& picture, unsigned int x0, unsigned int y0, unsigned int x1,
                unsigned int y1) {
  // Both upper bounds are left out, so neighbouring areas can share an edge without counting a
  // pixel twice.
  int count = 0;
  for (unsigned int y = y0; y < y1; ++y) {
    for (unsigned int x = x0; x < x1; ++x) {
      count += IsLabelInk(PixelAt(picture, x, y)) ? 1 : 0;
    }
  }
  return count;
}

// The middle of a thumbnail, clear of its label and of every action button.
std::vector<Rgba> ThumbnailMiddle(const ZELPixelImage& picture, const Placed& widget) {
  // Takes 40 rows, from 22 to 61 below the widget's top, and leaves out 22 columns on either side.
  // A widget 160 wide gives 116 x 40 = 4640 pixels. The width must be above 44 for there to be any
  // column at all.
  std::vector<Rgba> pixels;
  for (unsigned int y = widget.Y + 22; y < widget.Y + 62; ++y) {
    for (unsigned int x = widget.X + 22; x < widget.X + widget.Width - 22; ++x) {
      pixels.push_back(PixelAt(picture, x, y));
    }
  }
  return pixels;
}

// What the plain report says of the scripted session, one entry for each press. The default run
// looks for every one of them, wherever it stands, so their order here is not checked. The
// brackets round the third entry mark its two literals as one string, not two entries with a comma
// lost.
const char* const PressLines[] = {
    "keyframe 24 selected (event type 1)",
    "keyframe 24 update pressed (event type 2); waiting for the new view",
    ("keyframe 24 view set (event type 6); the keyframe takes the viewer's camera; thumbnail "
     "re-rendered"),
    "keyframe 24 swap right pressed (event type 4); cameras exchanged with keyframe 48",
    "keyframe 24 add right pressed (event type 7); copy added as keyframe 36",
    "keyframe 72 update pressed (event type 2)",
    "keyframe 144 delete pressed (event type 3); keyframe and widget removed",
};

// The library's names, which only the verbose report uses.
const char* const LibraryNames[] = {"ThumbnailSnapshot", "GetEventType", ".Click",
                                    "GetDeleteClickNotification", "SetSnapshot"};

// Runs with no argument at all, so this also holds the defaults: the picture's name, the cache
// folder, the number of keyframes and a session that is played.
TEST(ZELCamAnimationHostProgram, DefaultRunWritesTheStripAndNamesEveryPress) {
  ZELHostTestFolder folder;
  const ZELHostTestRun run = RunHost(folder, {});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // A run with nothing to warn of leaves standard error empty.
  EXPECT_EQ(run.Err, "");
  const std::string picture = folder / "keyframe-strip.png";
  EXPECT_TRUE(Holds(run.Out, "Wrote the keyframe strip to " + picture + " (")) << run.Out;
  EXPECT_TRUE(Holds(run.Out, "Thumbnail cache folder: " + folder / "cache\n")) << run.Out;
  EXPECT_TRUE(Holds(run.Out, "\nKeyframes: 8\n")) << run.Out;
  for (const char* press : PressLines) {
    EXPECT_TRUE(Holds(run.Out, press)) << press << "\n" << run.Out;
  }
  // Checked here for absence and in the second run's verbose report for presence, so a name that
  // moves from one report to the other fails one of the two tests.
  for (const char* name : LibraryNames) {
    EXPECT_FALSE(Holds(run.Out, name)) << name;
  }
  // The first run renders every thumbnail it has not seen.
  const CacheCounts counts = CountsOf(run.Out);
  // The folder is new, so its cache starts empty and nothing can come from the disk.
  EXPECT_EQ(counts.DiskHits, 0U);
  // At least eight, one for each keyframe. The session renders thumbnails again as views change,
  // so the exact number is left open.
  EXPECT_GT(counts.Misses, 7U);
  const ZELRefPtr<ZELPixelImage> image = ReadPicture(picture);
  ASSERT_TRUE(image);
  // The picture is the only thing left behind besides the cache, which Entries leaves out.
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"keyframe-strip.png"}));
}

// The two runs share the folder and so the cache, but write to different names: both pictures are
// needed for the comparison at the end.
TEST(ZELCamAnimationHostProgram, SecondRunOnTheSameCacheOnlyHitsAndDrawsTheSamePicture) {
  ZELHostTestFolder folder;
  const ZELHostTestRun first = RunHost(folder, {"--output", "first.png"});
  ASSERT_EQ(first.Status, 0) << first.Err;
  const ZELHostTestRun second = RunHost(folder, {"--output", "second.png", "--verbose"});
  ASSERT_EQ(second.Status, 0) << second.Err;
  const CacheCounts counts = CountsOf(second.Out);
  // The second run plays the same session, so each camera it shows was already rendered and stored
  // by the first.
  EXPECT_EQ(counts.Misses, 0U) << second.Out;
  EXPECT_GT(counts.DiskHits, 7U) << second.Out;
  EXPECT_TRUE(Holds(second.Out, "(0 rendered)")) << second.Out;
  // The verbose report names the library's side of every press.
  for (const char* name : LibraryNames) {
    EXPECT_TRUE(Holds(second.Out, name)) << name;
  }
  EXPECT_TRUE(Holds(second.Out, "[DeleteButton.Click from Keyframe144, GetDeleteClickNotification, "
                                "GetEventType 3]"))
      << second.Out;
  // Thumbnails read back from the disk are the pixels rendered the first time.
  const ZELRefPtr<ZELPixelImage> a = ReadPicture(folder / "first.png");
  const ZELRefPtr<ZELPixelImage> b = ReadPicture(folder / "second.png");
  ASSERT_TRUE(a && b);
  // Must come before the comparison: std::equal with three iterators reads as many bytes of b as a
  // has, and would run past the end of a smaller picture.
  ASSERT_EQ(a->GetByteSize(), b->GetByteSize());
  EXPECT_TRUE(std::equal(a->GetPixels(), a->GetPixels() + a->GetByteSize(), b->GetPixels()));
}

namespace {

// The picture is the laid-out dialog with the same margin all round.
void ExpectMarginAllRound(const ZELPixelImage& picture, const std::vector<Placed>& widgets,
                          const std::string& out) {
  // Each bound starts at the far side, so the first widget replaces all four. An empty list would
  // leave them there and measure nothing, which is why the caller asserts the number of widgets
  // first.
  unsigned int left = picture.GetWidth();
  unsigned int top = picture.GetHeight();
  unsigned int right = 0;
  unsigned int bottom = 0;
  for (const Placed& widget : widgets) {
    EXPECT_GE(widget.Width, 160U);
    EXPECT_GE(widget.Height, 90U);
    left = std::min(left, widget.X);
    top = std::min(top, widget.Y);
    right = std::max(right, widget.X + widget.Width);
    bottom = std::max(bottom, widget.Y + widget.Height);
  }
  // What is left to the right of the last column must equal the left margin: with the leftmost
  // widget at 16 and the rightmost ending at 664, the picture must be 680 wide.
  EXPECT_EQ(picture.GetWidth(), right + left) << out;
  // The bottom margin is compared with the left one, not with top: the title row stands above the
  // first widget, so top is more than a margin.
  EXPECT_EQ(picture.GetHeight(), bottom + left) << out;
  EXPECT_GT(top, left) << "the title row comes first";
}

// Each frame number is drawn in the middle of its thumbnail's bottom edge,
// the waiting title across its middle, and no label elsewhere. Where the
// update button shows, it covers the number.
void ExpectLabelsInPlace(const ZELPixelImage& picture, const std::vector<Placed>& widgets) {
  // Counts the widgets that wait for a new view; they show a title in place of the thumbnail and
  // its number.
  int waiting = 0;
  for (const Placed& widget : widgets) {
    const unsigned int x = widget.X;
    const unsigned int y = widget.Y;
    const unsigned int centre = x + widget.Width / 2;
    if (widget.ShowsChild("SetViewSquare")) {
      ++waiting;
      // The title is looked for in 18 rows, from 36 to 53 below the widget's top, 8 pixels in from
      // either side. More than 20 pixels of ink are asked for, so a few stray blue ones do not
      // pass as text.
      EXPECT_GT(LabelPixels(picture, x + 8, y + 36, x + widget.Width - 8, y + 54), 20)
          << widget.Name;
      continue;
    }
    if (widget.ShowsChild("UpdateButton")) {
      continue;
    }
    // The frame number lies within the lowest 24 rows. The same line divides the two checks below:
    // ink must be found under it, within 30 pixels of the centre, and none at all above it over
    // the widget's full width.
    const unsigned int labelTop = y + widget.Height - 24;
    EXPECT_GT(LabelPixels(picture, centre - 30, labelTop, centre + 30, y + widget.Height), 8)
        << widget.Name;
    EXPECT_EQ(LabelPixels(picture, x, y, x + widget.Width, labelTop), 0) << widget.Name;
  }
  // The press lines report an update pressed on keyframe 72 with no view set after it, so one
  // widget, and no more, is still waiting when the picture is drawn.
  EXPECT_EQ(waiting, 1);
}

// Thumbnails of different keyframes differ; the copy shows its original.
void ExpectThumbnailsDiffer(const ZELPixelImage& picture, const std::vector<Placed>& widgets) {
  // Compares each pair once, since j starts after i: eight widgets make 28 pairs, less those
  // skipped below.
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    for (std::size_t j = i + 1; j < widgets.size(); ++j) {
      // Relies on the report listing keyframe 24 before its copy at 36; in the other order the
      // pair would be compared and found equal.
      const bool copy = widgets[i].Frame == 24 && widgets[j].Frame == 36;
      if (copy || widgets[i].ShowsChild("SetViewSquare") ||
          widgets[j].ShowsChild("SetViewSquare")) {
        continue;
      }
      // Compares whole lists of pixels, so one pixel of difference is enough, and so is a
      // different width.
      EXPECT_NE(ThumbnailMiddle(picture, widgets[i]), ThumbnailMiddle(picture, widgets[j]))
          << widgets[i].Name << " and " << widgets[j].Name;
    }
  }
}

} // namespace

TEST(ZELCamAnimationHostProgram, PictureShowsEveryWidgetWhereTheLayoutPutsIt) {
  ZELHostTestFolder folder;
  const ZELHostTestRun run = RunHost(folder, {"--verbose"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const ZELRefPtr<ZELPixelImage> picture = ReadPicture(folder / "keyframe-strip.png");
  ASSERT_TRUE(picture);
  const std::vector<Placed> widgets = LayoutOf(run.Out);
  // The session adds keyframe 36 and deletes 144, so the built-in animation's eight keyframes are
  // eight again at the end. The three checks below need a list that is not empty, hence the
  // assertion.
  ASSERT_EQ(widgets.size(), 8U) << run.Out;
  ExpectMarginAllRound(*picture, widgets, run.Out);
  ExpectLabelsInPlace(*picture, widgets);
  ExpectThumbnailsDiffer(*picture, widgets);
  // The comparison of thumbnails skips frames 24 and 36 on the word of their numbers alone. This
  // line makes sure that 36 really was made as a copy.
  EXPECT_TRUE(Holds(run.Out, "copy added as keyframe 36")) << "the copy the check above spares";
}

// One example command and two pieces of the report that prove its files were used.
struct ExampleRow {
  const char* Name;
  // Must not hold --size or --output: the test adds both, and an option given twice is refused.
  Arguments Options;
  // With its newlines the text has to be a whole line of the report, so "Keyframes: 6" cannot pass
  // for a part of "Keyframes: 60".
  const char* Keyframes;
  const char* Scene;
};

class Examples : public testing::TestWithParam<ExampleRow> {};

TEST_P(Examples, Render) {
  ZELHostTestFolder folder;
  Arguments arguments = GetParam().Options;
  // Small thumbnails keep the examples quick, and a name for the picture shows that --output works
  // beside each row's options.
  arguments.insert(arguments.end(), {"--size", "320x180", "--output", "strip.png"});
  const ZELHostTestRun run = RunHost(folder, arguments);
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The examples must not only render but do so without a single warning.
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(Holds(run.Out, GetParam().Keyframes)) << run.Out;
  EXPECT_TRUE(Holds(run.Out, GetParam().Scene)) << run.Out;
  EXPECT_TRUE(ReadPicture(folder / "strip.png"));
}

// The keyframe count tells which animation ran: orbit.keyframes has 6, the built-in one 8. The
// camera in courtyard.gltf has 8 as well, so that row looks for the camera's name instead, which
// the built-in animation could not give.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostProgram, Examples,
    testing::Values(ExampleRow{"Animation",
                               {"--animation", Example("orbit.keyframes"), "--no-session"},
                               "\nKeyframes: 6\n",
                               "Scene: built-in."},
                    ExampleRow{"Scene",
                               {"--scene", Example("lighthouse.obj")},
                               "\nKeyframes: 8\n",
                               "lighthouse.obj, 114 triangles"},
                    ExampleRow{"Both",
                               {"--animation", Example("orbit.keyframes"), "--scene",
                                Example("lighthouse.obj"), "--columns", "3"},
                               "\nKeyframes: 6\n",
                               "lighthouse.obj, 114 triangles"},
                    ExampleRow{"GltfSceneWithItsCameraAnimation",
                               {"--scene", Example("courtyard.gltf")},
                               "camera 'Camera', 8 keyframes",
                               "courtyard.gltf, 102 triangles"},
                    ExampleRow{"TexturedObjScene",
                               {"--scene", Example("crate.obj")},
                               "\nKeyframes: 8\n",
                               "crate.obj, 24 triangles"}),
    ZELHostRowName());

// Both runs use the same cache, size and default animation and differ in the scene alone.
TEST(ZELCamAnimationHostProgram, AnotherSceneGetsThumbnailsOfItsOwn) {
  ZELHostTestFolder folder;
  const Arguments small = {"--size", "320x180", "--no-session"};
  // Fills the cache with the built-in scene's thumbnails; without them the check for no disk hits
  // below would hold for any program.
  ASSERT_EQ(RunHost(folder, small).Status, 0);
  Arguments lighthouse = small;
  lighthouse.insert(lighthouse.end(), {"--scene", Example("lighthouse.obj")});
  const ZELHostTestRun run = RunHost(folder, lighthouse);
  ASSERT_EQ(run.Status, 0) << run.Err;
  const CacheCounts counts = CountsOf(run.Out);
  EXPECT_EQ(counts.DiskHits, 0U) << run.Out;
  // Exactly one for each keyframe, as no session is played that would ask for more.
  EXPECT_EQ(counts.Misses, 8U) << run.Out;
}

// Tetrahedra in one material, for the scenes the tests write. All three have
// one bounding box, so the built-in animation gives them the same cameras:
// only the scene's identity keeps their thumbnails apart.
constexpr const char* Tetrahedron = "mtllib paint.mtl\n"
                                    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                    "usemtl red\n"
                                    "f 1 2 3\nf 1 3 4\nf 1 4 2\n";
// Differs from Tetrahedron in one digit, the third vertex's z. The length of the file and the
// bounding box stay as they were, so neither can give the change away.
constexpr const char* MovedCorner = "mtllib paint.mtl\n"
                                    "v 0 0 0\nv 1 0 0\nv 0 1 1\nv 0 0 1\n"
                                    "usemtl red\n"
                                    "f 1 2 3\nf 1 3 4\nf 1 4 2\n";
// The same vertices with a fourth face, 2 4 3, that closes the open side.
constexpr const char* ClosedTetrahedron = "mtllib paint.mtl\n"
                                          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                          "usemtl red\n"
                                          "f 1 2 3\nf 1 3 4\nf 1 4 2\nf 2 4 3\n";
// Defines the material "red" that the three scenes name, so a run of them does not fall back to
// the colours of their objects.
constexpr const char* RedPaint = "newmtl red\nKd 0.8 0.1 0.1\n";
// One digit from RedPaint and just as long, so only the bytes themselves show that the library was
// edited.
constexpr const char* RedderPaint = "newmtl red\nKd 0.9 0.1 0.1\n";

// A small run of the scene at `path`, or of the built-in one.
Arguments SmallRun(const std::string& scene, const char* size = "64x36") {
  // Leaves --output out, so a caller can add it without giving it twice. Without it the run writes
  // to the default name.
  Arguments arguments = {"--size", size, "--no-session"};
  if (!scene.empty()) {
    arguments.insert(arguments.end(), {"--scene", scene});
  }
  return arguments;
}

// The scene file `name` with its material library in `folder`/`subfolder`.
std::string WriteScene(const ZELHostTestFolder& folder, const std::string& subfolder,
                       const char* obj, const char* material) {
  // A folder that already exists is left as it is, so a second call for the same subfolder
  // rewrites the scene in place. EditedScene edits its scene this way, under an unchanged path.
  fs::create_directories(folder.GetPath() / subfolder);
  folder.Write(subfolder + "/paint.mtl", material);
  // The scene names its library as plain "paint.mtl", so the two files have to lie in the same
  // folder. The path of the scene is returned, ready for --scene.
  return folder.Write(subfolder + "/scene.obj", obj);
}

// The two scenes share the file name, the bounding box and therefore the cameras. A cache that
// told scenes apart by name or by camera would show the first scene's thumbnails for the second.
TEST(ZELCamAnimationHostProgram, SceneOfTheSameNameInAnotherFolderGetsThumbnailsOfItsOwn) {
  ZELHostTestFolder folder;
  const std::string a = WriteScene(folder, "a", Tetrahedron, RedPaint);
  const std::string b = WriteScene(folder, "b", ClosedTetrahedron, RedPaint);
  const ZELHostTestRun first = RunHost(folder, SmallRun(a));
  ASSERT_EQ(first.Status, 0) << first.Err;
  const ZELHostTestRun other = RunHost(folder, SmallRun(b));
  ASSERT_EQ(other.Status, 0) << other.Err;
  EXPECT_EQ(CountsOf(other.Out).DiskHits, 0U) << other.Out;
  // As many misses as the first run had: nothing was borrowed, and nothing more was rendered than
  // a run of this kind needs.
  EXPECT_EQ(CountsOf(other.Out).Misses, CountsOf(first.Out).Misses) << other.Out;
  // The first scene's thumbnails are still its own.
  const ZELHostTestRun again = RunHost(folder, SmallRun(a));
  ASSERT_EQ(again.Status, 0) << again.Err;
  // The second scene's thumbnails were stored beside the first's, not in their place, so this
  // third run finds all of its own.
  EXPECT_EQ(CountsOf(again.Out).Misses, 0U) << again.Out;
}

// One way the scene's files may look on the second run. The first run always has Tetrahedron with
// RedPaint.
struct EditRow {
  const char* Name;
  const char* Obj; // what the scene holds on the second run
  const char* Material;
  bool ReadBack; // the second run finds every thumbnail of the first
};

class EditedScene : public testing::TestWithParam<EditRow> {};

// Runs a scene, writes its two files again under the same names and runs it once more. The
// Unchanged row writes identical bytes, so a newer time on the files alone must not cost the run
// its cache.
TEST_P(EditedScene, IsReadBackOnlyWhileNoByteChanged) {
  const EditRow& row = GetParam();
  ZELHostTestFolder folder;
  const std::string scene = WriteScene(folder, "scenes", Tetrahedron, RedPaint);
  const ZELHostTestRun first = RunHost(folder, SmallRun(scene));
  ASSERT_EQ(first.Status, 0) << first.Err;
  // If the first run missed nothing, the comparisons with its count below would hold with zero on
  // both sides and prove nothing.
  ASSERT_GT(CountsOf(first.Out).Misses, 0U) << first.Out;
  (void)WriteScene(folder, "scenes", row.Obj, row.Material);
  const ZELHostTestRun second = RunHost(folder, SmallRun(scene));
  ASSERT_EQ(second.Status, 0) << second.Err;
  const CacheCounts counts = CountsOf(second.Out);
  if (row.ReadBack) {
    EXPECT_EQ(counts.Misses, 0U) << second.Out;
    // Each thumbnail rendered by the first run is found on the disk by the second, no more and no
    // fewer.
    EXPECT_EQ(counts.DiskHits, CountsOf(first.Out).Misses) << second.Out;
    EXPECT_TRUE(Holds(second.Out, "(0 rendered")) << second.Out;
  } else {
    // A changed scene must not take over even one old thumbnail: all are rendered again, as many
    // as in the first run.
    EXPECT_EQ(counts.DiskHits, 0U) << second.Out;
    EXPECT_EQ(counts.Misses, CountsOf(first.Out).Misses) << second.Out;
  }
}

// Each changed row edits one of the two files and keeps the other. The material row shows that the
// library's bytes count towards a thumbnail's identity although the scene file that names it stays
// the same.
INSTANTIATE_TEST_SUITE_P(ZELCamAnimationHostProgram, EditedScene,
                         testing::Values(EditRow{"Unchanged", Tetrahedron, RedPaint, true},
                                         EditRow{"ObjByteChanged", MovedCorner, RedPaint, false},
                                         EditRow{"MaterialByteChanged", Tetrahedron, RedderPaint,
                                                 false}),
                         ZELHostRowName());

// Both sizes are 16:9 and show the same scene from the same cameras, so nothing but the size
// itself can keep their thumbnails apart.
TEST(ZELCamAnimationHostProgram, TwoSizesNeverShareAThumbnail) {
  ZELHostTestFolder folder;
  Arguments small = SmallRun({}, "64x36");
  // Added last on purpose: the third run changes the picture's name through small.back(), which
  // has to be the value of --output.
  small.insert(small.end(), {"--output", "small.png"});
  Arguments larger = SmallRun({}, "96x54");
  larger.insert(larger.end(), {"--output", "larger.png"});
  const ZELHostTestRun first = RunHost(folder, small);
  ASSERT_EQ(first.Status, 0) << first.Err;
  const ZELHostTestRun other = RunHost(folder, larger);
  ASSERT_EQ(other.Status, 0) << other.Err;
  EXPECT_EQ(CountsOf(other.Out).DiskHits, 0U) << other.Out;
  EXPECT_EQ(CountsOf(other.Out).Misses, CountsOf(first.Out).Misses) << other.Out;
  // Back at the first size: its own thumbnails, read back, draw its picture again.
  small.back() = "small-again.png";
  const ZELHostTestRun again = RunHost(folder, small);
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(CountsOf(again.Out).Misses, 0U) << again.Out;
  const ZELRefPtr<ZELPixelImage> a = ReadPicture(folder / "small.png");
  const ZELRefPtr<ZELPixelImage> b = ReadPicture(folder / "small-again.png");
  ASSERT_TRUE(a && b);
  // Guards std::equal, which takes its length from the first picture alone.
  ASSERT_EQ(a->GetByteSize(), b->GetByteSize());
  EXPECT_TRUE(std::equal(a->GetPixels(), a->GetPixels() + a->GetByteSize(), b->GetPixels()));
}

// One bad command line, with the file it reads if it needs one, and what the program has to say
// about it.
struct BadRow {
  const char* Name;
  Arguments Options;
  // When this is null no file is written and FileText is not looked at. Options names the file by
  // the same relative name, as the program runs in the test's folder.
  const char* FileName; // an input file written first, or null
  const char* FileText;
  // Only a part of what standard error must hold. For a bad file it starts with the file and line
  // number, so the place is checked along with the reason.
  const char* Message;
};

class BadInput : public testing::TestWithParam<BadRow> {};

// Status 2 is for input and options that cannot be used; an output that cannot be written gives 1,
// as UnwritableOutput checks.
TEST_P(BadInput, IsToldWithStatus2AndLeavesNoPicture) {
  ZELHostTestFolder folder;
  const BadRow& row = GetParam();
  // Holds what the folder contained before the run. Comparing it afterwards shows that no picture
  // and no half-written file was left.
  std::set<std::string> before;
  if (row.FileName != nullptr) {
    folder.Write(row.FileName, row.FileText);
    before.insert(row.FileName);
  }
  const ZELHostTestRun run = RunHost(folder, row.Options);
  EXPECT_EQ(run.Status, 2) << run.Err;
  EXPECT_TRUE(Holds(run.Err, row.Message)) << run.Err;
  // The complaint goes to standard error alone, so someone who redirects the output does not find
  // it mixed in.
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(Entries(folder), before);
}

#define ZEL_CAMERA "Matrix=1 0 0 0 1 0 0 0 1 0 0 -10"

// Some figures are chosen to look valid after an overflow: 4294967297 is 2^32 + 1 and would wrap
// to 1 in 32 bits, and 18446744073709551616 is 2^64 and would wrap to 0 in 64. In
// MatrixBeyondTheTolerance the second axis has length 0.99; its square, 0.9801, is 0.0199 short of
// 1, which the message rounds to 0.02. The mirror row turns one axis round, which no rotation can
// do.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostProgram, BadInput,
    testing::Values(
        BadRow{"PropertyInTheWrongCase",
               {"--animation", "a.keyframes"},
               "a.keyframes",
               "Frame=0\n" ZEL_CAMERA "\nfocal=2\n",
               "a.keyframes:3: unknown property 'focal=' (did you mean Focal=?)"},
        BadRow{"MalformedNumber",
               {"--animation", "a.keyframes"},
               "a.keyframes",
               "Frame=0 " ZEL_CAMERA "\nFocal=3abc\n",
               "a.keyframes:2: Focal= '3abc' is not a number"},
        BadRow{"MissingNumber",
               {"--animation", "a.keyframes"},
               "a.keyframes",
               "Frame=0 " ZEL_CAMERA " Focal=\n",
               "a.keyframes:1: Focal= has no value"},
        BadRow{"MatrixOfElevenValues",
               {"--animation", "a.keyframes"},
               "a.keyframes",
               "Frame=0\nMatrix=1 0 0 0 1 0 0 0 1 0 0\n",
               "a.keyframes:2: Matrix= takes 12 values, found 11"},
        BadRow{"NonFiniteViewAngle",
               {"--animation", "a.keyframes"},
               "a.keyframes",
               "Frame=0 " ZEL_CAMERA "\n\nViewAngle=nan\n",
               "a.keyframes:3: ViewAngle= 'nan' is not a finite"},
        BadRow{"JunkBytes",
               {"--animation", "a.keyframes"},
               "a.keyframes",
               "Frame=0 " ZEL_CAMERA "\n\x89PNG\x1a\n",
               "a.keyframes:2: junk"},
        BadRow{"EmptyAnimation",
               {"--animation", "a.keyframes"},
               "a.keyframes",
               "",
               "a.keyframes:1: no keyframe"},
        BadRow{"FrameWithAFraction",
               {"--animation", "a.keyframes"},
               "a.keyframes",
               "Frame=2.9 " ZEL_CAMERA "\n",
               "a.keyframes:1: Frame= '2.9' is not a whole number"},
        BadRow{"MissingAnimation",
               {"--animation", "none.keyframes"},
               nullptr,
               nullptr,
               "none.keyframes: cannot be read: No such file or directory"},
        BadRow{"MalformedScene",
               {"--scene", "s.obj"},
               "s.obj",
               "v 0 0 0\nv 1 x 0\n",
               "s.obj:2: the vertex's 'x' is not a number"},
        BadRow{"SceneWithoutFaces", {"--scene", "s.obj"}, "s.obj", "v 0 0 0\n", "s.obj:1: no face"},
        BadRow{
            "MissingScene", {"--scene", "none.obj"}, nullptr, nullptr, "none.obj: cannot be read"},
        BadRow{"SizeOfZero", {"--size", "0x0"}, nullptr, nullptr, "--size: the width of '0x0'"},
        BadRow{"SizeOfLetters", {"--size", "abc"}, nullptr, nullptr, "--size: 'abc' is not a size"},
        BadRow{"SizeWithLettersAfterDigits",
               {"--size", "3abcx2"},
               nullptr,
               nullptr,
               "'3abc' is not a whole number"},
        BadRow{"SizeWithAFraction",
               {"--size", "320x2.9"},
               nullptr,
               nullptr,
               "'2.9' is not a whole number"},
        BadRow{"SizeWrappingAround", {"--size", "4294967297x10"}, nullptr, nullptr, "out of range"},
        BadRow{"ColumnsWithLetters",
               {"--columns", "3abc"},
               nullptr,
               nullptr,
               "--columns: '3abc' is not a whole number from 1 to 64"},
        BadRow{"ColumnsWrappingAround",
               {"--columns", "4294967297"},
               nullptr,
               nullptr,
               "--columns: '4294967297' is out of range"},
        BadRow{"CacheLimitWithAFraction",
               {"--cache-limit", "1.5G"},
               nullptr,
               nullptr,
               "--cache-limit: '1.5G' is not a byte count"},
        BadRow{"CacheLimitWithAnUnknownUnit",
               {"--cache-limit", "2T"},
               nullptr,
               nullptr,
               "--cache-limit: '2T' is not a byte count"},
        BadRow{"CacheLimitWrappingAround",
               {"--cache-limit", "18446744073709551616"},
               nullptr,
               nullptr,
               "--cache-limit: '18446744073709551616' is out of range"},
        BadRow{"QuietAndVerbose",
               {"--quiet", "--verbose"},
               nullptr,
               nullptr,
               "--quiet excludes --verbose"},
        BadRow{"UnknownOption", {"--keyframes", "4"}, nullptr, nullptr, "--keyframes"},
        BadRow{"OptionWithoutItsValue", {"--output"}, nullptr, nullptr, "--output"},
        BadRow{"RepeatedOption",
               {"--size", "64x36", "--size=32x18"},
               nullptr,
               nullptr,
               "--size is given more than once; give it once"},
        BadRow{"MirrorMatrix",
               {"--animation", "a.keyframes"},
               "a.keyframes",
               "Frame=0\nMatrix=1 0 0 0 1 0 0 0 -1 0 0 -10\n",
               "a.keyframes:2: Matrix= is a mirror"},
        BadRow{"MatrixBeyondTheTolerance",
               {"--animation", "a.keyframes"},
               "a.keyframes",
               "Frame=0\nMatrix=1 0 0 0 0.99 0 0 0 1 0 0 -10\n",
               "within 0.001; the largest error is 0.02"},
        BadRow{"MemoryLimitInLetters",
               {"--memory-limit", "lots"},
               nullptr,
               nullptr,
               "--memory-limit: 'lots' is not a byte count"},
        BadRow{"Utf16Scene",
               {"--scene", "s.obj"},
               "s.obj",
               "\xFF\xFEv\0",
               "s.obj:1: is little-endian UTF-16"},
        BadRow{"CameraWithoutAGltfFile",
               {"--camera", "Shot"},
               nullptr,
               nullptr,
               "--camera: only a glTF file (--animation, or --scene without it) has cameras"},
        BadRow{"FramesPerSecondOfNone",
               {"--fps", "0"},
               nullptr,
               nullptr,
               "--fps: '0' is out of range"},
        BadRow{"OrthographicCamera",
               {"--animation", ZEL_GLTF_DIR "/shot.gltf", "--camera", "Plan"},
               nullptr,
               nullptr,
               "shot.gltf: /cameras/2: the camera 'Plan' is orthographic"},
        BadRow{"GltfSceneOutsideItsFolder",
               {"--scene", ZEL_GLTF_DIR "/broken/buffer-above-the-folder.gltf"},
               nullptr,
               nullptr,
               "the file '../tower.bin' that the scene names is not read"},
        BadRow{"SceneBeyondTheMemoryLimit",
               {"--scene", ZEL_GLTF_DIR "/tower.glb", "--memory-limit", "32M"},
               nullptr,
               nullptr,
               "tower.glb: the scene needs more than 0 bytes"}),
    ZELHostRowName());

#undef ZEL_CAMERA

// A glTF scene with an animated camera is its own animation: its key times
// are the strip's frames, its camera the title's animation.
TEST(ZELCamAnimationHostProgram, GltfSceneWithAnAnimatedCameraShowsItsAnimation) {
  // No --animation is given, so the keyframes can only come from the scene file itself.
  ZELHostTestFolder folder;
  const ZELHostTestRun run =
      RunHost(folder, {"--scene", ZEL_GLTF_DIR "/shot.glb", "--no-session", "--verbose"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(Holds(run.Out, "Animation: " ZEL_GLTF_DIR "/shot.glb, camera 'Shot', 5 keyframes"))
      << run.Out;
  // Five key times, twelve frames apart, one for each of the five keyframes the line above
  // announces.
  for (const char* frame : {"frame 0", "frame 12", "frame 24", "frame 36", "frame 48"}) {
    EXPECT_TRUE(Holds(run.Out, frame)) << frame << "\n" << run.Out;
  }
}

// The window's Ctrl+S writes a glTF camera's animation beside the glTF
// file, never into it; a keyframes file is saved where it was read.
TEST(ZELCamAnimationHostProgram, AnimationOfAGltfFileIsSavedBesideIt) {
  // Calls the function directly, without a run, since it only works on the path's text. The folder
  // is kept, the ending is recognised in capitals too, and an empty path stays empty instead of
  // becoming a bare ".keyframes".
  EXPECT_EQ(ZELCamAnimationHostProgram::SavePath("shots/crane.glb"), "shots/crane.keyframes");
  EXPECT_EQ(ZELCamAnimationHostProgram::SavePath("Yard.GLTF"), "Yard.keyframes");
  EXPECT_EQ(ZELCamAnimationHostProgram::SavePath("orbit.keyframes"), "orbit.keyframes");
  EXPECT_EQ(ZELCamAnimationHostProgram::SavePath(""), "");
}

// An output path that cannot be written and the words in which the program must say why.
struct UnwritableRow {
  const char* Name;
  const char* Output;
  // Follows directly after "cannot be written: " in the message, so it has to be the beginning of
  // the reason, not any part of it.
  const char* Reason;
  bool NeedsPermissions; // root writes into read-only folders
};

class UnwritableOutput : public testing::TestWithParam<UnwritableRow> {};

// The command line is sound and only the output is at fault, hence status 1 where bad input gives
// 2.
TEST_P(UnwritableOutput, IsToldWithStatus1) {
  const UnwritableRow& row = GetParam();
  // Root may write into a folder whatever its permissions say, so the run would succeed and the
  // row would fail for no fault of the program.
  if (row.NeedsPermissions && ::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not hold for root";
  }
  ZELHostTestFolder folder;
  folder.Write("file.txt", "");
  fs::create_directory(folder / "read-only");
  // Read and execute stay, so the check at the end can still list the folder; without write
  // permission no entry can be made in it.
  fs::permissions(folder / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
  const ZELHostTestRun run = RunHost(folder, {"--output", row.Output, "--size", "64x36"});
  EXPECT_EQ(run.Status, 1) << run.Err;
  // The path is expected as it was given on the command line, relative, and not as a full path.
  EXPECT_TRUE(Holds(run.Err, std::string(row.Output) + ": cannot be written: " + row.Reason))
      << run.Err;
  // Neither the picture nor a temporary file may be left beside the two entries made above.
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"file.txt", "read-only"}));
  EXPECT_TRUE(fs::is_empty(folder / "read-only"));
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostProgram, UnwritableOutput,
    testing::Values(
        UnwritableRow{"MissingFolder", "nowhere/strip.png", "No such file", false},
        UnwritableRow{"PathThroughAFile", "file.txt/strip.png", "Not a directory", false},
        UnwritableRow{"AFolder", "read-only", "it is a folder", false},
        UnwritableRow{"ReadOnlyFolder", "read-only/strip.png", "Permission denied", true}),
    ZELHostRowName());

// A cache only saves work, so one that cannot be used costs a warning and not the run: status 0
// and a picture, with the thumbnails held in memory.
TEST(ZELCamAnimationHostProgram, UnusableCacheFolderIsToldOnceAndTheRunGoesOnInMemory) {
  ZELHostTestFolder folder;
  // The cache folder asked for below lies "inside" this regular file, so it cannot be created,
  // whoever runs the test.
  folder.Write("file.txt", "");
  const ZELHostTestRun run =
      RunHost(folder, {"--cache-folder", "file.txt/cache", "--size", "64x36", "--no-session"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string said = "the cache folder " + folder / "file.txt/cache" + " cannot be used";
  ASSERT_TRUE(Holds(run.Err, said)) << run.Err;
  // The first and the last place where the text is found are the same only if it occurs once.
  EXPECT_EQ(run.Err.find(said), run.Err.rfind(said)) << "said once";
  EXPECT_TRUE(Holds(run.Out, "Thumbnail cache: in memory only.")) << run.Out;
  EXPECT_FALSE(Holds(run.Out, "file.txt")) << "only a folder in use is printed";
}

// --cache-folder wins over the folder that RunHost names in the environment, and the report prints
// it as a full path.
TEST(ZELCamAnimationHostProgram, RelativeCacheFolderIsTakenFromTheCurrentFolder) {
  ZELHostTestFolder folder;
  const Arguments arguments = {"--cache-folder", "thumbs", "--size", "64x36", "--no-session"};
  ASSERT_EQ(RunHost(folder, arguments).Status, 0);
  const ZELHostTestRun again = RunHost(folder, arguments);
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_TRUE(Holds(again.Out, "Thumbnail cache folder: " + folder / "thumbs\n")) << again.Out;
  // The second run finds everything the first one stored, so both took "thumbs" to mean the same
  // folder on the disk.
  EXPECT_EQ(CountsOf(again.Out).Misses, 0U) << again.Out;
}

// A new option has to be added to this list by hand; the test cannot tell that one is missing from
// it.
TEST(ZELCamAnimationHostProgram, HelpExplainsEveryOption) {
  ZELHostTestFolder folder;
  const ZELHostTestRun run = RunHost(folder, {"--help"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  for (const char* option : {"--animation FILE", "--scene FILE", "--size WxH", "--cache-folder DIR",
                             "--cache-limit SIZE", "--output FILE", "--columns N", "--no-session",
                             "--quiet", "--verbose", "--memory-limit SIZE", "--camera NAME",
                             "--fps N", "glTF", "Frame=N", "Exit status"}) {
    EXPECT_TRUE(Holds(run.Out, option)) << option;
  }
  // Asking for help draws nothing, so not even the default picture appears.
  EXPECT_TRUE(Entries(folder).empty());
}

TEST(ZELCamAnimationHostProgram, HelpStatesTheLimitsTheReadersHoldTo) {
  ZELHostTestFolder folder;
  const ZELHostTestRun run = RunHost(folder, {"--help"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Built from the constants the program itself uses, so a limit that is changed without its help
  // text, or the other way round, fails here.
  const std::string keyframes =
      "1 to " + std::to_string(ZELCamAnimationHostAnimationFile::MaxKeyframes) + " keyframes";
  const std::string pixels = std::to_string(ZELVisPrintSupport::MaxPictureArea) + " pixels";
  for (const std::string& limit : {keyframes, pixels, std::string("--memory-limit, in which"),
                                   std::string("128 plus the signal")}) {
    EXPECT_TRUE(Holds(run.Out, limit)) << limit << "\n" << run.Out;
  }
}

TEST(ZELCamAnimationHostProgram, HelpLaysOutEveryOptionOnItsOwnLine) {
  ZELHostTestFolder folder;
  const ZELHostTestRun run = RunHost(folder, {"--help"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_FALSE(Holds(run.Out, "Excludes")) << run.Out;
  EXPECT_TRUE(Holds(run.Out, "LookFrom=")) << run.Out;
  EXPECT_TRUE(Holds(run.Out, "the world is z-up")) << run.Out;
  // Calling back() on an empty string is undefined, so the test has to stop here if nothing was
  // printed.
  ASSERT_FALSE(run.Out.empty());
  EXPECT_EQ(run.Out.back(), '\n');
}

// The absence of presses is told in a sentence of its own, not as a count of zero.
TEST(ZELCamAnimationHostProgram, RunWithoutSessionSaysItReceivedNoPress) {
  ZELHostTestFolder folder;
  const ZELHostTestRun run = RunHost(folder, {"--no-session", "--size", "64x36"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(Holds(run.Out, "The dialog received no press.\n")) << run.Out;
  EXPECT_FALSE(Holds(run.Out, "0 presses")) << run.Out;
}

// The picture of one animation file in a folder of its own, at 160 x 90,
// without the session or a cache.
ZELRefPtr<ZELPixelImage> StripOf(const std::string& keyframes, const Arguments& more = {}) {
  // Each call has its own folder, so one strip cannot overwrite another. The picture is read into
  // memory before the folder goes out of scope.
  ZELHostTestFolder folder;
  folder.Write("a.keyframes", keyframes);
  Arguments arguments = {
      "--animation", "a.keyframes", "--no-session", "--size", "160x90", "--cache-folder", "",
      "--output",    "strip.png"};
  // These come after the fixed options and must not repeat one of them, as a repeated option is
  // refused.
  arguments.insert(arguments.end(), more.begin(), more.end());
  const ZELHostTestRun run = RunHost(folder, arguments);
  EXPECT_EQ(run.Status, 0) << run.Err;
  // A failed run gives a null pointer, so that no attempt is made to read a picture that was not
  // written; callers assert on the result.
  return run.Status == 0 ? ReadPicture(folder / "strip.png") : ZELRefPtr<ZELPixelImage>();
}

// The sizes are compared first and end the test when they differ, since std::equal would otherwise
// read past the end of a smaller b.
bool SamePixels(const ZELPixelImage& a, const ZELPixelImage& b) {
  return a.GetByteSize() == b.GetByteSize() &&
         std::equal(a.GetPixels(), a.GetPixels() + a.GetByteSize(), b.GetPixels());
}

// Writes the values as a keyframes file takes them. Seventeen significant digits bring every
// finite double back exactly, so the matrix read from the file is the one computed here and
// rounding cannot alter a pixel. The longest such number takes 24 characters, which fits the
// buffer with its space and closing zero.
std::string MatrixText(const std::array<double, 12>& matrix) {
  std::string text = "Matrix=";
  for (const double value : matrix) {
    char number[40];
    (void)std::snprintf(number, sizeof number, " %.17g", value);
    text += number;
  }
  return text;
}

// Draws one animation twice, by viewpoint and by matrix. The first keyframe leaves Up= out and the
// second gives it as 0 0 1, while both matrices are built with z up, so the test also holds that z
// is the default.
TEST(ZELCamAnimationHostProgram, LookFromLookAtDrawsThePictureOfTheSameMatrix) {
  const ZELMathPoint from(7, -6, 3);
  const ZELMathPoint at(0, 1, 1);
  const auto matrix = ZELCamViewpointPlacement::LookAt(from, at, ZELMathDirection(0, 0, 1));
  const auto looking = StripOf("Frame=0 LookFrom=7 -6 3 LookAt=0 1 1 ViewAngle=40\n"
                               "Frame=10 LookFrom=-8 2 5 LookAt=0 1 1 Up=0 0 1\n");
  const auto matrices = StripOf("Frame=0 " + MatrixText(matrix) + " ViewAngle=40\nFrame=10 " +
                                MatrixText(ZELCamViewpointPlacement::LookAt(
                                    ZELMathPoint(-8, 2, 5), at, ZELMathDirection(0, 0, 1))) +
                                "\n");
  ASSERT_TRUE(looking && matrices);
  EXPECT_TRUE(SamePixels(*looking, *matrices));
  // A camera that looks elsewhere draws another picture: the comparison sees cameras.
  const auto elsewhere = StripOf("Frame=0 LookFrom=7 -6 3 LookAt=0 1 3 ViewAngle=40\n"
                                 "Frame=10 LookFrom=-8 2 5 LookAt=0 1 1\n");
  // Only the first keyframe's target differs here, raised from z = 1 to z = 3; one changed camera
  // of two must be enough to change the strip.
  ASSERT_TRUE(elsewhere);
  EXPECT_FALSE(SamePixels(*looking, *elsewhere));
}

// The sine and cosine of 30 degrees, cut to three decimals. 0.866 squared plus 0.5 squared is
// 0.999956, which is 4.4e-05 short of 1: well within the tolerance of 0.001, and the very figure
// the verbose report must give.
TEST(ZELCamAnimationHostProgram, RoundedMatrixIsTakenAndSaidUnderVerbose) {
  ZELHostTestFolder folder;
  folder.Write("a.keyframes", "Frame=0\nMatrix=0.866 0.5 0 -0.5 0.866 0 0 0 1 0 0 -10\n");
  const Arguments arguments = {"--animation", "a.keyframes", "--no-session", "--size", "64x36"};
  const ZELHostTestRun plain = RunHost(folder, arguments);
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  // The correction is no fault of the file's author to be warned about, so the plain run does not
  // mention it.
  EXPECT_FALSE(Holds(plain.Out, "made exactly rigid")) << plain.Out;
  Arguments verbose = arguments;
  verbose.push_back("--verbose");
  const ZELHostTestRun told = RunHost(folder, verbose);
  ASSERT_EQ(told.Status, 0) << told.Err;
  EXPECT_TRUE(Holds(told.Out, "a.keyframes:2: Matrix= was off a rigid motion by up to 4.4e-05 and "
                              "is made exactly rigid\n"))
      << told.Out;
}

// Pixels of a thumbnail's middle in the model's own colour (the first object
// colour, a strong red), which neither sky nor ground has.
std::size_t ModelPixels(const ZELPixelImage& picture, const Placed& widget) {
  // The margin of 60 is added to bytes promoted to int, so 200 + 60 is 260 and not 4: a bright
  // grey or white does not count as red.
  std::size_t count = 0;
  for (const Rgba& rgba : ThumbnailMiddle(picture, widget)) {
    count += rgba[0] > rgba[1] + 60 && rgba[0] > rgba[2] + 60 ? 1U : 0U;
  }
  return count;
}

// The three bits of the corner's number choose x, y and z: corner 5 is binary 101 and lies at
// (side, 0, side). OBJ counts from 1, so it is vertex 6 in the faces. to_string writes six
// decimals, so a side has to be well above 0.000001 to keep its size.
std::string Box(double side) {
  std::string text;
  for (int corner = 0; corner < 8; ++corner) {
    text += "v " + std::to_string(corner & 1 ? side : 0.0) + " " +
            std::to_string(corner & 2 ? side : 0.0) + " " +
            std::to_string(corner & 4 ? side : 0.0) + "\n";
  }
  // Each face goes round its square, as 1 2 4 3 does on the side where z is 0; in the order 1 2 3
  // 4 its edges would cross.
  return text + "f 1 2 4 3\nf 5 6 8 7\nf 1 2 6 5\nf 3 4 8 7\nf 1 3 7 5\nf 2 4 8 6\n";
}

// The edge length of the box, in the scene's own units.
struct SizeRow {
  const char* Name;
  double Side;
};

class ModelSizes : public testing::TestWithParam<SizeRow> {};

// The built-in animation has to fit its cameras to the model: with fixed distances the smallest
// box would be a speck and the largest would hold the camera inside it.
TEST_P(ModelSizes, FillEveryThumbnail) {
  ZELHostTestFolder folder;
  folder.Write("box.obj", Box(GetParam().Side));
  // The empty cache folder turns the cache off, so these thumbnails are rendered by this run.
  const ZELHostTestRun run = RunHost(folder, {"--scene", "box.obj", "--no-session", "--verbose",
                                              "--size", "320x180", "--cache-folder", ""});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const ZELRefPtr<ZELPixelImage> picture = ReadPicture(folder / "keyframe-strip.png");
  ASSERT_TRUE(picture);
  const std::vector<Placed> widgets = LayoutOf(run.Out);
  ASSERT_EQ(widgets.size(), 8U) << run.Out;
  for (const Placed& widget : widgets) {
    // The number of pixels looked at, the same area that ModelPixels counts in.
    const std::size_t all = ThumbnailMiddle(*picture, widget).size();
    // More than a twentieth of the middle must be the box: 232 of the 4640 pixels of a widget 160
    // wide. It holds for each widget, so one good view does not make up for an empty one.
    EXPECT_GT(ModelPixels(*picture, widget), all / 20) << widget.Name;
  }
}

// From the first row to the last the side grows a hundred million times, from 1e-3 to 1e5.
INSTANTIATE_TEST_SUITE_P(ZELCamAnimationHostProgram, ModelSizes,
                         testing::Values(SizeRow{"OneMillimetre", 0.001}, SizeRow{"TwoMetres", 2.0},
                                         SizeRow{"HundredKilometres", 1e5}),
                         ZELHostRowName());

// A missing material does not stop the run: the status is 0, the warnings go to standard error,
// and the faces are still drawn and counted.
TEST(ZELCamAnimationHostProgram, SceneWarningsComeOneALineAndTheCountIsSingular) {
  ZELHostTestFolder folder;
  folder.Write("c.mtl", "newmtl red\nKd 1 0 0\n");
  // The usemtl lines are the fifth and seventh of the file, which is where the warnings must
  // point, not at the faces after them. The library exists but defines only "red".
  folder.Write("s.obj", "mtllib c.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl green\nf 1 2 3\n"
                        "usemtl blue\nf 1 2 3\n");
  const ZELHostTestRun run =
      RunHost(folder, {"--scene", "s.obj", "--no-session", "--size", "64x36"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Compared as a whole, so a third line, a repeated warning or another order fails as well.
  EXPECT_EQ(run.Err, "s.obj:5: the material 'green' is in none of the material libraries named "
                     "before it; its faces "
                     "take the colours of their objects\n"
                     "s.obj:7: the material 'blue' is in none of the material libraries named "
                     "before it; its faces "
                     "take the colours of their objects\n");
  EXPECT_TRUE(Holds(run.Out, "s.obj, 2 triangles.")) << run.Out;
  // A scene of one face, for which the report must say "triangle" and not "triangles".
  folder.Write("one.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const ZELHostTestRun one =
      RunHost(folder, {"--scene", "one.obj", "--no-session", "--size", "64x36"});
  ASSERT_EQ(one.Status, 0) << one.Err;
  EXPECT_TRUE(Holds(one.Out, "one.obj, 1 triangle.")) << one.Out;
}

// An animation of `count` keyframes circling the built-in scene.
std::string Circle(int count) {
  // The cameras stand on a circle of radius 9 at height 3, ten frames apart. With a count of 4,
  // frame 0 is at (9, 0, 3) and frame 10 at (0, 9, 3). A count of zero gives an empty text.
  std::string text;
  for (int i = 0; i < count; ++i) {
    // The full turn is multiplied by i before dividing, so the whole sum is done in floating
    // point; i / count on its own would be zero for every keyframe.
    const double angle = 6.283185307179586 * i / count;
    text += "Frame=" + std::to_string(10 * i) + " LookFrom=" + std::to_string(9 * std::cos(angle)) +
            " " + std::to_string(9 * std::sin(angle)) + " 3 LookAt=0 1 1\n";
  }
  return text;
}

// The estimate that the program is expected to make for such a run. Its total is compared with the
// program's own message in words, so the last two figures here, with no scene triangles counted,
// must match what the program uses.
ZELCamAnimationHostMemory::Need NeedOf(int keyframes, unsigned int width, unsigned int height) {
  return ZELCamAnimationHostMemory::Estimate(
      {static_cast<std::size_t>(keyframes), width, height, 4, 0});
}

// One run and whether its memory limit lets it through.
struct MemoryRow {
  const char* Name;
  int Keyframes;
  // Size is the text for --size, while Width and Height feed the estimate and the expected
  // message; all three have to name the same size.
  const char* Size;
  unsigned int Width;
  unsigned int Height;
  // Both the option and its value, put at the end of the command line as they are.
  std::vector<std::string> Limit; // the --memory-limit option, or none for the default
  bool Refused;
};

class MemoryLimit : public testing::TestWithParam<MemoryRow> {};

TEST_P(MemoryLimit, RefusesBeforeRenderingWhatWouldPassIt) {
  const MemoryRow& row = GetParam();
  const std::uint64_t need = NeedOf(row.Keyframes, row.Width, row.Height).Total();
  // Only the row without a limit depends on the machine. Where the default limit is large enough
  // the run would be let through, and really take that much memory, so it is skipped.
  if (row.Limit.empty() && ZELCamAnimationHostMemory::DefaultLimit() >= need) {
    GTEST_SKIP() << "half of this machine's memory holds " << need << " bytes";
  }
  ZELHostTestFolder folder;
  folder.Write("a.keyframes", Circle(row.Keyframes));
  Arguments arguments = {"--animation", "a.keyframes", "--size", row.Size, "--no-session"};
  arguments.insert(arguments.end(), row.Limit.begin(), row.Limit.end());
  const ZELHostTestRun run = RunHost(folder, arguments);
  // For a run that is let through, finishing is all that is asked; the rest describes a refusal.
  if (!row.Refused) {
    EXPECT_EQ(run.Status, 0) << run.Err;
    return;
  }
  EXPECT_EQ(run.Status, 2) << run.Err;
  // The figure is worded by the same function the program has, so both round alike and the texts
  // can be compared.
  EXPECT_TRUE(Holds(run.Err, "ZELCamAnimationHost: the run would need about " +
                                 ZELCamAnimationHostMemory::Describe(need) + ": "))
      << run.Err;
  EXPECT_TRUE(Holds(run.Err, "of thumbnails (" + std::to_string(row.Keyframes) + " keyframes at " +
                                 std::to_string(row.Width) + " x " + std::to_string(row.Height) +
                                 ")"))
      << run.Err;
  EXPECT_TRUE(Holds(run.Err, "above the memory limit of ")) << run.Err;
  EXPECT_EQ(run.Out, "");
  // The input file alone: the refusal comes before a picture or any temporary file is made.
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"a.keyframes"}));
  // Refused before rendering: far below what it would have needed.
  EXPECT_LT(static_cast<std::uint64_t>(run.MaxResidentKilobytes) * 1024, need / 4);
}

// At four bytes a pixel, 256 thumbnails of 8192 x 4096 take 32 GiB, and 64 of 2560 x 1440 take 944
// MB, above the 512M given. Eight of 320 x 180 take under 2 MB. A limit of 0 must mean none, as
// otherwise it would refuse every run.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostProgram, MemoryLimit,
    testing::Values(
        MemoryRow{"ByDefaultHalfTheMachine", 256, "8192x4096", 8192, 4096, {}, true},
        MemoryRow{"GivenLimitBelowTheNeed",
                  64,
                  "2560x1440",
                  2560,
                  1440,
                  {"--memory-limit", "512M"},
                  true},
        MemoryRow{
            "GivenLimitAboveTheNeed", 8, "320x180", 320, 180, {"--memory-limit", "512M"}, false},
        MemoryRow{"LimitOfZeroIsNoBound", 8, "320x180", 320, 180, {"--memory-limit", "0"}, false}),
    ZELHostRowName());

// A run that is let through stays within the estimate it was measured by.
TEST(ZELCamAnimationHostProgram, PeakMemoryUseStaysWithinTheEstimate) {
#ifdef ZEL_HOST_SANITIZED
  GTEST_SKIP() << "sanitizers multiply the program's memory use";
#endif
  ZELHostTestFolder folder;
  // 48 thumbnails of 1280 x 720 take 177 MB at four bytes a pixel, so the pictures weigh heavily
  // in the estimate and in the peak alike.
  folder.Write("a.keyframes", Circle(48));
  const ZELHostTestRun run =
      RunHost(folder, {"--animation", "a.keyframes", "--size", "1280x720", "--verbose"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::smatch match;
  // Takes the exact number of bytes in the brackets, not the rounded figure before it. Only the
  // verbose report has this line.
  ASSERT_TRUE(
      std::regex_search(run.Out, match, std::regex(R"(Memory estimate: about .* \((\d+) bytes\))")))
      << run.Out;
  const double estimate = std::stod(match[1]);
  // The peak is counted in units of 1024 bytes and has to be brought to bytes before it is
  // compared.
  const double peak = static_cast<double>(run.MaxResidentKilobytes) * 1024.0;
  EXPECT_LE(peak, estimate) << "peak " << peak << " bytes";
  // The estimate is a measure, not a guess far off: the run uses most of it.
  EXPECT_GE(peak, estimate * 0.6) << "peak " << peak << " bytes";
}

// Pictures as large as the platform draws (8192 x 4096), planted under the
// keys of a 64 x 36 run, are misses told from their headers and records:
// the run renders every keyframe again, shows what it showed before, and
// stays within its memory estimate and limit, never decoding one of them.
TEST(ZELCamAnimationHostProgram, HugePicturesUnderTheRunsKeysAreMissesWithinTheEstimate) {
  ZELHostTestFolder folder;
  // A single planted picture, once decoded, takes 134 MB at four bytes a pixel, far beyond the 50M
  // allowed here. --verbose is there for the estimate that is read at the end.
  const Arguments arguments = {"--cache-folder", "thumbs",    "--size",         "64x36",
                               "--no-session",   "--verbose", "--memory-limit", "50M"};
  const ZELHostTestRun first = RunHost(folder, arguments);
  ASSERT_EQ(first.Status, 0) << first.Err;
  // Read now, because the second run has the same arguments and writes its picture over this one.
  const auto shown = ReadPicture(folder / "keyframe-strip.png");
  ASSERT_TRUE(shown);
  // Without a session every miss of a first run is one keyframe's thumbnail, so this is also the
  // number of pictures to plant.
  const unsigned long keyframes = CountsOf(first.Out).Misses;
  // The picture is made in a child of its own: the runs are forked from this
  // process, whose memory they would otherwise start with.
  const pid_t maker = ::fork();
  ASSERT_GE(maker, 0);
  // The child must leave through _exit on every path. Going on from here would run the rest of the
  // test a second time and clean up the folder that the parent still uses.
  if (maker == 0) {
    auto huge =
        ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(8192, 4096, ZELPixelImage_RGBA32));
    if (!huge) {
      ::_exit(1);
    }
    const std::uint8_t red[4] = {255, 0, 0, 255};
    // A single colour packs very well, so planting a copy under each key costs little time and
    // disk space.
    huge->Fill(red);
    std::vector<std::uint8_t> png;
    if (huge->EncodeCachePNG(png) < 0) {
      ::_exit(1);
    }
    // Only writes over names the first run made, so the keys stay valid and no new entry turns up
    // while the folder is being listed.
    for (const auto& entry : fs::directory_iterator(folder / "thumbs")) {
      if (entry.path().extension() == ".png") { // the thumbnails, not the folder's ledger
        (void)folder.Write("thumbs/" + entry.path().filename().string(),
                           std::string(png.begin(), png.end()));
      }
    }
    ::_exit(0);
  }
  // Waits for the child before looking at the folder, and accepts only a normal exit with status
  // 0; a child killed for want of memory fails the test here.
  int made = -1;
  ASSERT_EQ(::waitpid(maker, &made, 0), maker);
  ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0);
  unsigned long planted = 0;
  for (const auto& entry : fs::directory_iterator(folder / "thumbs")) {
    // Size tells a planted picture from a real one. A 64 x 36 thumbnail is 9216 bytes even before
    // packing, while deflate packs at best about 1032 to 1, so 134 MB of pixels still take about
    // 130,000.
    planted += entry.path().extension() == ".png" && fs::file_size(entry.path()) > 100000 ? 1U : 0U;
  }
  // If even one original thumbnail were left, the second run could hit it fairly, and the counts
  // below would no longer speak of the planted ones.
  ASSERT_EQ(planted, keyframes);

  const ZELHostTestRun second = RunHost(folder, arguments);
  ASSERT_EQ(second.Status, 0) << second.Err;
  const CacheCounts counts = CountsOf(second.Out);
  // Not one planted picture may be taken for a thumbnail, although each lies under a key that the
  // run looks up.
  EXPECT_EQ(counts.DiskHits, 0U) << second.Out;
  EXPECT_EQ(counts.Misses, keyframes) << second.Out;
  const auto again = ReadPicture(folder / "keyframe-strip.png");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetByteSize(), shown->GetByteSize());
  // The strip is the same to the byte, so nothing of the planted red came into it.
  EXPECT_EQ(std::memcmp(again->GetPixels(), shown->GetPixels(), shown->GetByteSize()), 0);
#ifndef ZEL_HOST_SANITIZED
  std::smatch match;
  ASSERT_TRUE(std::regex_search(second.Out, match,
                                std::regex(R"(Memory estimate: about .* \((\d+) bytes\))")))
      << second.Out;
  EXPECT_LE(static_cast<double>(second.MaxResidentKilobytes) * 1024.0, std::stod(match[1]));
#endif
}

// Plays the default session, which otherwise reports every press, so there would be plenty to
// print.
TEST(ZELCamAnimationHostProgram, QuietRunPrintsNothing) {
  ZELHostTestFolder folder;
  const ZELHostTestRun run = RunHost(folder, {"--quiet", "--size", "64x36"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "");
  // Silence must not come from doing nothing: the picture is written all the same.
  EXPECT_TRUE(ReadPicture(folder / "keyframe-strip.png"));
}

} // namespace

// The thumbnail generator end to end: keyframes merged into the accumulation,
// the key read back from the image cache, renders of the current viewer.
//
// The key is observed the way the cache sees it: an image stored beforehand
// under the hash of an expected descriptor is what GetThumbnail returns when,
// and only when, it builds exactly that descriptor.

#include "generator/ZELCamAnimationThumbnailGenerator.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Cam/ZELCamCamera.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmProcessState.h"
#include "Frm/ZELFrmWindow.h"
#include "Image/ZELPixelImage.h"
#include "Math/ZELMathDirection.h"
#include "Math/ZELMathPoint.h"
#include "Prd/ZELPrdProduct.h"
#include "Rba/ZELRbaCacheAdministrator.h"
#include "Rba/ZELRbaCacheRecord.h"
#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaPLMServices.h"
#include "Rba/ZELRbaSettingManager.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Three rows of the identity, then three zeros. Printed one after another without separators, they
// are the "100010001000" in the descriptors below.
const double Identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// The cache key of a descriptor: its hash in decimal.
ZELUnicodeString KeyOf(const std::string& descriptor) {
  ZELUnicodeString key;
  (void)key.BuildFromNum(ZELUnicodeString(descriptor.c_str()).ComputeHashKey(), "%u");
  return key;
}

// What the cache records beside the thumbnail of a descriptor: the
// descriptor and the size of the current viewer (0 x 0 without one).
ZELRbaCacheRecord RecordOf(const std::string& descriptor) {
  // These stay zero unless the whole chain of layout, window and viewer exists, so tests without a
  // viewer seed a 0 x 0 record.
  float width = 0.0F;
  float height = 0.0F;
  if (ZELFrmLayout* layout = ZELFrmLayout::GetCurrentLayout();
      layout != nullptr && layout->GetCurrentWindow() != nullptr &&
      layout->GetCurrentWindow()->GetViewer() != nullptr) {
    layout->GetCurrentWindow()->GetViewer()->GetGraphicSize(&width, &height);
  }
  // The casts truncate toward zero: 320.9 x 180.2 is recorded as 320 x 180. Converting a NaN, a
  // negative size such as -160 or one beyond 32 bits is undefined, so tests with such viewers must
  // not come through here.
  return {descriptor, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// A keyframe with no property defined yet. Each test sets just the properties it wants to see
// merged into the key.
ZELRefPtr<ZELCamAnimationSnapShot> Keyframe() {
  return ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
}

// Fixture that makes the generator's key visible without an accessor. Seed stores a marker image
// under an expected key, and BuildsDescriptor asks for a thumbnail with rendering off and compares
// the two pointers. The store, the settings, the current layout and the root product belong to the
// process rather than to the fixture, so a test that changes them can affect the next one unless
// they are reset.
class GeneratorTest : public ::testing::Test {
protected:
  // Runs before each test, so that a setting left by an earlier one does not enter the next key.
  // CameraTextFollowsTheSceneParts, for one, leaves Sky.hdr in DomeImage.
  void SetUp() override {
    // Memory only, no dome image, no product, no viewer: every test adds what it shows.
    ZELFrmProcessState::Reset();
    (void)Settings()->SetSettingValue(ZELString("ThumbnailCacheFolder"), ZELString(""));
    (void)Settings()->SetSettingValue(ZELString("DomeImage"), ZELString(""));
  }
  void TearDown() override { ZELFrmProcessState::Reset(); }

  static ZELRbaSettingManager* Settings() { return ZELRbaSettingManager::GetManager(); }
  // The store is shared by the whole process and its counters carry over between tests. Tests
  // therefore compare them with a snapshot taken just before the call, not with absolute values.
  static ZELRbaImageStore& Store() { return ZELRbaImageStore::GetProcessStore(); }

  // Stores a marker image under the key and record of `descriptor`, as a
  // render at the current viewer would; the cache keeps the only reference.
  static ZELPixelImage* Seed(const std::string& descriptor) {
    // Its address is what the tests compare, so the pixels do not matter. The marker is 2 x 2
    // whatever the viewer's size, because that size travels in the record.
    auto marker =
        ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(2, 2, ZELPixelImage_RGBA32));
    ZELRbaCacheAdministrator cache;
    (void)cache.WriteImageToCache(marker.Get(), KeyOf(descriptor), ZELUnicodeString(".animation"),
                                  RecordOf(descriptor));
    // The local reference ends here, so the pointer is borrowed from the store. It must not be
    // released by the caller, nor followed after Store().Clear().
    return marker.Get();
  }

  // True when GetThumbnail, without rendering, builds exactly `descriptor`.
  static ::testing::AssertionResult BuildsDescriptor(ZELCamAnimationThumbnailGenerator& generator,
                                                     ZELICamera* camera,
                                                     ZELCamAnimationSnapShot* keyframe,
                                                     const std::string& descriptor) {
    // Seeding comes first: the marker has to be in the store when the generator looks up its key.
    ZELPixelImage* marker = Seed(descriptor);
    // The last argument, 0, forbids rendering, so a key other than the seeded one gives null
    // instead of a new picture. The call still merges `keyframe` into the generator's
    // accumulation, so successive checks on one generator form a sequence and cannot be reordered
    // freely.
    ZELPixelImage* image = generator.GetThumbnail(camera, keyframe, 0, 0, 0);
    const bool same = image == marker;
    // A hit also hands the caller a reference. It is released whether or not the image is the
    // marker, or the live object count would stay too high.
    if (image != nullptr) {
      image->Release();
    }
    // Drops the marker, so that it cannot answer a later lookup of the same descriptor in this
    // test.
    Store().Clear();
    if (same) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the key is not that of \"" << descriptor << "\"";
  }

  // Makes a layout current whose window shows a viewer of this size and environment.
  static ZELViewer* ShowViewer(float width, float height, const char* environment) {
    // The viewer is built from the inside out: viewer into window, window into layout, and the
    // layout made current last, when it is complete.
    auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
    viewer->SetGraphicSize(width, height);
    viewer->SetInfiniteEnvironmentRootName(ZELString(environment));
    auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(viewer.Get()));
    auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
    layout->SetCurrentWindow(window.Get());
    ZELFrmLayout::SetCurrentLayout(layout.Get());
    // The local references end here and the viewer lives on through the current layout and its
    // window. The returned pointer is borrowed and holds only until another layout, or null, is
    // made current.
    return viewer.Get();
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so its lifetime
  // encloses both resets of the process state and everything the test body makes.
  ZELLiveObjectGuard Guard;
};

// ---------------------------------------------------------------------------
// The key descriptor

TEST_F(GeneratorTest, WorkedExampleGivesItsDescriptorAndADecimalKey) {
  ZELCamAnimationThumbnailGenerator generator;
  auto keyframe = Keyframe();
  (void)keyframe->SetMatrix(Identity);
  (void)keyframe->SetFocal(35);
  // With no product, no dome image and no camera, the scene part is just the default label PRD.
  // The twelve matrix values and the focal length follow, each property behind its own label.
  EXPECT_TRUE(
      BuildsDescriptor(generator, nullptr, keyframe.Get(), "PRDMatrix=100010001000Focal=35"));
}

// The key as the cache folder shows it: the file of a rendered thumbnail is
// named after the key, one to ten decimal digits.
TEST_F(GeneratorTest, KeyIsTheDescriptorsHashInDecimal) {
  // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char folderTemplate[] = "/tmp/zel-generator-key-XXXXXX";
  ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
  const std::filesystem::path folder = folderTemplate;
  (void)Settings()->SetSettingValue(ZELString("ThumbnailCacheFolder"), ZELString(folder.c_str()));
  ShowViewer(32, 18, "Interior"); // no dome image, and the setting gives none
  {
    ZELCamAnimationThumbnailGenerator generator;
    auto keyframe = Keyframe();
    (void)keyframe->SetMatrix(Identity);
    (void)keyframe->SetFocal(35);
    // The final 1 allows rendering, which is what puts a file in the folder. The returned picture
    // is not needed, so its reference is adopted and dropped at once.
    ZELRefPtr<ZELPixelImage>::Adopt(generator.GetThumbnail(nullptr, keyframe.Get(), 0, 0, 1))
        .Reset();
  }
  // The store need not write in the caller's thread, so pending writes are flushed before the
  // folder is listed.
  Store().Flush();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".png") { // not the folder's ledger of its bytes
      names.push_back(entry.path().filename().string());
    }
  }
  // One thumbnail was rendered, so one image file is expected. This must be an assertion that
  // stops the test, because names[0] is read next.
  ASSERT_EQ(names.size(), 1U);
  // The key is the part before the first dot: "123.animation.png" would give "123".
  const std::string key = names[0].substr(0, names[0].find('.'));
  EXPECT_GE(key.size(), 1U);
  // Ten digits are enough for any unsigned 32-bit number, the largest being 4294967295.
  EXPECT_LE(key.size(), 10U);
  EXPECT_EQ(key.find_first_not_of("0123456789"), std::string::npos);
  // The descriptor has no dome part although a viewer is shown, because Interior brings none and
  // the setting is empty.
  EXPECT_EQ(names[0], std::string(KeyOf("PRDMatrix=100010001000Focal=35").CastToCharPtr()) +
                          ".animation.png");
  // The layout, the folder setting and the store are put back before the folder is removed, so
  // that nothing still refers to it.
  ZELFrmLayout::SetCurrentLayout(nullptr);
  (void)Settings()->SetSettingValue(ZELString("ThumbnailCacheFolder"), ZELString(""));
  Store().Clear();
  std::filesystem::remove_all(folder);
}

TEST_F(GeneratorTest, EveryPropertyGoesInInIndexOrderWithItsLabel) {
  ZELCamAnimationThumbnailGenerator generator;
  auto keyframe = Keyframe();
  // The values exercise "%g" with its six significant digits: 1e-5 prints as 1e-05, 123456 stays
  // as it is and 1234567 becomes 1.23457e+06.
  const double matrix[12] = {0.5, 1e-5, 0, 0, 1, 0, 0, 0, 1, 123456, 1234567, -2.5};
  // 0.0001 is the smallest power of ten that "%g" still prints without an exponent, so the white
  // point reads 0.25, 1, 1, 0.0001 run together: "0.25110.0001".
  const double white[4] = {0.25, 1, 1, 0.0001};
  // Set in reverse order: the descriptor follows the index, not the history.
  (void)keyframe->SetVersion(3);
  (void)keyframe->SetViewAngle(45);
  (void)keyframe->SetLensRadius(0.01);
  (void)keyframe->SetLensFocus(2.5);
  (void)keyframe->SetWhitePoint(white);
  (void)keyframe->SetSaturation(1.1);
  (void)keyframe->SetGamma(2.2);
  (void)keyframe->SetBurnHighlights(0.3);
  (void)keyframe->SetCrushBlacks(0.2);
  (void)keyframe->SetVignetting(0.1);
  (void)keyframe->SetStereoOffsetY(-1);
  (void)keyframe->SetStereoOffsetX(1);
  (void)keyframe->SetFilmIso(100);
  (void)keyframe->SetFNumber(2.8);
  (void)keyframe->SetShutterTime(0.004);
  (void)keyframe->SetFocal(35.0000001); // six significant digits: 35
  (void)keyframe->SetMatrix(matrix);
  // Version appears here because this is the generator's first keyframe, which is taken over
  // whole. A later keyframe would not bring its Version in.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, keyframe.Get(),
                               "PRDMatrix=0.51e-050010001123456"
                               "1.23457e+06-2.5Focal=35ShutterTime=0.004FNumber=2.8FilmISO=100"
                               "StereoX=1StereoY=-1Vignetting=0.1CrushBlacks=0.2"
                               "BurnHighlights=0.3Gamma=2.2Saturation=1.1WhitePoint=0.25110.0001"
                               "LensFocus=2.5LensRadius=0.01ViewAngle=45Version=3"));
}

TEST_F(GeneratorTest, CameraTextFollowsTheSceneParts) {
  ZELCamAnimationThumbnailGenerator generator;
  (void)Settings()->SetSettingValue(ZELString("DomeImage"), ZELString("Sky.hdr"));
  auto camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1"));
  auto keyframe = Keyframe();
  (void)keyframe->SetFocal(50);
  // The order is product label, dome image, camera text, then properties. Without a viewer the
  // dome comes from the setting, which gives PRD, Sky.hdr, Camera.1 and Focal=50.
  EXPECT_TRUE(
      BuildsDescriptor(generator, camera.Get(), keyframe.Get(), "PRDSky.hdrCamera.1Focal=50"));
  // A null camera leaves its text out.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, keyframe.Get(), "PRDSky.hdrFocal=50"));
}

// ---------------------------------------------------------------------------
// Accumulation

TEST_F(GeneratorTest, KeyframesAccumulateLatestValueWinning) {
  ZELCamAnimationThumbnailGenerator generator;
  auto first = Keyframe();
  (void)first->SetFocal(35);
  (void)first->SetViewAngle(40);
  // The first keyframe starts the accumulation, so the key holds just its two properties.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, first.Get(), "PRDFocal=35ViewAngle=40"));

  auto onlyFocal = Keyframe();
  (void)onlyFocal->SetFocal(50);
  // This keyframe does not define ViewAngle, so the 40 of the first one stays while Focal goes
  // from 35 to 50.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, onlyFocal.Get(), "PRDFocal=50ViewAngle=40"));

  const double shifted[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2};
  auto matrixAndGamma = Keyframe();
  (void)matrixAndGamma->SetMatrix(shifted);
  (void)matrixAndGamma->SetGamma(2);
  // Properties that arrive late still take their place by index: the matrix goes before the older
  // Focal, and Gamma between Focal and ViewAngle.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, matrixAndGamma.Get(),
                               "PRDMatrix=100010001002Focal=50Gamma=2ViewAngle=40"));

  // A null keyframe changes nothing: the key of the accumulation so far.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, nullptr,
                               "PRDMatrix=100010001002Focal=50Gamma=2ViewAngle=40"));
}

// The merge compares values only: a keyframe value equal to what an undefined
// property of the accumulation reads as (its default) is not written, so the
// property stays out of the key, whatever the keyframe defines.
TEST_F(GeneratorTest, ValuesEqualToAnUndefinedPropertysDefaultAreNotMerged) {
  ZELCamAnimationThumbnailGenerator generator;
  auto first = Keyframe();
  (void)first->SetFocal(35);
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, first.Get(), "PRDFocal=35"));
  auto defaults = Keyframe();
  (void)defaults->SetMatrix(Identity);
  (void)defaults->SetGamma(0);
  (void)defaults->SetFocal(0);
  // The undefined matrix reads as the identity and the undefined Gamma as 0, so both compare equal
  // and stay undefined. Focal holds 35, which differs from 0, so 0 is copied and the property
  // remains defined as "Focal=0".
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, defaults.Get(), "PRDFocal=0"));
}

TEST_F(GeneratorTest, SameKeyframeGivesDifferentKeysAfterDifferentHistories) {
  // Each generator has its own accumulation. The same `focal` keyframe is passed to both below,
  // and only what they saw before it differs.
  ZELCamAnimationThumbnailGenerator one;
  ZELCamAnimationThumbnailGenerator other;
  auto gammaOne = Keyframe();
  (void)gammaOne->SetGamma(1);
  auto gammaTwo = Keyframe();
  (void)gammaTwo->SetGamma(2);
  auto focal = Keyframe();
  (void)focal->SetFocal(35);
  EXPECT_TRUE(BuildsDescriptor(one, nullptr, gammaOne.Get(), "PRDGamma=1"));
  EXPECT_TRUE(BuildsDescriptor(other, nullptr, gammaTwo.Get(), "PRDGamma=2"));
  // The Gamma in the key comes from the earlier call, not from the keyframe passed here. A key
  // thus stands for the accumulated state, and the last keyframe alone does not determine it.
  EXPECT_TRUE(BuildsDescriptor(one, nullptr, focal.Get(), "PRDFocal=35Gamma=1"));
  EXPECT_TRUE(BuildsDescriptor(other, nullptr, focal.Get(), "PRDFocal=35Gamma=2"));
}

TEST_F(GeneratorTest, NullFirstKeyframeStartsAnEmptyAccumulation) {
  ZELCamAnimationThumbnailGenerator generator;
  // An accumulation with no defined property adds no text, which leaves the product label alone.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, nullptr, "PRD"));
  auto keyframe = Keyframe();
  (void)keyframe->SetFocal(35);
  (void)keyframe->SetVersion(7); // Version is never merged, not even into an empty one
  // Focal is merged because 35 differs from the default 0 of the undefined property. The null call
  // before had already made the accumulation, so this keyframe is merged rather than taken over
  // whole, and its Version 7 is lost.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, keyframe.Get(), "PRDFocal=35"));
}

TEST_F(GeneratorTest, VersionStaysThatOfTheFirstKeyframe) {
  ZELCamAnimationThumbnailGenerator generator;
  auto first = Keyframe();
  (void)first->SetVersion(1);
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, first.Get(), "PRDVersion=1"));
  auto later = Keyframe();
  (void)later->SetVersion(2);
  // The second keyframe's 2 differs from the accumulated 1 and is still not copied: Version is
  // left out of the merge.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, later.Get(), "PRDVersion=1"));
}

// The sign of a zero or a NaN shows in "%g", so the descriptor tells whether a
// value was copied into the accumulation.
TEST_F(GeneratorTest, ScalarMergeFollowsIeeeComparison) {
  const double negativeNaN = -NaN;
  // The NaN over NaN row can tell a copy from no copy only by the printed sign, so the sign bit is
  // checked before the table relies on it.
  ASSERT_TRUE(std::signbit(negativeNaN));
  // Accumulated arrives with the first keyframe and Keyframe with the second; Descriptor is the
  // key after both. The rows follow the operator !=: -0 != 0 is false, so the old zero and its
  // sign stay, while NaN != NaN is true, so even a NaN replaces a NaN. In the last row 35.0000001
  // differs from 35, but six digits print the same text.
  const struct {
    const char* Name;
    double Accumulated;
    double Keyframe;
    const char* Descriptor;
  } rows[] = {
      {"-0 equals +0: not copied", 0.0, -0.0, "PRDFocal=0"},
      {"+0 equals -0: not copied", -0.0, 0.0, "PRDFocal=-0"},
      {"NaN over a number", 1.0, NaN, "PRDFocal=nan"},
      {"a number over NaN", NaN, 1.0, "PRDFocal=1"},
      {"NaN over NaN is copied too", NaN, negativeNaN, "PRDFocal=-nan"},
      {"equal: unchanged", 35.0, 35.0, "PRDFocal=35"},
      {"differs below six digits: same text", 35.0, 35.0000001, "PRDFocal=35"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    ZELCamAnimationThumbnailGenerator generator;
    auto first = Keyframe();
    (void)first->SetFocal(row.Accumulated);
    auto second = Keyframe();
    (void)second->SetFocal(row.Keyframe);
    Store().Clear();
    // This call is made for its side effect, taking the first keyframe into the accumulation. The
    // store was just cleared and rendering is off, so null is the expected result.
    ZELPixelImage* none = generator.GetThumbnail(nullptr, first.Get(), 0, 0, 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(BuildsDescriptor(generator, nullptr, second.Get(), row.Descriptor));
  }
}

TEST_F(GeneratorTest, ArraysAreCopiedWholeAtTheirFirstDifference) {
  // Equal to Identity under ==, element by element; only the sign of the second value differs, and
  // it would show as "-0" in the key if it were copied.
  const double negativeZeroIdentity[12] = {1, -0.0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const double lastDiffers[12] = {1, -0.0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 5};
  const double whiteSigned[4] = {1, -0.0, 1, 1};
  const double whiteSignedLast[4] = {1, -0.0, 1, 2};
  const double white[4] = {1, 0, 1, 1};
  {
    SCOPED_TRACE("only a -0 against +0: nothing copied");
    ZELCamAnimationThumbnailGenerator generator;
    auto first = Keyframe();
    (void)first->SetMatrix(Identity);
    auto second = Keyframe();
    (void)second->SetMatrix(negativeZeroIdentity);
    EXPECT_TRUE(BuildsDescriptor(generator, nullptr, first.Get(), "PRDMatrix=100010001000"));
    // No element compares different, so the accumulated +0 stays and the text has no minus sign.
    EXPECT_TRUE(BuildsDescriptor(generator, nullptr, second.Get(), "PRDMatrix=100010001000"));
  }
  {
    SCOPED_TRACE("the last element differs: the whole matrix, -0 included");
    ZELCamAnimationThumbnailGenerator generator;
    auto first = Keyframe();
    (void)first->SetMatrix(Identity);
    auto second = Keyframe();
    (void)second->SetMatrix(lastDiffers);
    EXPECT_TRUE(BuildsDescriptor(generator, nullptr, first.Get(), "PRDMatrix=100010001000"));
    // The first difference is at the last element, 0 against 5, yet all twelve values are copied.
    // The second one therefore prints as "-0", which a copy of the differing element alone would
    // not give.
    EXPECT_TRUE(BuildsDescriptor(generator, nullptr, second.Get(), "PRDMatrix=1-00010001005"));
  }
  {
    SCOPED_TRACE("white point likewise");
    ZELCamAnimationThumbnailGenerator generator;
    auto first = Keyframe();
    (void)first->SetWhitePoint(white);
    auto same = Keyframe();
    (void)same->SetWhitePoint(whiteSigned);
    auto last = Keyframe();
    (void)last->SetWhitePoint(whiteSignedLast);
    EXPECT_TRUE(BuildsDescriptor(generator, nullptr, first.Get(), "PRDWhitePoint=1011"));
    EXPECT_TRUE(BuildsDescriptor(generator, nullptr, same.Get(), "PRDWhitePoint=1011"));
    // Compared with the accumulated 1, 0, 1, 1, only the last value differs. Copying all four
    // gives 1, -0, 1, 2, printed as "1-012".
    EXPECT_TRUE(BuildsDescriptor(generator, nullptr, last.Get(), "PRDWhitePoint=1-012"));
  }
}

// ---------------------------------------------------------------------------
// The scene parts of the key

TEST_F(GeneratorTest, ProductLabelComesFromTheRootProductsAlias) {
  // How far the way from the root product through its reference to the alias can be followed.
  // Wherever it breaks off, the label stays PRD. An alias that is present but empty is not a
  // break: it replaces PRD with nothing.
  enum class Root { None, NoReference, FailingReference, ReferenceWithoutAlias, EmptyAlias, Alias };
  const struct {
    const char* Name;
    Root Kind;
    const char* Descriptor;
  } rows[] = {
      {"no root product", Root::None, "PRDFocal=1"},
      {"root without reference", Root::NoReference, "PRDFocal=1"},
      {"reference that fails", Root::FailingReference, "PRDFocal=1"},
      {"reference without alias", Root::ReferenceWithoutAlias, "PRDFocal=1"},
      {"empty alias replaces PRD", Root::EmptyAlias, "Focal=1"},
      {"alias", Root::Alias, "Engine V8Focal=1"},
  };
  auto keyframe = Keyframe();
  (void)keyframe->SetFocal(1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    // A guard for each row. The row's products and generator are declared after it and so are
    // destroyed before it, while `keyframe` is older than the guard and lives on.
    ZELLiveObjectGuard guard;
    auto root = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine.1"));
    auto reference = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine"));
    if (row.Kind == Root::EmptyAlias) {
      (void)reference->SetAlias(ZELUnicodeString(""));
    } else if (row.Kind == Root::Alias) {
      (void)reference->SetAlias(ZELUnicodeString("Engine V8"));
    }
    // The failing case gets a reference object too, so that its status, and not a missing object,
    // is what decides.
    if (row.Kind != Root::NoReference) {
      root->SetReferenceObject(reference.Get());
    }
    if (row.Kind == Root::FailingReference) {
      root->SetReferenceStatus(E_FAIL);
    }
    if (row.Kind != Root::None) {
      ZELRbaPLMServices::SetRootProduct(root.Get());
    }
    // Counted after the products are linked and the root is set, so that only references taken by
    // the generator can move these numbers.
    const ULONG rootReferences = root->GetRefCount();
    const ULONG referenceReferences = reference->GetRefCount();

    ZELCamAnimationThumbnailGenerator generator;
    EXPECT_TRUE(BuildsDescriptor(generator, nullptr, keyframe.Get(), row.Descriptor));
    // Every interface obtained was released once.
    EXPECT_EQ(root->GetRefCount(), rootReferences);
    // Both counts must match exactly: a missing release would leave one higher, and a release too
    // many would leave it lower.
    EXPECT_EQ(reference->GetRefCount(), referenceReferences);
    // The process state must let go of the root before the row's objects and guard end.
    ZELRbaPLMServices::SetRootProduct(nullptr);
  }
}

TEST_F(GeneratorTest, DomeImageComesFromTheEnvironmentOrTheSetting) {
  // The setting is Sky.hdr in each row, so the descriptor shows which source won: Studio.hdr can
  // come only from the environment, Sky.hdr only from the setting.
  const struct {
    const char* Name;
    const char* Environment; // null: no current viewer
    const char* Descriptor;
  } rows[] = {
      {"no viewer: Custom, the setting decides", nullptr, "PRDSky.hdr"},
      {"Studio brings its dome", "Studio", "PRDStudio.hdr"},
      {"Custom consults the setting though its dome is set", "Custom", "PRDSky.hdr"},
      {"Interior has no dome: the setting", "Interior", "PRDSky.hdr"},
      {"unknown environment: the setting", "Nowhere", "PRDSky.hdr"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    (void)Settings()->SetSettingValue(ZELString("DomeImage"), ZELString("Sky.hdr"));
    if (row.Environment != nullptr) {
      ShowViewer(64, 36, row.Environment);
    }
    ZELCamAnimationThumbnailGenerator generator;
    // With neither camera nor keyframe, the key is reduced to its product and dome parts.
    EXPECT_TRUE(BuildsDescriptor(generator, nullptr, nullptr, row.Descriptor));
    ZELFrmLayout::SetCurrentLayout(nullptr);
  }
}

// ---------------------------------------------------------------------------
// Cache and render

// The cache folder keeps a thumbnail across runs; a later run at another
// viewer size must not be shown the old picture stretched: the file records
// the size it was drawn at, so the keyframe is rendered again at the new
// size and its file replaced, which the first size then misses in turn.
TEST_F(GeneratorTest, AFileOfAnotherViewerSizeIsAMissAndRenderedAgain) {
  char folderTemplate[] = "/tmp/zel-generator-size-XXXXXX";
  ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
  const std::filesystem::path folder = folderTemplate;
  (void)Settings()->SetSettingValue(ZELString("ThumbnailCacheFolder"), ZELString(folder.c_str()));
  auto keyframe = Keyframe();
  (void)keyframe->SetMatrix(Identity);
  // The viewer size is in the record and not in the key, so all three rounds use the same file
  // name. The return to 32 x 18 shows that the 64 x 36 round replaced the first file instead of
  // adding one beside it.
  const struct {
    float Width;
    float Height;
  } sizes[] = {{32, 18}, {64, 36}, {32, 18}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.Width);
    Store().Clear(); // as after a restart: only the folder remembers
    ShowViewer(size.Width, size.Height, "Studio");
    // A new generator each round starts from an empty accumulation, so the same keyframe gives the
    // same key and only the size changes.
    ZELCamAnimationThumbnailGenerator generator;
    const std::uint64_t rendered = ZELVisPrintSupport::GetPictureCount();
    auto image =
        ZELRefPtr<ZELPixelImage>::Adopt(generator.GetThumbnail(nullptr, keyframe.Get(), 0, 0, 1));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), static_cast<unsigned int>(size.Width));
    EXPECT_EQ(image->GetHeight(), static_cast<unsigned int>(size.Height));
    EXPECT_EQ(ZELVisPrintSupport::GetPictureCount(), rendered + 1) << "rendered, not read";
    // The file has to be on disk before the next round looks for it. Otherwise that round could
    // miss because there is no file, and not because the size differs.
    Store().Flush();
  }
  // The same size again reads the file without rendering.
  Store().Clear();
  // This is the size of the last round, so the file now in the folder matches the record.
  ShowViewer(32, 18, "Studio");
  ZELCamAnimationThumbnailGenerator generator;
  const std::uint64_t rendered = ZELVisPrintSupport::GetPictureCount();
  const std::uint64_t diskHits = Store().GetStatistics().DiskHits;
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(generator.GetThumbnail(nullptr, keyframe.Get(), 0, 0, 1));
  ASSERT_TRUE(image);
  EXPECT_EQ(ZELVisPrintSupport::GetPictureCount(), rendered);
  // The cleared store has nothing in memory, so the image must have come from the file. The
  // picture count above shows that no render took place.
  EXPECT_EQ(Store().GetStatistics().DiskHits, diskHits + 1);
  image.Reset();
  Store().Clear();
  (void)Settings()->SetSettingValue(ZELString("ThumbnailCacheFolder"), ZELString(""));
  std::filesystem::remove_all(folder);
}

TEST_F(GeneratorTest, MissRendersTheViewerAtItsOwnSizeThenHits) {
  // First and Second are passed to GetThumbnail as its third and fourth arguments. They are chosen
  // to disagree with the viewer, to show that they do not set the size: 160 and 90 with a 320.9 x
  // 180.2 viewer still give 320 x 180.
  const struct {
    float Width;
    float Height;
    int First;
    int Second;
    unsigned int PixelWidth;
    unsigned int PixelHeight;
  } rows[] = {
      {160, 90, 0, 0, 160, 90},
      {320.9F, 180.2F, 160, 90, 320, 180}, // truncated toward zero
      {64, 48, -1, 100000, 64, 48},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.PixelWidth);
    Store().Clear();
    ZELViewer* viewer = ShowViewer(row.Width, row.Height, "Studio");
    // A second viewpoint with a view of its own. If it were drawn into the thumbnail, the pixels
    // would differ from those of the main viewpoint alone.
    auto inset = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
    inset->LookAt(ZELMathPoint(0, -3, 20), ZELMathPoint(0, 0, 0), ZELMathDirection(0, 0, 1));
    viewer->GetMainViewpoint()->LookAt(ZELMathPoint(8, 6, 4), ZELMathPoint(0, 0, 0.5),
                                       ZELMathDirection(0, 0, 1));
    ASSERT_GE(viewer->AddViewpoint(&viewer->GetMain3DViewpoint(), ZELViewerPlacement_Back), 0);
    ASSERT_GE(viewer->AddViewpoint(inset.Get(), ZELViewerPlacement_Front), 0);
    auto keyframe = Keyframe();
    (void)keyframe->SetFocal(static_cast<double>(row.Width));
    ZELCamAnimationThumbnailGenerator generator;
    // The picture count belongs to the process, so the checks below look at the increase.
    const std::uint64_t rendered = ZELVisPrintSupport::GetPictureCount();
    const ZELRbaImageStore::Statistics before = Store().GetStatistics();

    auto image = ZELRefPtr<ZELPixelImage>::Adopt(
        generator.GetThumbnail(nullptr, keyframe.Get(), row.First, row.Second, 1));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), row.PixelWidth);
    EXPECT_EQ(image->GetHeight(), row.PixelHeight);
    EXPECT_EQ(ZELVisPrintSupport::GetPictureCount(), rendered + 1);
    EXPECT_EQ(Store().GetStatistics().Writes, before.Writes + 1);

    // The picture is what the viewer shows, from its main viewpoint alone:
    // the viewer's second viewpoint, an inset, is left out.
    ZELVisPrintSupport direct;
    // Draws the expected picture directly, with the main viewpoint only and the truncated size.
    // The byte comparison relies on two renders of an unchanged viewer being identical.
    direct.ShowOnlyMainViewpoint(1);
    auto expected = ZELRefPtr<ZELPixelImage>::Adopt(
        direct.GeneratePicture(viewer->GetSupport(), row.PixelWidth, row.PixelHeight));
    ASSERT_TRUE(expected);
    EXPECT_EQ(std::memcmp(image->GetPixels(), expected->GetPixels(), image->GetByteSize()), 0);
    ZELVisPrintSupport withInsets;
    auto insets = ZELRefPtr<ZELPixelImage>::Adopt(
        withInsets.GeneratePicture(viewer->GetSupport(), row.PixelWidth, row.PixelHeight));
    ASSERT_TRUE(insets);
    // The counterpart of the equality above: were the inset invisible in this scene, both
    // comparisons would find equal bytes, and the first would prove nothing about leaving it out.
    EXPECT_NE(std::memcmp(image->GetPixels(), insets->GetPixels(), image->GetByteSize()), 0);

    // The same keyframe again: a hit, the very image, no render.
    const std::uint64_t afterFirst = ZELVisPrintSupport::GetPictureCount();
    auto again =
        ZELRefPtr<ZELPixelImage>::Adopt(generator.GetThumbnail(nullptr, keyframe.Get(), 0, 0, 1));
    // The same object, not merely equal pixels. The third and fourth arguments are now 0 and 0
    // where some rows passed other values, so they are not part of the key either.
    EXPECT_EQ(again.Get(), image.Get());
    EXPECT_EQ(ZELVisPrintSupport::GetPictureCount(), afterFirst);
    ZELFrmLayout::SetCurrentLayout(nullptr);
  }
}

TEST_F(GeneratorTest, MissWithoutGenerateRendersAndWritesNothing) {
  ShowViewer(160, 90, "Studio");
  ZELCamAnimationThumbnailGenerator generator;
  const std::uint64_t rendered = ZELVisPrintSupport::GetPictureCount();
  const ZELRbaImageStore::Statistics before = Store().GetStatistics();
  // A viewer is available, so only the final 0 keeps the generator from rendering.
  EXPECT_EQ(generator.GetThumbnail(nullptr, nullptr, 0, 0, 0), nullptr);
  const ZELRbaImageStore::Statistics after = Store().GetStatistics();
  EXPECT_EQ(ZELVisPrintSupport::GetPictureCount(), rendered);
  EXPECT_EQ(after.Writes, before.Writes);
  // Neither a picture nor a null image is written when rendering was not asked for. A null write
  // belongs to a render that was asked for and gave nothing, as in the next test.
  EXPECT_EQ(after.NullWrites, before.NullWrites);
  EXPECT_EQ(after.Misses, before.Misses + 1);
}

TEST_F(GeneratorTest, MissWithoutViewerWritesANullImage) {
  // Each row goes one link further along the chain from layout to window to viewer, and each time
  // the last link is missing.
  const struct {
    const char* Name;
    bool Layout;
    bool Window;
  } rows[] = {{"no layout", false, false}, {"no window", true, false}, {"no viewer", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    if (row.Layout) {
      auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
      if (row.Window) {
        auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(nullptr));
        layout->SetCurrentWindow(window.Get());
      }
      ZELFrmLayout::SetCurrentLayout(layout.Get());
    }
    ZELCamAnimationThumbnailGenerator generator;
    const ZELRbaImageStore::Statistics before = Store().GetStatistics();
    EXPECT_EQ(generator.GetThumbnail(nullptr, nullptr, 0, 0, 1), nullptr);
    // Rendering was asked for, so the missing picture still goes to the cache as a null image. It
    // counts under NullWrites, and Writes stays as it was.
    EXPECT_EQ(Store().GetStatistics().NullWrites, before.NullWrites + 1);
    EXPECT_EQ(Store().GetStatistics().Writes, before.Writes);
    // The next row sets up its own chain, or none, so this one must not stay current.
    ZELFrmLayout::SetCurrentLayout(nullptr);
  }
}

TEST_F(GeneratorTest, ViewerWithoutPixelsGivesNoPicture) {
  // Sizes with no usable pixel count: a zero side, 0.5 which truncates to 0, a negative width, a
  // NaN, and 1e20, which is far beyond a 32-bit integer. Each must give null, even though
  // rendering is asked for and a viewer is there.
  const float sizes[][2] = {{0, 90}, {160, 0}, {0.5F, 0.5F}, {-160, 90}, {NAN, 90}, {1e20F, 90}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
    ShowViewer(size[0], size[1], "Studio");
    ZELCamAnimationThumbnailGenerator generator;
    EXPECT_EQ(generator.GetThumbnail(nullptr, nullptr, 0, 0, 1), nullptr);
    ZELFrmLayout::SetCurrentLayout(nullptr);
  }
}

// ---------------------------------------------------------------------------
// Copies and failures

TEST_F(GeneratorTest, CopiesShareTheAccumulation) {
  ZELCamAnimationThumbnailGenerator original;
  auto focal = Keyframe();
  (void)focal->SetFocal(35);
  EXPECT_TRUE(BuildsDescriptor(original, nullptr, focal.Get(), "PRDFocal=35"));

  // Copying the generator copies no keyframe data: both objects refer to one accumulation.
  ZELCamAnimationThumbnailGenerator copy(original);
  auto gamma = Keyframe();
  (void)gamma->SetGamma(2);
  EXPECT_TRUE(BuildsDescriptor(copy, nullptr, gamma.Get(), "PRDFocal=35Gamma=2"));
  // The null keyframe changes nothing, so the Gamma in this key can only be what was merged
  // through `copy`.
  EXPECT_TRUE(BuildsDescriptor(original, nullptr, nullptr, "PRDFocal=35Gamma=2"));

  // Assignment drops the target's own accumulation and shares the source's.
  ZELCamAnimationThumbnailGenerator other;
  auto angle = Keyframe();
  (void)angle->SetViewAngle(30);
  EXPECT_TRUE(BuildsDescriptor(other, nullptr, angle.Get(), "PRDViewAngle=30"));
  // Taken after `other` has built its accumulation and the marker of the check has been cleared,
  // so the assignment is the only thing that can change the count.
  const std::int64_t live = ZELBaseUnknown::GetLiveObjectCount();
  other = original;
  // One object fewer: the accumulation of `other` had no other holder. The `angle` keyframe is
  // still alive here, so the accumulation was an object of its own and not the caller's keyframe.
  EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), live - 1);
  EXPECT_TRUE(BuildsDescriptor(other, nullptr, nullptr, "PRDFocal=35Gamma=2"));

  // Self-assignment keeps everything; an empty source empties the target.
  auto& self = other;
  other = self;
  EXPECT_TRUE(BuildsDescriptor(other, nullptr, nullptr, "PRDFocal=35Gamma=2"));
  ZELCamAnimationThumbnailGenerator empty;
  other = empty;
  // `empty` never had a GetThumbnail call and so has no accumulation to share. The null keyframe
  // starts a new one here, without Focal or Gamma.
  EXPECT_TRUE(BuildsDescriptor(other, nullptr, nullptr, "PRD"));
}

TEST_F(GeneratorTest, WithoutACacheAdministratorNothingIsAccumulated) {
  ZELCamAnimationThumbnailGenerator generator;
  auto focal = Keyframe();
  (void)focal->SetFocal(35);
  ZELAllocator::FailNthAllocation(1); // the administrator is the call's first object
  // Null is returned although rendering is asked for: without the administrator the call ends
  // before it merges or renders anything.
  EXPECT_EQ(generator.GetThumbnail(nullptr, focal.Get(), 0, 0, 1), nullptr);
  // Confirms that the planned failure was really reached; otherwise the null above would have
  // another cause.
  EXPECT_TRUE(ZELAllocator::HasFailed());
  // Cancelled before the next check, which allocates a marker and an administrator of its own.
  ZELAllocator::CancelFailure();
  // The key is PRD and not PRDFocal=35, so the failed call left no trace of its keyframe.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, nullptr, "PRD"));
}

TEST_F(GeneratorTest, WithoutAnAccumulationTheKeyHasOnlyTheSceneAndTheNextCallTriesAgain) {
  // The Studio environment brings Studio.hdr, so the scene part of the key is "PRDStudio.hdr" in
  // both checks below.
  ShowViewer(16, 9, "Studio");
  ZELCamAnimationThumbnailGenerator generator;
  auto focal = Keyframe();
  (void)focal->SetFocal(35);
  ZELAllocator::FailNthAllocation(2); // after the administrator: the accumulation
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(generator.GetThumbnail(nullptr, focal.Get(), 0, 0, 1));
  EXPECT_TRUE(ZELAllocator::HasFailed());
  ZELAllocator::CancelFailure();
  ASSERT_TRUE(image); // rendered and stored under the key of the scene parts alone
  ZELRbaCacheAdministrator cache;
  // RecordOf reads the size from the current viewer, so the 16 x 9 viewer must still be shown for
  // this record to match the one stored with the picture.
  auto stored = ZELRefPtr<ZELPixelImage>::Adopt(cache.ReadImageFromCache(
      KeyOf("PRDStudio.hdr"), ZELUnicodeString(".animation"), RecordOf("PRDStudio.hdr")));
  EXPECT_EQ(stored.Get(), image.Get());
  Store().Clear();
  // The same generator makes its accumulation on this call, and Focal appears in the key: the
  // earlier failure was not remembered.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, focal.Get(), "PRDStudio.hdrFocal=35"));
}

// A product whose reference answers with an object and a failing status: the
// status decides, and the object is still released.
class FailingProduct : public ZELPrdProduct {
public:
  explicit FailingProduct(ZELIPrdObject* answer) : ZELPrdProduct("Broken"), Answer(answer) {}
  HRESULT GetReferenceObject(void** reference, const IID& /*iid*/) override {
    // The caller receives a reference of its own and is expected to release it, even though the
    // call reports a failure.
    Answer->AddRef();
    *reference = Answer;
    return E_FAIL;
  }

private:
  // Not owned, so the object passed to the constructor must outlive the last call of
  // GetReferenceObject. The test below declares it before the product, and it is therefore
  // destroyed after it.
  ZELIPrdObject* Answer;
};

TEST_F(GeneratorTest, FailingReferenceStatusKeepsPrdAndReleasesWhatCameWithIt) {
  auto answer = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine"));
  (void)answer->SetAlias(ZELUnicodeString("Engine V8"));
  auto root = ZELRefPtr<FailingProduct>::Adopt(new FailingProduct(answer.Get()));
  ZELRbaPLMServices::SetRootProduct(root.Get());
  // Taken before the generator runs, so it includes just the references the test itself set up.
  const ULONG references = answer->GetRefCount();
  ZELCamAnimationThumbnailGenerator generator;
  // The answer carries the alias "Engine V8", so a generator that looked at the object and ignored
  // the status would build "Engine V8" instead of PRD.
  EXPECT_TRUE(BuildsDescriptor(generator, nullptr, nullptr, "PRD"));
  // One more would mean that the object delivered with the failure was not released, one fewer
  // that it was released twice.
  EXPECT_EQ(answer->GetRefCount(), references);
  ZELRbaPLMServices::SetRootProduct(nullptr);
}

// Everything that feeds the key is in place, a product with an alias, an environment with a dome
// and a keyframe, so that a failure can strike each of these steps.
TEST_F(GeneratorTest, EveryFailedAllocationOfGetThumbnailIsSurvived) {
  ShowViewer(32, 18, "Studio");
  auto reference = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine"));
  (void)reference->SetAlias(ZELUnicodeString("Engine V8"));
  auto root = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine.1"));
  root->SetReferenceObject(reference.Get());
  ZELRbaPLMServices::SetRootProduct(root.Get());
  auto keyframe = Keyframe();
  (void)keyframe->SetFocal(35);

  // Optional, so that Prepare can destroy the old generator and start the run with a new one that
  // has no accumulation yet.
  std::optional<ZELCamAnimationThumbnailGenerator> generator;
  ZELRefPtr<ZELPixelImage> image;
  const std::uint64_t points = ZELAllocationSweep("ZELCamAnimationThumbnailGenerator::GetThumbnail")
                                   .Prepare([&] { generator.emplace(); })
                                   .Run([&] {
                                     image = ZELRefPtr<ZELPixelImage>::Adopt(
                                         generator->GetThumbnail(nullptr, keyframe.Get(), 0, 0, 1));
                                   })
                                   .Check([&](const ZELAllocationStep& step) {
                                     // Only a run in which no allocation failed has to deliver a
                                     // picture. With a failure, null and a picture are both
                                     // accepted, since a thumbnail may still be rendered under a
                                     // shorter key.
                                     if (!step.Failed) {
                                       EXPECT_TRUE(image);
                                     }
                                     // Whatever failed, the next call works with the whole key.
                                     image.Reset();
                                     // The run may have stored its own picture, perhaps under this
                                     // very key. Clearing leaves the marker as the only possible
                                     // hit.
                                     Store().Clear();
                                     // The complete key: alias, dome, then Focal. Whichever part
                                     // the failed run lacked must be back, so the check covers the
                                     // alias and the accumulation at once.
                                     ZELPixelImage* marker = Seed("Engine V8Studio.hdrFocal=35");
                                     auto next = ZELRefPtr<ZELPixelImage>::Adopt(
                                         generator->GetThumbnail(nullptr, keyframe.Get(), 0, 0, 0));
                                     // Rendering is off, so a key with any part missing would give
                                     // null here.
                                     EXPECT_EQ(next.Get(), marker);
                                   })
                                   .Cleanup([&] {
                                     // The generator holds the accumulation and the store may hold
                                     // a picture, so both are dropped before the step ends.
                                     generator.reset();
                                     Store().Clear();
                                   })
                                   .Sweep();
  // Administrator, accumulation, alias, picture.
  EXPECT_GE(points, 4U);
}

} // namespace

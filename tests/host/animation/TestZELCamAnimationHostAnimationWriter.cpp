// Saved animations read back to the same keyframes: every defined property,
// exactly, over random animations; the file is replaced whole; a file read
// and saved keeps its comments and, where nothing changed, its text.

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELCamAnimationHostAnimationWriter.h"

#include "ZELHostTestFolder.h"
#include "support/ZELLiveObjectGuard.h"

#include "Cam/ZELCamViewpointPlacement.h"
#include "generator/ZELCamAnimationPropertyTable.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>

namespace {

using Keyframes = std::vector<ZELCamAnimationHostKeyframe>;
using Description = ZELCamAnimationPropertyDescription;

// A random animation: rising frames, cameras looking from anywhere at
// anything, and a random subset of the other properties with values of
// every size.
Keyframes RandomAnimation(std::mt19937& random) {
  std::uniform_real_distribution<double> place(-50.0, 50.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> count(1, 12);
  std::uniform_int_distribution<int> step(1, 500);
  std::uniform_int_distribution<int> exponent(-8, 8);
  Keyframes keyframes;
  int frame = std::uniform_int_distribution<int>(0, 100)(random);
  // The count is drawn once, in the initialiser, so an animation has 1 to 12 keyframes and is
  // never empty.
  for (int k = count(random); k > 0; --k) {
    auto snapshot = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
    // C++ leaves the order in which these arguments draw to the compiler, so one seed can give
    // other cameras on another toolchain; no test may count on particular values.
    const auto matrix = ZELCamViewpointPlacement::LookAt(
        ZELMathPoint(place(random), place(random), place(random)),
        ZELMathPoint(place(random), place(random), place(random)), ZELMathDirection(0, 0, 1));
    (void)snapshot->SetMatrix(matrix.data());
    // Starts at 1 because the matrix is already set above. Whatever is not a white point from here
    // on goes through property.Set with one double, so a new kind of property needs its own
    // branch.
    for (std::size_t i = 1; i < ZELCamAnimationProperties.size(); ++i) {
      const Description& property = ZELCamAnimationProperties[i];
      // About half the properties stay undefined, which lets ExpectSame also catch a value that
      // appears only after saving.
      if (unit(random) < 0.5) {
        continue;
      }
      if (property.ValueKind == Description::Kind::WhitePoint) {
        const std::array<double, 4> white = {unit(random), unit(random), unit(random),
                                             unit(random)};
        (void)snapshot->SetWhitePoint(white.data());
        continue;
      }
      const std::string label = property.KeyLabel;
      // Gives values between -0.3e8 and 0.7e8, about three in ten of them negative: a draw of 0.8
      // with exponent -8 is 5e-9. Such values rarely have a short decimal form, so a writer that
      // rounds would be noticed.
      double value = (unit(random) - 0.3) * std::pow(10.0, exponent(random));
      // These two labels get values in a range that makes sense for a lens: a focal length of at
      // least 0.001, even when the draw is 0, and an angle from 1 up to 179 degrees.
      if (label == "Focal=") {
        value = std::abs(value) + 1e-3;
      } else if (label == "ViewAngle=") {
        value = 1.0 + 178.0 * unit(random);
      }
      (void)(snapshot.Get()->*property.Set)(value);
    }
    // The frame is stored before it advances, and a step is at least 1, so frames rise strictly
    // and none occurs twice.
    keyframes.push_back({frame, std::move(snapshot)});
    frame += step(random);
  }
  return keyframes;
}

// A failed ASSERT leaves only this function, not the test that called it. The size check has to be
// fatal, since the loop indexes both lists by the length of the first.
void ExpectSame(const Keyframes& saved, const Keyframes& read) {
  ASSERT_EQ(saved.size(), read.size());
  for (std::size_t k = 0; k < saved.size(); ++k) {
    const ZELCamAnimationSnapShot& a = *saved[k].Snapshot;
    const ZELCamAnimationSnapShot& b = *read[k].Snapshot;
    EXPECT_EQ(saved[k].Frame, read[k].Frame);
    for (int i = 0; i < ZELCamAnimation_PropertyCount; ++i) {
      // The same index picks the table entry and is given to hasDefined, so the table must list
      // the properties in the order of their numbers.
      const Description& property = ZELCamAnimationProperties[static_cast<std::size_t>(i)];
      // Both sides are reduced to true or false first, so two different nonzero results still
      // agree.
      ASSERT_EQ(a.hasDefined(i) != 0, b.hasDefined(i) != 0) << property.KeyLabel;
      if (a.hasDefined(i) == 0) {
        continue;
      }
      if (property.ValueKind == Description::Kind::Scalar) {
        // Equality without a tolerance: the text must carry enough digits to give back the very
        // same double.
        EXPECT_EQ((a.*property.Get)(), (b.*property.Get)()) << property.KeyLabel;
        continue;
      }
      // Sized for the matrix. A white point has only four values; the rest stay zero in both
      // arrays, so comparing all twelve is still right.
      std::array<double, 12> x{};
      std::array<double, 12> y{};
      if (property.ValueKind == Description::Kind::Matrix) {
        (void)a.GetMatrix(x.data());
        (void)b.GetMatrix(y.data());
      } else {
        (void)a.GetWhitePoint(x.data());
        (void)b.GetWhitePoint(y.data());
      }
      EXPECT_EQ(x, y) << property.KeyLabel;
    }
  }
}

TEST(ZELCamAnimationHostAnimationWriter, RandomAnimationsReadBackExactly) {
  ZELLiveObjectGuard guard;
  // One engine runs through all 200 animations, so they differ from each other while every run of
  // the test repeats them.
  std::mt19937 random(20261225);
  for (int animation = 0; animation < 200; ++animation) {
    const Keyframes saved = RandomAnimation(random);
    const std::string text = ZELCamAnimationHostAnimationWriter::Format(saved);
    auto read = ZELCamAnimationHostAnimationFile::Parse(text);
    ASSERT_TRUE(read.IsOk()) << read.GetProblem().Describe("saved") << "\n" << text;
    ExpectSame(saved, read.GetValue());
  }
}

TEST(ZELCamAnimationHostAnimationWriter, WriteReplacesTheFileWholeAndReadsBack) {
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  // An older animation already stands at the path, so text left over from it would show up as a
  // difference in the keyframes read back.
  const std::string path =
      folder.Write("orbit.keyframes", "Frame=0 Matrix=1 0 0 0 1 0 0 0 1 0 0 -10\n");
  std::mt19937 random(7);
  const Keyframes saved = RandomAnimation(random);
  auto written = ZELCamAnimationHostAnimationWriter::Write(path, saved);
  ASSERT_TRUE(written.IsOk()) << written.GetProblem().Describe(path);
  auto read = ZELCamAnimationHostAnimationFile::Read(path);
  ASSERT_TRUE(read.IsOk()) << read.GetProblem().Describe(path);
  ExpectSame(saved, read.GetValue());
  // Nothing but the file is left in the folder.
  int entries = 0;
  // Only the number of entries matters; a temporary file left beside the animation would make it
  // 2.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.GetPath())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(ZELCamAnimationHostAnimationWriter, AFolderThatCannotBeWrittenIsAProblemAndNoFile) {
  ZELLiveObjectGuard guard;
  ZELHostTestFolder folder;
  std::mt19937 random(11);
  // The subfolder is never created, so the file cannot be opened for writing at this path.
  const std::string path = folder / "missing/orbit.keyframes";
  auto written = ZELCamAnimationHostAnimationWriter::Write(path, RandomAnimation(random));
  ASSERT_FALSE(written.IsOk());
  EXPECT_NE(written.GetProblem().Reason.find("cannot be saved"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A file as a person writes it: an opening comment, keyframes over several
// lines with comments between them, two keyframes on one line.
constexpr const char* Commented =
    "# my orbit\n"
    "\n"
    "# from the front\n"
    "Frame=0   Matrix= 1 0 0  0 1 0  0 0 1  0 -1 -12\n"
    "          Focal=35 ViewAngle=37.849289  # a 35 mm lens\n"
    "# from the side\n"
    "Frame=24 LookFrom= 10 -10 4  LookAt= 0 0 1\n"
    "Frame=48 LookFrom= 0 -12 3 LookAt= 0 0 1 Frame=72 LookFrom= -9 -9 "
    "5 LookAt= 0 0 1\n"
    "# the end\n";

struct CommentRow {
  const char* Name;
  // Both indices count the keyframes as read, 0 to 3 in the text above, because the change is made
  // before the deletion.
  std::size_t Changed; // the keyframe whose focal length changes; npos: none
  std::size_t Deleted; // the keyframe taken out; npos: none
};

class SavedFilesKeepTheirText : public testing::TestWithParam<CommentRow> {};

TEST_P(SavedFilesKeepTheirText, CommentsStayWhereTheyWere) {
  ZELLiveObjectGuard guard;
  auto read = ZELCamAnimationHostAnimationFile::Parse(Commented);
  ASSERT_TRUE(read.IsOk()) << read.GetProblem().Describe("commented");
  Keyframes keyframes = read.GetValue();
  const CommentRow& row = GetParam();
  // Keyframe 0 has its written focal length of 35 replaced, while keyframe 2 is written without
  // one and gains it.
  if (row.Changed != std::string::npos) {
    (void)keyframes[row.Changed].Snapshot->SetFocal(50.0);
  }
  if (row.Deleted != std::string::npos) {
    keyframes.erase(keyframes.begin() + static_cast<std::ptrdiff_t>(row.Deleted));
  }
  // Format is given nothing but the keyframes, so the comments and spacing it restores have to
  // travel with them.
  const std::string text = ZELCamAnimationHostAnimationWriter::Format(keyframes);
  // Only the row without an edit can ask for the identical text; the others are held to the
  // comments and the values.
  if (row.Changed == std::string::npos && row.Deleted == std::string::npos) {
    EXPECT_EQ(text, Commented);
  }
  // Every comment of the file, in its order, whatever changed.
  std::size_t from = 0;
  for (const char* comment :
       {"# my orbit", "# from the front", "# a 35 mm lens", "# from the side", "# the end"}) {
    const std::size_t at = text.find(comment, from);
    EXPECT_NE(at, std::string::npos) << comment << " in\n" << text;
    // The next search starts where this comment was found, which enforces the order. A missing
    // comment leaves the position alone, so it does not make the later ones fail too.
    from = at == std::string::npos ? from : at;
  }
  // Keeping the comments is not enough: the edited text must also parse to the edited keyframes,
  // without the deleted one.
  auto again = ZELCamAnimationHostAnimationFile::Parse(text);
  ASSERT_TRUE(again.IsOk()) << again.GetProblem().Describe("saved") << "\n" << text;
  ExpectSame(keyframes, again.GetValue());
}

// Index 2 is frame 48, which shares its line with frame 72. Index 1 is frame 24, right below "#
// from the side", a comment that must outlive its keyframe.
INSTANTIATE_TEST_SUITE_P(
    Edits, SavedFilesKeepTheirText,
    testing::Values(CommentRow{"NothingChangedIsTheSameText", std::string::npos, std::string::npos},
                    CommentRow{"AChangedKeyframeKeepsItsComments", 0, std::string::npos},
                    CommentRow{"AChangedKeyframeOnASharedLine", 2, std::string::npos},
                    CommentRow{"ADeletedKeyframeLeavesTheOthersAsWritten", std::string::npos, 1}),
    [](const testing::TestParamInfo<CommentRow>& row) { return std::string(row.param.Name); });

TEST(ZELCamAnimationHostAnimationWriter, ANewAnimationStartsWithTheWritersOwnHeader) {
  ZELLiveObjectGuard guard;
  std::mt19937 random(3);
  // These keyframes were made in memory and never read from a file, so there is no earlier text to
  // keep.
  const std::string text = ZELCamAnimationHostAnimationWriter::Format(RandomAnimation(random));
  EXPECT_TRUE(text.starts_with("# camera animation")) << text;
}

} // namespace

// Animation files: keyframes read in both layouts, every property by its key
// label, and each kind of mistake told with its line.

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELCamAnimationHostAnimationWriter.h"
#include "ZELCamAnimationHostCameraPlacement.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include "Cam/ZELCamViewpointPlacement.h"
#include "Math/ZELMathVector.h"
#include "generator/ZELCamAnimationPropertyTable.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using File = ZELCamAnimationHostAnimationFile;

// Three exact axes, then the place 0 0 -10: already rigid, so it is read without mending and
// without a note.
constexpr const char* Camera = "Matrix=1 0 0 0 1 0 0 0 1 0 0 -10";

// A failed GetMatrix is recorded and the test goes on, since GoogleTest's ASSERT macros cannot be
// used in a function that returns a value.
std::array<double, 12> MatrixOf(const ZELCamAnimationSnapShot& snapshot) {
  std::array<double, 12> matrix{};
  EXPECT_GE(snapshot.GetMatrix(matrix.data()), 0);
  return matrix;
}

TEST(ZELCamAnimationHostAnimationFile, LineAndBlockLayoutsReadTheSame) {
  // Declared first in the test, so it is destroyed last, after the keyframes read below it.
  ZELLiveObjectGuard guard;
  const auto lines =
      File::Parse("Frame=0 Focal=35 Matrix=1 0 0 0 1 0 0 0 1 0 0 -10\n"
                  "Frame=24 Focal=40 ViewAngle=33.4 Matrix=0 0 -1 0 1 0 1 0 0 2 0 -9\n");
  // The same two keyframes with what the layout leaves free changed: CRLF line ends, comments, a
  // blank line, a matrix spread over four lines, and Focal= after ViewAngle= and Matrix= instead
  // of before them.
  const auto blocks = File::Parse("# two keyframes\r\n"
                                  "Frame=0\r\n"
                                  "  Focal=35   # millimetres\r\n"
                                  "  Matrix= 1 0 0\r\n"
                                  "          0 1 0\r\n"
                                  "          0 0 1\r\n"
                                  "          0 0 -10\r\n"
                                  "\r\n"
                                  "Frame=24 ViewAngle=33.4\r\n"
                                  "  Matrix= 0 0 -1  0 1 0  1 0 0  2 0 -9\r\n"
                                  "  Focal=40\r\n");
  // A failed reading has no keyframes to compare, so the test stops here. The message after << is
  // made on failure alone, so GetProblem is not called on a good result.
  ASSERT_TRUE(lines.IsOk()) << lines.GetProblem().Describe("lines");
  ASSERT_TRUE(blocks.IsOk()) << blocks.GetProblem().Describe("blocks");
  ASSERT_EQ(lines.GetValue().size(), 2U);
  ASSERT_EQ(blocks.GetValue().size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    const ZELCamAnimationHostKeyframe& a = lines.GetValue()[i];
    const ZELCamAnimationHostKeyframe& b = blocks.GetValue()[i];
    EXPECT_EQ(a.Frame, b.Frame);
    EXPECT_EQ(MatrixOf(*a.Snapshot), MatrixOf(*b.Snapshot));
    EXPECT_EQ(a.Snapshot->GetFocal(), b.Snapshot->GetFocal());
    // Walks the whole property table, so that a property which one layout sets and the other
    // leaves out shows up even when no value above differs.
    for (int property = 0; property < ZELCamAnimation_PropertyCount; ++property) {
      EXPECT_EQ(a.Snapshot->hasDefined(property) != 0, b.Snapshot->hasDefined(property) != 0)
          << ZELCamAnimationProperties[static_cast<std::size_t>(property)].KeyLabel;
    }
  }
  EXPECT_EQ(lines.GetValue()[1].Frame, 24);
  EXPECT_EQ(lines.GetValue()[1].Snapshot->GetViewAngle(), 33.4);
  // The first keyframe names no ViewAngle=, and it must stay undefined rather than take a default
  // or the value of the second keyframe.
  EXPECT_EQ(lines.GetValue()[0].Snapshot->hasDefined(ZELCamAnimation_ViewAngle), 0);
  // Values 9 to 11 are the camera's place, after the nine of its axes; the second matrix ends in 2
  // 0 -9.
  EXPECT_EQ(MatrixOf(*blocks.GetValue()[1].Snapshot)[9], 2.0);
}

TEST(ZELCamAnimationHostAnimationFile, EveryKeyLabelSetsItsProperty) {
  ZELLiveObjectGuard guard;
  // Each scalar gets a value of its own: 1 + its index.
  std::string text = "Frame=7\n";
  // The table's index is also the property's number, as hasDefined takes it below. The values go
  // straight after KeyLabel, which already ends with its equals sign.
  for (std::size_t i = 0; i < ZELCamAnimationProperties.size(); ++i) {
    const ZELCamAnimationPropertyDescription& property = ZELCamAnimationProperties[i];
    switch (property.ValueKind) {
    // The matrix needs twelve values that make a rigid camera, so it gets the shared one in place
    // of a number from its index.
    case ZELCamAnimationPropertyDescription::Kind::Matrix:
      text += std::string(Camera) + "\n";
      break;
    case ZELCamAnimationPropertyDescription::Kind::WhitePoint:
      text += std::string(property.KeyLabel) + "0.9 0.8 0.7 0.6\n";
      break;
    // The scalar at index 4 is written as 5. Different numbers show a label that sets its
    // neighbour's property, and counting from 1 keeps out 0, which Focal= refuses.
    case ZELCamAnimationPropertyDescription::Kind::Scalar:
      text += std::string(property.KeyLabel) + std::to_string(1 + i) + "\n";
      break;
    }
  }
  const auto keyframes = File::Parse(text);
  ASSERT_TRUE(keyframes.IsOk()) << keyframes.GetProblem().Describe("all");
  ASSERT_EQ(keyframes.GetValue().size(), 1U);
  const ZELCamAnimationSnapShot& snapshot = *keyframes.GetValue()[0].Snapshot;
  for (std::size_t i = 0; i < ZELCamAnimationProperties.size(); ++i) {
    const ZELCamAnimationPropertyDescription& property = ZELCamAnimationProperties[i];
    EXPECT_NE(snapshot.hasDefined(static_cast<int>(i)), 0) << property.KeyLabel;
    if (property.ValueKind == ZELCamAnimationPropertyDescription::Kind::Scalar) {
      // Get is a pointer to the snapshot's getter for this property. Small whole numbers are exact
      // in a double, so equality is the right check.
      EXPECT_EQ((snapshot.*property.Get)(), static_cast<double>(1 + i)) << property.KeyLabel;
    }
  }
  std::array<double, 4> whitePoint{};
  // The white point has four values and is read by a call of its own, outside the loop's check of
  // scalars.
  ASSERT_GE(snapshot.GetWhitePoint(whitePoint.data()), 0);
  EXPECT_EQ(whitePoint, (std::array<double, 4>{0.9, 0.8, 0.7, 0.6}));
}

// One mistake and how it must be told. Line counts from 1 and is where the problem is reported,
// which need not be the last line read: a keyframe without a camera is told at its Frame= line.
// Name becomes part of the test's name, so it must be unique among the rows and hold letters,
// digits and underscores alone.
struct BadRow {
  const char* Name;
  const char* Text;
  int Line;
  const char* Reason; // a part of it
};

class BadFiles : public testing::TestWithParam<BadRow> {};

TEST_P(BadFiles, AreToldWithTheirLine) {
  ZELLiveObjectGuard guard;
  ExpectProblem(File::Parse(GetParam().Text), GetParam().Line, GetParam().Reason);
}

// The same text as Camera, but as a macro: the rows build their texts by joining adjacent string
// literals, which a pointer constant cannot take part in.
#define ZEL_CAMERA "Matrix=1 0 0 0 1 0 0 0 1 0 0 -10"

// Some rows rest on their numbers. 4294967297 is 2^32 + 1 and would turn into frame 1 if cut to 32
// bits. 1e999 is beyond the largest double, about 1.8e308. An axis of length 1.01 has the square
// 1.0201, off 1 by about 0.02, where 0.001 is allowed. The mirror's axes are square and of length
// 1, so it has to be caught by its handedness. In MissingNumber the label on the next line must
// not be taken as the value of Focal=.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostAnimationFile, BadFiles,
    testing::Values(
        BadRow{"EmptyFile", "", 1, "no keyframe"},
        BadRow{"CommentsOnly", "# nothing\n# here\n", 1, "no keyframe"},
        BadRow{"UnknownPropertyBeforeTheFirstFrame", "Zoom=3\nFrame=0\n" ZEL_CAMERA "\n", 1,
               "Zoom= comes before the first Frame="},
        BadRow{"LabelInTheWrongCase", "Frame=0 " ZEL_CAMERA "\nfocal=35\n", 2,
               "did you mean Focal=?"},
        BadRow{"MalformedNumber", "Frame=0 " ZEL_CAMERA "\nFocal=3abc\n", 2,
               "Focal= '3abc' is not a number"},
        BadRow{"MissingNumber", "Frame=0 " ZEL_CAMERA "\nFocal=\nViewAngle=30\n", 2,
               "Focal= has no value"},
        BadRow{"MatrixShortOfAValue", "Frame=0\nMatrix=1 0 0 0 1 0 0 0 1 0 0\nFocal=35\n", 2,
               "Matrix= takes 12 values, found 11"},
        BadRow{"ValueTooMany", "Frame=0 " ZEL_CAMERA "\nFocal=35 36\n", 2, "'36' is one too many"},
        BadRow{"InfiniteFocal", "Frame=0 " ZEL_CAMERA "\nFocal=inf\n", 2, "not a finite number"},
        BadRow{"NotANumberInTheMatrix", "Frame=0\nMatrix=1 0 0 0 1 0 0 0 nan 0 0 -10\n", 2,
               "not a finite number"},
        BadRow{"OverflowingValue", "Frame=0 " ZEL_CAMERA " Gamma=1e999\n", 1, "out of range"},
        BadRow{"ControlCharacter", "Frame=0 " ZEL_CAMERA "\nFocal=35\x01\n", 2,
               "control character 0x01"},
        BadRow{"BytesThatAreNoText", "Frame=0 " ZEL_CAMERA "\n\xff\xfe\n", 2, "no UTF-8"},
        BadRow{"FrameWithAFraction", "Frame=2.9 " ZEL_CAMERA "\n", 1,
               "'2.9' is not a whole number"},
        BadRow{"FrameWrappingAround", "Frame=4294967297 " ZEL_CAMERA "\n", 1, "out of range"},
        BadRow{"FrameWithLetters", "Frame=3abc " ZEL_CAMERA "\n", 1, "'3abc' is not a whole"},
        BadRow{"FrameMissing", "Frame= " ZEL_CAMERA "\n", 1, "a number is missing"},
        BadRow{"FramesOutOfOrder", "Frame=24 " ZEL_CAMERA "\nFrame=12 " ZEL_CAMERA "\n", 2,
               "frame 12 does not come after frame 24"},
        BadRow{"PropertyBeforeAnyFrame", "Focal=35\nFrame=0 " ZEL_CAMERA "\n", 1,
               "before the first Frame="},
        BadRow{"KeyframeWithoutCamera", "Frame=0 " ZEL_CAMERA "\n\nFrame=24\nFocal=35\n", 3,
               "frame 24 has no Matrix="},
        BadRow{"PropertyTwice", "Frame=0 " ZEL_CAMERA "\nFocal=35\nFocal=40\n", 3,
               "Focal= appears twice in the keyframe of frame 0 (first on line 2)"},
        BadRow{"ScaledMatrix", "Frame=0\nMatrix=2 0 0 0 2 0 0 0 2 0 0 -10\n", 2, "is no camera"},
        BadRow{"MatrixJustBeyondTheTolerance", "Frame=0\nMatrix=1.01 0 0 0 1 0 0 0 1 0 0 -10\n", 2,
               "within 0.001; the largest error is 0.02"},
        BadRow{"MirrorMatrix", "Frame=0\nMatrix=-1 0 0 0 1 0 0 0 1 0 0 -10\n", 2,
               "Matrix= is a mirror"},
        BadRow{"MatrixAndLookFrom", "Frame=0 " ZEL_CAMERA "\nLookFrom=1 2 3 LookAt=0 0 0\n", 2,
               "gives its camera twice"},
        BadRow{"LookFromWithoutLookAt", "Frame=0\nLookFrom=1 2 3\n", 2,
               "has LookFrom= without LookAt="},
        BadRow{"LookAtWithoutLookFrom", "Frame=0\n\nLookAt=1 2 3\n", 3,
               "has LookAt= without LookFrom="},
        BadRow{"UpWithoutAnyCamera", "Frame=0 Up=0 1 0\n", 1, "has no Matrix= nor LookFrom="},
        BadRow{"LookingAtItself", "Frame=0 LookFrom=1 2 3 LookAt=1 2 3\n", 1,
               "looks at its own place or straight along Up="},
        BadRow{"LookingStraightUp", "Frame=0 LookFrom=0 0 0\nLookAt=0 0 5\n", 2,
               "straight along Up="},
        BadRow{"PointOfTwoValues", "Frame=0 LookFrom=1 2 LookAt=0 0 0\n", 1,
               "LookFrom= takes 3 values, found 2"},
        BadRow{"LookAtInTheWrongCase", "Frame=0 LookFrom=1 2 3 lookat=0 0 0\n", 1,
               "did you mean LookAt=?"},
        BadRow{"FlatViewAngle", "Frame=0 " ZEL_CAMERA "\nViewAngle=180\n", 2, "below 180 degrees"},
        BadRow{"FocalOfZero", "Frame=0 " ZEL_CAMERA " Focal=0\n", 1, "Focal= must be above 0"},
        BadRow{"WordWithoutEquals", "Frame=0 " ZEL_CAMERA "\nFocal 35\n", 2,
               "'Focal' is no property"},
        BadRow{"NumberOfNoProperty", "Frame=0\n35\n", 2, "'35' belongs to no property"}),
    ZELHostRowName());

#undef ZEL_CAMERA

// A camera written as text, and the same points and direction as values for the look-at routine.
// Up holds what must be used even when Text does not name it.
struct LookRow {
  const char* Name;
  const char* Text;
  ZELMathPoint From;
  ZELMathPoint At;
  ZELMathDirection Up;
};

class LookFromLookAt : public testing::TestWithParam<LookRow> {};

// The camera written as where it stands and what it looks at is the matrix
// of the placement's look-at routine, z up unless told.
TEST_P(LookFromLookAt, GivesTheLookAtMatrix) {
  ZELLiveObjectGuard guard;
  const auto keyframes = File::Parse(GetParam().Text);
  ASSERT_TRUE(keyframes.IsOk()) << keyframes.GetProblem().Describe("look");
  ASSERT_EQ(keyframes.GetValue().size(), 1U);
  const auto expected =
      ZELCamViewpointPlacement::LookAt(GetParam().From, GetParam().At, GetParam().Up);
  // Compared exactly: a camera given by its points must come through the reader with the very
  // doubles of the look-at routine, not mended or rounded on the way.
  EXPECT_EQ(MatrixOf(*keyframes.GetValue()[0].Snapshot), expected);
  // Shows that what the look-at routine gives passes the rigidity check itself.
  EXPECT_TRUE(ZELCamAnimationHostCameraPlacement::IsRigid(expected));
}

// The first row leaves out Up= and expects z. The second names its labels in another order and
// breaks LookFrom= after two values, so that 5 6 and the -7 on the next line, before a comment,
// must join to (5, 6, -7).
INSTANTIATE_TEST_SUITE_P(ZELCamAnimationHostAnimationFile, LookFromLookAt,
                         testing::Values(LookRow{"ZUpByDefault",
                                                 "Frame=0 LookFrom=10 -10 4 LookAt=0 0 1\n",
                                                 ZELMathPoint(10, -10, 4), ZELMathPoint(0, 0, 1),
                                                 ZELMathDirection(0, 0, 1)},
                                         LookRow{"GivenUpOverLines",
                                                 "Frame=3\nLookAt= 1 2 3\nUp= 0 1 0\nLookFrom= 5 "
                                                 "6\n  -7 # behind\n",
                                                 ZELMathPoint(5, 6, -7), ZELMathPoint(1, 2, 3),
                                                 ZELMathDirection(0, 1, 0)}),
                         ZELHostRowName());

// The form is chosen for each keyframe by itself: a Matrix= in one must not count against a
// LookFrom= in the next, though both in one keyframe are refused, as the MatrixAndLookFrom row
// shows.
TEST(ZELCamAnimationHostAnimationFile, BothCameraFormsMixInOneFile) {
  ZELLiveObjectGuard guard;
  const auto keyframes = File::Parse(
      "Frame=0 Matrix=1 0 0 0 1 0 0 0 1 0 0 -10\nFrame=5 LookFrom=0 -9 0 LookAt=0 0 0\n");
  ASSERT_TRUE(keyframes.IsOk()) << keyframes.GetProblem().Describe("mixed");
  ASSERT_EQ(keyframes.GetValue().size(), 2U);
  EXPECT_EQ(MatrixOf(*keyframes.GetValue()[0].Snapshot),
            (std::array<double, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -10}));
  // The second camera stands 9 units from the origin along negative y and looks at it, with z up
  // as no Up= is given.
  EXPECT_EQ(MatrixOf(*keyframes.GetValue()[1].Snapshot),
            ZELCamViewpointPlacement::LookAt(ZELMathPoint(0, -9, 0), ZELMathPoint(0, 0, 0),
                                             ZELMathDirection(0, 0, 1)));
}

// A turn of 30 degrees written with three decimals is taken, made exactly
// rigid close to what was written, and the mending is noted with its line.
TEST(ZELCamAnimationHostAnimationFile, RoundedMatrixIsMadeExactlyRigidAndNoted) {
  ZELLiveObjectGuard guard;
  std::vector<std::string> notes;
  // The first axis has the squared length 0.866 * 0.866 + 0.5 * 0.5 = 0.999956, which is 4.4e-05
  // short of 1: within the 0.001 that is allowed, yet not exact. That is the number the note must
  // give.
  const auto keyframes =
      File::Parse("Frame=0\nMatrix=0.866 0.5 0 -0.5 0.866 0 0 0 1 1 2 -10\n", &notes);
  ASSERT_TRUE(keyframes.IsOk()) << keyframes.GetProblem().Describe("rounded");
  const auto matrix = MatrixOf(*keyframes.GetValue()[0].Snapshot);
  const auto rigidity = ZELCamAnimationHostCameraPlacement::MeasureRigidity(matrix);
  // What remains may be no more than the rounding of double arithmetic.
  EXPECT_LT(rigidity.Error, 1e-12);
  // Checked apart from the error, since a mirror's axes can be just as square and just as long as
  // a turn's.
  EXPECT_FALSE(rigidity.Mirror);
  const std::array<double, 12> written = {0.866, 0.5, 0, -0.5, 0.866, 0, 0, 0, 1, 1, 2, -10};
  for (std::size_t i = 0; i < 12; ++i) {
    // The mended camera must stay the one that was written: no value may move by more than the
    // last decimal given.
    EXPECT_NEAR(matrix[i], written[i], 1e-3) << i;
  }
  // Mending concerns the axes; the place is kept exactly.
  EXPECT_EQ(matrix[9], 1.0);
  ASSERT_EQ(notes.size(), 1U);
  EXPECT_TRUE(Holds(notes[0], "2: Matrix= was off a rigid motion by up to 4.4e-05")) << notes[0];
  // An exact matrix is taken as written, without a note.
  notes.clear();
  ASSERT_TRUE(File::Parse("Frame=0 " + std::string(Camera), &notes).IsOk());
  EXPECT_TRUE(notes.empty());
}

// A turn about a slanted axis, written with four decimals, has every pair of
// its axes a little off square: the mending must straighten each axis against
// all the ones before it. (A turn about z leaves the third axis square to
// the others whatever the mending does.) The mended camera is saved and read
// back bit for bit, as exact as it came.
struct RoundedTurnRow {
  const char* Name;
  ZELMathVector Axis;
  double Degrees;
};

class RoundedTurns : public testing::TestWithParam<RoundedTurnRow> {};

// The matrix of the turn by `degrees` about the unit `axis` (Rodrigues),
// each value rounded to four decimals, and its Matrix= line.
std::string RoundedTurnLine(const RoundedTurnRow& row) {
  // The formula below holds for an axis of length 1, while the rows give axes such as (1, 1, 1).
  // The row is constant, so a copy is normalized.
  ZELMathVector axis = row.Axis;
  (void)axis.Normalize();
  const double angle = row.Degrees * std::numbers::pi / 180.0;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double x = axis.GetX();
  const double y = axis.GetY();
  const double z = axis.GetZ();
  // Three axes of three values each, in the order Matrix= takes them. For 30 degrees about z, with
  // c = 0.8660 and s = 0.5, they come to c s 0, then -s c 0, then 0 0 1: the turn of the test
  // above.
  const std::array<double, 9> turn = {
      c + x * x * (1 - c),     x * y * (1 - c) + z * s, x * z * (1 - c) - y * s,
      x * y * (1 - c) - z * s, c + y * y * (1 - c),     y * z * (1 - c) + x * s,
      x * z * (1 - c) + y * s, y * z * (1 - c) - x * s, c + z * z * (1 - c)};
  std::string line = "Frame=0 Matrix=";
  // The values of a turn lie between -1 and 1, so each takes at most 8 characters with its sign
  // and space, as in "-0.8660 ", well inside the buffer. The space after the last one parts it
  // from the place that follows.
  for (const double value : turn) {
    std::array<char, 32> number{};
    (void)std::snprintf(number.data(), number.size(), "%.4f ", value);
    line += number.data();
  }
  return line + "1 2 -10\n";
}

TEST_P(RoundedTurns, AreMadeExactlyRigidAndSavedBitForBit) {
  ZELLiveObjectGuard guard;
  std::vector<std::string> notes;
  const auto keyframes = File::Parse(RoundedTurnLine(GetParam()), &notes);
  ASSERT_TRUE(keyframes.IsOk()) << keyframes.GetProblem().Describe("rounded");
  // Makes sure the row tests something: a matrix that happened to be exact would pass the checks
  // below without being mended.
  ASSERT_EQ(notes.size(), 1U) << "four decimals are off a rigid motion";
  // Kept before the keyframe is changed and saved, as the value the saved text must give back.
  const auto mended = MatrixOf(*keyframes.GetValue()[0].Snapshot);
  const auto rigidity = ZELCamAnimationHostCameraPlacement::MeasureRigidity(mended);
  EXPECT_LT(rigidity.Error, 1e-12);
  EXPECT_FALSE(rigidity.Mirror);
  // An unchanged keyframe is saved as it stood; a changed one is written
  // from its values, the mended matrix among them.
  (void)keyframes.GetValue()[0].Snapshot->SetFocal(35.0);
  // Emptied, so that what is found at the end comes from the second reading.
  notes.clear();
  // Goes the whole way round: the writer must give enough digits for each double to come back the
  // same, and the reader must find the result exact enough to leave it untouched.
  const auto read =
      File::Parse(ZELCamAnimationHostAnimationWriter::Format(keyframes.GetValue()), &notes);
  ASSERT_TRUE(read.IsOk()) << read.GetProblem().Describe("saved");
  EXPECT_EQ(MatrixOf(*read.GetValue()[0].Snapshot), mended);
  // The text after << is built on failure alone, when there is a first note to show.
  EXPECT_TRUE(notes.empty()) << "the saved camera needed mending again: " << notes[0];
}

// The turns about z and x keep one axis exact. The last two have no zero among their nine values,
// and the slanted axis has three different parts, one negative, so a mixed-up axis or sign would
// show. Its squared length is 0.09 + 0.25 + 0.64 = 0.98, so it does need normalizing.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostAnimationFile, RoundedTurns,
    testing::Values(RoundedTurnRow{"AboutZ", ZELMathVector(0, 0, 1), 30},
                    RoundedTurnRow{"AboutX", ZELMathVector(1, 0, 0), 50},
                    RoundedTurnRow{"AboutTheDiagonal", ZELMathVector(1, 1, 1), 40},
                    RoundedTurnRow{"AboutASlantedAxis", ZELMathVector(0.3, -0.5, 0.8), 67}),
    ZELHostRowName());

TEST(ZELCamAnimationHostAnimationFile, AnotherProgramsPropertyIsNotedAndKeptForTheSave) {
  ZELLiveObjectGuard guard;
  std::vector<std::string> notes;
  // Rig= has two values, one of them a word, and Take= stands after a known property and before a
  // comment, so the reader has to find where each unknown one ends.
  const std::string text = "Frame=0 " + std::string(Camera) +
                           " Rig=crane 2\n  Focal=35 Take=3   # first\nFrame=9 " + Camera + "\n";
  auto keyframes = File::Parse(text, &notes);
  ASSERT_TRUE(keyframes.IsOk()) << keyframes.GetProblem().Describe("other");
  ASSERT_EQ(keyframes.GetValue().size(), 2U);
  EXPECT_EQ(keyframes.GetValue()[0].Snapshot->GetFocal(), 35.0); // read on after it
  // One note for each unknown label, with its line. This holds inside a keyframe: before the first
  // Frame= an unknown label is an error, and so is a known one in the wrong case.
  ASSERT_EQ(notes.size(), 2U);
  EXPECT_TRUE(Holds(notes[0], "1: unknown property 'Rig=' kept as written")) << notes[0];
  EXPECT_TRUE(Holds(notes[1], "2: unknown property 'Take=' kept as written")) << notes[1];
  // Saved unchanged: the very text; changed: the properties stay with their
  // keyframe, the comment after it.
  EXPECT_EQ(ZELCamAnimationHostAnimationWriter::Format(keyframes.GetValue()), text);
  (void)keyframes.GetValue()[0].Snapshot->SetFocal(50.0);
  // The changed keyframe is written anew: its own properties first, then the unknown ones in the
  // order they were read, then the comment on a line of its own, still ahead of the next Frame=.
  const std::string saved = ZELCamAnimationHostAnimationWriter::Format(keyframes.GetValue());
  EXPECT_TRUE(Holds(saved, "Focal=50 Rig=crane 2 Take=3\n# first\nFrame=9")) << saved;
  // The rewritten text must itself be a file the reader takes, with the new focal length in it.
  auto again = File::Parse(saved);
  ASSERT_TRUE(again.IsOk()) << again.GetProblem().Describe("saved") << saved;
  EXPECT_EQ(again.GetValue()[0].Snapshot->GetFocal(), 50.0);
}

TEST(ZELCamAnimationHostAnimationFile, MoreKeyframesThanTheStripShowsAreRefused) {
  ZELLiveObjectGuard guard;
  std::string text;
  for (std::size_t i = 0; i <= File::MaxKeyframes; ++i) {
    text += "Frame=" + std::to_string(i) + " " + Camera + "\n";
  }
  ExpectProblem(File::Parse(text), static_cast<int>(File::MaxKeyframes) + 1, "more than");
}

// Make puts at `path` what Read must refuse. The lambdas in the rows capture nothing, so they
// convert to this plain function pointer.
struct UnreadableRow {
  const char* Name;
  const char* Reason;
  void (*Make)(const std::string& path);
};

class UnreadableFiles : public testing::TestWithParam<UnreadableRow> {};

TEST_P(UnreadableFiles, AreToldWithoutALine) {
  // Each row gets a fresh folder, so the path is sure to be missing until Make creates something
  // there.
  ZELHostTestFolder folder;
  const std::string path = folder / "animation.keyframes";
  GetParam().Make(path);
  ExpectProblem(File::Read(path), 0, GetParam().Reason);
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostAnimationFile, UnreadableFiles,
    testing::Values(
        UnreadableRow{"Missing", "cannot be read: No such file", [](const std::string&) {}},
        UnreadableRow{"AFolder", "is a folder",
                      [](const std::string& path) { (void)::mkdir(path.c_str(), 0700); }},
        // A FIFO would block a reader that waits for a writer.
        UnreadableRow{"AFifo", "is no regular file",
                      [](const std::string& path) { (void)::mkfifo(path.c_str(), 0600); }},
        UnreadableRow{"TooLarge", "is larger than",
                      [](const std::string& path) {
                        // Seeking to the limit and writing one byte makes a file of MaxFileBytes +
                        // 1 bytes, the smallest size that is too large, without writing all the
                        // bytes before it.
                        FILE* file = std::fopen(path.c_str(), "wb");
                        (void)std::fseek(file, static_cast<long>(File::MaxFileBytes), SEEK_SET);
                        (void)std::fputc('#', file);
                        (void)std::fclose(file);
                      }}),
    ZELHostRowName());

TEST(ZELCamAnimationHostAnimationFile, ExampleFileReads) {
  ZELLiveObjectGuard guard;
  // ZEL_EXAMPLES_DIR has to be a string literal, as it is joined with the file name when compiled.
  const auto keyframes = File::Read(ZEL_EXAMPLES_DIR "/orbit.keyframes");
  ASSERT_TRUE(keyframes.IsOk()) << keyframes.GetProblem().Describe("orbit.keyframes");
  // The sweep below relies on the same number, so a keyframe added to the example changes both
  // tests.
  EXPECT_EQ(keyframes.GetValue().size(), 6U);
}

// Every keyframe is an object of the platform's: reading the example with
// each of those allocations failing in turn gives no keyframes and says that
// memory ran out, and nothing stays behind.
TEST(ZELCamAnimationHostAnimationFile, ReadThatRunsOutOfMemoryIsToldAndLeavesNothing) {
  // Outlives the single steps of the sweep: Run fills it, Check looks at it and Cleanup empties
  // it, so that one step's keyframes are gone before the next begins.
  std::optional<ZELCamAnimationHostResult<File::Keyframes>> keyframes;
  const std::uint64_t points =
      ZELAllocationSweep("ZELCamAnimationHostAnimationFile::Read of the example")
          .Run([&] { keyframes.emplace(File::Read(ZEL_EXAMPLES_DIR "/orbit.keyframes")); })
          .Check([&](const ZELAllocationStep& step) {
            // Must succeed exactly when no allocation was made to fail. A failed ASSERT leaves
            // this lambda, not the whole test.
            ASSERT_EQ(keyframes->IsOk(), !step.Failed);
            if (step.Failed) {
              // The reason is compared whole, not by its gist, and a failing step must give this
              // one whichever keyframe it struck.
              EXPECT_EQ(keyframes->GetProblem().Reason, "out of memory");
            } else {
              EXPECT_EQ(keyframes->GetValue().size(), 6U);
            }
          })
          .Cleanup([&] { keyframes.reset(); })
          .Sweep();
  EXPECT_EQ(points, 6U); // one snapshot per keyframe
}

} // namespace

namespace {

// A 4 MB value is told by its first 60 bytes and an ellipsis, on one short
// line (it once made a line of 4 MB on standard error).
TEST(ZELCamAnimationHostAnimationFile, LongValueIsQuotedShort) {
  // 4 << 20 is 4194304 digits. The x added after them makes the whole word no number, so the
  // refusal has to quote it.
  const std::string value(4 << 20, '7');
  const auto keyframes = ZELCamAnimationHostAnimationFile::Parse("Frame=0 Focal=" + value + "x\n");
  ASSERT_FALSE(keyframes.IsOk());
  const std::string told = keyframes.GetProblem().Describe("long.keyframes");
  // The limit covers the file name, the line and the reason along with the quote. The failure
  // message is itself cut to 300 bytes, or it would print the long text this test forbids.
  EXPECT_LT(told.size(), 200U) << told.substr(0, 300);
  // The ellipsis comes before the closing quote, so a shortened value cannot be mistaken for a
  // whole one of 60 digits.
  EXPECT_TRUE(Holds(told, "'" + value.substr(0, 60) + "\u2026'")) << told.substr(0, 300);
}

} // namespace

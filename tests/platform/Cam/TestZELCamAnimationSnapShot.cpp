/*
 * Checks that a camera snapshot keeps, for each property, a value and a separate mark of whether
 * it was set. Scalars are driven through a table of getter and setter pointers, so one loop puts
 * the same question to each; the matrix and the white point, being arrays, are handled by hand.
 * ExpectOnlyDefined then compares the marks with the list a test expects. The guard stands first
 * in each test so that it is destroyed last, after the snapshots have been released.
 */
#include "Cam/ZELCamAnimationSnapShot.h"

#include "System/ZELRefPtr.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using Snapshot = ZELCamAnimationSnapShot;
using Getter = double (Snapshot::*)() const;
using Setter = HRESULT (Snapshot::*)(double);

// Index is the number hasDefined takes for the property. It also feeds ValueFor, so two rows with
// the same Index would weaken the leak checks.
struct ScalarRow {
  const char* Name;
  int Index;
  Getter Get;
  Setter Set;
};

// The fifteen scalar properties; Matrix (0) and WhitePoint (12) are arrays.
const ScalarRow scalarRows[] = {
    {"Focal", 1, &Snapshot::GetFocal, &Snapshot::SetFocal},
    {"ShutterTime", 2, &Snapshot::GetShutterTime, &Snapshot::SetShutterTime},
    {"FNumber", 3, &Snapshot::GetFNumber, &Snapshot::SetFNumber},
    {"FilmIso", 4, &Snapshot::GetFilmIso, &Snapshot::SetFilmIso},
    {"StereoOffsetX", 5, &Snapshot::GetStereoOffsetX, &Snapshot::SetStereoOffsetX},
    {"StereoOffsetY", 6, &Snapshot::GetStereoOffsetY, &Snapshot::SetStereoOffsetY},
    {"Vignetting", 7, &Snapshot::GetVignetting, &Snapshot::SetVignetting},
    {"CrushBlacks", 8, &Snapshot::GetCrushBlacks, &Snapshot::SetCrushBlacks},
    {"BurnHighlights", 9, &Snapshot::GetBurnHighlights, &Snapshot::SetBurnHighlights},
    {"Gamma", 10, &Snapshot::GetGamma, &Snapshot::SetGamma},
    {"Saturation", 11, &Snapshot::GetSaturation, &Snapshot::SetSaturation},
    {"LensFocus", 13, &Snapshot::GetLensFocus, &Snapshot::SetLensFocus},
    {"LensRadius", 14, &Snapshot::GetLensRadius, &Snapshot::SetLensRadius},
    {"ViewAngle", 15, &Snapshot::GetViewAngle, &Snapshot::SetViewAngle},
    {"Version", 16, &Snapshot::GetVersion, &Snapshot::SetVersion},
};

// Nine numbers of a 3x3 identity, then three zeros: what GetMatrix must write when no matrix is
// defined.
constexpr std::array<double, 12> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
constexpr std::array<double, 4> whiteDefault = {1, 1, 1, 1};
// The elements differ from one another, so a swapped or repeated element fails the comparison.
constexpr std::array<double, 12> someMatrix = {0.5, -1, 2, 3, 4.25, 5, 6, 7, 8.5, 9, 10, -11};
constexpr std::array<double, 4> someWhite = {0.9, 0.8, 0.7, 0.6};

// A value of its own for each property, so that two accessors sharing a slot show.
double ValueFor(int index) { return 100.0 + index + 0.25; }

// Adopt takes over the reference the new object is born with, so the snapshot goes when the
// returned pointer does.
ZELRefPtr<Snapshot> MakeSnapshot() { return ZELRefPtr<Snapshot>::Adopt(new Snapshot()); }

// The loop goes one index past each end, since -1 and the count itself must answer 0 as well. With
// {5}, index 5 must give 1 and the rest 0.
void ExpectOnlyDefined(const Snapshot& snapshot, std::initializer_list<int> defined) {
  for (int index = -1; index <= ZELCamAnimation_PropertyCount; ++index) {
    const bool expected = std::find(defined.begin(), defined.end(), index) != defined.end();
    EXPECT_EQ(snapshot.hasDefined(index), expected ? 1 : 0) << "property " << index;
  }
}

} // namespace

TEST(ZELCamAnimationSnapShot, FreshSnapshotDefinesNothingAndReadsDefaults) {
  ZELLiveObjectGuard guard;
  auto snapshot = MakeSnapshot();
  ASSERT_TRUE(snapshot);
  ExpectOnlyDefined(*snapshot, {});
  EXPECT_EQ(snapshot->hasDefined(-1000), 0);
  EXPECT_EQ(snapshot->hasDefined(1000), 0);
  for (const ScalarRow& row : scalarRows) {
    // An unset scalar reads 0.0, just like one set to zero; only hasDefined tells them apart.
    EXPECT_EQ(((*snapshot).*row.Get)(), 0.0) << row.Name;
  }
  std::array<double, 12> matrix{};
  // The -7 fill proves that the getter writes the defaults even though it returns a failure: an
  // untouched array would still hold -7.
  matrix.fill(-7);
  EXPECT_LT(snapshot->GetMatrix(matrix.data()), 0);
  EXPECT_EQ(matrix, identity);
  std::array<double, 4> white{};
  white.fill(-7);
  EXPECT_LT(snapshot->GetWhitePoint(white.data()), 0);
  EXPECT_EQ(white, whiteDefault);
}

TEST(ZELCamAnimationSnapShot, EachScalarSetterDefinesOnlyItsProperty) {
  ZELLiveObjectGuard guard;
  for (const ScalarRow& row : scalarRows) {
    auto snapshot = MakeSnapshot();
    ASSERT_TRUE(snapshot);
    // Exact comparison is sound here: index 1 gives 101.25, which a double holds without rounding.
    EXPECT_EQ(((*snapshot).*row.Set)(ValueFor(row.Index)), S_OK) << row.Name;
    EXPECT_EQ(((*snapshot).*row.Get)(), ValueFor(row.Index)) << row.Name;
    ExpectOnlyDefined(*snapshot, {row.Index});
    // The marks alone would not show two properties sharing one value slot, so the other values
    // are read too.
    for (const ScalarRow& other : scalarRows) {
      if (other.Index != row.Index) {
        EXPECT_EQ(((*snapshot).*other.Get)(), 0.0) << row.Name << " leaked into " << other.Name;
      }
    }
    std::array<double, 12> matrix{};
    EXPECT_LT(snapshot->GetMatrix(matrix.data()), 0) << row.Name;
    EXPECT_EQ(matrix, identity) << row.Name;
  }
}

TEST(ZELCamAnimationSnapShot, AllPropertiesHoldTheirOwnValues) {
  ZELLiveObjectGuard guard;
  auto snapshot = MakeSnapshot();
  ASSERT_TRUE(snapshot);
  for (const ScalarRow& row : scalarRows) {
    ((*snapshot).*row.Set)(ValueFor(row.Index));
  }
  EXPECT_EQ(snapshot->SetMatrix(someMatrix.data()), S_OK);
  EXPECT_EQ(snapshot->SetWhitePoint(someWhite.data()), S_OK);
  // Here each index in the range must be defined, so a mark overwritten by a later setter shows
  // up.
  for (int index = 0; index < ZELCamAnimation_PropertyCount; ++index) {
    EXPECT_EQ(snapshot->hasDefined(index), 1) << "property " << index;
  }
  EXPECT_EQ(snapshot->hasDefined(ZELCamAnimation_PropertyCount), 0);
  EXPECT_EQ(snapshot->hasDefined(-1), 0);
  for (const ScalarRow& row : scalarRows) {
    EXPECT_EQ(((*snapshot).*row.Get)(), ValueFor(row.Index)) << row.Name;
  }
  std::array<double, 12> matrix{};
  EXPECT_EQ(snapshot->GetMatrix(matrix.data()), S_OK);
  EXPECT_EQ(matrix, someMatrix);
  std::array<double, 4> white{};
  EXPECT_EQ(snapshot->GetWhitePoint(white.data()), S_OK);
  EXPECT_EQ(white, someWhite);
}

// Two snapshots are used so that each array getter is also asked while only the other array is
// set; it must still fail and give its defaults.
TEST(ZELCamAnimationSnapShot, ArraySettersDefineOnlyTheirProperty) {
  ZELLiveObjectGuard guard;
  auto withMatrix = MakeSnapshot();
  auto withWhite = MakeSnapshot();
  ASSERT_TRUE(withMatrix && withWhite);
  EXPECT_EQ(withMatrix->SetMatrix(someMatrix.data()), S_OK);
  EXPECT_EQ(withWhite->SetWhitePoint(someWhite.data()), S_OK);
  ExpectOnlyDefined(*withMatrix, {ZELCamAnimation_Matrix});
  ExpectOnlyDefined(*withWhite, {ZELCamAnimation_WhitePoint});
  std::array<double, 4> white{};
  EXPECT_LT(withMatrix->GetWhitePoint(white.data()), 0);
  EXPECT_EQ(white, whiteDefault);
  std::array<double, 12> matrix{};
  EXPECT_LT(withWhite->GetMatrix(matrix.data()), 0);
  EXPECT_EQ(matrix, identity);
}

TEST(ZELCamAnimationSnapShot, NullArraysAreRefusedAndDefineNothing) {
  ZELLiveObjectGuard guard;
  auto snapshot = MakeSnapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->SetMatrix(nullptr), E_POINTER);
  EXPECT_EQ(snapshot->SetWhitePoint(nullptr), E_POINTER);
  EXPECT_EQ(snapshot->GetMatrix(nullptr), E_POINTER);
  EXPECT_EQ(snapshot->GetWhitePoint(nullptr), E_POINTER);
  // A refused setter must return before it marks its property, or a later getter would report
  // success for a value nobody gave.
  ExpectOnlyDefined(*snapshot, {});
}

TEST(ZELCamAnimationSnapShot, LaterSetReplacesTheValue) {
  ZELLiveObjectGuard guard;
  auto snapshot = MakeSnapshot();
  ASSERT_TRUE(snapshot);
  snapshot->SetFocal(35);
  snapshot->SetFocal(50);
  EXPECT_EQ(snapshot->GetFocal(), 50.0);
  snapshot->SetMatrix(someMatrix.data());
  // The second matrix equals the default, so the S_OK below is what shows that it counts as set.
  snapshot->SetMatrix(identity.data());
  std::array<double, 12> matrix{};
  EXPECT_EQ(snapshot->GetMatrix(matrix.data()), S_OK);
  EXPECT_EQ(matrix, identity);
}

TEST(ZELCamAnimationSnapShot, NaNAndNegativeZeroAreStoredAsGiven) {
  ZELLiveObjectGuard guard;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto snapshot = MakeSnapshot();
  ASSERT_TRUE(snapshot);
  for (const ScalarRow& row : scalarRows) {
    ((*snapshot).*row.Set)(nan);
    // NaN is unequal even to itself, so isnan has to stand in for EXPECT_EQ.
    EXPECT_TRUE(std::isnan(((*snapshot).*row.Get)())) << row.Name;
    // Being defined does not depend on the value: NaN is no sign for "unset".
    EXPECT_EQ(snapshot->hasDefined(row.Index), 1) << row.Name;
    ((*snapshot).*row.Set)(-0.0);
    // -0.0 == 0.0 holds, so only the sign bit shows that the value was not normalized.
    EXPECT_TRUE(std::signbit(((*snapshot).*row.Get)())) << row.Name;
  }
  std::array<double, 12> matrix = identity;
  // Only the last element is NaN; read[0] then shows that its neighbours are not disturbed.
  matrix[11] = nan;
  snapshot->SetMatrix(matrix.data());
  std::array<double, 12> read{};
  EXPECT_EQ(snapshot->GetMatrix(read.data()), S_OK);
  EXPECT_TRUE(std::isnan(read[11]));
  EXPECT_EQ(read[0], 1.0);
}

// Two arrays and two scalars are set, and the copy must define those four and no more, with a
// reference count of its own that starts at 1.
TEST(ZELCamAnimationSnapShot, CopyDefinesExactlyWhatTheSourceDefines) {
  ZELLiveObjectGuard guard;
  auto source = MakeSnapshot();
  ASSERT_TRUE(source);
  source->SetMatrix(someMatrix.data());
  source->SetFocal(35);
  source->SetWhitePoint(someWhite.data());
  source->SetVersion(3);
  auto copy = ZELRefPtr<Snapshot>::Adopt(new Snapshot(source.Get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetRefCount(), 1U);
  ExpectOnlyDefined(*copy, {ZELCamAnimation_Matrix, ZELCamAnimation_Focal,
                            ZELCamAnimation_WhitePoint, ZELCamAnimation_Version});
  EXPECT_EQ(copy->GetFocal(), 35.0);
  EXPECT_EQ(copy->GetVersion(), 3.0);
  EXPECT_EQ(copy->GetGamma(), 0.0);
  std::array<double, 12> matrix{};
  EXPECT_EQ(copy->GetMatrix(matrix.data()), S_OK);
  EXPECT_EQ(matrix, someMatrix);
  std::array<double, 4> white{};
  EXPECT_EQ(copy->GetWhitePoint(white.data()), S_OK);
  EXPECT_EQ(white, someWhite);
  // The copy is independent of its source.
  source->SetFocal(85);
  // Focal is changed and Gamma newly set, since a copy sharing storage with its source could leak
  // either a value or a mark.
  source->SetGamma(2.2);
  EXPECT_EQ(copy->GetFocal(), 35.0);
  EXPECT_EQ(copy->hasDefined(ZELCamAnimation_Gamma), 0);
}

TEST(ZELCamAnimationSnapShot, CopyOfUndefinedArraysKeepsTheirDefaults) {
  ZELLiveObjectGuard guard;
  auto source = MakeSnapshot();
  ASSERT_TRUE(source);
  // One scalar is set so that the copy has something to carry over while both arrays stay unset;
  // they must come out as identity and ones, not as zeros.
  source->SetViewAngle(45);
  auto copy = ZELRefPtr<Snapshot>::Adopt(new Snapshot(source.Get()));
  ASSERT_TRUE(copy);
  ExpectOnlyDefined(*copy, {ZELCamAnimation_ViewAngle});
  std::array<double, 12> matrix{};
  EXPECT_LT(copy->GetMatrix(matrix.data()), 0);
  EXPECT_EQ(matrix, identity);
  std::array<double, 4> white{};
  EXPECT_LT(copy->GetWhitePoint(white.data()), 0);
  EXPECT_EQ(white, whiteDefault);
}

// A null source is allowed and gives the same state as the default constructor, with the matrix
// default in place.
TEST(ZELCamAnimationSnapShot, CopyOfNullDefinesNothing) {
  ZELLiveObjectGuard guard;
  auto copy = ZELRefPtr<Snapshot>::Adopt(new Snapshot(nullptr));
  ASSERT_TRUE(copy);
  ExpectOnlyDefined(*copy, {});
  std::array<double, 12> matrix{};
  EXPECT_LT(copy->GetMatrix(matrix.data()), 0);
  EXPECT_EQ(matrix, identity);
}

/*
 * Exercises a process-wide table that maps an environment name to an ambience name and a dome
 * image, reached through static calls alone. Lookups write into two caller-owned strings and
 * report success or failure by result code, so the tests fill those strings beforehand to see
 * whether they were written. Changes outlive the test that makes them, which is why the fixture
 * resets the table after each one.
 */
#include "Rba/ZELRbaLiveUIServices.h"

#include <gtest/gtest.h>

namespace {

class ZELRbaLiveUIServicesTest : public ::testing::Test {
protected:
  void TearDown() override { ZELRbaLiveUIServices::ResetAssociatedAmbiences(); }
};

struct AmbienceRow {
  const char* Environment;
  const char* Ambience;
  const char* DomeImage;
};

// Interior has no dome image, so its lookup must succeed and still replace "stale" with an empty
// string.
const AmbienceRow builtInRows[] = {
    {"Studio", "StudioAmbience", "Studio.hdr"},
    {"Outdoor", "OutdoorAmbience", "Outdoor.hdr"},
    {"Interior", "InteriorAmbience", ""},
    {"Custom", "CustomAmbience", "Custom.hdr"},
};

// Takes any negative result as failure and does not pin down the code.
void ExpectUnknown(const char* environment) {
  ZELString ambience("keep");
  ZELString dome("keep too");
  EXPECT_LT(ZELRbaLiveUIServices::RetrieveAssociatedAmbience(environment, ambience, dome), 0)
      << environment;
  EXPECT_TRUE(ambience == "keep") << environment;
  EXPECT_TRUE(dome == "keep too") << environment;
}

} // namespace

TEST_F(ZELRbaLiveUIServicesTest, BuiltInEnvironmentsGiveTheirAmbienceAndDome) {
  for (const AmbienceRow& row : builtInRows) {
    ZELString ambience("stale");
    ZELString dome("stale");
    EXPECT_EQ(ZELRbaLiveUIServices::RetrieveAssociatedAmbience(row.Environment, ambience, dome),
              S_OK)
        << row.Environment;
    EXPECT_TRUE(ambience == row.Ambience) << row.Environment << ": " << ambience.CastToCharPtr();
    EXPECT_TRUE(dome == row.DomeImage) << row.Environment << ": " << dome.CastToCharPtr();
  }
}

TEST_F(ZELRbaLiveUIServicesTest, UnknownEnvironmentLeavesBothOutputsAlone) {
  // Names match exactly: another case, a trailing space or a newline makes "Studio" or "Custom"
  // unknown.
  for (const char* environment : {"", "studio", "Studio ", "Nowhere", "Custom\n"}) {
    ExpectUnknown(environment);
  }
}

TEST_F(ZELRbaLiveUIServicesTest, AddedAndReplacedAssociationsAreFoundUntilReset) {
  EXPECT_EQ(ZELRbaLiveUIServices::SetAssociatedAmbience("Night", "NightAmbience", "Night.hdr"),
            S_OK);
  EXPECT_EQ(ZELRbaLiveUIServices::SetAssociatedAmbience("Studio", "Other", ""), S_OK);
  EXPECT_LT(ZELRbaLiveUIServices::SetAssociatedAmbience("", "A", "B"), 0);
  ZELString ambience;
  ZELString dome;
  EXPECT_EQ(ZELRbaLiveUIServices::RetrieveAssociatedAmbience("Night", ambience, dome), S_OK);
  EXPECT_TRUE(ambience == "NightAmbience");
  EXPECT_TRUE(dome == "Night.hdr");
  EXPECT_EQ(ZELRbaLiveUIServices::RetrieveAssociatedAmbience("Studio", ambience, dome), S_OK);
  EXPECT_TRUE(ambience == "Other");
  // The string still held "Night.hdr" from the lookup before, so an empty dome image is really
  // written.
  EXPECT_TRUE(dome == "");
  ExpectUnknown("");

  ZELRbaLiveUIServices::ResetAssociatedAmbiences();
  // Reset does two things: it drops the added Night and gives the replaced Studio its built-in
  // dome back.
  ExpectUnknown("Night");
  EXPECT_EQ(ZELRbaLiveUIServices::RetrieveAssociatedAmbience("Studio", ambience, dome), S_OK);
  EXPECT_TRUE(dome == "Studio.hdr");
}

TEST_F(ZELRbaLiveUIServicesTest, RemovedEnvironmentBecomesUnknown) {
  EXPECT_EQ(ZELRbaLiveUIServices::RemoveAssociatedAmbience("Outdoor"), S_OK);
  ExpectUnknown("Outdoor");
  // The entry is already gone, so a second removal is an error.
  EXPECT_LT(ZELRbaLiveUIServices::RemoveAssociatedAmbience("Outdoor"), 0);
}

// The marker, called as a user linked to the library calls it.

#include "module/ZELCamAnimationThumbnailModule.h"

#include <gtest/gtest.h>

TEST(ZELCamAnimationThumbnailModule, MarkerAnswersOneOnEveryCall) {
  EXPECT_EQ(NORVALE_OXA2_INTERNAL_ZELCamAnimationThumbnail(), 1);
  EXPECT_EQ(NORVALE_OXA2_INTERNAL_ZELCamAnimationThumbnail(), 1);
}

#include "module/ZELCamAnimationThumbnailModule.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(ZELCamAnimationThumbnailModule, MarkerAnswersOneOnEveryCall) {
  EXPECT_EQ(NORVALE_OXA2_INTERNAL_ZELCamAnimationThumbnail(), 1);
  EXPECT_EQ(NORVALE_OXA2_INTERNAL_ZELCamAnimationThumbnail(), 1);
}

TEST(ZELCamAnimationThumbnailModule, MarkerIsExportedUnderItsPlainName) {
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  using Marker = int (*)();
  auto marker =
      reinterpret_cast<Marker>(dlsym(self, "NORVALE_OXA2_INTERNAL_ZELCamAnimationThumbnail"));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker(), 1);
  dlclose(self);
}

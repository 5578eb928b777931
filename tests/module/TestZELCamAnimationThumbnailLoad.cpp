// The library loaded the way the application loads it: by path, at run time,
// into a process that already holds the platform. Loading runs none of the
// library's code: no class is registered until its first identity query.
// This program does not link the library; the build gives it the library's path.

#include "System/ZELMetaClass.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The static ClassName() of each class, looked up by its symbol as a loader would.
struct ClassSymbol {
  const char* ClassName;
  const char* ClassNameSymbol;
};
const ClassSymbol Classes[] = {
    {"ZELCamAnimationThumbnailGenerator", "_ZN33ZELCamAnimationThumbnailGenerator9ClassNameEv"},
    {"ZELCamAnimationThumbnailSnapshot", "_ZN32ZELCamAnimationThumbnailSnapshot9ClassNameEv"},
};

TEST(ZELCamAnimationThumbnailLoad, LoadingRegistersNothingAndTheMarkerAnswersOne) {
  void* library = dlopen(ZEL_THUMBNAIL_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const ClassSymbol& row : Classes) {
    EXPECT_EQ(ZELMetaClass::GetRetrieveCount(row.ClassName), 0) << row.ClassName;
  }

  using Marker = int (*)();
  auto marker =
      reinterpret_cast<Marker>(dlsym(library, "NORVALE_OXA2_INTERNAL_ZELCamAnimationThumbnail"));
  ASSERT_NE(marker, nullptr) << "the marker is not exported under its plain name";
  EXPECT_EQ(marker(), 1);
  EXPECT_EQ(marker(), 1);

  using ClassName = const char* (*)();
  for (const ClassSymbol& row : Classes) {
    SCOPED_TRACE(row.ClassName);
    EXPECT_EQ(ZELMetaClass::GetRetrieveCount(row.ClassName), 0) << "the marker registered it";
    auto className = reinterpret_cast<ClassName>(dlsym(library, row.ClassNameSymbol));
    ASSERT_NE(className, nullptr) << row.ClassNameSymbol;
    EXPECT_STREQ(className(), row.ClassName);
    EXPECT_EQ(ZELMetaClass::GetRetrieveCount(row.ClassName), 1);
    EXPECT_STREQ(className(), row.ClassName);
    EXPECT_EQ(ZELMetaClass::GetRetrieveCount(row.ClassName), 1);
  }
  EXPECT_EQ(dlclose(library), 0) << dlerror();
}

} // namespace

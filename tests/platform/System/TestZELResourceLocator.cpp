// Resource names are plain file names inside one folder; anything that could
// reach outside it is refused and the output is left alone.

#include "System/ZELResourceLocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The folder used when none is set explicitly: the environment's, else the
// one built in (the same resources folder under the test runner).
std::string DefaultDirectory() {
  const char* fromEnvironment = std::getenv("ZEL_RESOURCE_DIR");
  return fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment
                                                                : ZEL_TEST_RESOURCE_DIR;
}

class ZELResourceLocatorTest : public testing::Test {
protected:
  void TearDown() override { ZELResourceLocator::SetResourceDirectory(""); }
};

TEST_F(ZELResourceLocatorTest, PlainNamesResolveInsideTheResourceFolder) {
  const char* names[] = {"icon.png",
                         "ZELCamAnimationPlayerDlg.catalog",
                         "a..b",
                         ".hidden",
                         "name with spaces.txt",
                         "caméra.png",
                         "..."};
  for (const char* name : names) {
    std::string path = "untouched";
    EXPECT_TRUE(ZELResourceLocator::IsPlainName(name)) << name;
    EXPECT_EQ(ZELResourceLocator::Resolve(name, path), S_OK) << name;
    EXPECT_EQ(path, DefaultDirectory() + "/" + name);
  }
}

TEST_F(ZELResourceLocatorTest, NamesThatCouldLeaveTheFolderAreRefused) {
  const char* names[] = {"",        ".",           "..",        "a/b",     "a\\b",
                         "/abs",    "/etc/passwd", "../up.png", "./x.png", "dir/",
                         "\\x.png", "C:\\x.png",   nullptr};
  for (const char* name : names) {
    const char* shown = name != nullptr ? name : "(null)";
    std::string path = "untouched";
    EXPECT_FALSE(ZELResourceLocator::IsPlainName(name)) << shown;
    EXPECT_EQ(ZELResourceLocator::Resolve(name, path), E_INVALIDARG) << shown;
    EXPECT_EQ(path, "untouched") << shown;
  }
}

TEST_F(ZELResourceLocatorTest, SetDirectoryOverridesAndEmptyGoesBack) {
  EXPECT_EQ(ZELResourceLocator::GetResourceDirectory(), DefaultDirectory());

  ZELResourceLocator::SetResourceDirectory("/tmp/zel-override");
  EXPECT_EQ(ZELResourceLocator::GetResourceDirectory(), "/tmp/zel-override");
  std::string path;
  EXPECT_EQ(ZELResourceLocator::Resolve("icon.png", path), S_OK);
  EXPECT_EQ(path, "/tmp/zel-override/icon.png");

  ZELResourceLocator::SetResourceDirectory("");
  EXPECT_EQ(ZELResourceLocator::GetResourceDirectory(), DefaultDirectory());
  EXPECT_EQ(ZELResourceLocator::Resolve("icon.png", path), S_OK);
  EXPECT_EQ(path, DefaultDirectory() + "/icon.png");
}

} // namespace

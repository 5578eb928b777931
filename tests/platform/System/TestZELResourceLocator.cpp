// Resource names are plain file names inside one folder; anything that could
// reach outside it is refused and the output is left alone.

#include "System/ZELResourceLocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The folder the tests use: the environment's (the test runner sets it to
// the source tree's resources), else the one beside the platform library.
std::string DefaultDirectory() {
  const char* fromEnvironment = std::getenv("ZEL_RESOURCE_DIR");
  return fromEnvironment != nullptr && *fromEnvironment != '\0'
             ? fromEnvironment
             : ZELResourceLocator::GetInstalledResourceDirectory();
}

class ZELResourceLocatorTest : public testing::Test {
protected:
  void SetUp() override {
    if (const char* fromEnvironment = std::getenv("ZEL_RESOURCE_DIR")) {
      SavedEnvironment = fromEnvironment;
    }
  }
  void TearDown() override {
    if (SavedEnvironment) {
      setenv("ZEL_RESOURCE_DIR", SavedEnvironment->c_str(), 1);
    } else {
      unsetenv("ZEL_RESOURCE_DIR");
    }
    ZELResourceLocator::SetResourceDirectory(""); // chosen again from the environment
  }

  std::optional<std::string> SavedEnvironment;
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

// The build tree keeps the installation's layout, so without a setting or the
// environment the folder beside the platform library is the resources folder,
// found from where the library was loaded rather than from a path built in.
TEST_F(ZELResourceLocatorTest, WithoutSettingOrEnvironmentTheFolderBesideTheLibraryIsUsed) {
  unsetenv("ZEL_RESOURCE_DIR");
  ZELResourceLocator::SetResourceDirectory("");
  const std::string directory = ZELResourceLocator::GetResourceDirectory();
  EXPECT_EQ(directory, ZELResourceLocator::GetInstalledResourceDirectory());
  EXPECT_TRUE(std::filesystem::path(directory).is_absolute()) << directory;
  EXPECT_NE(directory, ZEL_TEST_RESOURCE_DIR) << "the source folder is built in";
  std::error_code error;
  EXPECT_TRUE(std::filesystem::equivalent(directory, ZEL_TEST_RESOURCE_DIR, error))
      << directory << ": " << error.message();
}

TEST_F(ZELResourceLocatorTest, EnvironmentAndSettingOverrideTheFolderBesideTheLibrary) {
  setenv("ZEL_RESOURCE_DIR", "/tmp/zel-from-environment", 1);
  ZELResourceLocator::SetResourceDirectory("");
  EXPECT_EQ(ZELResourceLocator::GetResourceDirectory(), "/tmp/zel-from-environment");
  ZELResourceLocator::SetResourceDirectory("/tmp/zel-set");
  EXPECT_EQ(ZELResourceLocator::GetResourceDirectory(), "/tmp/zel-set");
  setenv("ZEL_RESOURCE_DIR", "", 1);
  ZELResourceLocator::SetResourceDirectory("");
  EXPECT_EQ(ZELResourceLocator::GetResourceDirectory(),
            ZELResourceLocator::GetInstalledResourceDirectory());
}

// Lookups do not search the environment: a change there is taken when the
// folder is chosen again, and each choice gives a new version.
TEST_F(ZELResourceLocatorTest, TheEnvironmentIsReadWhenTheFolderIsChosen) {
  setenv("ZEL_RESOURCE_DIR", "/tmp/zel-first", 1);
  ZELResourceLocator::SetResourceDirectory("");
  const std::uint64_t first = ZELResourceLocator::GetDirectoryVersion();
  EXPECT_NE(first, 0U);

  setenv("ZEL_RESOURCE_DIR", "/tmp/zel-second", 1);
  std::string path;
  EXPECT_EQ(ZELResourceLocator::Resolve("icon.png", path), S_OK);
  EXPECT_EQ(path, "/tmp/zel-first/icon.png");
  EXPECT_EQ(ZELResourceLocator::GetDirectoryVersion(), first);

  ZELResourceLocator::SetResourceDirectory("");
  EXPECT_EQ(ZELResourceLocator::Resolve("icon.png", path), S_OK);
  EXPECT_EQ(path, "/tmp/zel-second/icon.png");
  const std::uint64_t second = ZELResourceLocator::GetDirectoryVersion();
  EXPECT_GT(second, first);
  ZELResourceLocator::SetResourceDirectory("/tmp/zel-set");
  EXPECT_GT(ZELResourceLocator::GetDirectoryVersion(), second);
}

} // namespace

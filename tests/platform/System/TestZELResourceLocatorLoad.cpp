// The installed resource folder is found from the real path of the platform
// library, however the loader reached it: through a folder link as on
// Debian (/lib a link to usr/lib, the library mapped as
// /lib/<triplet>/libZELPlatform.so.2), or through a link to the file itself.
// Each row loads the build tree's library by another path in a process of
// its own (ZELResourceLocatorProbe) and must find the build tree's resources.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct LoadRow {
  const char* Name;
  // The path the probe loads, from the scratch root (see SetUp).
  const char* Path;
};

// A root laid out as Debian's, its usr/ the build tree, and a folder with a
// link to the library file alone.
class ZELResourceLocatorLoad : public testing::TestWithParam<LoadRow> {
protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("zel-locator-" + std::to_string(getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "links");
    fs::create_directory_symlink(ZEL_TEST_BUILD_DIR, Root / "usr");
    fs::create_directory_symlink("usr/lib", Root / "lib");
    fs::create_symlink(ZEL_TEST_PLATFORM_FILE, Root / "links" / ZEL_TEST_PLATFORM_SONAME);
  }
  void TearDown() override { fs::remove_all(Root); }

  // What the probe prints for `library`, without its line end, or a failure.
  static testing::AssertionResult Probe(const fs::path& library, std::string& folder) {
    const std::string command =
        std::string("'") + ZEL_TEST_RESOURCE_PROBE + "' '" + library.string() + "'";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) {
      return testing::AssertionFailure() << "cannot run " << command;
    }
    std::array<char, 4096> buffer{};
    folder.clear();
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), output) != nullptr) {
      folder += buffer.data();
    }
    const int status = pclose(output);
    if (status != 0 || folder.empty() || folder.back() != '\n') {
      return testing::AssertionFailure() << command << " ended with " << status << ": " << folder;
    }
    folder.pop_back();
    return testing::AssertionSuccess();
  }

  fs::path Root;
};

TEST_P(ZELResourceLocatorLoad, TheFolderBesideTheLibrarysRealFileIsFound) {
  const fs::path library = Root / GetParam().Path;
  ASSERT_TRUE(fs::exists(library)) << library;
  std::string folder;
  ASSERT_TRUE(Probe(library, folder));
  EXPECT_TRUE(fs::path(folder).is_absolute()) << folder;
  std::error_code error;
  EXPECT_TRUE(fs::equivalent(folder, ZEL_TEST_RESOURCE_DIR, error))
      << "loaded as " << library << ", the resources are looked for in " << folder;
}

const LoadRow LoadRows[] = {
    {"ByTheBuildTreesPath", "usr/" ZEL_TEST_LIBRARY_DIR "/" ZEL_TEST_PLATFORM_SONAME},
    {"ThroughALinkedLibFolder", "lib/" ZEL_TEST_LIBRARY_SUBDIR ZEL_TEST_PLATFORM_SONAME},
    {"ThroughALinkToTheFile", "links/" ZEL_TEST_PLATFORM_SONAME},
};
INSTANTIATE_TEST_SUITE_P(Paths, ZELResourceLocatorLoad, testing::ValuesIn(LoadRows),
                         [](const testing::TestParamInfo<LoadRow>& row) {
                           return std::string(row.param.Name);
                         });

} // namespace

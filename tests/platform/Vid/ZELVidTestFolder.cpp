/*
 * Gives a test a private folder of small textures with known pixels and points the resource
 * locator at it for as long as the object lives. The constructor writes all the files first and
 * sets the resource directory last; the destructor resets the directory before it deletes the
 * folder. The directory is one setting shared through static calls, so two of these objects should
 * not overlap in one process.
 */
#include "ZELVidTestFolder.h"

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

ZELRefPtr<ZELPixelImage> Plain(unsigned int width, unsigned int height, std::uint8_t r,
                               std::uint8_t g, std::uint8_t b) {
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32));
  const std::uint8_t rgba[4] = {r, g, b, 255};
  image->Fill(rgba);
  return image;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

} // namespace

ZELVidTestFolder::ZELVidTestFolder() {
  // Needs a running test: outside one, gtest returns null here.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test->name();
  std::replace(name.begin(), name.end(), '/', '_'); // parameterised names hold one
  // The process id keeps test processes that run at the same time out of each other's folders.
  Folder =
      std::filesystem::temp_directory_path() / ("zelvid-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::create_directories(Folder);

  // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor does not
  // allow that.
  EXPECT_EQ(Plain(4, 2, 255, 0, 0)->WritePNGFile((Folder / "red.png").c_str()), S_OK);
  EXPECT_EQ(Plain(2, 2, 0, 0, 255)->WritePNGFile((Folder / "blue.png").c_str()), S_OK);
  const auto edge = Plain(2, 1, 255, 255, 255);
  const std::uint8_t black[4] = {0, 0, 0, 255};
  edge->SetPixel(0, 0, black);
  EXPECT_EQ(edge->WritePNGFile((Folder / "edge.png").c_str()), S_OK);
  const auto red = Plain(2, 2, 255, 0, 0);
  const auto green = Plain(2, 2, 0, 255, 0);
  const auto blue = Plain(2, 2, 0, 0, 255);
  std::vector<std::uint8_t> mng;
  EXPECT_EQ(ZELPixelAnimation::EncodeMNG({red.Get(), green.Get(), blue.Get()}, 10, mng), S_OK);
  WriteBytes(Folder / "anim.mng", mng);
  WriteBytes(Folder / "broken.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});

  ZELResourceLocator::SetResourceDirectory(Folder.string());
}

ZELVidTestFolder::~ZELVidTestFolder() {
  ZELResourceLocator::SetResourceDirectory(std::string());
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which matters in a destructor.
  std::filesystem::remove_all(Folder, ignored);
}

#pragma once
// Helpers of the Rba tests: a temporary folder removed with everything in it,
// an environment variable set for one scope, and images with recognisable pixels.

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

// mkdtemp under TMPDIR (or /tmp); removed, whatever its permissions, at the end.
class ZELRbaTemporaryFolder {
public:
  ZELRbaTemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/ZELRbaTest.XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
      Path = pattern;
    }
  }
  ZELRbaTemporaryFolder(const ZELRbaTemporaryFolder&) = delete;
  ZELRbaTemporaryFolder& operator=(const ZELRbaTemporaryFolder&) = delete;
  ~ZELRbaTemporaryFolder() {
    if (Path.empty()) {
      return;
    }
    std::error_code error;
    for (const auto& item : std::filesystem::recursive_directory_iterator(Path, error)) {
      if (item.is_directory(error)) {
        std::filesystem::permissions(item.path(), std::filesystem::perms::owner_all, error);
      }
    }
    std::filesystem::remove_all(Path, error);
  }

  [[nodiscard]] const std::string& Get() const { return Path; }
  [[nodiscard]] std::string operator/(const std::string& name) const { return Path + "/" + name; }

private:
  std::string Path;
};

// Every name in `folder`, recursively, relative to it; empty when it does not exist.
inline std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder, error)) {
    names.push_back(std::filesystem::relative(item.path(), folder, error).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline unsigned int ModeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return 0xFFFFU;
  }
  return static_cast<unsigned int>(info.st_mode & 0777U);
}

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ZELRbaScopedEnvironment {
public:
  ZELRbaScopedEnvironment(const char* name, std::optional<std::string> value) : Name(name) {
    if (const char* old = std::getenv(name); old != nullptr) {
      Old = old;
    }
    Apply(value);
  }
  ZELRbaScopedEnvironment(const ZELRbaScopedEnvironment&) = delete;
  ZELRbaScopedEnvironment& operator=(const ZELRbaScopedEnvironment&) = delete;
  ~ZELRbaScopedEnvironment() { Apply(Old); }

private:
  void Apply(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(Name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(Name.c_str());
    }
  }
  std::string Name;
  std::optional<std::string> Old;
};

// An RGBA image whose every byte depends on its place and on `seed`.
inline ZELRefPtr<ZELPixelImage> MakeTestImage(unsigned int width, unsigned int height,
                                              unsigned int seed) {
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32));
  if (image) {
    std::uint8_t* pixels = image->GetPixels();
    for (std::size_t i = 0; i < image->GetByteSize(); ++i) {
      pixels[i] = static_cast<std::uint8_t>((i * 7U + i / 997U + seed * 31U) & 0xFFU);
    }
  }
  return image;
}

inline bool SamePixels(const ZELPixelImage& a, const ZELPixelImage& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         a.GetFormat() == b.GetFormat() && a.GetByteSize() == b.GetByteSize() &&
         std::memcmp(a.GetPixels(), b.GetPixels(), a.GetByteSize()) == 0;
}

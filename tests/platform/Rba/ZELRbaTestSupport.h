#pragma once
// Helpers of the Rba tests: a temporary folder removed with everything in it,
// an environment variable set for one scope, a time limit for a case that
// might hang, images with recognisable pixels and PNG files of any size.

#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaCacheLedger.h"
#include "System/ZELRefPtr.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

// Every name in `folder`, recursively, relative to it; empty when it does not
// exist. The folder's ledger of its bytes (ZELRbaCacheLedger) is left out.
inline std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (item.path().filename() != ZELRbaCacheLedger::FileName) {
      names.push_back(std::filesystem::relative(item.path(), folder, error).string());
    }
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

// An image (RGBA unless told) whose every byte depends on its place and on `seed`.
inline ZELRefPtr<ZELPixelImage> MakeTestImage(unsigned int width, unsigned int height,
                                              unsigned int seed,
                                              ZELPixelImageFormat format = ZELPixelImage_RGBA32) {
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, format));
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

// True when both images show the same colours, whatever their formats.
inline bool SameColours(const ZELPixelImage& a, const ZELPixelImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
    return false;
  }
  for (unsigned int y = 0; y < a.GetHeight(); ++y) {
    for (unsigned int x = 0; x < a.GetWidth(); ++x) {
      std::uint8_t first[4];
      std::uint8_t second[4];
      a.GetPixel(x, y, first);
      b.GetPixel(x, y, second);
      if (std::memcmp(first, second, sizeof first) != 0) {
        return false;
      }
    }
  }
  return true;
}

// An RGBA image of noise, which deflate cannot shrink: slow to write at high levels.
inline ZELRefPtr<ZELPixelImage> MakeNoiseImage(unsigned int width, unsigned int height,
                                               std::uint32_t seed) {
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32));
  if (image) {
    std::uint32_t state = seed * 2654435761U + 1U;
    std::uint8_t* pixels = image->GetPixels();
    for (std::size_t i = 0; i < image->GetByteSize(); ++i) {
      state = state * 1664525U + 1013904223U;
      pixels[i] = static_cast<std::uint8_t>(state >> 24U);
    }
  }
  return image;
}

// Ends the whole test program, naming the case, when the scope is not left
// within `limit`: a case that hangs fails instead of blocking the run.
class ZELRbaDeadline {
public:
  ZELRbaDeadline(std::string what, std::chrono::seconds limit)
      : What(std::move(what)), Watchdog([this, limit] { Watch(limit); }) {}
  ZELRbaDeadline(const ZELRbaDeadline&) = delete;
  ZELRbaDeadline& operator=(const ZELRbaDeadline&) = delete;
  ~ZELRbaDeadline() {
    {
      const std::lock_guard<std::mutex> lock(Mutex);
      Done = true;
    }
    Finished.notify_one();
    Watchdog.join();
  }

private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(Mutex);
    if (!Finished.wait_for(lock, limit, [this] { return Done; })) {
      std::fprintf(stderr, "\"%s\" did not finish within %lld s\n", What.c_str(),
                   static_cast<long long>(limit.count()));
      std::abort();
    }
  }

  std::string What;
  std::mutex Mutex;
  std::condition_variable Finished;
  bool Done = false;
  std::thread Watchdog; // last: starts once the rest is ready
};

// Writes a valid PNG of width x height black pixels, one bit each, whatever
// the size: its rows are deflated as they are made, so a huge picture costs
// little memory and a small file. False when the file cannot be written.
inline bool WriteBlackPNG(const std::string& path, std::uint32_t width, std::uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  const auto chunk = [&png](const char* type, const std::string& data) {
    const auto put32 = [&png](std::uint32_t value) {
      for (int shift = 24; shift >= 0; shift -= 8) {
        png += static_cast<char>((value >> static_cast<unsigned int>(shift)) & 0xFFU);
      }
    };
    put32(static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string header;
  for (const std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      header += static_cast<char>((value >> static_cast<unsigned int>(shift)) & 0xFFU);
    }
  }
  header += std::string("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, no filter, no interlace
  chunk("IHDR", header);

  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) {
    return false;
  }
  std::vector<Bytef> row(1 + (std::size_t{width} + 7) / 8, 0); // filter byte, then the bits
  std::array<Bytef, 65536> out{};
  std::string compressed;
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    stream.next_in = row.data();
    stream.avail_in = last ? 0U : static_cast<uInt>(row.size());
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      (void)deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  chunk("IDAT", compressed);
  chunk("IEND", std::string());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << png;
  return static_cast<bool>(file);
}

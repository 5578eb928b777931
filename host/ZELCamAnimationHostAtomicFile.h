#pragma once
// A file that appears whole or not at all: the bytes go to a temporary file
// in the same folder, which is flushed to the disk and renamed over the path.
// Whatever stood at the path, a symbolic link included, is replaced, never
// followed. The temporary file is made by Open, before the work whose result
// is written, so that a path that cannot be written fails at once; it is
// removed again unless Commit renamed it.
//
//   ZELCamAnimationHostAtomicFile file("keyframe-strip.png");
//   if (auto opened = file.Open(); !opened.IsOk()) ...
//   if (auto written = file.Commit(bytes); !written.IsOk()) ...

#include "ZELCamAnimationHostResult.h"

#include <cstdint>
#include <string>
#include <vector>

class ZELCamAnimationHostAtomicFile {
public:
  explicit ZELCamAnimationHostAtomicFile(std::string path);
  ZELCamAnimationHostAtomicFile(const ZELCamAnimationHostAtomicFile&) = delete;
  ZELCamAnimationHostAtomicFile& operator=(const ZELCamAnimationHostAtomicFile&) = delete;
  ~ZELCamAnimationHostAtomicFile();

  [[nodiscard]] const std::string& GetPath() const { return Path; }

  // Makes the temporary file. The problem says why the path cannot be written.
  [[nodiscard]] ZELCamAnimationHostDone Open();
  // Writes `bytes` and renames the file into place.
  [[nodiscard]] ZELCamAnimationHostDone Commit(const std::vector<std::uint8_t>& bytes);

private:
  void Discard();

  std::string Path;
  std::string TemporaryPath; // empty when there is none
  int Descriptor = -1;
};

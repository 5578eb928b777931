#pragma once
// The folder where thumbnails outlive the run. The host program chooses it
// (the option, else the platform's default), makes it if it is missing and
// tries writing in it before the first thumbnail: a folder that cannot be
// used is told once, and the run goes on with thumbnails in memory only.
// What the report prints is the folder actually in use. The folder's bound
// in bytes is a rendering setting too, which the store obeys.
//
//   const auto folder = ZELCamAnimationHostCacheFolder::Choose(options.CacheFolder);
//   if (!folder.Problem.empty()) std::fprintf(stderr, "%s\n", folder.Problem.c_str());
//   ZELCamAnimationHostCacheFolder::InstallLimit(512 << 20);
//   ZELCamAnimationHostCacheFolder::Install(folder.InUse);

#include <cstdint>
#include <optional>
#include <string>

class ZELCamAnimationHostCacheFolder {
public:
  struct Choice {
    std::string InUse;   // absolute, or empty for memory only
    std::string Problem; // why the folder asked for cannot be used, or empty
  };

  ZELCamAnimationHostCacheFolder() = delete;

  // `asked` is the option's value (empty: memory only), none for the
  // platform's default folder. A relative folder is taken from the current one.
  [[nodiscard]] static Choice Choose(const std::optional<std::string>& asked);
  // Makes `folder` the thumbnail cache's folder for the rest of the run.
  static void Install(const std::string& folder);
  // Bounds the thumbnail cache's folder to `bytes` (0: no bound) for the rest
  // of the run; before Install, so that the store has its bound with its folder.
  static void InstallLimit(std::uint64_t bytes);
};

#pragma once
// The host program's command line, read with CLI11. Every option is
// explained by --help; numbers are read strictly (ZELCamAnimationHostNumbers).
//
//   ZELCamAnimationHostOptions options;
//   if (const auto status = ZELCamAnimationHostOptions::Parse(argc, argv, options, stdout, stderr))
//     return *status; // --help was answered, or an option was wrong

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

struct ZELCamAnimationHostOptions {
  enum class Verbosity { Quiet, Normal, Verbose };

  static constexpr const char* ProgramName = "ZELCamAnimationHost";
  static constexpr const char* DefaultOutput = "keyframe-strip.png";
  static constexpr unsigned int DefaultWidth = 1280;
  static constexpr unsigned int DefaultHeight = 720;
  static constexpr int DefaultColumns = 4;
  static constexpr int MaxColumns = 64;
  // The largest --cache-limit: what a signed 64-bit reader of the setting takes.
  static constexpr std::uint64_t MaxCacheLimit = std::numeric_limits<std::int64_t>::max();
  // Exit statuses.
  static constexpr int StatusWritten = 0;
  static constexpr int StatusOutputFailed = 1;
  static constexpr int StatusBadInput = 2;

  std::string AnimationPath; // empty: the built-in animation
  std::string ScenePath;     // empty: the built-in scene
  unsigned int Width = DefaultWidth;
  unsigned int Height = DefaultHeight;
  std::optional<std::string> CacheFolder;   // none: the platform's default folder
  std::optional<std::uint64_t> CacheLimit;  // bytes, 0 for no bound; none: the store's default
  std::optional<std::uint64_t> MemoryLimit; // bytes, 0 for no bound; none: half the machine's
  std::string OutputPath = DefaultOutput;
  int Columns = DefaultColumns;
  bool PlaySession = true;
  Verbosity Level = Verbosity::Normal;
  // The interactive editor in a window instead of the picture.
  bool OpenWindow = false;
  std::string ScreenshotPath; // the window's picture, on F12 and on quit; empty: none

  // The frames per second: at which Space plays the animation in the window,
  // and which turn a glTF camera animation's key times into frames.
  static constexpr int DefaultFramesPerSecond = 24;
  static constexpr int MaxFramesPerSecond = 1000;
  int FramesPerSecond = DefaultFramesPerSecond;
  // The glTF camera node to show (empty: the first animated one).
  std::string CameraName;

  // Fills `options` from the command line. Nothing, when the program goes
  // on; otherwise the status to exit with: 0 after printing the help on
  // `out`, StatusBadInput after telling what is wrong on `err`.
  [[nodiscard]] static std::optional<int> Parse(int argc, const char* const* argv,
                                                ZELCamAnimationHostOptions& options, std::FILE* out,
                                                std::FILE* err);
};

#pragma once
// Where the picture goes, as other command-line tools do it:
//
//   a regular file, or nothing  replaced atomically: the bytes go to a
//                               temporary beside it that is renamed over it
//                               (ZELAtomicOutputFile);
//   a symbolic link             its final target is replaced the same way,
//                               the temporary beside the target; the link stays;
//   "-"                         standard output;
//   a character device, a FIFO  written into as it is, never replaced (a
//   or a socket                 socket is connected to first).
//
// Prepare works out which, and tells at once what cannot be written (a
// missing or unwritable folder, a folder at the path), without making
// anything: the temporary is made only when writing starts, and removed by
// SIGINT, SIGTERM and SIGHUP (ZELCamAnimationHostSignals).
//
// Test hook: the environment variable ZEL_HOST_TEST_PAUSE_AT makes the
// program stop for up to a minute at one moment of writing, after saying
// "paused at MOMENT" on standard error, so that a test can kill it there:
// "writing" (before the temporary is made), "opened" (the temporary made,
// empty), "half" (half the bytes written), "written" (every byte written,
// before the rename).
//
//   ZELCamAnimationHostOutput output(options.OutputPath);
//   if (auto prepared = output.Prepare(); !prepared.IsOk()) ...
//   if (auto written = output.Write(bytes); !written.IsOk()) ...

#include "ZELCamAnimationHostResult.h"

#include <cstdint>
#include <span>
#include <string>

class ZELCamAnimationHostOutput {
public:
  enum class Kind { File, Stream, Device };

  static constexpr const char* StandardOutputName = "-";
  static constexpr int MaxLinks = 40; // as the system's own path lookup

  explicit ZELCamAnimationHostOutput(std::string path);

  [[nodiscard]] ZELCamAnimationHostDone Prepare();
  [[nodiscard]] ZELCamAnimationHostDone Write(std::span<const std::uint8_t> bytes);

  [[nodiscard]] Kind GetKind() const { return OutputKind; }
  // The file replaced (the final target of a link) or the path of the
  // device written into; empty for standard output.
  [[nodiscard]] const std::string& GetTarget() const { return Target; }

private:
  [[nodiscard]] ZELCamAnimationHostDone WriteFile(std::span<const std::uint8_t> bytes) const;
  [[nodiscard]] ZELCamAnimationHostDone WriteDevice(std::span<const std::uint8_t> bytes) const;

  std::string Path;
  std::string Target;
  Kind OutputKind = Kind::File;
  bool Socket = false;
};

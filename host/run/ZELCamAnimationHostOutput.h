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

  // The moments of writing a file: before the temporary is made, the
  // temporary made and empty, half the bytes written, every byte written
  // before the rename.
  enum class Moment { Writing, Opened, Half, Written };
  using MomentCB = void (*)(Moment moment);

  explicit ZELCamAnimationHostOutput(std::string path);

  // Test seam, left unset by the shipped program: `watch` is told of each
  // moment of every later write, and a file's bytes then go in two halves so
  // that Half falls between them. Null unsets it.
  static void SetMomentCB(MomentCB watch);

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

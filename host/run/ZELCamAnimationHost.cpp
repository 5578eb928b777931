// The host program: draws the keyframe strip of a camera animation as the
// camera-animation dialog shows it, through the thumbnail generator and the
// keyframe widgets of the library, and writes it as a PNG picture.
//
//   ZELCamAnimationHost [--animation FILE] [--scene FILE.obj] [--size WxH]
//                       [--cache-folder DIR] [--output FILE] [--columns N]
//                       [--no-session] [--quiet | --verbose]
//
// --help explains each option. Exit status: 0 written, 1 the picture could
// not be written, 2 a bad option or input file or a run beyond the memory
// limit, 3 objects were left alive (a fault of the program itself); SIGINT,
// SIGTERM and SIGHUP end it by that signal, with nothing left behind.

#include "ZELCamAnimationHostOptions.h"
#include "ZELCamAnimationHostProgram.h"
#include "ZELCamAnimationHostSignals.h"

#include "Rba/ZELRbaImageStore.h"
#include "System/ZELBaseUnknown.h"

#include <cstdio>

namespace {

constexpr int StatusObjectsLeft = 3;

} // namespace

int main(int argc, char** argv) {
  ZELCamAnimationHostOptions options;
  if (const auto status = ZELCamAnimationHostOptions::Parse(argc, argv, options, stdout, stderr)) {
    return *status;
  }
  ZELCamAnimationHostSignals::Install();
  const std::int64_t liveBefore = ZELBaseUnknown::GetLiveObjectCount();
  const int status = ZELCamAnimationHostProgram(options, stdout, stderr).Run();
  ZELCamAnimationHostSignals::Reset();
  // The process store keeps its images until told; everything else the run
  // made must be gone by now.
  ZELRbaImageStore::GetProcessStore().Clear();
  const std::int64_t left = ZELBaseUnknown::GetLiveObjectCount() - liveBefore;
  if (left != 0) {
    std::fprintf(stderr, "%s: %lld objects were left alive\n",
                 ZELCamAnimationHostOptions::ProgramName, static_cast<long long>(left));
    return status != 0 ? status : StatusObjectsLeft;
  }
  return status;
}

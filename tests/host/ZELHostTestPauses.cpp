// Linked into the test build of the host program alone: stops it for up to
// a minute at the moment of writing that ZEL_HOST_TEST_PAUSE_AT names
// ("writing", "opened", "half" or "written"), after saying "paused at
// MOMENT" on standard error, so that a test can kill it there.

#include "ZELCamAnimationHostOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

using Moment = ZELCamAnimationHostOutput::Moment;

const char* NameOf(Moment moment) {
  switch (moment) {
  case Moment::Writing:
    return "writing";
  case Moment::Opened:
    return "opened";
  case Moment::Half:
    return "half";
  case Moment::Written:
    return "written";
  }
  return "";
}

void PauseIfAsked(Moment moment) {
  const char* asked = std::getenv("ZEL_HOST_TEST_PAUSE_AT");
  if (asked == nullptr || std::strcmp(asked, NameOf(moment)) != 0) {
    return;
  }
  std::fprintf(stderr, "paused at %s\n", NameOf(moment));
  std::fflush(stderr);
  for (int second = 0; second < 60; ++second) {
    (void)::sleep(1); // a signal ends the program; sleep alone would wake early
  }
}

// Set before main runs, so that every write of the program is watched.
[[maybe_unused]] const bool Installed = [] {
  ZELCamAnimationHostOutput::SetMomentCB(&PauseIfAsked);
  return true;
}();

} // namespace

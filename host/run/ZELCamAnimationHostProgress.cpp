/*
 * Keeps one status line up to date in place: Step draws nothing until Delay has passed since
 * construction, and Shown records an open line so that Finish ends it just once.
 */
#include "ZELCamAnimationHostProgress.h"

#include "ZELCamAnimationHostOptions.h"

#include <unistd.h>

ZELCamAnimationHostProgress::ZELCamAnimationHostProgress(std::FILE* stream, bool enabled)
    : Stream(stream), Enabled(enabled), Start(std::chrono::steady_clock::now()) {}

bool ZELCamAnimationHostProgress::OnTerminal(std::FILE* stream) {
  return stream != nullptr && ::isatty(::fileno(stream)) == 1;
}

void ZELCamAnimationHostProgress::Step(int made, int rendered) {
  const auto elapsed = std::chrono::steady_clock::now() - Start;
  if (!Enabled || elapsed < Delay) {
    return;
  }
  // The carriage return makes each step overwrite the last. With no newline to push the text out,
  // the flush is what makes it appear.
  std::fprintf(Stream, "\r%s: %d thumbnails, %d rendered, %.1f s ",
               ZELCamAnimationHostOptions::ProgramName, made, rendered,
               std::chrono::duration<double>(elapsed).count());
  std::fflush(Stream);
  Shown = true;
}

void ZELCamAnimationHostProgress::Finish() {
  if (Shown) {
    std::fputc('\n', Stream);
    Shown = false;
  }
}

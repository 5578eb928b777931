#pragma once
// A progress line on standard error for long runs: once thumbnails have taken
// more than a second, each new one rewrites the line, and Finish ends it.
// Only when the stream is a terminal; a log or a pipe gets nothing.
//
//   ZELCamAnimationHostProgress progress(stderr, ZELCamAnimationHostProgress::OnTerminal(stderr));
//   progress.Step(made, rendered);
//   progress.Finish();

#include <chrono>
#include <cstdio>

class ZELCamAnimationHostProgress {
public:
  static constexpr std::chrono::milliseconds Delay{1000};

  ZELCamAnimationHostProgress(std::FILE* stream, bool enabled);

  // True when `stream` is a terminal.
  [[nodiscard]] static bool OnTerminal(std::FILE* stream);

  // `made` thumbnails so far, `rendered` of them drawn.
  void Step(int made, int rendered);
  // Ends the progress line, if one was shown.
  void Finish();

private:
  std::FILE* Stream;
  bool Enabled;
  bool Shown = false;
  std::chrono::steady_clock::time_point Start;
};

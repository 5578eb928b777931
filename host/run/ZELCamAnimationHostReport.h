#pragma once
// What the run tells a person on standard output: where the picture went,
// the keyframes, the thumbnail cache's counts, the time spent making
// thumbnails and every press the dialog received, in the dialog's words
// ("keyframe 24 selected"). The library's own names (notifications, widget
// names, getters) only appear at Verbose, with a line per thumbnail and the
// widgets' places in the picture. Quiet prints nothing.
//
// The dialog records what happens as it happens; Print writes it all once
// the cache's pending files are written, so that its counts are final.
//
//   report.Thumbnail(24, Source::Rendered, 12.5, 1280, 720);
//   report.Press({24, 1, "selected", "", "ThumbnailSnapshot.Click from Keyframe24"});
//   report.Print(stdout, summary);

#include "ZELCamAnimationHostOptions.h"
#include "ZELCamAnimationHostProgress.h"

#include "Rba/ZELRbaImageStore.h"

#include <cstdio>
#include <string>
#include <vector>

class ZELCamAnimationHostReport {
public:
  using Verbosity = ZELCamAnimationHostOptions::Verbosity;
  enum class Source { Cache, Rendered, Missing };

  struct PressRecord {
    int Frame = 0;
    int EventType = 0;
    std::string Action;       // what was pressed, in the dialog's words
    std::string Outcome;      // what the dialog did about it, or empty
    std::string LibraryNames; // the notification as the library names it
  };

  // Everything that is known once the picture is written.
  struct Summary {
    std::string OutputPath;
    unsigned int PictureWidth = 0;
    unsigned int PictureHeight = 0;
    std::string Animation; // what it is, in words
    std::string Scene;
    std::string CacheFolder; // in use; empty for memory only
    int KeyframeCount = 0;
    ZELRbaImageStore::Statistics Cache;
    std::vector<std::string> Layout; // one line per widget
  };

  ZELCamAnimationHostReport(Verbosity level, ZELCamAnimationHostProgress& progress);

  [[nodiscard]] Verbosity GetLevel() const { return Level; }

  void Thumbnail(int frame, Source source, double milliseconds, unsigned int width,
                 unsigned int height);
  void Preview(int frame, double milliseconds);
  void Press(PressRecord press);

  [[nodiscard]] int GetRenderedCount() const { return Rendered; }
  [[nodiscard]] int GetThumbnailCount() const { return Thumbnails; }

  void Print(std::FILE* out, const Summary& summary) const;
  // Why thumbnails were missing and which resource files did not load, as
  // the platform recorded it (ZELFailureReason); nothing when all went well.
  void PrintFailures(std::FILE* out) const;

private:
  Verbosity Level;
  ZELCamAnimationHostProgress& Progress;
  int Thumbnails = 0;
  int Rendered = 0;
  int Previews = 0;
  int Missing = 0;
  const char* MissingReason = nullptr; // the platform's, for the last missing thumbnail
  unsigned int RenderWidth = 0;
  unsigned int RenderHeight = 0;
  double Milliseconds = 0.0;
  std::vector<std::string> ThumbnailLines;
  std::vector<PressRecord> Presses;
};

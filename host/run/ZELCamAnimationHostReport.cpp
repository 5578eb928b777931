/*
 * Gathers what the dialog did during a run and writes it out at the end in plain sentences.
 * Thumbnail, Preview and Press record counts, times and lines as things happen, and Thumbnail also
 * moves the progress line. Print changes nothing: it joins these records with a Summary that the
 * caller fills once the picture is written. Lines lost for want of memory leave the counters
 * right, because those are raised separately.
 */
#include "ZELCamAnimationHostReport.h"

#include "System/ZELFailureReason.h"

#include <new>
#include <utility>

namespace {

// Keeps a line for the verbose report; a line lost for want of memory is no failure.
void Keep(std::vector<std::string>& lines, std::string line) {
  try {
    lines.push_back(std::move(line));
  } catch (const std::bad_alloc&) {
  }
}

// Two decimals: 12.5 gives "12.50 ms".
std::string InMilliseconds(double milliseconds) {
  char text[64];
  (void)std::snprintf(text, sizeof text, "%.2f ms", milliseconds);
  return text;
}

// The %llu in the formats needs exactly this type, while std::uint64_t is unsigned long on some
// platforms.
unsigned long long Count(std::uint64_t value) { return static_cast<unsigned long long>(value); }

} // namespace

ZELCamAnimationHostReport::ZELCamAnimationHostReport(Verbosity level,
                                                     ZELCamAnimationHostProgress& progress)
    : Level(level), Progress(progress) {}

void ZELCamAnimationHostReport::Thumbnail(int frame, Source source, double milliseconds,
                                          unsigned int width, unsigned int height) {
  ++Thumbnails;
  Milliseconds += milliseconds;
  // Stays as it is for a missing thumbnail; the other two sources replace it.
  const char* how = "none could be had";
  switch (source) {
  case Source::Cache:
    how = "from the cache";
    break;
  case Source::Rendered:
    how = "rendered";
    ++Rendered;
    // Only the latest size is kept, and Print gives it for all the rendered thumbnails.
    RenderWidth = width;
    RenderHeight = height;
    break;
  case Source::Missing:
    ++Missing;
    // Asked for at once, while this failure is the latest. It may be null, which PrintFailures
    // allows for.
    MissingReason = ZELFailureReason::GetThumbnailReason();
    break;
  }
  // Called for cached and missing thumbnails too, and after the counters are raised, so the line
  // includes this one.
  Progress.Step(Thumbnails, Rendered);
  if (Level == Verbosity::Verbose) {
    Keep(ThumbnailLines, "  frame " + std::to_string(frame) + ": GetThumbnail " + how + ", " +
                             std::to_string(width) + " x " + std::to_string(height) + ", " +
                             InMilliseconds(milliseconds));
  }
}

void ZELCamAnimationHostReport::Preview(int frame, double milliseconds) {
  ++Previews;
  // Previews share the sum with thumbnails, so the printed render time covers both: 30 ms of
  // thumbnails and 10 ms of previews give 40.0 ms.
  Milliseconds += milliseconds;
  if (Level == Verbosity::Verbose) {
    Keep(ThumbnailLines, "  frame " + std::to_string(frame) +
                             ": SetSnapshot, the widget's own 160 x 90 preview, " +
                             InMilliseconds(milliseconds));
  }
}

// Recorded at every level. For want of memory a press is dropped, and the printed number of
// presses then leaves it out.
void ZELCamAnimationHostReport::Press(PressRecord press) {
  try {
    Presses.push_back(std::move(press));
  } catch (const std::bad_alloc&) {
  }
}

// Does not look at the level itself; within Print, the early return at Quiet keeps it silent.
void ZELCamAnimationHostReport::PrintFailures(std::FILE* out) const {
  if (Missing > 0) {
    std::fprintf(out, "Thumbnails missing: %d, the last because of: %s\n", Missing,
                 MissingReason != nullptr ? MissingReason : "no reason given");
  }
  if (const std::uint64_t failed = ZELFailureReason::GetFailedResourceCount(); failed > 0) {
    std::fprintf(out, "Resource files not loaded: %llu, the last: %s\n", Count(failed),
                 ZELFailureReason::GetFailedResource().c_str());
  }
}

void ZELCamAnimationHostReport::Print(std::FILE* out, const Summary& summary) const {
  if (Level == Verbosity::Quiet) {
    return;
  }
  std::fprintf(out, "Wrote the keyframe strip to %s (%u x %u pixels).\n",
               summary.OutputPath.c_str(), summary.PictureWidth, summary.PictureHeight);
  std::fprintf(out, "Animation: %s. Scene: %s.\n", summary.Animation.c_str(),
               summary.Scene.c_str());
  if (summary.CacheFolder.empty()) {
    std::fprintf(out, "Thumbnail cache: in memory only.\n");
  } else {
    std::fprintf(out, "Thumbnail cache folder: %s\n", summary.CacheFolder.c_str());
  }
  std::fprintf(out, "Keyframes: %d\n", summary.KeyframeCount);
  std::fprintf(out, "Cache: %llu memory hits, %llu disk hits, %llu misses\n",
               Count(summary.Cache.MemoryHits), Count(summary.Cache.DiskHits),
               Count(summary.Cache.Misses));
  std::fprintf(out, "Render time: %.1f ms for %d thumbnail%s (%d rendered", Milliseconds,
               Thumbnails, Thumbnails == 1 ? "" : "s", Rendered);
  // With everything from the cache there is no size to give: the line reads "(0 rendered)" instead
  // of "(3 rendered at 1280 x 720)".
  if (Rendered > 0) {
    std::fprintf(out, " at %u x %u", RenderWidth, RenderHeight);
  }
  std::fprintf(out, ") and %d preview%s drawn by %s widget\n", Previews, Previews == 1 ? "" : "s",
               Previews == 1 ? "its" : "their");
  PrintFailures(out);
  if (Level == Verbosity::Verbose) {
    std::fprintf(out, "Thumbnails, in the order asked:\n");
    for (const std::string& line : ThumbnailLines) {
      std::fprintf(out, "%s\n", line.c_str());
    }
    std::fprintf(out, "Widgets in the picture:\n");
    for (const std::string& line : summary.Layout) {
      std::fprintf(out, "  %s\n", line.c_str());
    }
  }
  // The presses come last, so returning here skips nothing else; a new section belongs above this
  // line.
  if (Presses.empty()) {
    std::fprintf(out, "The dialog received no press.\n");
    return;
  }
  std::fprintf(out, "The dialog received %zu press%s:\n", Presses.size(),
               Presses.size() == 1 ? "" : "es");
  for (const PressRecord& press : Presses) {
    // One press is built up on one line, "  keyframe 24 selected (event type 1)", with the outcome
    // and, at Verbose, the library's names added only when they are not empty.
    std::fprintf(out, "  keyframe %d %s (event type %d)", press.Frame, press.Action.c_str(),
                 press.EventType);
    if (!press.Outcome.empty()) {
      std::fprintf(out, "; %s", press.Outcome.c_str());
    }
    if (Level == Verbosity::Verbose && !press.LibraryNames.empty()) {
      std::fprintf(out, " [%s]", press.LibraryNames.c_str());
    }
    std::fputc('\n', out);
  }
}

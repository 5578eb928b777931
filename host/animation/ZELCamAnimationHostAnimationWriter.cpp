/*
 * Turns keyframes back into the text of an animation file and puts that text on disk. Write has
 * Format build the whole text in memory before the output file is opened, then writes and commits
 * it. Format calls FormatLine for each keyframe and uses the result twice: to tell whether the
 * keyframe still matches what was read, and as its new text if it does not. The helpers append to
 * one growing string, walking the shared property table by index.
 */
#include "ZELCamAnimationHostAnimationWriter.h"

#include "ZELCamAnimationHostAnimationFile.h"

#include "System/ZELAtomicOutputFile.h"
#include "generator/ZELCamAnimationPropertyTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>

namespace {

using Description = ZELCamAnimationPropertyDescription;

// The opening line of a file that no keyframe was read from.
constexpr const char* DefaultHeader = "# camera animation: one keyframe per line\n";

// The shortest "%.*g" text that reads back as `value`.
void AppendNumber(std::string& text, double value) {
  // The longest text, such as "-1.2345678901234567e-308", has 24 characters and its end mark, so
  // 32 are enough.
  char buffer[32];
  // Seventeen significant digits bring back any finite double, so the last pass is right even
  // though no check follows it. 35 stops at once as "35", while a third needs 16 digits.
  for (int digits = 6; digits <= 17; ++digits) {
    (void)std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value) {
      break;
    }
  }
  text += buffer;
}

void AppendValues(std::string& text, std::span<const double> values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += i == 0 ? "" : " ";
    AppendNumber(text, values[i]);
  }
}

void AppendProperty(std::string& text, const ZELCamAnimationSnapShot& snapshot,
                    const Description& property) {
  text += ' ';
  text += property.KeyLabel;
  switch (property.ValueKind) {
  case Description::Kind::Matrix: {
    std::array<double, ZELCamAnimationMatrixSize> matrix = ZELCamAnimationMatrixFill;
    (void)snapshot.GetMatrix(matrix.data());
    AppendValues(text, matrix);
    return;
  }
  case Description::Kind::WhitePoint: {
    std::array<double, ZELCamAnimationWhitePointSize> whitePoint = ZELCamAnimationWhitePointFill;
    (void)snapshot.GetWhitePoint(whitePoint.data());
    AppendValues(text, whitePoint);
    return;
  }
  case Description::Kind::Scalar:
    break;
  }
  AppendNumber(text, (snapshot.*property.Get)());
}

} // namespace

std::string
ZELCamAnimationHostAnimationWriter::FormatLine(const ZELCamAnimationHostKeyframe& keyframe) {
  std::string text = ZELCamAnimationHostAnimationFile::FrameLabel;
  text += std::to_string(keyframe.Frame);
  for (std::size_t i = 0; i < ZELCamAnimationProperties.size(); ++i) {
    // The table index doubles as the property number given to hasDefined, so the table's order
    // must match the snapshot's numbering. A keyframe without a snapshot yields its frame label
    // alone.
    if (keyframe.Snapshot && keyframe.Snapshot->hasDefined(static_cast<int>(i)) != 0) {
      AppendProperty(text, *keyframe.Snapshot, ZELCamAnimationProperties[i]);
    }
  }
  return text;
}

std::string ZELCamAnimationHostAnimationWriter::Format(const Keyframes& keyframes) {
  // The first keyframe that has a source supplies the opening text, so a new keyframe put ahead of
  // it does not lose the file's header.
  const auto read =
      std::find_if(keyframes.begin(), keyframes.end(),
                   [](const ZELCamAnimationHostKeyframe& k) { return k.Source != nullptr; });
  std::string text = read != keyframes.end() ? read->Source->Header : std::string(DefaultHeader);
  // The first keyframe follows the opening text as it did in the file (which
  // may end in a byte order mark); every other one starts on a line of its
  // own, or after a blank when it shared its line in the file.
  bool first = true;
  for (const ZELCamAnimationHostKeyframe& keyframe : keyframes) {
    const std::string line = FormatLine(keyframe);
    const bool unchanged = keyframe.Source && keyframe.Source->AsRead == line;
    const char last = text.empty() ? '\n' : text.back();
    // With two keyframes on one line, an unchanged second one follows the first's trailing blank
    // directly, but a changed one gets a line break first.
    if (!first && last != '\n' && (!unchanged || (last != ' ' && last != '\t'))) {
      text += '\n';
    }
    first = false;
    if (unchanged) {
      text += keyframe.Source->Text; // as the person wrote it
      continue;
    }
    text += line;
    // The unknown properties must come before the line break and the comments: after a "#" they
    // would be read as part of the comment.
    if (keyframe.Source && !keyframe.Source->Unknown.empty()) {
      text += ' ';
      text += keyframe.Source->Unknown;
    }
    text += '\n';
    if (keyframe.Source) {
      text += keyframe.Source->Comments;
    }
  }
  return text;
}

ZELCamAnimationHostDone ZELCamAnimationHostAnimationWriter::Write(const std::string& path,
                                                                  const Keyframes& keyframes) {
  std::string text;
  try {
    text = Format(keyframes);
  } catch (const std::bad_alloc&) {
    return ZELCamAnimationHostProblem{0, "cannot be saved: out of memory"};
  }
  ZELAtomicOutputFile file(path);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::error_code error = file.Write(std::span<const std::uint8_t>(bytes, text.size()));
  // Commit is reached only when the write gave no error; an error from either step ends in the
  // same problem.
  if (!error) {
    error = file.Commit();
  }
  if (error) {
    return ZELCamAnimationHostProblem{0, "cannot be saved: " + error.message()};
  }
  return std::monostate{};
}

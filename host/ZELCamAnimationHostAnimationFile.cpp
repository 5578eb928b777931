/*
 * Turns the text of an animation file into a list of keyframes, or into the first problem found
 * together with its line. Read fetches the text and Parse hands it to a fresh Parser, which cuts
 * each line into words and treats a word with '=' as a label and other words as further values of
 * the open property. A property is checked and stored in its keyframe's snapshot only when the
 * next label or the end of the text closes it, and a keyframe joins the result the same way.
 * Closing runs property first, keyframe second.
 */
#include "ZELCamAnimationHostAnimationFile.h"

#include "ZELCamAnimationHostCameraPlacement.h"
#include "ZELCamAnimationHostNumbers.h"
#include "ZELCamAnimationHostTextFile.h"
#include "generator/ZELCamAnimationPropertyTable.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <optional>

namespace {

using Description = ZELCamAnimationPropertyDescription;
using Problem = ZELCamAnimationHostProblem;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::size_t ValueCount(const Description& property) {
  switch (property.ValueKind) {
  case Description::Kind::Matrix:
    return ZELCamAnimationMatrixSize;
  case Description::Kind::WhitePoint:
    return ZELCamAnimationWhitePointSize;
  case Description::Kind::Scalar:
    break;
  }
  return 1;
}

// The index returned serves both the property table and OpenKeyframe::DefinedAt, which
// CloseKeyframe reads at ZELCamAnimation_Matrix, so the table has to keep the order of those
// constants.
std::optional<int> FindProperty(std::string_view label) {
  for (std::size_t i = 0; i < ZELCamAnimationProperties.size(); ++i) {
    if (label == ZELCamAnimationProperties[i].KeyLabel) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

// The property whose label differs from `label` only in letter case.
std::optional<std::string_view> FindLookAlike(std::string_view label) {
  for (const Description& property : ZELCamAnimationProperties) {
    const std::string_view known = property.KeyLabel;
    bool same = known.size() == label.size();
    for (std::size_t i = 0; same && i < known.size(); ++i) {
      // Bit 0x20 is what separates the cases of an ASCII letter: 'F' (0x46) and 'f' (0x66) both
      // become 0x66, while '=' (0x3D) already has the bit and stays as it is.
      same = (known[i] | 0x20) == (label[i] | 0x20);
    }
    if (same) {
      return known;
    }
  }
  return std::nullopt;
}

// Reads the text word by word, keeping the keyframe and the property being
// read until the next label closes them.
class Parser {
public:
  ZELCamAnimationHostResult<ZELCamAnimationHostAnimationFile::Keyframes> Run(std::string_view text);

private:
  struct OpenProperty {
    int Index = -1; // -1: none open
    int Line = 0;
    std::vector<double> Values;
  };
  struct OpenKeyframe {
    int Line = 0;
    int Frame = 0;
    std::array<int, ZELCamAnimation_PropertyCount> DefinedAt{}; // line, or 0
    ZELRefPtr<ZELCamAnimationSnapShot> Snapshot;
  };

  std::optional<Problem> Word(std::string_view word, int line);
  std::optional<Problem> Label(std::string_view label, std::string_view value, int line);
  std::optional<Problem> StartKeyframe(std::string_view value, int line);
  std::optional<Problem> Value(std::string_view word, int line);
  std::optional<Problem> CloseProperty();
  std::optional<Problem> CloseKeyframe();
  std::optional<Problem> Store(const Description& property, const std::vector<double>& values,
                               int line);

  ZELCamAnimationHostAnimationFile::Keyframes Done;
  std::optional<OpenKeyframe> Keyframe;
  OpenProperty Property;
};

ZELCamAnimationHostResult<ZELCamAnimationHostAnimationFile::Keyframes>
Parser::Run(std::string_view text) {
  const std::vector<std::string_view> lines = ZELCamAnimationHostTextFile::SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i + 1);
    if (const auto junk = ZELCamAnimationHostTextFile::FindJunk(lines[i])) {
      return Problem{line, *junk};
    }
    const std::string_view content = lines[i].substr(0, lines[i].find('#'));
    for (std::string_view word : ZELCamAnimationHostTextFile::SplitWords(content)) {
      if (auto problem = Word(word, line)) {
        return *problem;
      }
    }
  }
  // No label follows the last keyframe, so the end of the text has to close it; without this call
  // it would be lost.
  if (auto problem = CloseKeyframe()) {
    return *problem;
  }
  if (Done.empty()) {
    return Problem{1, std::string("no keyframe: each keyframe starts with ") +
                          ZELCamAnimationHostAnimationFile::FrameLabel + "N"};
  }
  // Done is a member, so without std::move the return would copy the list.
  return std::move(Done);
}

std::optional<Problem> Parser::Word(std::string_view word, int line) {
  const std::size_t equals = word.find('=');
  if (equals == std::string_view::npos) {
    return Value(word, line);
  }
  // The '=' stays with the label because the table's labels end in it: "Focal=35" splits into
  // "Focal=" and "35", and a bare "Focal=" gives an empty value whose number may follow as the
  // next word, even on a later line.
  return Label(word.substr(0, equals + 1), word.substr(equals + 1), line);
}

std::optional<Problem> Parser::Label(std::string_view label, std::string_view value, int line) {
  // The previous property is closed before the new label is looked at, so a missing value is
  // reported ahead of any mistake in this label.
  if (auto problem = CloseProperty()) {
    return problem;
  }
  if (label == ZELCamAnimationHostAnimationFile::FrameLabel) {
    return StartKeyframe(value, line);
  }
  const std::optional<int> index = FindProperty(label);
  if (!index) {
    std::string reason = "unknown property " + Quoted(label);
    if (const auto lookAlike = FindLookAlike(label)) {
      reason += " (did you mean " + std::string(*lookAlike) + "?)";
    }
    return Problem{line, reason};
  }
  if (!Keyframe) {
    return Problem{line, std::string(label) + " comes before the first " +
                             ZELCamAnimationHostAnimationFile::FrameLabel};
  }
  // Lines count from 1, so 0 can stand for a label not seen yet in this keyframe.
  int& definedAt = Keyframe->DefinedAt[static_cast<std::size_t>(*index)];
  if (definedAt != 0) {
    return Problem{line, std::string(label) + " appears twice in the keyframe of frame " +
                             std::to_string(Keyframe->Frame) + " (first on line " +
                             std::to_string(definedAt) + ")"};
  }
  definedAt = line;
  Property = OpenProperty{*index, line, {}};
  return value.empty() ? std::nullopt : Value(value, line);
}

std::optional<Problem> Parser::StartKeyframe(std::string_view value, int line) {
  // The previous keyframe has to be in Done before the order check below, which compares with
  // Done.back(); otherwise the new frame would be compared with the keyframe before that one.
  if (auto problem = CloseKeyframe()) {
    return problem;
  }
  const auto frame = ZELCamAnimationHostNumbers::ParseInteger(value, 0, INT_MAX);
  if (!frame.IsOk()) {
    return Problem{line, std::string(ZELCamAnimationHostAnimationFile::FrameLabel) + " " +
                             frame.GetProblem().Reason};
  }
  const int number = static_cast<int>(frame.GetValue());
  // Frames must rise strictly: after frame 10, both 10 and 5 are refused and 11 is accepted. Frame
  // numbers are therefore unique in the result.
  if (!Done.empty() && number <= Done.back().Frame) {
    return Problem{line, "frame " + std::to_string(number) + " does not come after frame " +
                             std::to_string(Done.back().Frame) +
                             ": keyframes go in the order of their frames"};
  }
  if (Done.size() == ZELCamAnimationHostAnimationFile::MaxKeyframes) {
    return Problem{line, "more than " +
                             std::to_string(ZELCamAnimationHostAnimationFile::MaxKeyframes) +
                             " keyframes"};
  }
  auto snapshot = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  if (!snapshot) {
    return Problem{line, "out of memory"};
  }
  Keyframe = OpenKeyframe{line, number, {}, std::move(snapshot)};
  return std::nullopt;
}

std::optional<Problem> Parser::Value(std::string_view word, int line) {
  const auto number = ZELCamAnimationHostNumbers::ParseReal(word);
  const bool open = Property.Index >= 0;
  const Description* property =
      open ? &ZELCamAnimationProperties[static_cast<std::size_t>(Property.Index)] : nullptr;
  // A full property stays open until the next label, so a surplus number can be blamed on it: in
  // "Focal=35 50" the 35 fills the single place and the 50 falls through to the last message.
  const std::size_t count = open ? ValueCount(*property) : 0;
  // A value the open property still takes.
  if (open && Property.Values.size() < count) {
    if (!number.IsOk()) {
      return Problem{line, std::string(property->KeyLabel) + " " + number.GetProblem().Reason};
    }
    try {
      Property.Values.push_back(number.GetValue());
    } catch (const std::bad_alloc&) {
      return Problem{line, "out of memory"};
    }
    return std::nullopt;
  }
  // A word no property takes.
  if (!number.IsOk()) {
    return Problem{line, Quoted(word) + " is no property: properties are written NAME=VALUE"};
  }
  if (!open) {
    return Problem{line, "the number " + Quoted(word) + " belongs to no property"};
  }
  return Problem{line, std::string(property->KeyLabel) + " takes " + std::to_string(count) +
                           (count == 1 ? " value" : " values") + "; " + Quoted(word) +
                           " is one too many"};
}

std::optional<Problem> Parser::CloseProperty() {
  if (Property.Index < 0) {
    return std::nullopt;
  }
  // Moving out leaves Index as it was, so Property is reset by hand, and before the checks. A
  // second call then finds nothing to close, which happens whenever a frame label goes through
  // Label and CloseKeyframe.
  const OpenProperty closed = std::move(Property);
  Property = OpenProperty{};
  const Description& property = ZELCamAnimationProperties[static_cast<std::size_t>(closed.Index)];
  const std::size_t count = ValueCount(property);
  if (closed.Values.empty()) {
    return Problem{closed.Line,
                   std::string(property.KeyLabel) + " has no value: a number is missing"};
  }
  // Only too few values can get here, since Value refuses surplus ones; a scalar with none was
  // caught above, so the plural in the message fits.
  if (closed.Values.size() != count) {
    return Problem{closed.Line, std::string(property.KeyLabel) + " takes " + std::to_string(count) +
                                    " values, found " + std::to_string(closed.Values.size())};
  }
  return Store(property, closed.Values, closed.Line);
}

// Relies on its caller for two things: values holds exactly ValueCount(property) numbers, and a
// keyframe is open, as Label opens no property without one. The matrix and the limited scalars are
// checked here before the snapshot is touched.
std::optional<Problem> Parser::Store(const Description& property, const std::vector<double>& values,
                                     int line) {
  ZELCamAnimationSnapShot& snapshot = *Keyframe->Snapshot;
  const std::string label = property.KeyLabel;
  switch (property.ValueKind) {
  case Description::Kind::Matrix: {
    ZELCamAnimationHostCameraPlacement::Matrix matrix{};
    std::copy(values.begin(), values.end(), matrix.begin());
    if (!ZELCamAnimationHostCameraPlacement::IsRigid(matrix)) {
      return Problem{line, label + " is no camera: its first nine values must be three "
                                   "perpendicular axes of length 1"};
    }
    (void)snapshot.SetMatrix(matrix.data());
    return std::nullopt;
  }
  case Description::Kind::WhitePoint:
    (void)snapshot.SetWhitePoint(values.data());
    return std::nullopt;
  case Description::Kind::Scalar:
    break;
  }
  const double value = values.front();
  // The negated comparison refuses NaN too, because NaN > 0.0 is false.
  if (label == "Focal=" && !(value > 0.0)) {
    return Problem{line, label + " must be above 0"};
  }
  if (label == "ViewAngle=" && !(value > 0.0 && value < 180.0)) {
    return Problem{line, label + " must be above 0 and below 180 degrees"};
  }
  (void)(snapshot.*property.Set)(value);
  return std::nullopt;
}

std::optional<Problem> Parser::CloseKeyframe() {
  if (auto problem = CloseProperty()) {
    return problem;
  }
  if (!Keyframe) {
    return std::nullopt;
  }
  // The optional still holds a moved-from keyframe after std::move, so reset is what marks that
  // none is open.
  OpenKeyframe closed = std::move(*Keyframe);
  Keyframe.reset();
  // CloseProperty succeeded above, so a line noted for Matrix= also means that its values passed
  // Store.
  if (closed.DefinedAt[ZELCamAnimation_Matrix] == 0) {
    return Problem{closed.Line, "the keyframe of frame " + std::to_string(closed.Frame) +
                                    " has no Matrix=: every keyframe needs its camera"};
  }
  try {
    Done.push_back({closed.Frame, std::move(closed.Snapshot)});
  } catch (const std::bad_alloc&) {
    return Problem{closed.Line, "out of memory"};
  }
  return std::nullopt;
}

} // namespace

ZELCamAnimationHostResult<ZELCamAnimationHostAnimationFile::Keyframes>
ZELCamAnimationHostAnimationFile::Parse(std::string_view text) {
  return Parser().Run(text);
}

ZELCamAnimationHostResult<ZELCamAnimationHostAnimationFile::Keyframes>
ZELCamAnimationHostAnimationFile::Read(const std::string& path) {
  const auto text = ZELCamAnimationHostTextFile::Read(path, MaxFileBytes);
  if (!text.IsOk()) {
    return text.GetProblem();
  }
  return Parse(text.GetValue());
}

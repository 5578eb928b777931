/*
 * Turns the text of a keyframe file into a list of keyframes, each with a snapshot of its camera
 * and other values, or into one problem with its line. Parser reads word by word: a word with "="
 * closes the open property, a word without one adds a number to it, and a new frame label closes
 * the whole keyframe. Checks that need all the numbers therefore wait until something closes.
 * Parse then walks the same text again to give each keyframe its own stretch of it, matched by
 * position, so both passes must agree on where a keyframe starts.
 */
#include "ZELCamAnimationHostAnimationFile.h"

#include "Cam/ZELCamViewpointPlacement.h"
#include "ZELCamAnimationHostAnimationWriter.h"
#include "ZELCamAnimationHostCameraPlacement.h"
#include "ZELCamAnimationHostNumbers.h"
#include "ZELCamAnimationHostProblem.h"
#include "ZELCamAnimationHostTextFile.h"
#include "generator/ZELCamAnimationPropertyTable.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

namespace {

using Description = ZELCamAnimationPropertyDescription;
using Problem = ZELCamAnimationHostProblem;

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

// The camera may also be given by where it stands and what it looks at;
// these labels come after the key labels in a keyframe's list of
// properties.
constexpr std::size_t LookFrom = 0;
constexpr std::size_t LookAt = 1;
constexpr std::size_t Up = 2;
constexpr std::size_t CameraLabelCount = 3;
// The order must follow LookFrom, LookAt and Up above, which serve as indices here and in a
// keyframe's Points.
constexpr std::array<const char*, CameraLabelCount> CameraLabels = {"LookFrom=", "LookAt=", "Up="};
constexpr std::size_t PointSize = 3;
// Table properties and camera labels share one run of indices: the table takes those below this
// value and the camera labels the three from it on, so LookAt= is FirstCameraLabel + 1.
constexpr int FirstCameraLabel = ZELCamAnimation_PropertyCount;
constexpr std::size_t LabelCount = std::size_t{ZELCamAnimation_PropertyCount} + CameraLabelCount;

// The index must lie in 0 to LabelCount - 1. The -1 of a closed property would become a huge array
// index, so callers test for it first.
const char* LabelOf(int index) {
  return index < FirstCameraLabel
             ? ZELCamAnimationProperties[static_cast<std::size_t>(index)].KeyLabel
             : CameraLabels[static_cast<std::size_t>(index - FirstCameraLabel)];
}

std::size_t ValueCountOf(int index) {
  return index < FirstCameraLabel
             ? ValueCount(ZELCamAnimationProperties[static_cast<std::size_t>(index)])
             : PointSize;
}

// Compares exactly, with letter case and the closing "=" as part of the label. The index returned
// works for LabelOf, ValueCountOf and DefinedAt alike.
std::optional<int> FindProperty(std::string_view label) {
  for (std::size_t i = 0; i < LabelCount; ++i) {
    if (label == LabelOf(static_cast<int>(i))) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

// Two significant digits for messages: 0.01234 becomes "0.012". The longest such text, like
// "-1.2e+308", fits the buffer easily.
std::string Number(double value) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "%.2g", value);
  return text;
}

// The property whose label differs from `label` only in letter case.
std::optional<std::string_view> FindLookAlike(std::string_view label) {
  for (std::size_t index = 0; index < LabelCount; ++index) {
    const std::string_view known = LabelOf(static_cast<int>(index));
    bool same = known.size() == label.size();
    for (std::size_t i = 0; same && i < known.size(); ++i) {
      // Setting bit 0x20 turns A-Z into a-z and leaves "=" as it is, so "lookat=" matches
      // "LookAt=". A few other characters fall together too, which only affects a hint in a
      // message.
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
  // The notes are borrowed and may be null, in which case none are kept. Run moves its result out,
  // so one Parser reads one text.
  explicit Parser(std::vector<std::string>* notes) : Notes(notes) {}
  ZELCamAnimationHostResult<ZELCamAnimationHostAnimationFile::Keyframes> Run(std::string_view text);

private:
  struct OpenProperty {
    int Index = -1; // -1: none open
    // The line of the label, not of the last number: problems found on closing are told here, even
    // if the values ran over several lines.
    int Line = 0;
    std::vector<double> Values;
  };
  struct OpenKeyframe {
    int Line = 0;
    int Frame = 0;
    // Lines count from 1, which leaves 0 free to mean "not given".
    std::array<int, LabelCount> DefinedAt{}; // line, or 0
    // Only the default for Up=, the z axis, is ever used: PlaceCamera insists that LookFrom= and
    // LookAt= are given together before it reads them.
    std::array<ZELMathPoint, CameraLabelCount> Points{
        {ZELMathPoint(), ZELMathPoint(), ZELMathPoint(0.0, 0.0, 1.0)}};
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
  std::optional<Problem> StoreMatrix(const std::vector<double>& values, int line);
  std::optional<Problem> PlaceCamera(const OpenKeyframe& keyframe);
  void Note(int line, const std::string& text);

  std::vector<std::string>* Notes;
  ZELCamAnimationHostAnimationFile::Keyframes Done;
  // Empty until the first frame label. A property is opened only while this is set, so the closing
  // code may use it without asking.
  std::optional<OpenKeyframe> Keyframe;
  OpenProperty Property;
  bool SkippingUnknown = false; // the words of an unknown property
};

void Parser::Note(int line, const std::string& text) {
  if (Notes != nullptr) {
    try {
      Notes->push_back(std::to_string(line) + ": " + text);
    } catch (const std::bad_alloc&) {
      // A note is told only when there is memory for it.
    }
  }
}

ZELCamAnimationHostResult<ZELCamAnimationHostAnimationFile::Keyframes>
Parser::Run(std::string_view text) {
  const std::vector<std::string_view> lines = ZELCamAnimationHostTextFile::SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i + 1);
    // Looks at the whole line, comment included, before the comment is cut off.
    if (const auto junk = ZELCamAnimationHostTextFile::FindJunk(lines[i])) {
      return Problem{line, *junk};
    }
    // Without a "#", find gives npos and substr takes the whole line.
    const std::string_view content = lines[i].substr(0, lines[i].find('#'));
    for (std::string_view word : ZELCamAnimationHostTextFile::SplitWords(content)) {
      if (auto problem = Word(word, line)) {
        return *problem;
      }
    }
  }
  // No later label follows the last keyframe, so the end of the text has to close it, along with
  // its last property.
  if (auto problem = CloseKeyframe()) {
    return *problem;
  }
  if (Done.empty()) {
    return Problem{1, std::string("no keyframe: each keyframe starts with ") +
                          ZELCamAnimationHostAnimationFile::FrameLabel + "N"};
  }
  // Done is a member, so without the move the list would be copied.
  return std::move(Done);
}

// Splits at the first "=", which stays with the label: "Focal=35" gives "Focal=" and "35", while
// "Focal=" gives an empty value whose number may follow as a word of its own.
std::optional<Problem> Parser::Word(std::string_view word, int line) {
  const std::size_t equals = word.find('=');
  if (equals == std::string_view::npos) {
    return Value(word, line);
  }
  return Label(word.substr(0, equals + 1), word.substr(equals + 1), line);
}

std::optional<Problem> Parser::Label(std::string_view label, std::string_view value, int line) {
  // Comes first because any label, even an unknown one or a frame label, ends the property before
  // it.
  if (auto problem = CloseProperty()) {
    return problem;
  }
  if (label == ZELCamAnimationHostAnimationFile::FrameLabel) {
    return StartKeyframe(value, line);
  }
  const std::optional<int> index = FindProperty(label);
  if (!index) {
    // A known name in the wrong case is an error, not another program's property; otherwise a slip
    // like "lookat=" would be kept with a note and its numbers silently skipped.
    if (const auto lookAlike = FindLookAlike(label)) {
      return Problem{line, "unknown property " + ZELCamAnimationHostQuoted(label) +
                               " (did you mean " + std::string(*lookAlike) + "?)"};
    }
  }
  if (!Keyframe) {
    return Problem{line, std::string(label) + " comes before the first " +
                             ZELCamAnimationHostAnimationFile::FrameLabel};
  }
  if (!index) {
    // Another program's property: its words are kept as written, not read.
    Note(line, "unknown property " + ZELCamAnimationHostQuoted(label) + " kept as written");
    // Holds until the next label, whose CloseProperty clears it. Nothing is opened in Property
    // meanwhile.
    SkippingUnknown = true;
    return std::nullopt;
  }
  int& definedAt = Keyframe->DefinedAt[static_cast<std::size_t>(*index)];
  if (definedAt != 0) {
    return Problem{line, std::string(label) + " appears twice in the keyframe of frame " +
                             std::to_string(Keyframe->Frame) + " (first on line " +
                             std::to_string(definedAt) + ")"};
  }
  definedAt = line;
  // Must be open before Value below, which adds to it.
  Property = OpenProperty{*index, line, {}};
  // An empty value is no error yet, as the numbers may stand in the next words or on later lines.
  // CloseProperty complains if none came.
  return value.empty() ? std::nullopt : Value(value, line);
}

std::optional<Problem> Parser::StartKeyframe(std::string_view value, int line) {
  // Closing first puts the previous keyframe into Done, which the checks of order and number below
  // rely on.
  if (auto problem = CloseKeyframe()) {
    return problem;
  }
  // The number is taken from this word alone: no property is opened for it, so a number standing
  // after it belongs to nothing and is refused.
  const auto frame = ZELCamAnimationHostNumbers::ParseInteger(value, 0, INT_MAX);
  if (!frame.IsOk()) {
    return Problem{line, std::string(ZELCamAnimationHostAnimationFile::FrameLabel) + " " +
                             frame.GetProblem().Reason};
  }
  const int number = static_cast<int>(frame.GetValue());
  // Frames must rise strictly: after frame 10, both 9 and 10 are refused and 11 is taken.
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
  // Starting from a fresh one clears DefinedAt, so each keyframe may give the same properties
  // again, and Up= returns to its default.
  Keyframe = OpenKeyframe{};
  Keyframe->Line = line;
  Keyframe->Frame = number;
  Keyframe->Snapshot = std::move(snapshot);
  return std::nullopt;
}

// Sorts a word by what is open. With Focal= taking one number, "Focal=mm" is told as a bad number
// of Focal=, "Focal=35 mm" as a word that is no property, and "Focal=35 50" as one value too many.
std::optional<Problem> Parser::Value(std::string_view word, int line) {
  if (SkippingUnknown) {
    return std::nullopt;
  }
  const auto number = ZELCamAnimationHostNumbers::ParseReal(word);
  const bool open = Property.Index >= 0;
  const char* label = open ? LabelOf(Property.Index) : "";
  const std::size_t count = open ? ValueCountOf(Property.Index) : 0;
  // A value the open property still takes.
  if (open && Property.Values.size() < count) {
    if (!number.IsOk()) {
      return Problem{line, std::string(label) + " " + number.GetProblem().Reason};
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
    return Problem{line, ZELCamAnimationHostQuoted(word) +
                             " is no property: properties are written NAME=VALUE"};
  }
  if (!open) {
    return Problem{line,
                   "the number " + ZELCamAnimationHostQuoted(word) + " belongs to no property"};
  }
  return Problem{line, std::string(label) + " takes " + std::to_string(count) +
                           (count == 1 ? " value" : " values") + "; " +
                           ZELCamAnimationHostQuoted(word) + " is one too many"};
}

std::optional<Problem> Parser::CloseProperty() {
  // Stands before the early return because an unknown property leaves Property closed, and its
  // skipping has to end here too.
  SkippingUnknown = false;
  if (Property.Index < 0) {
    return std::nullopt;
  }
  const OpenProperty closed = std::move(Property);
  // The move empties the values but leaves Index as it was, so the property counts as closed only
  // after this reset.
  Property = OpenProperty{};
  const std::string label = LabelOf(closed.Index);
  const std::size_t count = ValueCountOf(closed.Index);
  if (closed.Values.empty()) {
    return Problem{closed.Line, label + " has no value: a number is missing"};
  }
  // Reached only by properties of several values: one that takes a single value is either empty,
  // which is told above, or complete.
  if (closed.Values.size() != count) {
    return Problem{closed.Line, label + " takes " + std::to_string(count) + " values, found " +
                                    std::to_string(closed.Values.size())};
  }
  if (closed.Index >= FirstCameraLabel) {
    // Only stored here. The three camera labels may come in any order, so the matrix is worked out
    // when the keyframe closes.
    Keyframe->Points[static_cast<std::size_t>(closed.Index - FirstCameraLabel)] =
        ZELMathPoint(closed.Values[0], closed.Values[1], closed.Values[2]);
    return std::nullopt;
  }
  return Store(ZELCamAnimationProperties[static_cast<std::size_t>(closed.Index)], closed.Values,
               closed.Line);
}

std::optional<Problem> Parser::Store(const Description& property, const std::vector<double>& values,
                                     int line) {
  ZELCamAnimationSnapShot& snapshot = *Keyframe->Snapshot;
  const std::string label = property.KeyLabel;
  switch (property.ValueKind) {
  case Description::Kind::Matrix:
    return StoreMatrix(values, line);
  case Description::Kind::WhitePoint:
    (void)snapshot.SetWhitePoint(values.data());
    return std::nullopt;
  case Description::Kind::Scalar:
    break;
  }
  // CloseProperty has checked the count, so there is exactly one value.
  const double value = values.front();
  // Written as a negated comparison so that NaN would be refused too. The same goes for the angle
  // below.
  if (label == "Focal=" && !(value > 0.0)) {
    return Problem{line, label + " must be above 0"};
  }
  if (label == "ViewAngle=" && !(value > 0.0 && value < 180.0)) {
    return Problem{line, label + " must be above 0 and below 180 degrees"};
  }
  (void)(snapshot.*property.Set)(value);
  return std::nullopt;
}

std::optional<Problem> Parser::StoreMatrix(const std::vector<double>& values, int line) {
  using Placement = ZELCamAnimationHostCameraPlacement;
  Placement::Matrix matrix{};
  // Copies as many values as there are, without a bound of its own: it relies on CloseProperty
  // having checked that their count is the matrix size.
  std::copy(values.begin(), values.end(), matrix.begin());
  const Placement::Rigidity rigidity = Placement::MeasureRigidity(matrix);
  // Three bands of error: above RigidTolerance the matrix is refused, from there down to
  // ExactTolerance it is repaired with a note, and at or below ExactTolerance it is stored as
  // written. The negated form refuses NaN as well.
  if (!(rigidity.Error <= Placement::RigidTolerance)) {
    return Problem{line, "Matrix= is no camera: its first nine values must be three "
                         "perpendicular axes of length 1, within " +
                             Number(Placement::RigidTolerance) + "; the largest error is " +
                             Number(rigidity.Error)};
  }
  // Needs a test of its own: turning one axis round keeps the lengths at 1 and the angles square,
  // yet makes the axes left-handed.
  if (rigidity.Mirror) {
    return Problem{line, "Matrix= is a mirror (its axes are left-handed, determinant -1): a "
                         "camera only turns and moves"};
  }
  if (rigidity.Error > Placement::ExactTolerance) {
    matrix = Placement::MakeRigid(matrix);
    Note(line, "Matrix= was off a rigid motion by up to " + Number(rigidity.Error) +
                   " and is made exactly rigid");
  }
  (void)Keyframe->Snapshot->SetMatrix(matrix.data());
  return std::nullopt;
}

// Makes sure that the keyframe has exactly one camera, from Matrix= or from the camera labels. It
// needs the whole keyframe, so CloseKeyframe calls it once the last property is stored.
std::optional<Problem> Parser::PlaceCamera(const OpenKeyframe& keyframe) {
  const auto& at = keyframe.DefinedAt;
  const int from = at[FirstCameraLabel + LookFrom];
  const int to = at[FirstCameraLabel + LookAt];
  const int up = at[FirstCameraLabel + Up];
  const std::string frame = "the keyframe of frame " + std::to_string(keyframe.Frame);
  if (at[ZELCamAnimation_Matrix] != 0) {
    if (from != 0 || to != 0 || up != 0) {
      return Problem{std::max({from, to, up}),
                     frame + " gives its camera twice: Matrix= or LookFrom= and LookAt=, not both"};
    }
    // StoreMatrix has already put the matrix into the snapshot.
    return std::nullopt;
  }
  // A keyframe with nothing but Up= ends here too. No camera label marks the spot reliably, so the
  // line of the keyframe itself is told.
  if (from == 0 && to == 0) {
    return Problem{keyframe.Line, frame + " has no Matrix= nor LookFrom= and LookAt=: every "
                                          "keyframe needs its camera"};
  }
  if (from == 0 || to == 0) {
    // One of the two is 0, so the maximum is the line of the label that is there.
    return Problem{std::max(from, to), frame + (from == 0 ? " has LookAt= without LookFrom="
                                                          : " has LookFrom= without LookAt=")};
  }
  const auto matrix = ZELCamViewpointPlacement::TryLookAt(
      keyframe.Points[LookFrom], keyframe.Points[LookAt],
      ZELMathDirection(keyframe.Points[Up].GetX(), keyframe.Points[Up].GetY(),
                       keyframe.Points[Up].GetZ()));
  if (!matrix) {
    return Problem{std::max({from, to, up}),
                   frame + " looks at its own place or straight along Up=: no picture has a top"};
  }
  (void)keyframe.Snapshot->SetMatrix(matrix->data());
  return std::nullopt;
}

std::optional<Problem> Parser::CloseKeyframe() {
  // Must run before the keyframe is taken out below, since storing a property writes into it.
  if (auto problem = CloseProperty()) {
    return problem;
  }
  // Nothing is open at the first frame label, nor at the end of a text without keyframes.
  if (!Keyframe) {
    return std::nullopt;
  }
  OpenKeyframe closed = std::move(*Keyframe);
  Keyframe.reset();
  if (auto problem = PlaceCamera(closed)) {
    return problem;
  }
  try {
    Done.push_back({closed.Frame, std::move(closed.Snapshot)});
  } catch (const std::bad_alloc&) {
    return Problem{closed.Line, "out of memory"};
  }
  return std::nullopt;
}

// Where each keyframe's text starts: at the start of the line of its
// Frame=, or at the Frame= itself when another keyframe comes before it on
// that line.
std::vector<std::size_t> KeyframeStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::string_view line : ZELCamAnimationHostTextFile::SplitLines(text)) {
    const std::string_view content = line.substr(0, line.find('#'));
    bool first = true;
    for (std::string_view word : ZELCamAnimationHostTextFile::SplitWords(content)) {
      // Has to find the same words that Parser::Label takes as frame labels, or the count of
      // starts will not match the keyframes.
      if (word.starts_with(ZELCamAnimationHostAnimationFile::FrameLabel)) {
        // The words and lines are views into the text, so the distance between the pointers is the
        // offset. "Frame=1 Focal=35 Frame=2" gives 0 and 17.
        starts.push_back(
            static_cast<std::size_t>((first ? line.data() : word.data()) - text.data()));
      }
      first = false;
    }
  }
  return starts;
}

// The comments of a keyframe's text, one a line.
std::string CommentsOf(std::string_view text) {
  std::string comments;
  for (std::string_view line : ZELCamAnimationHostTextFile::SplitLines(text)) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      comments += line.substr(hash);
      comments += '\n';
    }
  }
  return comments;
}

// The unknown properties of a keyframe's text with their words, as written,
// one after the other.
std::string UnknownPropertiesOf(std::string_view text) {
  std::string unknown;
  // Kept across lines, as the words of a property may run on to the next line.
  bool inUnknown = false;
  for (std::string_view line : ZELCamAnimationHostTextFile::SplitLines(text)) {
    for (std::string_view word :
         ZELCamAnimationHostTextFile::SplitWords(line.substr(0, line.find('#')))) {
      if (const std::size_t equals = word.find('='); equals != std::string_view::npos) {
        const std::string_view label = word.substr(0, equals + 1);
        // The same choice as in Parser::Label: a label that is neither the frame label nor known
        // starts an unknown property, and any other label ends it. "Foo=1 2 Up=0 0 1" leaves
        // "Foo=1 2".
        inUnknown = label != ZELCamAnimationHostAnimationFile::FrameLabel && !FindProperty(label);
      }
      if (inUnknown) {
        // Words are joined by one space, whatever blanks or line ends stood between them.
        unknown += unknown.empty() ? "" : " ";
        unknown += word;
      }
    }
  }
  return unknown;
}

// Each keyframe learns its text in the file, for a save that keeps it.
void AttachSources(std::string_view text, ZELCamAnimationHostAnimationFile::Keyframes& keyframes) {
  const std::vector<std::size_t> starts = KeyframeStarts(text);
  if (starts.size() != keyframes.size()) {
    return; // not the text the keyframes came from: they stay new
  }
  // Whatever stands before the first keyframe. Each keyframe gets its own copy of it.
  const std::string header(text.substr(0, starts.empty() ? text.size() : starts.front()));
  for (std::size_t i = 0; i < keyframes.size(); ++i) {
    // A keyframe's text runs up to the start of the next one, blank lines and comments between
    // them included; the last one runs to the end of the text.
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    const std::string_view own = text.substr(starts[i], end - starts[i]);
    keyframes[i].Source =
        std::make_shared<const ZELCamAnimationHostKeyframeSource>(ZELCamAnimationHostKeyframeSource{
            header, std::string(own), ZELCamAnimationHostAnimationWriter::FormatLine(keyframes[i]),
            CommentsOf(own), UnknownPropertiesOf(own)});
  }
}

} // namespace

ZELCamAnimationHostResult<ZELCamAnimationHostAnimationFile::Keyframes>
ZELCamAnimationHostAnimationFile::Parse(std::string_view text, std::vector<std::string>* notes) {
  auto keyframes = Parser(notes).Run(text);
  if (keyframes.IsOk()) {
    // The keyframes are complete by now, so running out of memory for their sources does not fail
    // the reading.
    try {
      AttachSources(text, keyframes.GetValue());
    } catch (const std::bad_alloc&) {
      // Drops the sources of all keyframes, including those already attached, so that none or all
      // of them have one.
      for (ZELCamAnimationHostKeyframe& keyframe : keyframes.GetValue()) {
        keyframe.Source.reset(); // saved as the writer writes them
      }
    }
  }
  return keyframes;
}

ZELCamAnimationHostResult<ZELCamAnimationHostAnimationFile::Keyframes>
ZELCamAnimationHostAnimationFile::Read(const std::string& path, std::vector<std::string>* notes) {
  const auto text = ZELCamAnimationHostTextFile::Read(path, MaxFileBytes);
  if (!text.IsOk()) {
    return text.GetProblem();
  }
  return Parse(text.GetValue(), notes);
}

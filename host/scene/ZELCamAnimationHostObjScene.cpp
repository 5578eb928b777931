#include "ZELCamAnimationHostObjScene.h"

#include "ZELCamAnimationHostMaterials.h"
#include "ZELCamAnimationHostNumbers.h"
#include "ZELCamAnimationHostPicture.h"
#include "ZELCamAnimationHostPolygon.h"
#include "ZELCamAnimationHostSceneBuilder.h"
#include "ZELCamAnimationHostSceneDigest.h"
#include "ZELCamAnimationHostTextFile.h"

#include "System/ZELThreadPool.h"
#include "Vis/ZELVisTexture.h"
#include "Vis/ZELVisTextureLevel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <thread>

namespace {

using Problem = ZELCamAnimationHostProblem;
using Loaded = ZELCamAnimationHostObjScene::Loaded;
using Memory = ZELCamAnimationHostSceneMemory;

// Statements of the OBJ format that the scene does not draw but accepts.
constexpr std::array<std::string_view, 26> OtherStatements = {
    "vp",    "l",     "p",        "s",        "cstype", "deg",    "bmat",   "step",      "curv",
    "curv2", "surf",  "parm",     "trim",     "hole",   "scrv",   "sp",     "end",       "con",
    "mg",    "bevel", "c_interp", "d_interp", "lod",    "maplib", "usemap", "shadow_obj"};

// The largest texture map read.
constexpr std::size_t MaxTextureFileBytes = std::size_t{256} << 20U;

// Colours for the objects of a file without materials.
constexpr std::array<ZELVisColor, 6> ObjectColours = {
    {{200, 80, 60}, {80, 160, 90}, {70, 110, 200}, {220, 190, 70}, {160, 90, 180}, {80, 180, 190}}};

// A part's key: a material's index, -1 - an object colour's number, or
// VertexColourKey + the packed colour.
constexpr long long VertexColourKey = 1LL << 40;
// A vertex's colour packed with a mark that it has one; 0 for none.
constexpr std::uint32_t ColouredMark = 1U << 24U;

std::uint8_t ColourByte(double share) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(share, 0.0, 1.0) * 255.0));
}

// The words of a line up to its comment, into a vector kept for every line.
void SplitWords(std::string_view line, std::vector<std::string_view>& words) {
  words.clear();
  std::size_t i = 0;
  const std::size_t end = std::min(line.size(), line.find('#'));
  while (i < end) {
    while (i < end && (line[i] == ' ' || line[i] == '\t')) {
      ++i;
    }
    const std::size_t start = i;
    while (i < end && line[i] != ' ' && line[i] != '\t') {
      ++i;
    }
    if (i > start) {
      words.push_back(line.substr(start, i - start));
    }
  }
}

// A piece of the text, whole lines, read on the pool into records of its
// lines: points, texture points and normals with their numbers converted,
// faces whose corners are all of one form with their indices as written,
// and every other line (other statements, and any line with a fault) as it
// stands, for the reader's statement logic to take in file order.
class Piece {
public:
  enum class Kind : std::uint8_t { Blank, Vertex, Texture, Normal, Face, Statement };
  // How a face's corners are written: "v", "v/t", "v//n" or "v/t/n".
  enum class Form : std::uint8_t { V, VT, VN, VTN };
  // A line's start within the piece, what it is, and how many numbers or
  // corners it gives, in 8 bytes.
  class Line {
  public:
    static constexpr std::uint32_t MaxCount = (1U << 27U) - 1;

    Line(std::size_t start, Kind what, Form corners, std::uint32_t count)
        : Start(static_cast<std::uint32_t>(start)),
          Packed(static_cast<std::uint32_t>(what) | static_cast<std::uint32_t>(corners) << 3U |
                 count << 5U) {}

    [[nodiscard]] std::size_t GetStart() const { return Start; }
    [[nodiscard]] Kind GetKind() const { return static_cast<Kind>(Packed & 7U); }
    [[nodiscard]] Form GetForm() const { return static_cast<Form>((Packed >> 3U) & 3U); }
    [[nodiscard]] std::uint32_t GetCount() const { return Packed >> 5U; }

  private:
    std::uint32_t Start;
    std::uint32_t Packed;
  };

  std::string_view Text;
  std::vector<Line> Lines;
  std::vector<double> Values;
  std::vector<int> Indices; // per corner, as many as its form names
  std::exception_ptr Thrown;

  void Read();
  [[nodiscard]] std::string_view LineAt(const Line& line) const;
  [[nodiscard]] std::uint64_t GetByteCount() const {
    return Lines.capacity() * sizeof(Line) + Values.capacity() * sizeof(double) +
           Indices.capacity() * sizeof(int);
  }

private:
  Line ReadLine(std::string_view line, std::size_t start);
  bool Numbers(std::string_view rest, std::uint32_t& count);
  bool Corners(std::string_view rest, Form& form, std::uint32_t& count);
};

// The next word of `rest`, up to a comment, taken off it; empty at the end.
std::string_view NextWord(std::string_view& rest) {
  std::size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) {
    ++i;
  }
  const std::size_t start = i;
  while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t' && rest[i] != '#') {
    ++i;
  }
  const std::string_view word = rest.substr(start, i - start);
  rest = i < rest.size() && rest[i] == '#' ? std::string_view() : rest.substr(i);
  return word;
}

std::string_view Piece::LineAt(const Line& line) const {
  std::string_view text = Text.substr(line.GetStart());
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') {
    text.remove_suffix(1);
  }
  return text;
}

bool Piece::Numbers(std::string_view rest, std::uint32_t& count) {
  count = 0;
  for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
    double value = 0.0;
    if (!ZELCamAnimationHostNumbers::ReadReal(word, value)) {
      return false;
    }
    Values.push_back(value);
    ++count;
  }
  return true;
}

bool Piece::Corners(std::string_view rest, Form& form, std::uint32_t& count) {
  count = 0;
  constexpr long long Largest = std::numeric_limits<int>::max();
  for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
    const std::size_t first = word.find('/');
    const std::size_t second = first == std::string_view::npos ? first : word.find('/', first + 1);
    const bool texture = first != std::string_view::npos && second != first + 1;
    const bool normal = second != std::string_view::npos;
    const Form written = normal ? (texture ? Form::VTN : Form::VN) : (texture ? Form::VT : Form::V);
    if ((count > 0 && written != form) || (normal && word.find('/', second + 1) != word.npos)) {
      return false;
    }
    form = written;
    std::array<std::string_view, 3> parts = {word.substr(0, first), {}, {}};
    if (first != std::string_view::npos) {
      parts[1] = word.substr(first + 1, second - first - 1);
      parts[2] = normal ? word.substr(second + 1) : std::string_view();
    }
    const std::array<bool, 3> named = {true, texture, normal};
    for (std::size_t k = 0; k < parts.size(); ++k) {
      long long index = 0;
      if (named[k]) {
        if (!ZELCamAnimationHostNumbers::ReadInteger(parts[k], -Largest, Largest, index)) {
          return false;
        }
        Indices.push_back(static_cast<int>(index));
      }
    }
    ++count;
  }
  return count >= 3;
}

void Piece::Read() {
  Lines.reserve(static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n')) + 1);
  std::size_t at = 0;
  while (at < Text.size()) {
    const auto* found =
        static_cast<const char*>(std::memchr(Text.data() + at, '\n', Text.size() - at));
    const std::size_t end =
        found == nullptr ? Text.size() : static_cast<std::size_t>(found - Text.data());
    std::string_view line = Text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    Lines.push_back(ReadLine(line, at));
    at = end + 1;
  }
  Values.shrink_to_fit();
  Indices.shrink_to_fit();
}

Piece::Line Piece::ReadLine(std::string_view line, std::size_t start) {
  bool junk = false;
  for (const char c : line) {
    junk |= ZELCamAnimationHostTextFile::IsControlCharacter(static_cast<unsigned char>(c));
  }
  std::string_view rest = line;
  const std::string_view keyword = junk ? std::string_view("?") : NextWord(rest);
  if (keyword.empty()) {
    return {start, Kind::Blank, Form::V, 0};
  }
  const std::size_t values = Values.size();
  const std::size_t indices = Indices.size();
  std::uint32_t n = 0;
  if (keyword == "v" || keyword == "vt" || keyword == "vn") {
    const Kind what = keyword == "v"    ? Kind::Vertex
                      : keyword == "vt" ? Kind::Texture
                                        : Kind::Normal;
    if (Numbers(rest, n) && (what == Kind::Vertex    ? n == 3 || n == 4 || n == 6 || n == 7
                             : what == Kind::Texture ? n >= 1 && n <= 3
                                                     : n == 3)) {
      return {start, what, Form::V, n};
    }
  } else if (keyword == "f") {
    Form form = Form::V;
    if (Corners(rest, form, n) && n <= Line::MaxCount) {
      return {start, Kind::Face, form, n};
    }
  }
  // Told, or taken, by the statement logic as it stands.
  Values.resize(values);
  Indices.resize(indices);
  return {start, Kind::Statement, Form::V, 0};
}

// Whether a statement kept as it stands may read a file: "mtllib" reads
// libraries, "usemtl" a material's map.
bool ReadsFiles(std::string_view line) {
  const std::string_view keyword = NextWord(line);
  return keyword == "mtllib" || keyword == "usemtl";
}

// Cuts `text` at line ends into about `count` pieces, the first of them
// no longer than `first` bytes and a line, so that its replay starts soon.
// Every line of a piece starts within its first 2 GiB, as its record holds.
std::vector<Piece> CutIntoPieces(std::string_view text, std::size_t count, std::size_t first) {
  std::vector<Piece> pieces;
  constexpr std::size_t Largest = std::size_t{1} << 31U;
  const std::size_t size = std::clamp<std::size_t>(text.size() / count, 1, Largest);
  while (!text.empty()) {
    const std::size_t cut = pieces.empty() ? std::min(first, size) : size;
    const std::size_t end = text.size() <= cut ? text.npos : text.find('\n', cut);
    const std::size_t length = end == text.npos ? text.size() : end + 1;
    pieces.push_back({});
    pieces.back().Text = text.substr(0, length);
    text.remove_prefix(length);
  }
  return pieces;
}

// Tasks of one job, each done once: by the pool thread that offers to take
// it first, or by a caller that awaits it before any thread has.
class Tasks {
public:
  explicit Tasks(std::size_t count) : States(count) {}

  [[nodiscard]] std::size_t GetCount() const { return States.size(); }
  // Does task `index` unless it is taken or stopped.
  template <typename Task> void Offer(std::size_t index, const Task& task) {
    int open = Open;
    if (States[index].compare_exchange_strong(open, Taken, std::memory_order_acquire)) {
      task(index);
      States[index].store(Done, std::memory_order_release);
      States[index].notify_all();
    }
  }
  // Returns when task `index` is done, doing it here when no thread has
  // taken it.
  template <typename Task> void Await(std::size_t index, const Task& task) {
    Offer(index, task);
    for (int state = States[index].load(std::memory_order_acquire); state != Done;
         state = States[index].load(std::memory_order_acquire)) {
      States[index].wait(state, std::memory_order_acquire);
    }
  }
  // Leaves the tasks that no thread has taken undone.
  void Stop() {
    for (std::atomic<int>& state : States) {
      int open = Open;
      state.compare_exchange_strong(open, Stopped);
    }
  }

private:
  static constexpr int Open = 0;
  static constexpr int Taken = 1;
  static constexpr int Done = 2;
  static constexpr int Stopped = 3;

  std::vector<std::atomic<int>> States;
};

// One corner of a face: 0-based indices, -1 where the corner gives none.
struct Corner {
  long long Vertex = -1;
  long long TextureCoordinate = -1;
  long long Normal = -1;
};

// A face corner's index `value` among `count` elements read so far, 0-based
// in `index`: negative ones count back from the last; false for 0 or one
// beyond them (index is then meaningless).
bool Resolve(long long value, long long count, long long& index) {
  index = value > 0 ? value - 1 : count + value;
  return value != 0 && std::llabs(value) <= count;
}

// Reads OBJ text line by line, once: each statement is checked as it comes,
// its indices against what came before, and each face is cut into
// triangles for the scene builder at once.
class Reader {
public:
  Reader(const std::string& folder, Memory& memory, Loaded& loaded,
         ZELCamAnimationHostSceneDigest& digest)
      : Folder(folder), SceneMemory(memory), Result(loaded), Digest(digest), Builder(memory) {}

  std::optional<Problem> Run(std::string_view text);
  template <typename Task>
  std::optional<Problem> Replay(std::vector<Piece>& pieces, Tasks& tasks, const Task& task);
  [[nodiscard]] bool Finish();

private:
  struct Element {
    const char* One;
    const char* Many;
  };

  std::optional<Problem> Replay(const Piece& piece, const Piece::Line& line, int number,
                                const double*& values, const int*& indices);
  std::optional<Problem> Statement(std::string_view line, int number);
  std::optional<Problem> Vertex(int line);
  void AddVertex(const double* values, std::size_t count);
  void AddTextureOrNormal(bool texture, const double* values);
  std::optional<Problem> Face(const Piece& piece, const Piece::Line& line, int number,
                              const int* indices);
  std::optional<Problem> Numbers(int line, const char* what, std::size_t first, double* values);
  std::optional<Problem> Face(int line);
  std::optional<Problem> ReadCorner(std::string_view corner, int line, Corner& out) const;
  static std::optional<Problem> Index(std::string_view corner, std::string_view text,
                                      long long count, Element element, int line, long long& index);
  void UseMaterial(std::string_view name, int line);
  void ReadTexture(std::size_t material, int line);
  void AddFace();
  unsigned int MeshVertex(ZELCamAnimationHostSceneBuilder::Part& part, long long key,
                          const Corner& at, bool textured, bool lit);
  [[nodiscard]] long long KeyOf() const;
  [[nodiscard]] ZELVisColor ColourOf(long long key) const;
  template <class T> void Push(std::vector<T>& vector, const T& value) {
    const std::size_t capacity = vector.capacity();
    vector.push_back(value);
    SceneMemory.TakeGrowth(vector, capacity);
  }

  const std::string& Folder;
  Memory& SceneMemory;
  Loaded& Result;
  ZELCamAnimationHostSceneDigest& Digest;
  ZELCamAnimationHostSceneBuilder Builder;
  ZELCamAnimationHostMaterials Materials;

  std::vector<std::string_view> Words;
  std::vector<ZELMathPoint> Points; // scene coordinates, z up
  // What each file vertex became last in a mesh (MeshVertex).
  struct Shared {
    long long Part = std::numeric_limits<long long>::min();
    long long Texture = -1;
    long long Normal = -1;
    unsigned int Local = 0;
  };
  std::vector<Shared> LastShared;
  std::vector<std::uint32_t> VertexColours;
  bool AnyVertexColour = false;
  long long TextureCoordinates = 0;
  long long Normals = 0;
  std::vector<ZELMathPoint2Df> Coordinates;
  std::vector<ZELMathDirectionf> VertexNormals;
  // Each material's diffuse map, read when a face first takes the material.
  std::vector<ZELRefPtr<ZELVisTexture>> Textures;
  std::vector<char> TexturesRead;
  long long Faces = 0;
  long long Material = -1; // the material of the faces that follow, or -1
  long long Object = 0;
  bool ObjectHasFaces = false;
  std::vector<Corner> Corners;
  std::vector<ZELMathPoint> CornerPoints;
  // The part of the face before (the builder's parts stay where they are).
  ZELCamAnimationHostSceneBuilder::Part* LastPart = nullptr;
  long long LastPartKey = 0;
};

std::optional<Problem> Reader::Run(std::string_view text) {
  if (const auto utf16 = ZELCamAnimationHostTextFile::DescribeUtf16(text)) {
    return Problem{1, *utf16};
  }
  const std::string_view file = text;
  text = ZELCamAnimationHostTextFile::WithoutByteOrderMark(text);
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  constexpr std::size_t SmallestPiece = std::size_t{64} << 10U;
  std::vector<Piece> pieces =
      CutIntoPieces(text,
                    std::min<std::size_t>(std::size_t{pool.GetThreadCount()} * 4,
                                          text.size() / SmallestPiece + 1),
                    SmallestPiece);
  // One job: the file's digest and the reading of each piece are tasks for
  // the pool's threads, while the caller replays the pieces in file order,
  // doing itself any task no thread has taken yet.
  Tasks tasks(pieces.size() + 1);
  const auto task = [&](std::size_t index) {
    if (index == 0) {
      Digest.AddBytes(file);
      return;
    }
    Piece& piece = pieces[index - 1];
    try {
      piece.Read();
    } catch (...) {
      piece.Thrown = std::current_exception();
    }
  };
  const std::thread::id caller = std::this_thread::get_id();
  bool replayed = false;
  std::optional<Problem> problem;
  std::exception_ptr thrown;
  const auto replay = [&] {
    replayed = true;
    try {
      problem = Replay(pieces, tasks, task);
    } catch (...) {
      thrown = std::current_exception();
    }
    tasks.Stop();
  };
  // Part 0 is the caller's seat, which it most often takes first: the other
  // parts offer the tasks, the file's digest first.
  pool.Run(tasks.GetCount() + 1, [&](std::size_t part) {
    if (std::this_thread::get_id() == caller && !replayed) {
      replay();
    } else if (part > 0) {
      tasks.Offer(part - 1, task);
    }
  });
  if (!replayed) { // the threads took every part before the caller came to one
    replay();
  }
  if (thrown) {
    std::rethrow_exception(thrown);
  }
  return problem;
}

// Takes the pieces' records in file order, each line with its number; a
// statement that reads a material library or a texture map waits for the
// file's digest, which their bytes follow.
template <typename Task>
std::optional<Problem> Reader::Replay(std::vector<Piece>& pieces, Tasks& tasks, const Task& task) {
  int number = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    tasks.Await(k + 1, task);
    Piece& piece = pieces[k];
    if (piece.Thrown) {
      std::rethrow_exception(piece.Thrown);
    }
    // Counted as the text is: held while the text is read.
    SceneMemory.Take(piece.GetByteCount());
    const double* values = piece.Values.data();
    const int* indices = piece.Indices.data();
    for (const Piece::Line& line : piece.Lines) {
      if (line.GetKind() == Piece::Kind::Statement && ReadsFiles(piece.LineAt(line))) {
        tasks.Await(0, task);
      }
      if (auto problem = Replay(piece, line, ++number, values, indices)) {
        return problem;
      }
    }
    piece = Piece();
  }
  if (Faces == 0) {
    return Problem{std::max(1, number), "no face (\"f\"): the scene has nothing to draw"};
  }
  tasks.Await(0, task);
  return std::nullopt;
}

std::optional<Problem> Reader::Replay(const Piece& piece, const Piece::Line& line, int number,
                                      const double*& values, const int*& indices) {
  switch (line.GetKind()) {
  case Piece::Kind::Blank:
    return std::nullopt;
  case Piece::Kind::Vertex:
    AddVertex(values, line.GetCount());
    values += line.GetCount();
    return std::nullopt;
  case Piece::Kind::Texture:
  case Piece::Kind::Normal: {
    // A texture coordinate may give 1 to 3 numbers; those it leaves out are 0.
    std::array<double, 3> given{};
    std::copy_n(values, line.GetCount(), given.begin());
    AddTextureOrNormal(line.GetKind() == Piece::Kind::Texture, given.data());
    values += line.GetCount();
    return std::nullopt;
  }
  case Piece::Kind::Face: {
    const int* corners = indices;
    const std::size_t perCorner = line.GetForm() == Piece::Form::V     ? 1
                                  : line.GetForm() == Piece::Form::VTN ? 3
                                                                       : 2;
    indices += perCorner * line.GetCount();
    return Face(piece, line, number, corners);
  }
  case Piece::Kind::Statement:
    break;
  }
  return Statement(piece.LineAt(line), number);
}

std::optional<Problem> Reader::Statement(std::string_view line, int number) {
  if (const auto junk = ZELCamAnimationHostTextFile::FindControlCharacter(line)) {
    return Problem{number, *junk};
  }
  SplitWords(line, Words);
  if (Words.empty()) {
    return std::nullopt;
  }
  const std::string_view keyword = Words.front();
  if (keyword == "v") {
    return Vertex(number);
  }
  if (keyword == "vt" || keyword == "vn") {
    const bool texture = keyword == "vt";
    const std::size_t count = Words.size() - 1;
    if (texture ? (count < 1 || count > 3) : count != 3) {
      return Problem{number, std::string(texture ? "a texture coordinate takes 1 to 3 numbers"
                                                 : "a normal takes 3 numbers") +
                                 ", found " + std::to_string(count)};
    }
    double values[3] = {0.0, 0.0, 0.0};
    if (auto problem = Numbers(number, texture ? "texture coordinate" : "normal", 1, values)) {
      return problem;
    }
    AddTextureOrNormal(texture, values);
    return std::nullopt;
  }
  if (keyword == "f") {
    return Face(number);
  }
  if (keyword == "o" || keyword == "g") {
    Object += ObjectHasFaces ? 1 : 0;
    ObjectHasFaces = false;
  } else if (keyword == "usemtl") {
    UseMaterial(ZELCamAnimationHostTextFile::RestAfter(line, "usemtl"), number);
  } else if (keyword == "mtllib") {
    for (std::size_t i = 1; i < Words.size(); ++i) {
      const std::size_t before = Materials.GetByteCount();
      Materials.Load(Folder, {std::string(Words[i]), number}, Result.Warnings, Digest);
      SceneMemory.Take(Materials.GetByteCount() - before); // the materials' names
    }
  } else if (std::find(OtherStatements.begin(), OtherStatements.end(), keyword) ==
             OtherStatements.end()) {
    return Problem{number, "unknown statement " + ZELCamAnimationHostQuoted(keyword)};
  }
  return std::nullopt;
}

std::optional<Problem> Reader::Numbers(int line, const char* what, std::size_t first,
                                       double* values) {
  for (std::size_t i = first; i < Words.size(); ++i) {
    const auto number = ZELCamAnimationHostNumbers::ParseReal(Words[i]);
    if (!number.IsOk()) {
      return Problem{line, std::string("the ") + what + "'s " + number.GetProblem().Reason};
    }
    values[i - first] = number.GetValue();
  }
  return std::nullopt;
}

std::optional<Problem> Reader::Vertex(int line) {
  const std::size_t count = Words.size() - 1;
  if (count != 3 && count != 4 && count != 6 && count != 7) {
    return Problem{line, "a vertex takes 3 coordinates (x y z), found " + std::to_string(count)};
  }
  std::array<double, 7> values{};
  if (auto problem = Numbers(line, "vertex", 1, values.data())) {
    return problem;
  }
  AddVertex(values.data(), count);
  return std::nullopt;
}

void Reader::AddVertex(const double* values, std::size_t count) {
  // y up in the file, z up in the scene.
  Push(Points, ZELMathPoint(values[0], -values[2], values[1]));
  Push(LastShared, Shared{});
  std::uint32_t colour = 0;
  if (count == 6) {
    colour = ColouredMark | (std::uint32_t{ColourByte(values[3])} << 16U) |
             (std::uint32_t{ColourByte(values[4])} << 8U) | ColourByte(values[5]);
    AnyVertexColour = true;
  }
  Push(VertexColours, colour);
}

void Reader::AddTextureOrNormal(bool texture, const double* values) {
  ++(texture ? TextureCoordinates : Normals);
  if (texture) {
    // OBJ's v runs up from the picture's last row; the mesh's down from its first.
    Push(Coordinates,
         ZELMathPoint2Df(static_cast<float>(values[0]), static_cast<float>(1.0 - values[1])));
  } else {
    // y up in the file, z up in the scene; a zero normal points up.
    const double length = std::hypot(values[0], values[1], values[2]);
    Push(VertexNormals,
         length > 0.0 ? ZELMathDirectionf(ZELMathDirection(values[0] / length, -values[2] / length,
                                                           values[1] / length))
                      : ZELMathDirectionf(ZELMathDirection(0, 0, 1)));
  }
}

void Reader::UseMaterial(std::string_view name, int line) {
  const auto found = Materials.Find(name);
  Material = found ? static_cast<long long>(*found) : -1;
  if (found) {
    ReadTexture(*found, line);
  }
  if (!found && Materials.AllRead()) {
    Result.Warnings.push_back(
        {line, "the material " + ZELCamAnimationHostQuoted(name) +
                   " is in none of the material libraries named before it; its faces take the "
                   "colours of their objects"});
  }
}

void Reader::ReadTexture(std::size_t material, int line) {
  TexturesRead.resize(Materials.GetCount(), 0);
  Textures.resize(Materials.GetCount());
  const ZELCamAnimationHostMaterials::Material& given = Materials.Get(material);
  if (TexturesRead[material] != 0 || given.DiffuseMap.empty()) {
    return;
  }
  TexturesRead[material] = 1;
  const auto told = [&](const std::string& reason) {
    Result.Warnings.push_back(
        {line, "the texture map " + ZELCamAnimationHostQuoted(given.DiffuseMap) +
                   " of the material " + ZELCamAnimationHostQuoted(given.Name) + " " + reason +
                   "; its faces take the material's colour"});
  };
  if (!ZELCamAnimationHostMaterials::IsInsideTheScenesFolder(given.DiffuseMap)) {
    Digest.AddMissing();
    told("is not read: a texture map must lie in the scene's folder or below it (a relative "
         "name without ..)");
    return;
  }
  const auto bytes = ZELCamAnimationHostTextFile::Read(
      (std::filesystem::path(Folder) / given.DiffuseMap).string(), MaxTextureFileBytes);
  if (!bytes.IsOk()) {
    Digest.AddMissing();
    told(bytes.GetProblem().Reason);
    return;
  }
  Digest.AddBytes(bytes.GetValue());
  const auto picture = ZELCamAnimationHostPicture::Decode(
      reinterpret_cast<const std::uint8_t*>(bytes.GetValue().data()), bytes.GetValue().size());
  if (!picture.IsOk()) {
    told(picture.GetProblem().Reason);
    return;
  }
  const ZELPixelImage& image = *picture.GetValue();
  // Its texels in linear light, with the mip chain.
  SceneMemory.Take(std::uint64_t{image.GetWidth()} * image.GetHeight() *
                   sizeof(ZELVisTextureLevel::Texel) * 4 / 3);
  Textures[material] = ZELRefPtr<ZELVisTexture>::Adopt(ZELVisTexture::CreateFromImage(image));
  if (!Textures[material]) {
    throw std::bad_alloc();
  }
}

std::optional<Problem> Reader::Face(int line) {
  if (Words.size() < 4) {
    return Problem{line,
                   "a face takes at least 3 corners, found " + std::to_string(Words.size() - 1)};
  }
  Corners.resize(Words.size() - 1);
  for (std::size_t i = 1; i < Words.size(); ++i) {
    if (auto problem = ReadCorner(Words[i], line, Corners[i - 1])) {
      return problem;
    }
  }
  ++Faces;
  ObjectHasFaces = true;
  AddFace();
  return std::nullopt;
}

// A face whose corners were read in its piece: their indices are checked
// here, against what came before; one that refers to nothing is told as
// the statement logic tells it.
std::optional<Problem> Reader::Face(const Piece& piece, const Piece::Line& line, int number,
                                    const int* indices) {
  const bool texture = line.GetForm() == Piece::Form::VT || line.GetForm() == Piece::Form::VTN;
  const bool normal = line.GetForm() == Piece::Form::VN || line.GetForm() == Piece::Form::VTN;
  const auto vertices = static_cast<long long>(Points.size());
  Corners.resize(line.GetCount());
  for (Corner& corner : Corners) {
    bool fits = Resolve(*indices++, vertices, corner.Vertex);
    corner.TextureCoordinate = -1;
    corner.Normal = -1;
    if (texture) {
      fits = Resolve(*indices++, TextureCoordinates, corner.TextureCoordinate) && fits;
    }
    if (normal) {
      fits = Resolve(*indices++, Normals, corner.Normal) && fits;
    }
    if (!fits) {
      return Statement(piece.LineAt(line), number);
    }
  }
  ++Faces;
  ObjectHasFaces = true;
  AddFace();
  return std::nullopt;
}

std::optional<Problem> Reader::ReadCorner(std::string_view corner, int line, Corner& out) const {
  const std::size_t first = corner.find('/');
  const std::size_t second = first == std::string_view::npos ? first : corner.find('/', first + 1);
  if (second != std::string_view::npos && corner.find('/', second + 1) != std::string_view::npos) {
    return Problem{line, "the face corner " + ZELCamAnimationHostQuoted(corner) +
                             " has more than 3 parts"};
  }
  const auto vertices = static_cast<long long>(Points.size());
  if (auto problem = Index(corner, corner.substr(0, first), vertices, {"vertex", "vertices"}, line,
                           out.Vertex)) {
    return problem;
  }
  out.TextureCoordinate = -1;
  out.Normal = -1;
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  // "v/t", "v/t/n" or "v//n": the texture coordinate may be left out only
  // before a normal.
  const std::string_view texture = corner.substr(first + 1, second - first - 1);
  if (texture.empty() && second == std::string_view::npos) {
    return Problem{line, "the face corner " + ZELCamAnimationHostQuoted(corner) + " ends in '/'"};
  }
  if (!texture.empty()) {
    if (auto problem =
            Index(corner, texture, TextureCoordinates,
                  {"texture coordinate", "texture coordinates"}, line, out.TextureCoordinate)) {
      return problem;
    }
  }
  if (second != std::string_view::npos) {
    return Index(corner, corner.substr(second + 1), Normals, {"normal", "normals"}, line,
                 out.Normal);
  }
  return std::nullopt;
}

std::optional<Problem> Reader::Index(std::string_view corner, std::string_view text,
                                     long long count, Element element, int line, long long& index) {
  const auto parsed = ZELCamAnimationHostNumbers::ParseInteger(
      text, -std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  if (!parsed.IsOk()) {
    return Problem{line, "the face corner " + ZELCamAnimationHostQuoted(corner) + ": " +
                             parsed.GetProblem().Reason};
  }
  const long long value = parsed.GetValue();
  if (!Resolve(value, count, index)) {
    const std::string before =
        count == 1 ? std::string(element.One) + " comes" : std::string(element.Many) + " come";
    return Problem{line, "the face corner " + ZELCamAnimationHostQuoted(corner) + " refers to " +
                             element.One + " " + std::to_string(value) + ", but " +
                             std::to_string(count) + " " + before + " before it" +
                             (value == 0 ? " (indices start at 1)" : "")};
  }
  return std::nullopt;
}

// The part of the face just read: the mean colour of its vertices when all
// have one, else its material, else its object.
long long Reader::KeyOf() const {
  if (AnyVertexColour) {
    std::array<unsigned int, 3> sum{};
    bool coloured = true;
    for (const Corner& corner : Corners) {
      const std::uint32_t colour = VertexColours[static_cast<std::size_t>(corner.Vertex)];
      coloured = coloured && colour != 0;
      sum[0] += (colour >> 16U) & 0xFFU;
      sum[1] += (colour >> 8U) & 0xFFU;
      sum[2] += colour & 0xFFU;
    }
    if (coloured) {
      const auto count = static_cast<unsigned int>(Corners.size());
      const auto mean = [&](std::size_t k) {
        return static_cast<long long>((sum[k] + count / 2) / count);
      };
      return VertexColourKey + (mean(0) << 16) + (mean(1) << 8) + mean(2);
    }
  }
  // Objects of one colour share a mesh: a file of many objects makes a few
  // meshes, not one each.
  return Material >= 0 ? Material : -1 - Object % static_cast<long long>(ObjectColours.size());
}

void Reader::AddFace() {
  // Faces whose corners all name texture coordinates, or normals, go to
  // parts of their own: a mesh has each for every vertex or for none.
  const bool textured = std::all_of(Corners.begin(), Corners.end(),
                                    [](const Corner& c) { return c.TextureCoordinate >= 0; });
  const bool lit =
      std::all_of(Corners.begin(), Corners.end(), [](const Corner& c) { return c.Normal >= 0; });
  const long long key = KeyOf() * 4 + (textured ? 1 : 0) + (lit ? 2 : 0);
  if (LastPart == nullptr || key != LastPartKey) { // a file's faces mostly follow their part's
    LastPart = &Builder.GetPart(key);
    LastPartKey = key;
  }
  ZELCamAnimationHostSceneBuilder::Part& part = *LastPart;
  if (textured && Material >= 0 && part.Mesh.GetVertexCount() == 0 &&
      static_cast<std::size_t>(Material) < Textures.size() &&
      Textures[static_cast<std::size_t>(Material)]) {
    ZELVisMaterial material;
    material.SetTexture(Textures[static_cast<std::size_t>(Material)].Get());
    part.Mesh.SetMaterial(material);
  }
  const auto corner = [&](std::size_t k) {
    return MeshVertex(part, key, Corners[k], textured, lit);
  };
  if (Corners.size() == 3) { // its own triangle, as the clipper would make it
    Builder.AddTriangle(part, {corner(0), corner(1), corner(2)});
    return;
  }
  CornerPoints.clear();
  for (const Corner& at : Corners) {
    CornerPoints.push_back(Points[static_cast<std::size_t>(at.Vertex)]);
  }
  for (const auto& triangle : ZELCamAnimationHostPolygon::Triangulate(CornerPoints)) {
    Builder.AddTriangle(part, {corner(triangle[0]), corner(triangle[1]), corner(triangle[2])});
  }
}

// The mesh vertex of a corner: the one its file vertex became last, when
// that was in the same part with the same texture coordinate and normal
// (neighbouring faces share their corners so, without a search), else a
// new one.
unsigned int Reader::MeshVertex(ZELCamAnimationHostSceneBuilder::Part& part, long long key,
                                const Corner& at, bool textured, bool lit) {
  const auto vertex = static_cast<std::size_t>(at.Vertex);
  const long long texture = textured ? at.TextureCoordinate : -1;
  const long long normal = lit ? at.Normal : -1;
  Shared& last = LastShared[vertex];
  if (last.Part == key && last.Texture == texture && last.Normal == normal) {
    return last.Local;
  }
  const unsigned int local = Builder.AddVertex(part, Points[vertex]);
  if (textured) {
    Builder.AddTextureCoordinate(part, Coordinates[static_cast<std::size_t>(texture)]);
  }
  if (lit) {
    Builder.AddNormal(part, VertexNormals[static_cast<std::size_t>(normal)]);
  }
  last = {key, texture, normal, local};
  return local;
}

ZELVisColor Reader::ColourOf(long long partKey) const {
  const long long key = partKey >> 2; // without the attribute flags (an arithmetic shift)
  if (key >= VertexColourKey) {
    const long long packed = key - VertexColourKey;
    return {static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
            static_cast<std::uint8_t>(packed)};
  }
  if (key >= 0) {
    return Materials.Get(static_cast<std::size_t>(key)).Diffuse;
  }
  return ObjectColours[static_cast<std::size_t>(-1 - key) % ObjectColours.size()];
}

bool Reader::Finish() {
  Materials.Finish(Result.Warnings);
  return Builder.Finish(Result, [this](long long key) { return ColourOf(key); });
}

} // namespace

ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostObjScene::Read(const std::string& path,
                                                                    std::uint64_t memoryLimit) {
  const auto text = ZELCamAnimationHostTextFile::Read(path, MaxFileBytes);
  if (!text.IsOk()) {
    return text.GetProblem();
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return Parse(text.GetValue(), folder.empty() ? std::string(".") : folder.string(), memoryLimit);
}

ZELCamAnimationHostResult<Loaded> ZELCamAnimationHostObjScene::Parse(std::string_view text,
                                                                     const std::string& folder,
                                                                     std::uint64_t memoryLimit) {
  Memory memory(memoryLimit);
  return memory.Guarded([&]() -> ZELCamAnimationHostResult<Loaded> {
    memory.Take(text.size()); // the text, held while it is read
    Loaded loaded;
    ZELCamAnimationHostSceneDigest digest;
    Reader reader(folder, memory, loaded, digest);
    if (auto problem = reader.Run(text)) {
      return *problem;
    }
    loaded.Digest = digest.GetText();
    if (!reader.Finish()) {
      return Problem{0, "out of memory, or no face to draw"};
    }
    return loaded;
  });
}

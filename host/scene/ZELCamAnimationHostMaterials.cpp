/*
 * Reads material libraries in text form into one list of materials, each with a name, a diffuse
 * colour and a diffuse picture, and looks them up by name. Load checks a library's name, reads the
 * file, records the outcome in the digest and hands the text to Add, which parses it and appends
 * its materials to those of earlier libraries. A library that fails becomes a warning, not an
 * error, so the scene can still be read. Finish belongs after the last Load, since it reports what
 * Add noted along the way, and Find returns positions in the shared list.
 */
#include "ZELCamAnimationHostMaterials.h"

#include "ZELCamAnimationHostNumbers.h"
#include "ZELCamAnimationHostSceneDigest.h"
#include "ZELCamAnimationHostTextFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace {

// Statements of a material library that name picture files.
bool IsTextureStatement(std::string_view keyword) {
  constexpr std::array<std::string_view, 5> Others = {"bump", "disp", "decal", "refl", "norm"};
  return keyword.substr(0, 4) == "map_" ||
         std::find(Others.begin(), Others.end(), keyword) != Others.end();
}

// How many words follow each option of a map statement; -o, -s and -t take
// one to three numbers.
std::size_t OptionWords(std::string_view option) {
  // An option not listed here counts as having no words, so the word after it is taken as the next
  // option or as the start of the name.
  constexpr std::array<std::string_view, 6> One = {"-blendu", "-blendv", "-bm",
                                                   "-boost",  "-cc",     "-clamp"};
  if (std::find(One.begin(), One.end(), option) != One.end() || option == "-imfchan" ||
      option == "-texres") {
    return 1;
  }
  return option == "-mm" ? 2 : 0;
}

bool IsNumber(std::string_view word) { return ZELCamAnimationHostNumbers::ParseReal(word).IsOk(); }

// The picture a map statement names: what follows its options, '\' read as '/'.
std::string MapName(std::string_view line, std::string_view keyword) {
  // For "map_Kd -s 2 2 1 -clamp on wood oak.png" the first pass drops four words and the second
  // two, which leaves "wood oak.png": the name is the whole rest, spaces included.
  std::string_view rest = ZELCamAnimationHostTextFile::RestAfter(line, keyword);
  while (!rest.empty() && rest.front() == '-') {
    const auto words = ZELCamAnimationHostTextFile::SplitWords(rest);
    std::size_t skip = 1;
    if (words[0] == "-o" || words[0] == "-s" || words[0] == "-t") {
      // Stops at the first word that is no number, so "-s 2 wood.png" loses only two words, and
      // after three numbers even a numeric file name is kept.
      while (skip < words.size() && skip <= 3 && IsNumber(words[skip])) {
        ++skip;
      }
    } else {
      skip += OptionWords(words[0]);
    }
    // Options with nothing after them name no picture; this also keeps words[skip] in range below.
    if (skip >= words.size()) {
      return {};
    }
    // The words must be views into rest itself, as the distance between their pointers is the
    // length to cut.
    rest.remove_prefix(static_cast<std::size_t>(words[skip].data() - rest.data()));
  }
  std::string name(rest);
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// A diffuse colour: one number (grey) or three.
std::optional<ZELVisColor> ColourOf(const std::vector<std::string_view>& words) {
  // The keyword is counted too: two words are a grey, four are red, green and blue.
  if (words.size() != 2 && words.size() != 4) {
    return std::nullopt;
  }
  std::array<std::uint8_t, 3> bytes{};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto value = ZELCamAnimationHostNumbers::ParseReal(words[words.size() == 2 ? 1 : k + 1]);
    if (!value.IsOk()) {
      return std::nullopt;
    }
    // Clamped before scaling so that the result fits a byte: 0.5 gives 127.5, rounded to 128, and
    // 1.7 gives 255.
    bytes[k] = static_cast<std::uint8_t>(std::lround(std::clamp(value.GetValue(), 0.0, 1.0) * 255));
  }
  return ZELVisColor{bytes[0], bytes[1], bytes[2]};
}

} // namespace

// Returns nothing on success, else the end of a sentence that Load starts with the library's name.
std::optional<std::string> ZELCamAnimationHostMaterials::Add(std::string_view text,
                                                             std::string_view libraryFolder) {
  if (ZELCamAnimationHostTextFile::DescribeUtf16(text)) {
    return "is UTF-16 text, not a material library saved as UTF-8";
  }
  const std::vector<std::string_view> lines = ZELCamAnimationHostTextFile::SplitLines(text);
  // Materials gather here first, so a library refused at a later line adds none of its materials.
  std::vector<Material> added;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = " on its line " + std::to_string(i + 1);
    if (ZELCamAnimationHostTextFile::FindControlCharacter(lines[i])) {
      return "holds bytes that are no text" + where;
    }
    const auto words =
        ZELCamAnimationHostTextFile::SplitWords(lines[i].substr(0, lines[i].find('#')));
    if (words.empty()) {
      continue;
    }
    // Besides refusing other files, this guarantees that added.back() exists for the statements
    // below.
    if (added.empty() && words.front() != "newmtl") {
      return "is no material library: its first statement (line " + std::to_string(i + 1) +
             ") is no newmtl";
    }
    if (words.front() == "newmtl") {
      added.push_back(
          {std::string(ZELCamAnimationHostTextFile::RestAfter(lines[i], "newmtl")), {0, 0, 0}, {}});
    } else if (words.front() == "Kd") {
      const auto colour = ColourOf(words);
      if (!colour) {
        return "holds a diffuse colour (Kd) that is not one or three numbers" + where;
      }
      added.back().Diffuse = *colour;
    } else if (words.front() == "map_Kd") {
      const std::string name = MapName(lines[i], "map_Kd");
      // A picture is named relative to its library: "wood.png" in "sub/a.mtl" becomes
      // "sub/wood.png". An absolute name replaces the folder when joined and stays absolute.
      added.back().DiffuseMap =
          name.empty() ? name : (std::filesystem::path(libraryFolder) / name).generic_string();
    } else if (IsTextureStatement(words.front())) {
      OtherMaps = true;
    }
  }
  if (added.empty()) {
    return "is no material library: it defines no material (newmtl)";
  }
  for (Material& material : added) {
    // The name counts twice because the index holds a copy of it; the sizes are taken before the
    // move empties the strings.
    Bytes += sizeof(Material) + 2 * material.Name.size() + material.DiffuseMap.size();
    // Must come before push_back, while the list's size is still the position this material will
    // get. An earlier entry of the same name stays, as emplace overwrites nothing.
    Index.emplace(material.Name, Materials.size());
    Materials.push_back(std::move(material));
  }
  return std::nullopt;
}

bool ZELCamAnimationHostMaterials::IsInsideTheScenesFolder(std::string_view name) {
  // A scene file comes from outside: the names it holds must not lead the
  // program to read any file it can (as root, the system's password files).
  const std::filesystem::path path(name);
  // Compares whole parts of the path, so "a..b.mtl" passes while "sub/../a.mtl" is refused,
  // although it would end up in the folder.
  return !name.empty() && path.is_relative() &&
         std::none_of(path.begin(), path.end(),
                      [](const std::filesystem::path& part) { return part == ".."; });
}

void ZELCamAnimationHostMaterials::Load(const std::string& folder, const Library& library,
                                        std::vector<ZELCamAnimationHostProblem>& warnings,
                                        ZELCamAnimationHostSceneDigest& digest) {
  Libraries.push_back(library);
  const std::string path = (std::filesystem::path(folder) / library.Name).string();
  std::optional<std::string> problem;
  // Decided on the name alone, before any file is opened.
  if (!IsInsideTheScenesFolder(library.Name)) {
    digest.AddMissing();
    problem = "is not read: a material library must lie in the scene's folder or below it "
              "(a relative name without ..)";
  } else if (const auto bytes = ZELCamAnimationHostTextFile::Read(path, MaxFileBytes);
             !bytes.IsOk()) {
    digest.AddMissing();
    problem = bytes.GetProblem().Reason;
  } else {
    // The digest takes the bytes as read, byte order mark included, even if Add then refuses the
    // text.
    digest.AddBytes(bytes.GetValue());
    problem = Add(ZELCamAnimationHostTextFile::WithoutByteOrderMark(bytes.GetValue()),
                  std::filesystem::path(library.Name).parent_path().generic_string());
  }
  if (problem) {
    AllReadOk = false;
    warnings.push_back(
        {library.Line, "the material library " + ZELCamAnimationHostShortened(library.Name) + " " +
                           *problem + "; its faces take the colours of their objects"});
  }
}

void ZELCamAnimationHostMaterials::Finish(std::vector<ZELCamAnimationHostProblem>& warnings) const {
  // One warning covers all libraries, however many such maps they hold; its line is 0 as it
  // concerns no single line.
  if (OtherMaps) {
    warnings.push_back({0, "texture maps other than diffuse maps (map_Kd) are not drawn"});
  }
}

std::optional<std::size_t> ZELCamAnimationHostMaterials::Find(std::string_view name) const {
  const auto found = Index.find(name);
  if (found == Index.end()) {
    return std::nullopt;
  }
  return found->second;
}

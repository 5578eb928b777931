#include "ZELCamAnimationHostMaterials.h"

#include "ZELCamAnimationHostSceneDigest.h"
#include "ZELCamAnimationHostTextFile.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace {

// Statements of a material library that name picture files.
bool IsTextureStatement(std::string_view keyword) {
  constexpr std::array<std::string_view, 5> Others = {"bump", "disp", "decal", "refl", "norm"};
  return keyword.substr(0, 4) == "map_" ||
         std::find(Others.begin(), Others.end(), keyword) != Others.end();
}

// The material's name: the rest of the line after "newmtl", without the
// comment and the blanks around it.
std::string_view NameOf(std::string_view line) {
  std::string_view rest = line.substr(0, line.find('#'));
  rest.remove_prefix(std::min(rest.size(), rest.find("newmtl") + 6));
  const std::size_t first = rest.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return rest.substr(first, rest.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::optional<std::string> ZELCamAnimationHostMaterials::Add(std::string_view text,
                                                             bool& textures) {
  if (ZELCamAnimationHostTextFile::DescribeUtf16(text)) {
    return "is UTF-16 text, not a material library saved as UTF-8";
  }
  const std::vector<std::string_view> lines = ZELCamAnimationHostTextFile::SplitLines(text);
  std::string rewritten;
  std::size_t count = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (ZELCamAnimationHostTextFile::FindControlCharacter(lines[i])) {
      return "holds bytes that are no text on its line " + std::to_string(i + 1);
    }
    const auto words =
        ZELCamAnimationHostTextFile::SplitWords(lines[i].substr(0, lines[i].find('#')));
    if (words.empty()) {
      continue;
    }
    if (count == 0 && words.front() != "newmtl") {
      return "is no material library: its first statement (line " + std::to_string(i + 1) +
             ") is no newmtl";
    }
    if (words.front() == "newmtl") {
      const std::string name(NameOf(lines[i]));
      if (Index.find(name) == Index.end()) {
        Index.emplace(name, Count + count);
      }
      rewritten += "newmtl m" + std::to_string(Count + count) + "\n";
      ++count;
    } else if (IsTextureStatement(words.front())) {
      textures = true;
    } else {
      rewritten.append(lines[i]);
      rewritten += '\n';
    }
  }
  if (count == 0) {
    return "is no material library: it defines no material (newmtl)";
  }
  Count += count;
  LoaderText += rewritten;
  return std::nullopt;
}

bool ZELCamAnimationHostMaterials::IsInsideTheScenesFolder(std::string_view name) {
  // A scene file comes from outside: its library names must not lead the
  // program to read any file it can (as root, the system's password files).
  const std::filesystem::path path(name);
  return !name.empty() && path.is_relative() &&
         std::none_of(path.begin(), path.end(),
                      [](const std::filesystem::path& part) { return part == ".."; });
}

void ZELCamAnimationHostMaterials::Load(const std::string& folder,
                                        const std::vector<Library>& libraries,
                                        std::vector<ZELCamAnimationHostProblem>& warnings,
                                        ZELCamAnimationHostSceneDigest& digest) {
  Libraries = libraries;
  bool textures = false;
  for (const Library& library : libraries) {
    const std::string path = (std::filesystem::path(folder) / library.Name).string();
    std::optional<std::string> problem;
    if (!IsInsideTheScenesFolder(library.Name)) {
      digest.AddMissing();
      problem = "is not read: a material library must lie in the scene's folder or below it "
                "(a relative name without ..)";
    } else if (const auto bytes = ZELCamAnimationHostTextFile::Read(path, MaxFileBytes);
               !bytes.IsOk()) {
      digest.AddMissing();
      problem = bytes.GetProblem().Reason;
    } else {
      digest.AddBytes(bytes.GetValue());
      problem = Add(ZELCamAnimationHostTextFile::WithoutByteOrderMark(bytes.GetValue()), textures);
    }
    if (problem) {
      AllReadOk = false;
      warnings.push_back({library.Line, "the material library " + library.Name + " " + *problem +
                                            "; its faces take the colours of their objects"});
    }
  }
  if (textures) {
    warnings.push_back({0, "texture maps are not drawn: faces take their materials' colours"});
  }
  LoaderText += std::string("newmtl ") + UnknownName + "\n";
}

bool ZELCamAnimationHostMaterials::Knows(std::string_view name) const {
  return Index.find(name) != Index.end();
}

std::string ZELCamAnimationHostMaterials::LoaderNameOf(std::string_view name) const {
  const auto found = Index.find(name);
  return found == Index.end() ? std::string(UnknownName) : "m" + std::to_string(found->second);
}

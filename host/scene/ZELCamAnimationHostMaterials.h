#pragma once
// The material libraries an OBJ scene names, read for its faces' colours.
// A library is checked before use: one that cannot be read, or whose first
// statement is no "newmtl" (it is some other file), is told once by its name
// and the OBJ line that named it, never by its content, and left out.
//
// Material names run to the end of their line (blanks and bytes of any
// encoding included). So that the loader behind the scene sees only plain
// names, every material is handed on as "m" + its number; faces whose
// material is in no library take the loader name UnknownName, which stands
// for the colour of their object. Texture maps are left out and told once.
//
//   ZELCamAnimationHostMaterials materials;
//   materials.Load(folder, {{"tower.mtl", 1}}, warnings);
//   const std::string loaderText = materials.GetLoaderText();

#include "ZELCamAnimationHostProblem.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZELCamAnimationHostSceneDigest;

class ZELCamAnimationHostMaterials {
public:
  struct Library {
    std::string Name;
    int Line = 0; // of the OBJ's mtllib statement
  };

  static constexpr std::size_t MaxFileBytes = std::size_t{64} << 20U;
  static constexpr const char* UnknownName = "u";

  // True for a library name that stays in the scene's folder: relative,
  // with no ".." part. Other libraries are not read.
  [[nodiscard]] static bool IsInsideTheScenesFolder(std::string_view name);
  // Reads every library in `folder` whose name stays inside it; what keeps
  // one from use goes to `warnings`, and the bytes of each, as read, to
  // `digest`.
  void Load(const std::string& folder, const std::vector<Library>& libraries,
            std::vector<ZELCamAnimationHostProblem>& warnings,
            ZELCamAnimationHostSceneDigest& digest);

  // The libraries as the loader reads them, ending with UnknownName.
  [[nodiscard]] const std::string& GetLoaderText() const { return LoaderText; }
  // The loader's name of the material named `name`, or UnknownName.
  [[nodiscard]] std::string LoaderNameOf(std::string_view name) const;
  [[nodiscard]] bool Knows(std::string_view name) const;
  // The loader's index of UnknownName: the number of materials.
  [[nodiscard]] int GetUnknownIndex() const { return static_cast<int>(Count); }
  // True when every library named was read as one.
  [[nodiscard]] bool AllRead() const { return AllReadOk; }
  [[nodiscard]] const std::vector<Library>& GetLibraries() const { return Libraries; }

private:
  // Adds the library's materials; the reason it is no material library otherwise.
  std::optional<std::string> Add(std::string_view text, bool& textures);

  std::vector<Library> Libraries;
  std::map<std::string, std::size_t, std::less<>> Index; // the first material of each name
  std::size_t Count = 0;
  std::string LoaderText;
  bool AllReadOk = true;
};

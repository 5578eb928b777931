#pragma once
// The material libraries an OBJ scene names, read for its faces' colours:
// each material's diffuse colour (Kd; black when it has none) and the name
// of its diffuse map (map_Kd, options such as -s, -o or -clamp left out, `\`
// or `/` between folders, blanks allowed). A library is checked before use:
// one that cannot be read, or whose first statement is no "newmtl" (it is
// some other file), is told once by its name and the OBJ line that named
// it, never by its content, and left out. Material names run to the end of
// their line (blanks and bytes of any encoding included); the first
// material of a name counts. Maps other than diffuse maps are not drawn,
// and told once.
//
//   ZELCamAnimationHostMaterials materials;
//   materials.Load(folder, {"tower.mtl", 1}, warnings, digest);
//   if (const auto index = materials.Find("stone")) colour = materials.Get(*index).Diffuse;

#include "ZELCamAnimationHostProblem.h"

#include "Vis/ZELVisColor.h"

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
  struct Material {
    std::string Name;
    ZELVisColor Diffuse{0, 0, 0};
    // The diffuse map's path from the scene's folder, '/' between its
    // parts; empty without one. It comes from outside: check it with
    // IsInsideTheScenesFolder before reading it.
    std::string DiffuseMap;
  };

  static constexpr std::size_t MaxFileBytes = std::size_t{64} << 20U;

  // True for a name that stays in the scene's folder: relative, with no
  // ".." part. Files of other names are not read.
  [[nodiscard]] static bool IsInsideTheScenesFolder(std::string_view name);
  // Reads the library in `folder` if its name stays inside it; what keeps it
  // from use goes to `warnings`, and its bytes, as read, to `digest`.
  void Load(const std::string& folder, const Library& library,
            std::vector<ZELCamAnimationHostProblem>& warnings,
            ZELCamAnimationHostSceneDigest& digest);
  // What the libraries, once all are read, leave to say once.
  void Finish(std::vector<ZELCamAnimationHostProblem>& warnings) const;

  // The index of the material of that name, or nothing.
  [[nodiscard]] std::optional<std::size_t> Find(std::string_view name) const;
  [[nodiscard]] const Material& Get(std::size_t index) const { return Materials[index]; }
  [[nodiscard]] std::size_t GetCount() const { return Materials.size(); }
  // The bytes the materials keep: their names and map names.
  [[nodiscard]] std::size_t GetByteCount() const { return Bytes; }
  // True when some library was named and every one was read as one.
  [[nodiscard]] bool AllRead() const { return !Libraries.empty() && AllReadOk; }

private:
  // Adds the library's materials; the reason it is no material library otherwise.
  std::optional<std::string> Add(std::string_view text, std::string_view libraryFolder);

  std::vector<Library> Libraries;
  std::vector<Material> Materials;
  std::map<std::string, std::size_t, std::less<>> Index; // the first material of each name
  std::size_t Bytes = 0;
  bool AllReadOk = true;
  bool OtherMaps = false;
};

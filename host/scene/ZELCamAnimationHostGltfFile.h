#pragma once
// A glTF 2.0 file (.gltf, its buffers embedded or beside it, or .glb) read
// into tinygltf's model, for the scene and the camera animations. The
// file is outside input, so tinygltf reaches files only through callbacks
// of this class: a buffer or image is read only from the file's folder or
// below it (a relative name without ..) and never by a scheme other than
// data:, and anything else it names is told and not read. Every file read
// goes into the digest, its bytes into the scene's memory. Images are
// decoded to RGBA (ZELCamAnimationHostPicture); a required extension is
// refused by name. Problems name the part they concern ("/accessors/3:").
// The digest of the file's own bytes is worked out beside tinygltf's parse,
// as two parts of one job on the process's thread pool; a reader may put
// its own use of the model there too (Alongside), to run beside the digest.
//
//   ZELCamAnimationHostSceneMemory memory;
//   auto file = ZELCamAnimationHostGltfFile::Read("shot.glb", memory);
//   const tinygltf::Model& model = file.GetValue().GetModel();

#include "ZELCamAnimationHostResult.h"
#include "ZELCamAnimationHostSceneMemory.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tinygltf {
class Model;
}

class ZELCamAnimationHostGltfFile {
public:
  static constexpr std::size_t MaxFileBytes = std::size_t{1} << 30U;

  ZELCamAnimationHostGltfFile();
  ZELCamAnimationHostGltfFile(ZELCamAnimationHostGltfFile&&) noexcept;
  ZELCamAnimationHostGltfFile& operator=(ZELCamAnimationHostGltfFile&&) noexcept;
  ~ZELCamAnimationHostGltfFile();

  // What a reader does with the file once it is read and checked, beside
  // the digest (GetDigest is not worked out yet), on the thread that parsed
  // it: what it throws comes out of Read or Parse.
  using Alongside = std::function<void(const ZELCamAnimationHostGltfFile&)>;

  // True for a path whose name ends in .gltf or .glb (any case).
  [[nodiscard]] static bool IsGltfName(std::string_view path);
  [[nodiscard]] static ZELCamAnimationHostResult<ZELCamAnimationHostGltfFile>
  Read(const std::string& path, ZELCamAnimationHostSceneMemory& memory,
       const Alongside& alongside = {});
  // Reads the bytes of a .gltf or .glb file whose buffers and images lie in
  // `folder`.
  [[nodiscard]] static ZELCamAnimationHostResult<ZELCamAnimationHostGltfFile>
  Parse(std::string_view bytes, const std::string& folder, ZELCamAnimationHostSceneMemory& memory,
        const Alongside& alongside = {});

  [[nodiscard]] const tinygltf::Model& GetModel() const { return *Model; }
  // The image decoded for `index`, or null.
  [[nodiscard]] ZELPixelImage* GetPicture(std::size_t index) const;
  // ZELCamAnimationHostSceneDigest of the file and of every file it named,
  // as read.
  [[nodiscard]] const std::string& GetDigest() const { return Digest; }

private:
  struct Reading;

  std::unique_ptr<tinygltf::Model> Model;
  std::vector<ZELRefPtr<ZELPixelImage>> Pictures;
  std::string Digest;
};

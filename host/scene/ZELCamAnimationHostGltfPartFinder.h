#pragma once
// Names the part of a glTF file that tinygltf refused without naming it
// ("'count' property is not a positive integer."): the file's JSON is read
// again, only after tinygltf failed, and the first part that shows the
// fault is put before the reason ("/accessors/3: ..."). A message that
// names its part already, or whose part cannot be found, stays as it is.
//
//   reason = ZELCamAnimationHostGltfPartFinder::Name(bytes, reason);

#include <string>
#include <string_view>

class ZELCamAnimationHostGltfPartFinder {
public:
  // `bytes` are the whole .gltf or .glb file, `reason` tinygltf's message
  // on one line.
  [[nodiscard]] static std::string Name(std::string_view bytes, const std::string& reason);
};

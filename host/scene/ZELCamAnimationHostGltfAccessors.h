#pragma once
// The accessors of a glTF model read into plain arrays, every one checked
// before a byte is read: its buffer view and buffer exist, every element
// lies inside both (with the view's stride), its type and component type
// are what the reader asks for. A problem names the accessor
// ("/accessors/3: ..."). Floats come as written or, for normalized integer
// components, as glTF maps them to 0..1 or -1..1; indices as written.
//
//   ZELCamAnimationHostGltfAccessors accessors(model);
//   std::vector<float> positions;
//   if (auto problem = accessors.ReadFloats(primitive.attributes.at("POSITION"), 3, positions)) ...

#include "ZELCamAnimationHostProblem.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
struct Accessor;
} // namespace tinygltf

class ZELCamAnimationHostGltfAccessors {
public:
  // An accessor's elements: in place in their buffer when it holds them as
  // they are asked for (packed, aligned, of the type asked), else read into
  // a copy.
  template <class T> struct Elements {
    std::vector<T> Copy;
    std::span<const T> Values;
  };

  explicit ZELCamAnimationHostGltfAccessors(const tinygltf::Model& model) : Model(model) {}

  // "/accessors/N".
  [[nodiscard]] static std::string PartName(int index);
  // The number of components of the accessor's elements (3 for VEC3), or a
  // problem when there is no such accessor.
  [[nodiscard]] std::optional<ZELCamAnimationHostProblem> Components(int index,
                                                                     int& components) const;
  // The accessor's elements, `components` floats each, into `out`.
  [[nodiscard]] std::optional<ZELCamAnimationHostProblem> ReadFloats(int index, int components,
                                                                     std::vector<float>& out) const;
  // A scalar accessor of unsigned bytes, shorts or ints, into `out`.
  [[nodiscard]] std::optional<ZELCamAnimationHostProblem>
  ReadIndices(int index, std::vector<std::uint32_t>& out) const;
  // The same, read in place where the buffer allows it.
  [[nodiscard]] std::optional<ZELCamAnimationHostProblem> ReadFloats(int index, int components,
                                                                     Elements<float>& out) const;
  [[nodiscard]] std::optional<ZELCamAnimationHostProblem>
  ReadIndices(int index, Elements<std::uint32_t>& out) const;

private:
  // The accessor's bytes, checked: the first element's and the distance
  // between elements.
  struct Span {
    const std::uint8_t* First = nullptr;
    std::size_t Stride = 0;
    std::size_t Count = 0;
  };
  [[nodiscard]] std::optional<ZELCamAnimationHostProblem> Locate(int index, int components,
                                                                 Span& span) const;
  // The span's elements in place when they are packed values of T of the
  // accessor's component type `type`.
  template <class T>
  [[nodiscard]] std::optional<std::span<const T>> InPlace(int index, int components,
                                                          int type) const;

  const tinygltf::Model& Model;
};

/*
 * Turns an accessor's index into checked bytes and those into floats or indices. Each read passes
 * through Locate, which follows accessor, buffer view and buffer and yields a first byte, a stride
 * and a count. The vector overloads convert or copy from there; the Elements overloads first try
 * InPlace and fall back to the vector ones. Values found in place point into the model's buffers,
 * so the model must outlive them and keep its buffers unchanged.
 */
#include "ZELCamAnimationHostGltfAccessors.h"

#include "ZELCamAnimationHostTinyGltf.h"

#include <cstring>

namespace {

using Problem = ZELCamAnimationHostProblem;

// A component of a normalized integer accessor as glTF maps it.
template <class T> float Normalized(const std::uint8_t* at) {
  // Copied rather than read through a cast pointer, since a byte offset in the file need not be
  // aligned for T.
  T value;
  std::memcpy(&value, at, sizeof value);
  constexpr float Max = static_cast<float>(std::numeric_limits<T>::max());
  // Signed types reach one step further below zero than above: the byte -128 gives -128 / 127,
  // about -1.008, and is held at -1. Unsigned values never meet this limit.
  return std::max(static_cast<float>(value) / Max, -1.0F);
}

template <class T> std::uint32_t Unsigned(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

} // namespace

std::string ZELCamAnimationHostGltfAccessors::PartName(int index) {
  return "/accessors/" + std::to_string(index);
}

std::optional<Problem> ZELCamAnimationHostGltfAccessors::Components(int index,
                                                                    int& components) const {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= Model.accessors.size()) {
    return Problem{0, PartName(index) + ": there is no such accessor (the scene has " +
                          std::to_string(Model.accessors.size()) + ")"};
  }
  // For a type it does not know tinygltf answers -1, which matches no positive count that Locate
  // is asked for.
  components = tinygltf::GetNumComponentsInType(
      static_cast<std::uint32_t>(Model.accessors[static_cast<std::size_t>(index)].type));
  return std::nullopt;
}

// Each check makes the next step's indexing or arithmetic valid, so their order matters. The span
// is written only when all have passed.
std::optional<Problem> ZELCamAnimationHostGltfAccessors::Locate(int index, int components,
                                                                Span& span) const {
  int found = 0;
  if (auto problem = Components(index, found)) {
    return problem;
  }
  const tinygltf::Accessor& accessor = Model.accessors[static_cast<std::size_t>(index)];
  const std::string part = PartName(index);
  if (found != components) {
    return Problem{0, part + ": its elements have " + std::to_string(found) + " components where " +
                          std::to_string(components) + " belong"};
  }
  // A sparse accessor replaces some of its base values by others stored elsewhere; reading the
  // base alone would give wrong elements without a word.
  if (accessor.sparse.isSparse) {
    return Problem{0, part + ": sparse accessors are not read"};
  }
  const int componentBytes =
      tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
  // An unknown component type gives -1, caught here before the cast to an unsigned size.
  if (componentBytes <= 0) {
    return Problem{0, part + ": the component type " + std::to_string(accessor.componentType) +
                          " is none of glTF's"};
  }
  const std::size_t element =
      static_cast<std::size_t>(componentBytes) * static_cast<std::size_t>(components);
  if (accessor.bufferView < 0) {
    return Problem{0, part + ": it has no buffer view (its elements would all be zero)"};
  }
  if (static_cast<std::size_t>(accessor.bufferView) >= Model.bufferViews.size()) {
    return Problem{0, part + ": its buffer view " + std::to_string(accessor.bufferView) +
                          " is not in the scene"};
  }
  const tinygltf::BufferView& view =
      Model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= Model.buffers.size()) {
    return Problem{0, "/bufferViews/" + std::to_string(accessor.bufferView) + ": its buffer " +
                          std::to_string(view.buffer) + " is not in the scene"};
  }
  const std::vector<unsigned char>& buffer =
      Model.buffers[static_cast<std::size_t>(view.buffer)].data;
  // Compared by subtraction, since the sum of offset and length could wrap around and seem to fit.
  if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset) {
    return Problem{0, "/bufferViews/" + std::to_string(accessor.bufferView) + ": bytes " +
                          std::to_string(view.byteOffset) + " to " +
                          std::to_string(view.byteOffset + view.byteLength) + " lie beyond the " +
                          std::to_string(buffer.size()) + " of its buffer"};
  }
  // A stride of zero means in glTF that the elements follow each other closely, so three floats
  // are 12 bytes apart. This also keeps the division below from dividing by zero.
  const std::size_t stride = view.byteStride != 0 ? view.byteStride : element;
  const std::size_t count = accessor.count;
  // Dividing the room avoids a product of count and stride that could overflow. With 48 bytes of
  // room, elements of 12 and a stride of 16, (48 - 12) / 16 is 2, so three elements fit and a
  // fourth does not. An offset beyond the view is refused even for a count of zero.
  const std::size_t room =
      accessor.byteOffset <= view.byteLength ? view.byteLength - accessor.byteOffset : 0;
  // The last element starts (count - 1) strides after the first and must end in the view.
  const bool fits = accessor.byteOffset <= view.byteLength &&
                    (count == 0 || (element <= room && (count - 1) <= (room - element) / stride));
  if (!fits) {
    return Problem{0, part + ": its " + std::to_string(count) + " elements reach beyond the " +
                          std::to_string(view.byteLength) + " bytes of its buffer view"};
  }
  span = {buffer.data() + view.byteOffset + accessor.byteOffset, stride, count};
  return std::nullopt;
}

// The way to read a component is chosen once for the whole accessor. Both the location and the
// type are checked before `out` is resized, so a problem leaves it as it was.
std::optional<Problem> ZELCamAnimationHostGltfAccessors::ReadFloats(int index, int components,
                                                                    std::vector<float>& out) const {
  Span span;
  if (auto problem = Locate(index, components, span)) {
    return problem;
  }
  const tinygltf::Accessor& accessor = Model.accessors[static_cast<std::size_t>(index)];
  const int type = accessor.componentType;
  // Floats are taken whatever the normalized flag says; integers need the flag, as without it they
  // have no mapping to a fraction and end in the problem below.
  float (*read)(const std::uint8_t*) = nullptr;
  if (type == TINYGLTF_COMPONENT_TYPE_FLOAT) {
    read = [](const std::uint8_t* at) {
      float value;
      std::memcpy(&value, at, sizeof value);
      return value;
    };
  } else if (accessor.normalized && type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
    read = &Normalized<std::uint8_t>;
  } else if (accessor.normalized && type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
    read = &Normalized<std::uint16_t>;
  } else if (accessor.normalized && type == TINYGLTF_COMPONENT_TYPE_BYTE) {
    read = &Normalized<std::int8_t>;
  } else if (accessor.normalized && type == TINYGLTF_COMPONENT_TYPE_SHORT) {
    read = &Normalized<std::int16_t>;
  } else {
    return Problem{0, PartName(index) + ": its components are neither floats nor normalized "
                                        "integers"};
  }
  const std::size_t size =
      static_cast<std::size_t>(tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(type)));
  out.resize(span.Count * static_cast<std::size_t>(components));
  // Leaves before the copy, because an empty vector's data may be null, which memcpy does not
  // allow even for no bytes.
  if (out.empty()) {
    return std::nullopt;
  }
  if (type == TINYGLTF_COMPONENT_TYPE_FLOAT &&
      span.Stride == sizeof(float) * static_cast<std::size_t>(components)) {
    std::memcpy(out.data(), span.First, out.size() * sizeof(float)); // packed: one copy
    return std::nullopt;
  }
  float* to = out.data();
  for (std::size_t i = 0; i < span.Count; ++i) {
    // The stride leads from element to element, the component's size within one: at a stride of
    // 16, the second float of the third element starts at byte 2 * 16 + 4 = 36.
    const std::uint8_t* at = span.First + i * span.Stride;
    for (int k = 0; k < components; ++k) {
      *to++ = read(at + static_cast<std::size_t>(k) * size);
    }
  }
  return std::nullopt;
}

std::optional<Problem>
ZELCamAnimationHostGltfAccessors::ReadIndices(int index, std::vector<std::uint32_t>& out) const {
  Span span;
  // Asking for one component refuses vectors and matrices as indices.
  if (auto problem = Locate(index, 1, span)) {
    return problem;
  }
  const int type = Model.accessors[static_cast<std::size_t>(index)].componentType;
  std::uint32_t (*read)(const std::uint8_t*) = nullptr;
  if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
    read = &Unsigned<std::uint8_t>;
  } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
    read = &Unsigned<std::uint16_t>;
  } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
    read = &Unsigned<std::uint32_t>;
  } else {
    return Problem{0, PartName(index) + ": indices must be unsigned bytes, shorts or ints"};
  }
  out.resize(span.Count);
  if (out.empty()) {
    return std::nullopt;
  }
  // Only 32-bit indices can be copied whole; bytes and shorts must be widened one by one, and so
  // must take the loop.
  if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT && span.Stride == sizeof(std::uint32_t)) {
    std::memcpy(out.data(), span.First, out.size() * sizeof(std::uint32_t)); // packed: one copy
    return std::nullopt;
  }
  for (std::size_t i = 0; i < span.Count; ++i) {
    out[i] = read(span.First + i * span.Stride);
  }
  return std::nullopt;
}

// Nothing returned may mean a faulty accessor or merely one that needs a copy; callers then take
// the vector overload, which tells the two apart. `type` must be the component type that T stands
// for, as the cast relies on it.
template <class T>
std::optional<std::span<const T>>
ZELCamAnimationHostGltfAccessors::InPlace(int index, int components, int type) const {
  Span span;
  // Locate comes first, since only its success makes the index valid for the lookup after it. The
  // address itself is tested for alignment, as view and accessor offsets both shift it.
  if (Locate(index, components, span) ||
      Model.accessors[static_cast<std::size_t>(index)].componentType != type ||
      span.Stride != sizeof(T) * static_cast<std::size_t>(components) ||
      reinterpret_cast<std::uintptr_t>(span.First) % alignof(T) != 0) {
    return std::nullopt;
  }
  return std::span<const T>(reinterpret_cast<const T*>(span.First),
                            span.Count * static_cast<std::size_t>(components));
}

std::optional<Problem> ZELCamAnimationHostGltfAccessors::ReadFloats(int index, int components,
                                                                    Elements<float>& out) const {
  // An Elements may be used again: the earlier copy is dropped, and stays empty when the values
  // are found in place.
  out.Copy.clear();
  if (const auto values = InPlace<float>(index, components, TINYGLTF_COMPONENT_TYPE_FLOAT)) {
    out.Values = *values;
    return std::nullopt;
  }
  auto problem = ReadFloats(index, components, out.Copy);
  // Set after the read, which may have moved Copy's storage. On a problem Copy is still empty, and
  // so is Values.
  out.Values = out.Copy;
  return problem;
}

std::optional<Problem>
ZELCamAnimationHostGltfAccessors::ReadIndices(int index, Elements<std::uint32_t>& out) const {
  out.Copy.clear();
  if (const auto values = InPlace<std::uint32_t>(index, 1, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
    out.Values = *values;
    return std::nullopt;
  }
  // Reached also for byte and short indices, which InPlace turns down and the vector overload
  // widens into Copy.
  auto problem = ReadIndices(index, out.Copy);
  out.Values = out.Copy;
  return problem;
}

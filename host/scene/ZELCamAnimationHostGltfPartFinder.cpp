/*
 * Finds the place in a glTF file that a tinygltf message complains of, by parsing the JSON again
 * and testing it for the same fault. Name cuts out the JSON text, then picks a search by the
 * wording of the message: a missing property, a property of the wrong type, or an indices accessor
 * out of range. Each search answers with the first part that shows the fault, or nothing. With
 * nothing found, or JSON that does not parse, the message goes back unchanged.
 */
#include "ZELCamAnimationHostGltfPartFinder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// tinygltf's words for a wrong type, and the test of the type it wanted.
struct WrongType {
  // Starts with the quote that closes the property's name, because PropertyPart compares it with
  // the message from that quote on.
  std::string_view Words;
  bool (*IsRight)(const Json&);
};

// The tests follow nlohmann's number kinds: a non-negative integer is parsed as unsigned, so 0
// passes the first test while -1 and 2.5 fail it.
const std::array<WrongType, 8> WrongTypes{{
    {"' property is not a positive integer.", [](const Json& v) { return v.is_number_unsigned(); }},
    {"' property is not an integer type.", [](const Json& v) { return v.is_number_integer(); }},
    {"' property is not a number type.", [](const Json& v) { return v.is_number(); }},
    {"' property is not a bool type.", [](const Json& v) { return v.is_boolean(); }},
    {"' property is not a string type.", [](const Json& v) { return v.is_string(); }},
    {"' property is not an array", [](const Json& v) { return v.is_array(); }},
    {"' property is not an object.", [](const Json& v) { return v.is_object(); }},
    {"' property is not a number.", [](const Json& v) { return v.is_number(); }},
}};

// What glTF requires of the objects of its top-level arrays.
struct Required {
  const char* Array;
  // Unused places are null, and FirstMissing skips them.
  std::array<const char*, 3> Properties;
};

const std::array<Required, 6> RequiredProperties{{
    {"accessors", {"componentType", "count", "type"}},
    {"bufferViews", {"buffer", "byteLength", nullptr}},
    {"buffers", {"byteLength", nullptr, nullptr}},
    {"meshes", {"primitives", nullptr, nullptr}},
    {"animations", {"channels", "samplers", nullptr}},
    {"cameras", {"type", nullptr, nullptr}},
}};

// Reads four bytes, lowest first: 10 01 00 00 (hex) is 272. The caller makes sure that at + 4 lies
// within the bytes.
std::uint32_t Little32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  }
  return value;
}

// The JSON text: the whole .gltf, or the first chunk of a .glb.
std::string_view JsonText(std::string_view bytes) {
  // A .glb opens with a 12-byte header, then the first chunk's length at 12, its type at 16 and
  // its data at 20. Anything without the magic word is taken as plain JSON.
  if (bytes.substr(0, 4) != "glTF") {
    return bytes;
  }
  // Too short for both headers: the empty text fails to parse, and Name returns the message as it
  // was.
  if (bytes.size() < 20) {
    return {};
  }
  return bytes.substr(20, Little32(bytes, 12)); // substr stops at the end
}

// glTF's own parts lie a few levels deep; extras may nest without end.
constexpr int MaxDepth = 16;

// The first object, in the document's order, that holds `property` with a
// value `isRight` refuses: its JSON pointer.
std::optional<std::string> FirstWrong(const Json& value, const std::string& at,
                                      const std::string& property, bool (*isRight)(const Json&),
                                      int depth = 0) {
  // Bounds the recursion on a deeply nested file. The document is depth 0 and /accessors/3 depth
  // 2.
  if (depth > MaxDepth) {
    return std::nullopt;
  }
  if (value.is_object()) {
    const auto found = value.find(property);
    // An object is tested before its members, so the outer of two nested faults is told.
    if (found != value.end() && !isRight(*found)) {
      return at;
    }
    // nlohmann's default object keeps its members sorted by key, so a fault under /accessors is
    // met before one under /meshes.
    for (const auto& [key, member] : value.items()) {
      if (auto part = FirstWrong(member, at + "/" + key, property, isRight, depth + 1)) {
        return part;
      }
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto part =
              FirstWrong(value[i], at + "/" + std::to_string(i), property, isRight, depth + 1)) {
        return part;
      }
    }
  }
  return std::nullopt;
}

// The first object of a top-level array that lacks a property glTF requires of it.
std::optional<std::string> FirstMissing(const Json& document, const std::string& property) {
  // A property several arrays require is looked for in the table's order: a missing "type" is
  // sought in the accessors, then in the cameras.
  for (const Required& required : RequiredProperties) {
    const auto array = document.find(required.Array);
    const bool isRequired = std::any_of(required.Properties.begin(), required.Properties.end(),
                                        [&](const char* name) { return name && property == name; });
    if (!isRequired || array == document.end() || !array->is_array()) {
      continue;
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
      if ((*array)[i].is_object() && !(*array)[i].contains(property)) {
        return std::string("/") + required.Array + "/" + std::to_string(i);
      }
    }
  }
  return std::nullopt;
}

// The first primitive whose indices accessor is not in the file.
std::optional<std::string> FirstIndicesOutside(const Json& document) {
  const auto accessors = document.find("accessors");
  // Without an accessors array the count is 0, and any index from 0 up is outside.
  const std::size_t count =
      accessors != document.end() && accessors->is_array() ? accessors->size() : 0;
  const auto meshes = document.find("meshes");
  if (meshes == document.end() || !meshes->is_array()) {
    return std::nullopt;
  }
  for (std::size_t m = 0; m < meshes->size(); ++m) {
    const Json& mesh = (*meshes)[m];
    const auto primitives = mesh.is_object() ? mesh.find("primitives") : mesh.end();
    if (primitives == mesh.end() || !primitives->is_array()) {
      continue;
    }
    for (std::size_t p = 0; p < primitives->size(); ++p) {
      const Json& primitive = (*primitives)[p];
      const auto indices = primitive.is_object() ? primitive.find("indices") : primitive.end();
      // Compared as signed numbers, so a negative index is not reported here.
      if (indices != primitive.end() && indices->is_number_integer() &&
          indices->get<std::int64_t>() >= static_cast<std::int64_t>(count)) {
        return "/meshes/" + std::to_string(m) + "/primitives/" + std::to_string(p) +
               ": its indices accessor " + std::to_string(indices->get<std::int64_t>()) +
               " is not in the file";
      }
    }
  }
  return std::nullopt;
}

// The part and reason for a message of the form "'name' property ...".
std::optional<std::string> PropertyPart(const Json& document, const std::string& reason) {
  // For "'count' property is not a positive integer." the closing quote is at 6, the property is
  // "count", and the rest begins at that quote.
  if (reason.size() < 2 || reason[0] != '\'') {
    return std::nullopt;
  }
  const std::size_t close = reason.find('\'', 1);
  if (close == std::string::npos) {
    return std::nullopt;
  }
  const std::string property = reason.substr(1, close - 1);
  const std::string_view rest = std::string_view(reason).substr(close);
  std::optional<std::string> part;
  if (rest.starts_with("' property is missing")) {
    part = FirstMissing(document, property);
  }
  for (const WrongType& wrong : WrongTypes) {
    if (!part && rest.starts_with(wrong.Words)) {
      part = FirstWrong(document, "", property, wrong.IsRight);
    }
  }
  // An empty pointer means the document's root is at fault; there is no part to put in front.
  if (!part || part->empty()) {
    return std::nullopt;
  }
  return *part + ": " + reason;
}

} // namespace

std::string ZELCamAnimationHostGltfPartFinder::Name(std::string_view bytes,
                                                    const std::string& reason) {
  if (reason.starts_with("/")) {
    return reason;
  }
  const std::string_view text = JsonText(bytes);
  // The last argument turns exceptions off: broken JSON gives a discarded value, which is no
  // object.
  const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
  if (!document.is_object()) {
    return reason;
  }
  // This message quotes no property, so it has its own search, whose answer replaces the message
  // instead of going before it.
  if (reason.starts_with("primitive indices accessor out of bounds")) {
    return FirstIndicesOutside(document).value_or(reason);
  }
  return PropertyPart(document, reason).value_or(reason);
}

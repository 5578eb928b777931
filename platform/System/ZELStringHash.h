#pragma once
// Hash of text for unordered maps keyed by std::string that are looked up by
// a view of the text (declare them with std::equal_to<>), so a lookup builds
// no string.

#include <cstddef>
#include <functional>
#include <string_view>

struct ZELStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

#pragma once
// Reads a fuzz input from the front: bytes, raw doubles, lines. Every read
// past the end yields nothing rather than failing, so a target can always
// make sense of a truncated input.
//
//   ZELFuzzBytes bytes(data, size);
//   const std::uint8_t control = bytes.TakeByte();
//   double value = 0;
//   if (bytes.TakeDouble(value)) { ... }

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class ZELFuzzBytes {
public:
  ZELFuzzBytes(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}

  [[nodiscard]] bool IsEmpty() const { return Offset == Size; }
  [[nodiscard]] std::size_t GetRemaining() const { return Size - Offset; }

  // The next byte, or 0 at the end.
  std::uint8_t TakeByte() { return IsEmpty() ? 0 : Data[Offset++]; }
  // The next eight bytes as a double, bit for bit (NaNs with any payload,
  // infinities, denormals); false, and `value` unchanged, when fewer remain.
  bool TakeDouble(double& value) {
    if (GetRemaining() < sizeof value) {
      Offset = Size;
      return false;
    }
    std::memcpy(&value, Data + Offset, sizeof value);
    Offset += sizeof value;
    return true;
  }
  // The bytes up to the next line feed (which is consumed, not returned), or
  // the rest when there is none.
  std::string_view TakeLine() {
    const std::string_view rest = TakeRest();
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      return rest;
    }
    Offset -= rest.size() - end - 1;
    return rest.substr(0, end);
  }
  // Everything that is left.
  std::string_view TakeRest() {
    const std::string_view rest(reinterpret_cast<const char*>(Data) + Offset, Size - Offset);
    Offset = Size;
    return rest;
  }

private:
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Offset = 0;
};

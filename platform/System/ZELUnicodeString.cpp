/*
 * Counts code points by scanning every byte, without validating the UTF-8.
 */
#include "System/ZELUnicodeString.h"

int ZELUnicodeString::GetLengthInChar() const {
  int characters = 0;
  for (const char byte : Text) {
    // C3 A9 counts once: A9 masks to 80.
    if ((static_cast<unsigned char>(byte) & 0xC0U) != 0x80U) { // not a continuation byte
      ++characters;
    }
  }
  return characters;
}

#pragma once
// Reading the text files a person gives the host program (animation files,
// OBJ scenes and their materials): the whole file into memory, refusing
// what is no regular file or too large, and cutting it into lines and words.
// A line that holds a control character or bytes that are no UTF-8 is junk.
//
//   auto text = ZELCamAnimationHostTextFile::Read(path, 4 << 20);
//   for (std::string_view line : ZELCamAnimationHostTextFile::SplitLines(text.GetValue())) ...

#include "ZELCamAnimationHostResult.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZELCamAnimationHostTextFile {
public:
  ZELCamAnimationHostTextFile() = delete;

  // The file's bytes. A problem (line 0) names what kept them from being
  // read: a missing file, a folder, a device, a file over `maxBytes`.
  [[nodiscard]] static ZELCamAnimationHostResult<std::string> Read(const std::string& path,
                                                                   std::size_t maxBytes);
  // `text` without the UTF-8 byte order mark it may start with.
  [[nodiscard]] static std::string_view WithoutByteOrderMark(std::string_view text);
  // Lines without their end ("\n" or "\r\n"); a UTF-8 byte order mark at the
  // start is left out. An empty text has no line.
  [[nodiscard]] static std::vector<std::string_view> SplitLines(std::string_view text);
  // The rest of `line` after the first `keyword` in it, without the comment
  // and the blanks around it: names may hold blanks and any bytes.
  [[nodiscard]] static std::string_view RestAfter(std::string_view line, std::string_view keyword);
  // The words of a line: runs of characters between blanks and tabs.
  [[nodiscard]] static std::vector<std::string_view> SplitWords(std::string_view line);
  // What makes `line` junk (a control character, a byte that is no UTF-8),
  // or nothing for a line of text.
  [[nodiscard]] static std::optional<std::string> FindJunk(std::string_view line);
  // The same for text taken as bytes (OBJ and material files, whose names
  // and comments may be in any 8-bit encoding): only control characters.
  [[nodiscard]] static std::optional<std::string> FindControlCharacter(std::string_view line);
  // Whether a byte is such a control character (a tab is not).
  [[nodiscard]] static bool IsControlCharacter(unsigned char byte) {
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  }
  // What tells `text` for UTF-16 (a byte order mark, or the zero bytes of
  // ASCII characters in pairs), or nothing.
  [[nodiscard]] static std::optional<std::string> DescribeUtf16(std::string_view text);
};

/*
 * Reads a whole file into a string and takes text apart for line-based parsers, with checks that
 * find bytes which are not text. The functions that return lines, words or the rest of a line
 * return views into the caller's text, so that text must outlive them. SplitLines drops a byte
 * order mark itself. FindJunk walks a line one UTF-8 sequence at a time, measuring each with
 * SequenceLength and passing single bytes to FindControlCharacter. Columns in the messages count
 * bytes from 1.
 */
#include "ZELCamAnimationHostTextFile.h"

#include "System/ZELFileIO.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <system_error>
#include <vector>

namespace {

std::string ByteName(unsigned char byte) {
  char text[8];
  (void)std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// The length of the UTF-8 sequence that starts at `i`, or 0 when it is none.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  unsigned int lowest = 0; // the smallest code point of that length: no overlong forms
  // C0 and C1 could start only overlong forms, and F5 and above would lie past U+10FFFF, so these
  // bytes start no sequence. Neither do the continuation bytes 80 to BF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) {
    return 0;
  }
  // The mask keeps the lead byte's own bits of the code point: five for length 2, four for length
  // 3, three for length 4. For E2 82 AC the code goes from 0x2 to 0x82 to 0x20AC.
  unsigned int code = lead & (0x7FU >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0U) != 0x80U) {
      return 0;
    }
    code = (code << 6U) | (next & 0x3FU);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // The lead byte alone does not exclude these: E0 80 80 decodes to 0, below 0x800; ED A0 80 gives
  // the surrogate 0xD800; F4 90 80 80 gives 0x110000.
  return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

// What kept a file from being opened or read, in the words a person acts on.
ZELCamAnimationHostProblem ProblemOfOpen(const std::error_code& error, std::size_t maxBytes) {
  if (error == std::errc::is_a_directory) {
    return {0, "is a folder, not a file"};
  }
  if (error == std::errc::invalid_argument) {
    return {0, "is no regular file"};
  }
  if (error == std::errc::file_too_large) {
    return {0, "is larger than " + std::to_string(maxBytes) + " bytes"};
  }
  if (error == std::errc::not_enough_memory) {
    return {0, "cannot be read: out of memory"};
  }
  return {0, "cannot be read: " + error.message()};
}

} // namespace

ZELCamAnimationHostResult<std::string> ZELCamAnimationHostTextFile::Read(const std::string& path,
                                                                         std::size_t maxBytes) {
  // The platform's open of a regular file: a FIFO does not hang the program,
  // and a link the person named is followed.
  ZELRegularFile file;
  // An error_code tests true when it holds an error, so the branch is the failure.
  if (const std::error_code opened =
          ZELOpenRegularFile(path.c_str(), maxBytes, file, ZELLinkPolicy::Follow)) {
    return ProblemOfOpen(opened, maxBytes);
  }
  std::vector<std::uint8_t> read;
  // A file can grow between being opened and being read, so the limit goes to the read as well.
  if (const std::error_code failed = ZELReadAll(file.Descriptor.Get(), maxBytes, read)) {
    return ProblemOfOpen(failed, maxBytes);
  }
  std::string bytes;
  try {
    // Both copies are held until the function returns, so reading takes about twice the file's
    // size for a while.
    bytes.assign(read.begin(), read.end());
  } catch (const std::bad_alloc&) {
    return ZELCamAnimationHostProblem{0, "cannot be read: out of memory"};
  }
  return bytes;
}

std::string_view ZELCamAnimationHostTextFile::WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
    text.remove_prefix(ByteOrderMark.size());
  }
  return text;
}

// For a line that holds the keyword, gives what follows it without the blanks at either end. The
// comment is cut off first: "Name  a b  # note" with the keyword "Name" gives "a b". Blanks inside
// the rest stay.
std::string_view ZELCamAnimationHostTextFile::RestAfter(std::string_view line,
                                                        std::string_view keyword) {
  std::string_view rest = line.substr(0, line.find('#'));
  rest.remove_prefix(std::min(rest.size(), rest.find(keyword) + keyword.size()));
  const std::size_t first = rest.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return rest.substr(first, rest.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string_view> ZELCamAnimationHostTextFile::SplitLines(std::string_view text) {
  text = WithoutByteOrderMark(text);
  std::vector<std::string_view> lines;
  // A final newline adds no empty line, because nothing is left after it, but empty lines in
  // between are kept: "a\n\nb\n" gives "a", "" and "b".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> ZELCamAnimationHostTextFile::SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", i);
    if (start == std::string_view::npos) {
      break;
    }
    const std::size_t end = line.find_first_of(" \t", start);
    // When the word runs to the end of the line, `end` is npos and the length is far too large;
    // substr cuts it to what is left.
    words.push_back(line.substr(start, end - start));
    i = end == std::string_view::npos ? line.size() : end;
  }
  return words;
}

std::optional<std::string>
ZELCamAnimationHostTextFile::FindControlCharacter(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (IsControlCharacter(byte)) {
      return "junk: the control character " + ByteName(byte) + " at column " +
             std::to_string(i + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::string> ZELCamAnimationHostTextFile::DescribeUtf16(std::string_view text) {
  const std::string_view start = text.substr(0, 2);
  const char* order = start == "\xFF\xFE"   ? "little-endian UTF-16 (byte order mark 0xFF 0xFE)"
                      : start == "\xFE\xFF" ? "big-endian UTF-16 (byte order mark 0xFE 0xFF)"
                                            : nullptr;
  // Without a mark: a printable ASCII character next to a zero byte.
  const auto printable = [](char c) { return c > 0x20 && c < 0x7F; };
  if (order == nullptr && start.size() == 2) {
    // UTF-16 stores an ASCII character as its code and a zero byte, so the zero's place tells the
    // order: 'A' is 00 41 in big-endian and 41 00 in little-endian.
    if (start[0] == '\0' && printable(start[1])) {
      order = "big-endian UTF-16";
    } else if (start[1] == '\0' && printable(start[0])) {
      order = "little-endian UTF-16";
    }
  }
  if (order == nullptr) {
    return std::nullopt;
  }
  return std::string("is ") + order +
         " text; it is read as UTF-8 or single bytes: save it as UTF-8";
}

std::optional<std::string> ZELCamAnimationHostTextFile::FindJunk(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x80) {
      // FindControlCharacter sees one byte here and would always report column 1, so its message
      // is dropped and rebuilt with the column in the whole line.
      if (auto control = FindControlCharacter(line.substr(i, 1))) {
        return "junk: the control character " + ByteName(byte) + " at column " +
               std::to_string(i + 1);
      }
      ++i;
      continue;
    }
    const std::size_t length = SequenceLength(line, i);
    if (length == 0) {
      // The byte named is the one the sequence starts with, even when a later byte breaks it.
      return "junk: the byte " + ByteName(byte) + " at column " + std::to_string(i + 1) +
             " is no UTF-8 text";
    }
    // Steps over the whole sequence, since its continuation bytes would be reported as junk if
    // they were looked at as starts.
    i += length;
  }
  return std::nullopt;
}

#pragma once
// Whole-file reading and writing for the image codecs of this framework; not
// exported. Both report failure as a negative status and never throw.

#include "System/ZELTypes.h"

#include <cstdint>
#include <vector>

// Replaces `bytes` with the file's contents: S_OK, E_POINTER for a null path,
// E_FAIL for a file that cannot be opened or read, E_OUTOFMEMORY.
[[nodiscard]] HRESULT ZELReadFileBytes(const char* path, std::vector<std::uint8_t>& bytes);
// Creates or replaces the file with `bytes`: S_OK, E_POINTER, or E_FAIL.
[[nodiscard]] HRESULT ZELWriteFileBytes(const char* path, const std::vector<std::uint8_t>& bytes);

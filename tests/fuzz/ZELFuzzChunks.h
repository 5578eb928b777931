#pragma once
// PNG and MNG inputs that a fuzzer can mutate usefully. Both formats guard
// every chunk with a CRC, and a PNG's pixels are deflated: a mutation almost
// always breaks the CRC, or the compressed stream, and the reader refuses
// the input at once. The image targets therefore take a first byte that
// says how to repair the rest before it is read:
//
//   0  as it is (the CRC and zlib checks themselves are fuzzed)
//   1  each chunk's CRC recomputed
//   2  each IDAT chunk's data deflated here, then each CRC recomputed (the
//      input holds the filtered scanlines in the clear)
//
// A signature of eight bytes comes first in both formats and is left alone;
// what follows is read as chunks as far as their lengths allow, and the rest
// is kept as it is.

#include <cstdint>
#include <string_view>
#include <vector>

enum class ZELFuzzChunkRepair : std::uint8_t { None = 0, Crcs = 1, CrcsAndDeflate = 2 };

class ZELFuzzBytes;

// The input's first byte as a repair (modulo 3), and the rest repaired.
[[nodiscard]] std::vector<std::uint8_t> ZELFuzzTakeRepairedChunks(ZELFuzzBytes& bytes);
// `bytes` (signature, then chunks) repaired as `repair` says.
[[nodiscard]] std::vector<std::uint8_t> ZELFuzzRepairChunks(std::string_view bytes,
                                                            ZELFuzzChunkRepair repair);

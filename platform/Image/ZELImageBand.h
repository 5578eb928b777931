#pragma once
// One band of a banded cache file (ZELImageBandTable): a run of rows whose
// deflate data inflates on its own. Not exported.

#include <cstdint>

struct ZELImageBand {
  std::uint32_t FirstRow = 0;
  std::uint32_t RowCount = 0;
  std::uint32_t Offset = 0; // of its deflate data in the zlib stream
  std::uint32_t Length = 0; // of its deflate data
};

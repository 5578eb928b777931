// A file of the persistent thumbnail folder holding any bytes (their chunks
// repaired as the first byte says, ZELFuzzChunks.h), read the way the image
// cache reads it after a restart: a whole image or a miss counted as a
// corrupted or refused file, never anything in between; read with a record,
// as the generator reads, an image of the record's size or a miss; either
// way the next write of the entry replaces the file with one that reads
// back whole.

#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaCacheRecord.h"
#include "Rba/ZELRbaImageStore.h"
#include "System/ZELRefPtr.h"
#include "System/ZELUnicodeString.h"
#include "ZELFuzzBytes.h"
#include "ZELFuzzCheck.h"
#include "ZELFuzzChunks.h"
#include "ZELFuzzFolder.h"
#include "ZELFuzzLeakCheck.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* Key = "1234567890";
// The question the generator would ask of the file.
const ZELRbaCacheRecord Asked("PRDMatrix=100010001000Focal=35", 3, 2);

const ZELFuzzFolder& Folder() {
  static const ZELFuzzFolder folder;
  return folder;
}

ZELRbaImageStore::Statistics ReadOnce(const std::string& folder, ZELRefPtr<ZELPixelImage>& image,
                                      const ZELRbaImageStore::Record& record = std::nullopt) {
  ZELRbaImageStore store(folder);
  image = ZELRefPtr<ZELPixelImage>::Adopt(
      store.Read(ZELUnicodeString(Key), ZELUnicodeString(ZELRbaImageStore::AnimationText), record));
  return store.GetStatistics();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = Folder().GetPath();
  const ZELUnicodeString key(Key);
  const ZELUnicodeString text(ZELRbaImageStore::AnimationText);
  ZELFuzzBytes bytes(data, size);
  const std::vector<std::uint8_t> file = ZELFuzzTakeRepairedChunks(bytes);
  Folder().WriteFile(std::string(Key) + ".animation.png",
                     std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  const ZELFuzzLeakCheck leaks;
  {
    // A new store, as after a restart: the file is decoded or counted corrupted.
    ZELRefPtr<ZELPixelImage> image;
    const ZELRbaImageStore::Statistics first = ReadOnce(folder, image);
    if (image) {
      ZEL_FUZZ_CHECK(!image->IsEmpty() && image->GetFormat() == ZELPixelImage_RGBA32);
      ZEL_FUZZ_CHECK(first.DiskHits == 1 && first.Misses == 0 && first.CorruptFiles == 0);
    } else {
      // Refused unread (a picture beyond the store's bounds) or corrupted.
      ZEL_FUZZ_CHECK(first.DiskHits == 0 && first.Misses == 1 &&
                     first.CorruptFiles + first.RefusedFiles == 1);
    }

    // The same file asked with a record: only a picture of its size.
    const ZELRbaImageStore::Statistics asked = ReadOnce(folder, image, Asked);
    if (image) {
      ZEL_FUZZ_CHECK(image->GetWidth() == Asked.GetWidth() &&
                     image->GetHeight() == Asked.GetHeight() && asked.DiskHits == 1);
    } else {
      ZEL_FUZZ_CHECK(asked.DiskHits == 0 && asked.Misses == 1);
    }

    // A write of the entry replaces the file, whatever it held.
    auto replacement =
        ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(3, 2, ZELPixelImage_RGBA32));
    ZEL_FUZZ_CHECK(replacement);
    const std::uint8_t colour[4] = {10, 20, 30, 255};
    replacement->Fill(colour);
    {
      ZELRbaImageStore store(folder);
      store.SetWriteMode(ZELRbaImageStore::WriteMode::InCallerThread);
      (void)store.Write(replacement.Get(), key, text, Asked);
      ZEL_FUZZ_CHECK(store.GetStatistics().DiskWrites == 1);
    }
    const ZELRbaImageStore::Statistics second = ReadOnce(folder, image);
    ZEL_FUZZ_CHECK(image && second.DiskHits == 1);
    ZEL_FUZZ_CHECK(image->GetWidth() == 3 && image->GetHeight() == 2);
    std::uint8_t pixel[4] = {};
    image->GetPixel(2, 1, pixel);
    ZEL_FUZZ_CHECK(pixel[0] == 10 && pixel[1] == 20 && pixel[2] == 30 && pixel[3] == 255);
    ZEL_FUZZ_CHECK(ReadOnce(folder, image, Asked).DiskHits == 1 && image);
  }
  leaks.Verify();
  return 0;
}

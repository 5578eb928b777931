// Cache files that answer only their own question: the record chunk on its
// own, then files planted under a key, each a hit only for the descriptor
// and the size it records, and memory entries kept apart the same way.

#include "Rba/ZELRbaCacheRecord.h"

#include "Rba/ZELRbaImageStore.h"
#include "ZELRbaTestSupport.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Store = ZELRbaImageStore;
using Record = ZELRbaCacheRecord;
using Bytes = std::vector<std::uint8_t>;
using ImageRef = ZELRefPtr<ZELPixelImage>;

constexpr const char* animation = ".animation";
constexpr const char* key = "4242";
// Two descriptors that the test lets share one key, as a 32-bit hash may.
constexpr const char* descriptor = "PRDStudio.hdrMatrix=100010001000Focal=35";
constexpr const char* colliding = "PRDStudio.hdrMatrix=100010001000Focal=50";
constexpr unsigned int width = 64;
constexpr unsigned int height = 36;

Bytes ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes CacheFileOf(const ZELPixelImage& image) {
  Bytes png;
  EXPECT_EQ(image.EncodeCachePNG(png), S_OK);
  return png;
}

std::span<const std::uint8_t, Record::TailBytes> TailOf(const Bytes& png) {
  return std::span<const std::uint8_t, Record::TailBytes>(
      png.data() + png.size() - Record::TailBytes, Record::TailBytes);
}

// True when libpng, as any viewer would, reads the whole picture.
bool LibpngReads(const Bytes& png, unsigned int expectedWidth, unsigned int expectedHeight) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return read && image.width == expectedWidth && image.height == expectedHeight;
}

TEST(ZELRbaCacheRecord, AFileWithItsRecordStaysAPngThatAnyReaderTakes) {
  ZELLiveObjectGuard guard;
  const auto image = MakeTestImage(width, height, 3);
  ASSERT_TRUE(image);
  Bytes png = CacheFileOf(*image);
  const Record record(descriptor, width, height);
  ASSERT_TRUE(record.AddTo(png));
  EXPECT_TRUE(Record::IsRecordTail(TailOf(png)));
  EXPECT_TRUE(record.MatchesTail(TailOf(png)));
  EXPECT_FALSE(Record(colliding, width, height).MatchesTail(TailOf(png)));
  EXPECT_FALSE(Record(descriptor, width, height + 1).MatchesTail(TailOf(png)));
  EXPECT_TRUE(LibpngReads(png, width, height));
  ImageRef decoded;
  ASSERT_GE(ZELPixelImage::DecodePNG(png.data(), png.size(), decoded.Out()), 0);
  EXPECT_TRUE(SamePixels(*decoded, *image));
  // A record whose CRC fails is none; bytes that do not end with IEND take none.
  png[png.size() - Record::TailBytes + 8 + 5] ^= 0x01U;
  EXPECT_FALSE(Record::IsRecordTail(TailOf(png)));
  EXPECT_FALSE(record.MatchesTail(TailOf(png)));
  Bytes cut(png.begin(), png.end() - 1);
  EXPECT_FALSE(record.AddTo(cut));
  EXPECT_EQ(cut.size(), png.size() - 1);
}

// The file the store wrote for `descriptor` at 64 x 36 is under the key;
// each row plants something there (or leaves it) and asks a question.
struct PlantRow {
  const char* Name;
  void (*Plant)(const std::string& path);
  Store::Record Asked;
  bool Hit;
};

void PrintTo(const PlantRow& row, std::ostream* stream) { *stream << row.Name; }

void LeaveIt(const std::string& /*path*/) {}

void PlantWithoutRecord(const std::string& path) {
  WriteBytes(path, CacheFileOf(*MakeTestImage(width, height, 4)));
}

void PlantRecordOverASmallerPicture(const std::string& path) {
  Bytes png = CacheFileOf(*MakeTestImage(width / 2, height / 2, 4));
  ASSERT_TRUE(Record(descriptor, width, height).AddTo(png));
  WriteBytes(path, png);
}

void DamageTheRecord(const std::string& path) {
  Bytes png = ReadBytes(path);
  ASSERT_TRUE(Record::IsRecordTail(TailOf(png)));
  png[png.size() - Record::TailBytes + 8 + 3] ^= 0x40U; // a digest byte; the CRC fails
  WriteBytes(path, png);
}

void PlantAHugePicture(const std::string& path) { ASSERT_TRUE(WriteBlackPNG(path, 8192, 4096)); }

void PlantAHugePictureWithItsRecord(const std::string& path) {
  ASSERT_TRUE(WriteBlackPNG(path, 8192, 4096));
  Bytes png = ReadBytes(path);
  ASSERT_TRUE(Record(descriptor, 8192, 4096).AddTo(png));
  WriteBytes(path, png);
}

class PlantedFiles : public testing::TestWithParam<PlantRow> {
protected:
  void SetUp() override { ASSERT_FALSE(Root.Get().empty()); }
  ZELLiveObjectGuard Guard;
  ZELRbaTemporaryFolder Root;
  const std::string Folder = Root / "cache";
};

TEST_P(PlantedFiles, AnswerOnlyTheirOwnQuestion) {
  const PlantRow& row = GetParam();
  const auto image = MakeTestImage(width, height, 5);
  ASSERT_TRUE(image);
  {
    Store writer(Folder);
    writer.SetWriteMode(Store::WriteMode::InCallerThread);
    ASSERT_EQ(writer.Write(image.Get(), key, animation, Record(descriptor, width, height)), S_OK);
    ASSERT_EQ(writer.GetStatistics().DiskWrites, 1U);
  }
  row.Plant(Folder + "/" + key + ".animation.png");
  Store reader(Folder);
  reader.SetWriteMode(Store::WriteMode::InCallerThread);
  const auto found = ImageRef::Adopt(reader.Read(key, animation, row.Asked));
  const Store::Statistics read = reader.GetStatistics();
  if (row.Hit) {
    ASSERT_TRUE(found);
    EXPECT_TRUE(SamePixels(*found, *image));
    EXPECT_EQ(read.DiskHits, 1U);
    return;
  }
  EXPECT_FALSE(found);
  EXPECT_EQ(read.Misses, 1U);
  EXPECT_EQ(read.MismatchedFiles, 1U) << "told from the header and the record, not decoded";
  EXPECT_EQ(read.CorruptFiles + read.RefusedFiles + read.DiskHits, 0U);
  // The render that follows the miss replaces the file, which then answers
  // the question asked.
  const auto answer = MakeTestImage(row.Asked->GetWidth(), row.Asked->GetHeight(), 6);
  ASSERT_EQ(reader.Write(answer.Get(), key, animation, row.Asked), S_OK);
  EXPECT_EQ(reader.GetStatistics().DiskWrites, 1U);
  Store later(Folder);
  const auto again = ImageRef::Adopt(later.Read(key, animation, row.Asked));
  ASSERT_TRUE(again);
  EXPECT_TRUE(SamePixels(*again, *answer));
}

INSTANTIATE_TEST_SUITE_P(
    ZELRbaCacheRecord, PlantedFiles,
    testing::Values(
        PlantRow{"SameDescriptorAndSizeIsAHit", LeaveIt, Record(descriptor, width, height), true},
        PlantRow{"ARecordlessReadTakesARecordedFile", LeaveIt, std::nullopt, true},
        PlantRow{"ForgedCollisionIsAMiss", LeaveIt, Record(colliding, width, height), false},
        PlantRow{"AnotherSizeIsAMiss", LeaveIt, Record(descriptor, 2 * width, 2 * height), false},
        PlantRow{"AFileWithoutARecordIsAMiss", PlantWithoutRecord,
                 Record(descriptor, width, height), false},
        PlantRow{"ARecordOverAPictureOfAnotherSizeIsAMiss", PlantRecordOverASmallerPicture,
                 Record(descriptor, width, height), false},
        PlantRow{"ADamagedRecordIsAMiss", DamageTheRecord, Record(descriptor, width, height),
                 false},
        PlantRow{"AHugePictureIsAMissUnread", PlantAHugePicture, Record(descriptor, width, height),
                 false},
        PlantRow{"AHugePictureWithItsOwnRecordIsAMissUnread", PlantAHugePictureWithItsRecord,
                 Record(descriptor, width, height), false}),
    [](const testing::TestParamInfo<PlantRow>& row) { return std::string(row.param.Name); });

// In memory an image answers the question it was stored with and no other,
// so that two descriptors of one key in one process never see each other's
// picture; a read without a record is a question of its own.
TEST(ZELRbaCacheRecord, MemoryEntriesAnswerOnlyTheirQuestion) {
  ZELLiveObjectGuard guard;
  Store store; // memory only
  const auto first = MakeTestImage(width, height, 7);
  const auto second = MakeTestImage(width, height, 8);
  ASSERT_TRUE(first && second);
  const Record firstRecord(descriptor, width, height);
  const Record secondRecord(colliding, width, height);
  ASSERT_EQ(store.Write(first.Get(), key, animation, firstRecord), S_OK);
  EXPECT_FALSE(ImageRef::Adopt(store.Read(key, animation, secondRecord)));
  EXPECT_FALSE(ImageRef::Adopt(store.Read(key, animation, Record(descriptor, width, 2 * height))));
  EXPECT_FALSE(ImageRef::Adopt(store.Read(key, animation)));
  ASSERT_EQ(store.Write(second.Get(), key, animation, secondRecord), S_OK);
  EXPECT_EQ(ImageRef::Adopt(store.Read(key, animation, firstRecord)).Get(), first.Get());
  EXPECT_EQ(ImageRef::Adopt(store.Read(key, animation, secondRecord)).Get(), second.Get());
  EXPECT_EQ(store.GetStatistics().Misses, 3U);
}

} // namespace

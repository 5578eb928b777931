// The cache records' digest against the standard's examples (FIPS 180-4:
// one block, two blocks, a million letters) and the lengths at which the
// padding moves into a block of its own.

#include "Rba/ZELRbaSha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Hex(const ZELRbaSha256::Digest& digest) {
  std::string hex;
  for (const std::uint8_t byte : digest) {
    char pair[3];
    (void)std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

TEST(ZELRbaSha256, DigestsAreThoseOfTheStandard) {
  const struct {
    const char* Name;
    std::string Text;
    const char* Digest;
  } rows[] = {
      {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"OneBlock", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"FiftyFiveBytesPadInTheirBlock", std::string(55, 'x'),
       "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {"FiftySixBytesPadIntoAnotherBlock", std::string(56, 'x'),
       "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {"AWholeBlock", std::string(64, 'x'),
       "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {"AMillionLetters", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Hex(ZELRbaSha256::Of(row.Text)), row.Digest) << row.Name;
  }
}

} // namespace

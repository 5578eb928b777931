// --cache-limit: the option read into bytes, and those bytes set, by the
// program itself, as the rendering setting that bounds the cache folder.

#include "ZELCamAnimationHostCacheFolder.h"
#include "ZELCamAnimationHostOptions.h"
#include "ZELCamAnimationHostProgram.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"

#include "Frm/ZELFrmProcessState.h"
#include "Rba/ZELRbaSettingManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Options = ZELCamAnimationHostOptions;

// A temporary file standing in for the terminal, read back as text.
class Captured {
public:
  // The deleter closes the stream, and closing a tmpfile also removes it from the disk.
  Captured() : File(std::tmpfile(), &std::fclose) {}
  [[nodiscard]] std::FILE* Get() const { return File.get(); }
  [[nodiscard]] std::string Text() const {
    // Going back to the start is needed to read what was written, and C requires a repositioning
    // between writing and reading the same stream.
    std::rewind(File.get());
    std::string text;
    // The character stays an int until it is compared, so a byte of 255 is not taken for EOF.
    for (int c = std::fgetc(File.get()); c != EOF; c = std::fgetc(File.get())) {
      text += static_cast<char>(c);
    }
    return text;
  }

private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> File;
};

struct Parsed {
  // Empty when parsing lets the run go on; otherwise the status the program is to end with.
  std::optional<int> Status;
  Options Read;
  std::string Err;
};

Parsed Parse(const std::vector<std::string>& arguments) {
  // The program's name takes the place of argv[0]. The other pointers lead into the caller's
  // strings, which outlive the call.
  std::vector<const char*> argv = {Options::ProgramName};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  const Captured out;
  const Captured err;
  Parsed parsed;
  parsed.Status =
      Options::Parse(static_cast<int>(argv.size()), argv.data(), parsed.Read, out.Get(), err.Get());
  parsed.Err = err.Text();
  return parsed;
}

// The setting's value, or nothing while it is unknown.
std::optional<std::string> LimitSetting() {
  ZELString value;
  if (ZELRbaSettingManager::GetManager()->GetSettingValue(
          ZELString(ZELRbaSettingManager::ThumbnailCacheBytes.Name), value) < 0) {
    return std::nullopt;
  }
  // Copied into a std::string because the pointer belongs to the local value.
  return std::string(value.CastToCharPtr());
}

struct OptionRow {
  const char* Name;
  std::vector<std::string> Arguments;
  // Empty means the option was not given, which differs from 0, the explicit wish for no bound.
  std::optional<std::uint64_t> Bytes; // when Problem is null
  const char* Problem;
};

class CacheLimitOption : public testing::TestWithParam<OptionRow> {};

TEST_P(CacheLimitOption, IsReadInBytesOrEndsTheRunWithStatus2) {
  const OptionRow& row = GetParam();
  const Parsed parsed = Parse(row.Arguments);
  // A refused option is judged by status and message alone; the options read so far are not looked
  // at.
  if (row.Problem != nullptr) {
    EXPECT_EQ(parsed.Status, Options::StatusBadInput);
    EXPECT_TRUE(Holds(parsed.Err, row.Problem)) << parsed.Err;
    return;
  }
  EXPECT_EQ(parsed.Status, std::nullopt) << parsed.Err;
  EXPECT_EQ(parsed.Read.CacheLimit, row.Bytes);
}

// 512M is 512 * 1048576 = 536870912. The number out of range is 2^63, one more than a signed
// 64-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostCacheLimit, CacheLimitOption,
    testing::Values(OptionRow{"NotGiven", {}, std::nullopt, nullptr},
                    OptionRow{"Mebibytes", {"--cache-limit", "512M"}, 536870912ULL, nullptr},
                    OptionRow{"NoBound", {"--cache-limit", "0"}, 0, nullptr},
                    OptionRow{"Fraction",
                              {"--cache-limit", "1.5G"},
                              std::nullopt,
                              "--cache-limit: '1.5G' is not a byte count"},
                    OptionRow{"OverTheLargest",
                              {"--cache-limit", "9223372036854775808"},
                              std::nullopt,
                              "--cache-limit: '9223372036854775808' is out of range"},
                    OptionRow{"Empty",
                              {"--cache-limit", ""},
                              std::nullopt,
                              "--cache-limit: a byte count is missing"},
                    OptionRow{"WithoutItsValue", {"--cache-limit"}, std::nullopt, "--cache-limit"}),
    ZELHostRowName());

// The program run in this process, memory only, at a small size.
class CacheLimitRun : public testing::Test {
protected:
  // The program runs inside the test's own process, so what it leaves there is reset before the
  // next test starts.
  void TearDown() override { ZELFrmProcessState::Reset(); }

  // Taken by value because the common arguments are appended to the test's own.
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--cache-folder", "", "--size", "64x36", "--no-session",
                                       "--quiet", "--output", Folder / "strip.png"});
    const Parsed parsed = Parse(arguments);
    EXPECT_EQ(parsed.Status, std::nullopt) << parsed.Err;
    const Captured out;
    const Captured err;
    const int status = ZELCamAnimationHostProgram(parsed.Read, out.Get(), err.Get()).Run();
    // Even a run with the right status fails the test if it printed a warning.
    EXPECT_EQ(err.Text(), "");
    return status;
  }

  ZELHostTestFolder Folder;
};

TEST_F(CacheLimitRun, SetsTheFolderBoundInDecimalBytes) {
  // Fatal, since the setting says nothing about the option unless the run succeeded. 3M is 3 *
  // 1048576 = 3145728, stored as plain digits without the suffix.
  ASSERT_EQ(Run({"--cache-limit", "3M"}), Options::StatusWritten);
  EXPECT_EQ(LimitSetting(), "3145728");
}

TEST_F(CacheLimitRun, ZeroSetsNoBound) {
  ASSERT_EQ(Run({"--cache-limit", "0"}), Options::StatusWritten);
  EXPECT_EQ(LimitSetting(), "0");
}

TEST_F(CacheLimitRun, WithoutTheOptionTheSettingKeepsItsDefault) {
  // Read before the run and compared after it, so the test names no default value and also holds
  // while the setting is unknown both times.
  const std::optional<std::string> before = LimitSetting();
  ASSERT_EQ(Run({}), Options::StatusWritten);
  EXPECT_EQ(LimitSetting(), before);
}

} // namespace

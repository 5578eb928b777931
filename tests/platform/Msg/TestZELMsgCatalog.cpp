/*
 * Checks message lookup from catalog files on disk: finding the file in the resource folder,
 * parsing it, caching the result, replacing placeholders and falling back to the default text. The
 * first test reads the catalogs of the build, while the others write their own under a temporary
 * root that the fixture makes the resource folder. The resource folder, the cache with its
 * diagnostics and the echo setting are shared by the whole process, so a test that counts reports
 * depends on a cleared cache. A file's problems are recorded when it is loaded, and later lookups
 * answered from the cache add none.
 */
#include "Msg/ZELMsgCatalog.h"

#include "System/ZELResourceLocator.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// Failures show the text, not its bytes.
inline void PrintTo(const ZELUnicodeString& text, std::ostream* stream) {
  *stream << '"' << text.View() << '"';
}

namespace {

// Looks a message up without parameters, so a text with placeholders comes back as it was written,
// for example "Hello /P1".
ZELUnicodeString Lookup(const ZELString& catalog, const ZELString& key,
                        const ZELUnicodeString& defaultText) {
  return ZELMsgCatalog::BuildMessage(catalog, key, nullptr, 0, defaultText, nullptr);
}

// Every message the keyframe thumbnail widget looks up.
struct WidgetMessage {
  const char* Catalog;
  const char* Key;
};

constexpr WidgetMessage WidgetMessages[] = {
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Main.Tooltip"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Main.Tooltip.Long"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Update.Tooltip"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Update.Tooltip.Long"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Delete.Tooltip"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Delete.Tooltip.Long"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Swap.Right.Tooltip"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Swap.Right.Tooltip.Long"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Swap.Left.Tooltip"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Swap.Left.Tooltip.Long"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Add.Right.Tooltip"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Add.Right.Tooltip.Long"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Add.Left.Tooltip"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.Add.Left.Tooltip.Long"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.AddView.Tooltip"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.AddView.Tooltip.Long"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.SetView.Tooltip"},
    {"ZELCamAnimationPlayerDlg", "Thumbnail.SetView.Tooltip.Long"},
    {"ZELCamAnimationEditorDlg", "Thumbnail.WaitingRefresh.Title"},
    {"ZELCamAnimationEditorDlg", "Thumbnail.WaitingRefreshTranslate.Title"},
};

// The shipped catalogs, read from the build's resource folder.
TEST(ZELMsgCatalogShipped, EveryWidgetMessageHasItsOwnText) {
  ZELLiveObjectGuard guard;
  // Clearing drops the diagnostics along with the loaded catalogs, so the reports read at the end
  // belong to the loads made here.
  ZELMsgCatalog::ClearCache();
  std::set<std::string, std::less<>> texts;
  for (const WidgetMessage& message : WidgetMessages) {
    SCOPED_TRACE(std::string(message.Catalog) + " " + message.Key);
    const ZELUnicodeString text = Lookup(message.Catalog, message.Key, "<default>");
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_FALSE(text == "<default>");
    // The same lookup with another default must give the same text, which shows that the text
    // comes from the catalog and not from the argument.
    EXPECT_EQ(Lookup(message.Catalog, message.Key, ZELUnicodeString()), text);
    texts.emplace(text.View());
  }
  // No two messages share a text: each short and long tooltip says its own thing.
  EXPECT_EQ(texts.size(), std::size(WidgetMessages));
  // Both catalogs parse cleanly.
  for (const ZELMsgDiagnostic& diagnostic : ZELMsgCatalog::GetDiagnostics()) {
    // This failure is not fatal, so one run lists all the reported lines.
    ADD_FAILURE() << diagnostic.File << ":" << diagnostic.Line << ": " << diagnostic.Message;
  }
  ZELMsgCatalog::ClearCache();
}

// A private resource folder for one test, with catalogs written into it;
// the resource folder, the cache and the echo setting are put back after.
class ZELMsgCatalogFolder : public testing::Test {
protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders.
    Root = std::filesystem::temp_directory_path() /
           ("ZELMsgCatalog_" + std::to_string(::getpid()) + "_" + info->name());
    // An earlier process with the same id may have left files behind, and a leftover catalog could
    // answer a lookup that is meant to fail.
    std::filesystem::remove_all(Root);
    std::filesystem::create_directories(Root / "res");
    ZELResourceLocator::SetResourceDirectory((Root / "res").string());
    ZELMsgCatalog::ClearCache();
  }

  void TearDown() override {
    ZELMsgCatalog::SetDiagnosticEcho(ZELMsgCatalog::DiagnosticEcho::Off);
    ZELMsgCatalog::ClearCache();
    ZELResourceLocator::SetResourceDirectory("");
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::filesystem::remove_all(Root, ignored);
  }

  // Writes `content` to `relative` under the root (so "res/X.msgcat" is in the folder).
  std::string Write(const std::filesystem::path& relative, std::string_view content) const {
    const std::filesystem::path path = Root / relative;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes as given, which matters for the tests with CR LF line ends, NUL
    // bytes and exact file sizes.
    std::ofstream stream(path, std::ios::binary);
    stream.write(content.data(), static_cast<std::streamsize>(content.size()));
    // The stream is closed as the function returns, so the caller can look the catalog up at once.
    // The returned path has the form in which diagnostics name the file.
    return path.string();
  }

  // The resource folder is "res" below this root, which leaves room for files beside it, such as
  // "outside.msgcat" and the second folder "other".
  std::filesystem::path Root;
  ZELLiveObjectGuard Guard;
};

// Loading a catalog whose text cannot be had for lack of memory gives the
// default text, says so, and caches nothing: the next lookup loads it.
TEST_F(ZELMsgCatalogFolder, LoadThatRunsOutOfMemoryGivesTheDefaultAndLoadsAtTheNextLookup) {
  Write("res/Known.msgcat", "Greeting = \"Hello /P1\";\n");
  const ZELUnicodeString name("you");
  ZELUnicodeString text;
  // The cache is cleared before each run because a catalog loaded by an earlier run would answer
  // from memory and leave no allocation to fail. The check handles both outcomes: a failed step
  // must give the fallback and one diagnostic, any other step the text with its parameter and
  // none.
  const std::uint64_t points =
      ZELAllocationSweep("ZELMsgCatalog load")
          .Prepare([] { ZELMsgCatalog::ClearCache(); })
          .Run([&] {
            text = ZELMsgCatalog::BuildMessage("Known", "Greeting", &name, 1, "fallback", nullptr);
          })
          .Check([&](const ZELAllocationStep& step) {
            EXPECT_EQ(text, step.Failed ? "fallback" : "Hello you");
            EXPECT_EQ(ZELMsgCatalog::GetDiagnostics().size(), step.Failed ? 1U : 0U);
            // This lookup follows the failed run without clearing the cache, so it passes only if
            // the failure was not remembered. It gives no parameters, hence the placeholder stays.
            EXPECT_EQ(Lookup("Known", "Greeting", "fallback"), "Hello /P1");
          })
          .Sweep();
  EXPECT_EQ(points, 1U); // the file's text
}

TEST_F(ZELMsgCatalogFolder, MissingCatalogOrKeyGivesTheDefault) {
  Write("res/Known.msgcat", "Greeting = \"Hello\";\nGreeting.Long = \"Hello there\";\n");
  ASSERT_EQ(Lookup("Known", "Greeting", "d"), "Hello"); // the folder is the one read

  struct Row {
    const char* Name;
    const char* Catalog;
    const char* Key;
  };
  const Row rows[] = {
      {"missing catalog", "Unknown", "Greeting"},
      {"missing key", "Known", "Farewell"},
      {"prefix of a key", "Known", "Greet"},
      {"key in another case", "Known", "greeting"},
      {"empty key", "Known", ""},
      {"catalog name in another case", "known", "Greeting"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Lookup(row.Catalog, row.Key, "fallback \xC3\xA9"), "fallback \xC3\xA9");
    EXPECT_EQ(Lookup(row.Catalog, row.Key, ZELUnicodeString()), "");
  }

  // Each missing file is reported once however often it is asked for.
  const std::vector<ZELMsgDiagnostic> diagnostics = ZELMsgCatalog::GetDiagnostics();
  // The six rows make twelve lookups, but just "Unknown" and "known" name files that do not exist.
  // A key missing from a loaded catalog is not reported.
  ASSERT_EQ(diagnostics.size(), 2U);
  EXPECT_EQ(diagnostics[0].File, (Root / "res" / "Unknown.msgcat").string());
  EXPECT_EQ(diagnostics[0].Line, 0);
  EXPECT_EQ(diagnostics[1].File, (Root / "res" / "known.msgcat").string());
}

TEST_F(ZELMsgCatalogFolder, HostileCatalogNamesAreRefusedBeforeAnyFileIsRead) {
  // Each refused name has a file that would answer if the name reached it.
  const std::string entry = "K = \"reached\";\n";
  // This file lies beside "res", where the name "../outside" would lead.
  Write("outside.msgcat", entry);
  Write("res/a/b.msgcat", entry);
  // The extension is appended to the name, so the catalog name "x.msgcat" would open this file. In
  // the same way the empty name leads to ".msgcat" and "." to "..msgcat".
  Write("res/x.msgcat.msgcat", entry);
  Write("res/.msgcat", entry);
  Write("res/..msgcat", entry);
  Write("res/Fine .msgcat", entry);
  Write("res/Fine.msgcat", entry);
  const std::string longName(ZELMsgCatalog::MaxCatalogNameBytes + 1, 'N');
  Write("res/" + longName + ".msgcat", entry);
  ASSERT_EQ(Lookup("Fine", "K", "d"), "reached"); // a plain name gets through

  // The explicit length 6 takes in the NUL and the x after it. If the name were cut at the NUL it
  // would become "Fine", whose file exists and would answer.
  const ZELString refused[] = {
      "../outside",
      "a/b",
      "a\\b",
      "",
      ".",
      "..",
      "x.msgcat",
      "Fine ",
      "Fine-",
      "F\xC3\xA9",
      ZELString("Fine\0x", 6),
      longName.c_str(),
  };
  for (const ZELString& name : refused) {
    SCOPED_TRACE("catalog \"" + std::string(name.View()) + "\"");
    EXPECT_FALSE(ZELMsgCatalog::IsCatalogName(name));
    EXPECT_EQ(Lookup(name, "K", "default"), "default");
  }
  // Nothing was opened: not even a "not found" for the refused names.
  EXPECT_TRUE(ZELMsgCatalog::GetDiagnostics().empty());
  // A name of exactly the maximum length is still accepted, so the limit is inclusive; the refused
  // one is a single byte longer.
  EXPECT_TRUE(
      ZELMsgCatalog::IsCatalogName(std::string(ZELMsgCatalog::MaxCatalogNameBytes, 'N').c_str()));
}

TEST_F(ZELMsgCatalogFolder, MalformedLinesAreReportedWithTheirLineAndTheRestLoads) {
  const std::string path =
      Write("res/Broken.msgcat", "// line 1: comment\n"
                                 "Good.First = \"one\";\n"
                                 "No.Equals \"two\";\n"
                                 "Unterminated = \"three;\n"
                                 "\n"
                                 "No.Semicolon = \"four\"\n"
                                 "= \"five\";\n"
                                 "Good.First = \"duplicate\";\n"
                                 "Bad.Escape = \"\\q\";\n"
                                 "Good.Second = \"with \\\"quotes\\\"\\nand a \\\\ too\";\r\n"
                                 "Trailing = \"x\"; y\n"
                                 "Good.Last = \"no newline after me\";");

  struct Loaded {
    const char* Key;
    const char* Text;
  };
  const Loaded loaded[] = {
      {"Good.First", "one"},
      {"Good.Second", "with \"quotes\"\nand a \\ too"},
      {"Good.Last", "no newline after me"},
  };
  for (const Loaded& row : loaded) {
    SCOPED_TRACE(row.Key);
    EXPECT_EQ(Lookup("Broken", row.Key, "default"), row.Text);
  }
  for (const char* key : {"No.Equals", "Unterminated", "No.Semicolon", "Bad.Escape", "Trailing"}) {
    EXPECT_EQ(Lookup("Broken", key, "default"), "default") << key;
  }

  // Each bad line once, in file order, with the words that say what is wrong.
  struct Reported {
    int Line;
    const char* Says;
  };
  // The second value is a fragment to be found in the message, so the rest of the wording may
  // change without breaking the test.
  const Reported expected[] = {
      {3, "'='"},       {4, "unterminated"}, {6, "';'"},        {7, "empty key"},
      {8, "duplicate"}, {9, "escape"},       {11, "after ';'"},
  };
  const std::vector<ZELMsgDiagnostic> diagnostics = ZELMsgCatalog::GetDiagnostics();
  // A wrong count has to stop the test here, because the loop uses the index of each diagnostic to
  // read the expected array.
  ASSERT_EQ(diagnostics.size(), std::size(expected));
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    SCOPED_TRACE(diagnostics[i].Message);
    EXPECT_EQ(diagnostics[i].File, path);
    EXPECT_EQ(diagnostics[i].Line, expected[i].Line);
    EXPECT_NE(diagnostics[i].Message.find(expected[i].Says), std::string::npos);
  }
}

TEST_F(ZELMsgCatalogFolder, ParametersReplaceTheirPlaceholders) {
  Write("res/Params.msgcat", "Frame = \"Frame /P1 of /P2\";\n"
                             "Twice = \"/P1-/P1\";\n"
                             "Gap = \"/P3 and /P1\";\n"
                             "Ten = \"/P10|/P1|/P1x\";\n"
                             "Huge = \"/P99999999999999999999 /P\";\n"
                             "Zero = \"/P0/P1\";\n");
  const ZELUnicodeString two[] = {"7", "\xC3\xA9t\xC3\xA9"};
  const ZELUnicodeString ten[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  const ZELUnicodeString placeholder[] = {"/P2", "X"};

  struct Row {
    const char* Key;
    const ZELUnicodeString* Parameters;
    int Count;
    const char* Expected;
  };
  // A placeholder takes the whole run of digits after /P. With ten parameters "/P10|/P1|/P1x"
  // gives "j|a|ax"; with two, /P10 stays and is not read as /P1 followed by a 0. The number in
  // Huge has twenty digits and does not fit in 64 bits, so it must count as out of range and not
  // wrap round to a valid index. In Zero, "/P0" stays and "/P1" becomes 7, which gives "/P07". A
  // count of zero or less, or a null array, replaces nothing.
  const Row rows[] = {
      {"Frame", two, 2, "Frame 7 of \xC3\xA9t\xC3\xA9"},
      {"Twice", two, 2, "7-7"},
      {"Gap", two, 2, "/P3 and 7"}, // no third parameter: left as written
      {"Ten", ten, 10, "j|a|ax"},   // the longest run of digits counts
      {"Ten", ten, 2, "/P10|a|ax"}, // /P10 out of range with two
      {"Huge", two, 2, "/P99999999999999999999 /P"},
      {"Zero", two, 2, "/P07"},                    // parameters count from 1
      {"Frame", placeholder, 2, "Frame /P2 of X"}, // substituted text is not read again
      {"Frame", two, 0, "Frame /P1 of /P2"},
      {"Frame", two, -3, "Frame /P1 of /P2"},
      {"Frame", nullptr, 2, "Frame /P1 of /P2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.Key) + " with " + std::to_string(row.Count));
    EXPECT_EQ(
        ZELMsgCatalog::BuildMessage("Params", row.Key, row.Parameters, row.Count, "d", nullptr),
        row.Expected);
  }
  // The default text comes back as given, parameters or not.
  EXPECT_EQ(ZELMsgCatalog::BuildMessage("Params", "Missing", two, 2, "/P1 default", nullptr),
            "/P1 default");
}

TEST_F(ZELMsgCatalogFolder, CatalogIsReadOnceUntilTheCacheIsCleared) {
  Write("res/Cached.msgcat", "K = \"before\";\n");
  EXPECT_EQ(Lookup("Cached", "K", "d"), "before");
  Write("res/Cached.msgcat", "K = \"after\";\n");
  // The changed file goes unnoticed, as the cached catalog is not compared with the disk.
  EXPECT_EQ(Lookup("Cached", "K", "d"), "before");
  ZELMsgCatalog::ClearCache();
  EXPECT_EQ(Lookup("Cached", "K", "d"), "after");

  // Another resource folder has its own files, without clearing anything.
  Write("other/Cached.msgcat", "K = \"other folder\";\n");
  // What was cached for the first folder must not answer for the second, although the catalog name
  // is the same.
  ZELResourceLocator::SetResourceDirectory((Root / "other").string());
  EXPECT_EQ(Lookup("Cached", "K", "d"), "other folder");
}

TEST_F(ZELMsgCatalogFolder, UnreadableFilesGiveTheDefaultAndOneReport) {
  // A directory bears the name of the catalog file here, so the path exists but has no text to
  // read.
  std::filesystem::create_directories(Root / "res" / "Folder.msgcat");
  // Three lines: a byte that is not UTF-8, a control character, NUL bytes.
  constexpr char binary[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xFF\xFE";
  // Passing the size keeps the embedded NUL bytes, and the 1 taken off is the terminator of the
  // literal. Converting the array without a size would stop at the first NUL and lose the third
  // bad line.
  Write("res/Binary.msgcat", std::string(binary, sizeof binary - 1));
  // The entry line takes 9 bytes, so the file exceeds the limit by 9. Its first line is valid, yet
  // the default is expected: an oversized file is refused whole, not loaded up to the limit.
  Write("res/Large.msgcat", "K = \"v\";\n" + std::string(ZELMsgCatalog::MaxFileBytes, '\n'));
  Write("res/Empty.msgcat", "");

  struct Row {
    const char* Catalog;
    std::size_t Reports;
  };
  const Row rows[] = {{"Folder", 1}, {"Binary", 3}, {"Large", 1}, {"Empty", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Catalog);
    // Reports would otherwise add up from row to row, and the counts in the table are per file.
    ZELMsgCatalog::ClearCache();
    EXPECT_EQ(Lookup(row.Catalog, "K", "default"), "default");
    // The second lookup must not add a report, so a failed load has to be remembered too.
    EXPECT_EQ(Lookup(row.Catalog, "K", "default"), "default");
    EXPECT_EQ(ZELMsgCatalog::GetDiagnostics().size(), row.Reports);
  }
}

TEST_F(ZELMsgCatalogFolder, EchoPrintsEachDiagnosticOnceOnlyWhenAsked) {
  const std::string path = Write("res/Noisy.msgcat", "A = \"a\";\nbad line\n");

  testing::internal::CaptureStderr();
  EXPECT_EQ(Lookup("Noisy", "A", "d"), "a");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The bad line is recorded even though nothing was printed, so the echo setting affects the
  // output alone.
  ASSERT_EQ(ZELMsgCatalog::GetDiagnostics().size(), 1U);

  // Diagnostics are printed while a file is loaded, so the catalog has to be dropped for the echo
  // to have anything to print.
  ZELMsgCatalog::ClearCache();
  ZELMsgCatalog::SetDiagnosticEcho(ZELMsgCatalog::DiagnosticEcho::Stderr);
  EXPECT_EQ(ZELMsgCatalog::GetDiagnosticEcho(), ZELMsgCatalog::DiagnosticEcho::Stderr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Lookup("Noisy", "A", "d"), "a");
  // This lookup is answered from the cache and misses its key; neither may add to the captured
  // output.
  EXPECT_EQ(Lookup("Noisy", "B", "d"), "d");
  const std::string printed = testing::internal::GetCapturedStderr();
  const ZELMsgDiagnostic diagnostic = ZELMsgCatalog::GetDiagnostics().at(0);
  // The whole output is compared, so a second printing of the same diagnostic would fail here. The
  // bad line is the second of the file.
  EXPECT_EQ(printed, path + ":2: " + diagnostic.Message + "\n");
}

} // namespace

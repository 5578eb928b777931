/*
 * Makes a uniquely named directory, writes files into it and deletes the tree on destruction;
 * failing to create or write aborts, failing to delete is ignored.
 */
#include "ZELFuzzFolder.h"

#include "ZELFuzzCheck.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

ZELFuzzFolder::ZELFuzzFolder() {
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  ZEL_FUZZ_CHECK(!error);
  std::string pattern = (temporary / "zel-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer with a terminating null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  ZEL_FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
  Path = name.data();
}

ZELFuzzFolder::~ZELFuzzFolder() {
  std::error_code error;
  std::filesystem::remove_all(Path, error);
}

void ZELFuzzFolder::WriteFile(const std::string& name, std::string_view bytes) const {
  const std::string path = Path + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ZEL_FUZZ_CHECK(file != nullptr);
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is evaluated first, so the file is closed even after a short write, and errors that
  // surface only on flushing count too.
  ZEL_FUZZ_CHECK(std::fclose(file) == 0 && written);
}

/*
 * Makes a uniquely named folder, resolves and writes files under it, and deletes the tree on
 * destruction.
 */
#include "ZELHostTestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

ZELHostTestFolder::ZELHostTestFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zel-host-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("no temporary folder");
  }
  Path = pattern;
}

ZELHostTestFolder::~ZELHostTestFolder() {
  std::error_code error;
  // Folders a test made read-only must be writable again to be emptied.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Path, error)) {
    // Links are skipped because permissions would follow them and change a folder outside this
    // one.
    if (entry.is_directory(error) && !entry.is_symlink(error)) {
      // Adds to the existing bits, 0555 becoming 0755, before the iterator descends into the
      // folder.
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }
  std::filesystem::remove_all(Path, error);
}

std::string ZELHostTestFolder::operator/(std::string_view name) const {
  return (Path / name).string();
}

std::string ZELHostTestFolder::Write(std::string_view name, std::string_view bytes) const {
  const std::string path = *this / name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

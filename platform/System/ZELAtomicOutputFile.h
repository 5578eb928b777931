#pragma once
// A file that appears whole or not at all. The bytes go to a temporary file
// beside the path (same folder, so the rename stays on one file system),
// named "." + the file's name + "." + six random characters; Commit flushes
// it to the disk and renames it over the path, which replaces whatever
// stood there (a symbolic link included, never followed). Until then a
// reader of the path sees the old file or none. The destructor removes the
// temporary unless Commit renamed it, so a failed or abandoned write leaves
// nothing behind (a killed process leaves the temporary: IsTemporaryName
// lets a folder's owner recognise and sweep those).
//
//   ZELAtomicOutputFile file("strip.png");
//   if (auto error = file.Write(bytes)) ...
//   if (auto error = file.Commit()) ...

#include "System/ZELFileDescriptor.h"
#include "System/ZELPlatformExport.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

class ZEL_PLATFORM_EXPORT ZELAtomicOutputFile {
public:
  enum class Permissions {
    Usual,     // 0666 less the umask, as a file made with open(2)
    OwnerOnly, // 0600
  };
  enum class Sync { On, Off }; // On: fsync before the rename

  explicit ZELAtomicOutputFile(std::string path, Permissions permissions = Permissions::Usual);
  ZELAtomicOutputFile(const ZELAtomicOutputFile&) = delete;
  ZELAtomicOutputFile& operator=(const ZELAtomicOutputFile&) = delete;
  ~ZELAtomicOutputFile() { Discard(); }

  // Makes the temporary file, dropping an earlier one. EISDIR when the path
  // names a folder or ends in a separator.
  [[nodiscard]] std::error_code Open();
  // Appends `bytes` to the temporary, opening it first when there is none.
  // A failure discards the temporary.
  [[nodiscard]] std::error_code Write(std::span<const std::uint8_t> bytes);
  // Flushes (Sync::On), closes and renames the temporary over the path.
  // A failed write or flush discards the temporary; a failed rename keeps it,
  // closed, so that the caller may clear the path and commit again.
  [[nodiscard]] std::error_code Commit(Sync sync = Sync::On);
  // Closes and removes the temporary, if any.
  void Discard();

  [[nodiscard]] const std::string& GetPath() const { return Path; }
  [[nodiscard]] const std::string& GetTemporaryPath() const { return TemporaryPath; } // empty: none
  [[nodiscard]] int GetDescriptor() const { return Descriptor.Get(); } // -1 when closed

  // True for a name that Open could have made for a file named `fileName`.
  [[nodiscard]] static bool IsTemporaryNameFor(std::string_view name, std::string_view fileName);
  // True for a name that Open could have made for any file.
  [[nodiscard]] static bool IsTemporaryName(std::string_view name);

private:
  std::string Path;
  Permissions Mode;
  std::string TemporaryPath;
  ZELFileDescriptor Descriptor;
};

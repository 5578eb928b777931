#pragma once
// A folder of its own for one test, in the system's temporary folder,
// removed with everything in it when the object goes.
//
//   ZELHostTestFolder folder;
//   folder.Write("bad.keyframes", "Frame=0 Focal=3abc\n");

#include <filesystem>
#include <string>
#include <string_view>

class ZELHostTestFolder {
public:
  ZELHostTestFolder();
  ZELHostTestFolder(const ZELHostTestFolder&) = delete;
  ZELHostTestFolder& operator=(const ZELHostTestFolder&) = delete;
  ~ZELHostTestFolder();

  [[nodiscard]] const std::filesystem::path& GetPath() const { return Path; }
  // The path of `name` inside the folder.
  [[nodiscard]] std::string operator/(std::string_view name) const;
  // Writes `bytes` to `name` in the folder (making the folders it names)
  // and gives its path.
  std::string Write(std::string_view name, std::string_view bytes) const;

private:
  std::filesystem::path Path;
};

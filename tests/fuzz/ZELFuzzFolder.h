#pragma once
// A folder of a fuzz target's own in the system's temporary folder, for the
// files it hands to the code under test; removed with everything in it when
// the object goes (a target keeps one for the whole run).
//
//   static ZELFuzzFolder folder;
//   folder.WriteFile("input.png", bytes);

#include <filesystem>
#include <string>
#include <string_view>

class ZELFuzzFolder {
public:
  ZELFuzzFolder();
  ZELFuzzFolder(const ZELFuzzFolder&) = delete;
  ZELFuzzFolder& operator=(const ZELFuzzFolder&) = delete;
  ~ZELFuzzFolder();

  [[nodiscard]] const std::string& GetPath() const { return Path; }
  // Creates or replaces the file `name` in the folder; aborts when it cannot.
  void WriteFile(const std::string& name, std::string_view bytes) const;

private:
  std::string Path;
};

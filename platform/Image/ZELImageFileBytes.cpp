#include "Image/ZELImageFileBytes.h"

#include <cstdio>
#include <new>

namespace {

// Closes the file when the reader or writer leaves, whatever the path.
struct FileCloser {
  std::FILE* File;
  explicit FileCloser(std::FILE* file) : File(file) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() {
    if (File != nullptr) {
      std::fclose(File);
    }
  }
};

} // namespace

HRESULT ZELReadFileBytes(const char* path, std::vector<std::uint8_t>& bytes) {
  if (path == nullptr) {
    return E_POINTER;
  }
  bytes.clear();
  FileCloser file(std::fopen(path, "rb"));
  if (file.File == nullptr) {
    return E_FAIL;
  }
  try {
    // The file is read in blocks rather than sized first, so that pipes and
    // files that change under us are read as they are.
    std::uint8_t block[16384];
    for (;;) {
      const std::size_t got = std::fread(block, 1, sizeof block, file.File);
      bytes.insert(bytes.end(), block, block + got);
      if (got < sizeof block) {
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return E_OUTOFMEMORY;
  }
  if (std::ferror(file.File) != 0) {
    bytes.clear();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT ZELWriteFileBytes(const char* path, const std::vector<std::uint8_t>& bytes) {
  if (path == nullptr) {
    return E_POINTER;
  }
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    return E_FAIL;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed ? S_OK : E_FAIL;
}

#include "ZELCamAnimationHostGltfFile.h"

#include "ZELCamAnimationHostGltfPartFinder.h"
#include "ZELCamAnimationHostMaterials.h"
#include "ZELCamAnimationHostPicture.h"
#include "ZELCamAnimationHostSceneDigest.h"
#include "ZELCamAnimationHostTextFile.h"
#include "ZELCamAnimationHostTinyGltf.h"

#include "System/ZELThreadPool.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <sys/stat.h>

namespace {

using Problem = ZELCamAnimationHostProblem;

// The most of a message of tinygltf's that a problem repeats.
constexpr std::size_t MaxReasonLength = 200;

// What the model's JSON and its decoded buffers take beside the file's
// bytes: the parsed document is about as large again.
constexpr std::uint64_t DocumentShare = 2;

// A name a scene gives for another file, read only when it stays in the
// scene's folder: relative, without .., and no scheme ("http:", "C:").
bool IsReadable(std::string_view name) {
  const std::string_view first = name.substr(0, name.find('/'));
  return ZELCamAnimationHostMaterials::IsInsideTheScenesFolder(name) &&
         first.find(':') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

// tinygltf's message on one line, of a readable length.
std::string Reason(std::string message) {
  std::replace(message.begin(), message.end(), '\n', ' ');
  while (!message.empty() && message.back() == ' ') {
    message.pop_back();
  }
  if (message.size() > MaxReasonLength) {
    message = ZELCamAnimationHostShortened(message.substr(0, MaxReasonLength - 1)) + "\u2026";
  }
  return message.empty() ? std::string("is no glTF file that can be read") : message;
}

} // namespace

// What the callbacks share while tinygltf reads one file.
struct ZELCamAnimationHostGltfFile::Reading {
  std::string Folder;
  ZELCamAnimationHostSceneMemory& Memory;
  // The files it names, kept as read until the digest, where they come
  // after the file's own bytes.
  std::vector<std::string> Named;
  std::vector<std::string> Refused;
  std::vector<std::string> Missing;
  std::vector<ZELRefPtr<ZELPixelImage>> Pictures;
  const tinygltf::Model* Model = nullptr; // as tinygltf fills it

  // What is wrong with the file tinygltf read (`read`: whether it could),
  // or nothing.
  [[nodiscard]] std::optional<Problem> Check(bool read, const std::string& error,
                                             std::string_view bytes) const {
    if (!Refused.empty()) {
      return Problem{0, "the file " + ZELCamAnimationHostQuoted(Refused.front()) +
                            " that the scene names is not read: buffers and images must lie in "
                            "the scene's folder or below it (a relative name without .., and no "
                            "scheme but data:)"};
    }
    if (!read && !Missing.empty()) {
      return Problem{0, "the file " + ZELCamAnimationHostQuoted(Missing.front()) +
                            " that the scene names is no file in the scene's folder"};
    }
    if (!read) {
      return Problem{0, ZELCamAnimationHostGltfPartFinder::Name(bytes, Reason(error))};
    }
    for (std::size_t i = 0; i < Model->images.size(); ++i) {
      if (i >= Pictures.size() || !Pictures[i]) {
        return Problem{0, "/images/" + std::to_string(i) + ": the picture " +
                              ZELCamAnimationHostQuoted(Model->images[i].uri) + " cannot be read"};
      }
    }
    for (const std::string& extension : Model->extensionsRequired) {
      return Problem{0, "/extensionsRequired: the scene needs the extension " +
                            ZELCamAnimationHostQuoted(extension) + ", which is not supported"};
    }
    return std::nullopt;
  }

  // The name tinygltf joined to a folder, when it is the scene's folder.
  [[nodiscard]] std::optional<std::string> NameIn(const std::string& path) const {
    const std::string prefix = Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) {
      return std::nullopt;
    }
    return path.substr(prefix.size());
  }

  // True when the buffer view lies inside its buffer, as the model read so far holds them.
  [[nodiscard]] bool IsInItsBuffer(int view) const {
    if (static_cast<std::size_t>(view) >= Model->bufferViews.size()) {
      return false;
    }
    const tinygltf::BufferView& given = Model->bufferViews[static_cast<std::size_t>(view)];
    if (given.buffer < 0 || static_cast<std::size_t>(given.buffer) >= Model->buffers.size()) {
      return false;
    }
    const std::size_t size = Model->buffers[static_cast<std::size_t>(given.buffer)].data.size();
    return given.byteOffset <= size && given.byteLength <= size - given.byteOffset;
  }

  static bool FileExists(const std::string& path, void* data) {
    auto& reading = *static_cast<Reading*>(data);
    const auto name = reading.NameIn(path);
    if (!name) {
      return false; // another folder tinygltf tries: never ours to read
    }
    if (!IsReadable(*name)) {
      if (std::find(reading.Refused.begin(), reading.Refused.end(), *name) ==
          reading.Refused.end()) {
        reading.Refused.push_back(*name);
      }
      return false;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      reading.Missing.push_back(*name);
      return false;
    }
    return true;
  }

  static std::string ExpandFilePath(const std::string& path, void* /*data*/) { return path; }

  static bool ReadWholeFile(std::vector<unsigned char>* out, std::string* error,
                            const std::string& path, void* data) {
    auto& reading = *static_cast<Reading*>(data);
    auto bytes = ZELCamAnimationHostTextFile::Read(path, MaxFileBytes);
    if (!bytes.IsOk()) {
      *error += path + " " + bytes.GetProblem().Reason + "\n";
      return false;
    }
    // Counted twice: in the model, and as kept for the digest.
    reading.Memory.Take(2 * bytes.GetValue().size());
    out->assign(bytes.GetValue().begin(), bytes.GetValue().end());
    reading.Named.push_back(std::move(bytes.GetValue()));
    return true;
  }

  static bool WriteWholeFile(std::string* /*error*/, const std::string& /*path*/,
                             const std::vector<unsigned char>& /*bytes*/, void* /*data*/) {
    return false; // a scene is only read
  }

  static bool LoadImage(tinygltf::Image* image, int index, std::string* error,
                        std::string* /*warning*/, int /*width*/, int /*height*/,
                        const unsigned char* bytes, int size, void* data) {
    auto& reading = *static_cast<Reading*>(data);
    const std::string part = "/images/" + std::to_string(index);
    // tinygltf hands on a buffer view's bytes without checking that the
    // view lies in its buffer.
    if (image->bufferView >= 0 && !reading.IsInItsBuffer(image->bufferView)) {
      *error += part + ": its buffer view " + std::to_string(image->bufferView) +
                " reaches beyond its buffer\n";
      return false;
    }
    auto picture = ZELCamAnimationHostPicture::Decode(bytes, static_cast<std::size_t>(size));
    if (!picture.IsOk()) {
      *error += part + ": the picture " + picture.GetProblem().Reason + "\n";
      return false;
    }
    const ZELPixelImage& decoded = *picture.GetValue();
    reading.Memory.Take(decoded.GetByteSize() * 4 / 3); // with its mip chain
    image->width = static_cast<int>(decoded.GetWidth());
    image->height = static_cast<int>(decoded.GetHeight());
    image->component = 4;
    image->bits = 8;
    if (reading.Pictures.size() <= static_cast<std::size_t>(index)) {
      reading.Pictures.resize(static_cast<std::size_t>(index) + 1);
    }
    reading.Pictures[static_cast<std::size_t>(index)] = std::move(picture.GetValue());
    return true;
  }
};

namespace {

// Runs `parse` while the file's own bytes go into the digest: two parts of
// one job on the process's thread pool, which hand what `parse` throws
// (the memory limit, running out of memory) back to the caller once both
// are done. The files that `parse` read, kept in `named`, then follow in
// the digest and are given up.
template <typename Parse>
void ParseBesideTheDigest(std::string_view bytes, std::vector<std::string>& named,
                          ZELCamAnimationHostSceneMemory& memory,
                          ZELCamAnimationHostSceneDigest& digest, const Parse& parse) {
  std::exception_ptr thrown;
  ZELThreadPool::GetPool().Run(2, [&](std::size_t part) {
    if (part == 0) {
      digest.AddBytes(bytes);
      return;
    }
    try {
      parse();
    } catch (...) {
      thrown = std::current_exception();
    }
  });
  if (thrown) {
    std::rethrow_exception(thrown);
  }
  for (std::string& file : named) {
    digest.AddBytes(file);
    memory.Give(file.size());
    std::string().swap(file);
  }
}

} // namespace

ZELCamAnimationHostGltfFile::ZELCamAnimationHostGltfFile() = default;
ZELCamAnimationHostGltfFile::ZELCamAnimationHostGltfFile(ZELCamAnimationHostGltfFile&&) noexcept =
    default;
ZELCamAnimationHostGltfFile&
ZELCamAnimationHostGltfFile::operator=(ZELCamAnimationHostGltfFile&&) noexcept = default;
ZELCamAnimationHostGltfFile::~ZELCamAnimationHostGltfFile() = default;

bool ZELCamAnimationHostGltfFile::IsGltfName(std::string_view path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) {
    c = static_cast<char>(c | 0x20);
  }
  return extension == ".gltf" || extension == ".glb";
}

ZELPixelImage* ZELCamAnimationHostGltfFile::GetPicture(std::size_t index) const {
  return index < Pictures.size() ? Pictures[index].Get() : nullptr;
}

ZELCamAnimationHostResult<ZELCamAnimationHostGltfFile>
ZELCamAnimationHostGltfFile::Read(const std::string& path, ZELCamAnimationHostSceneMemory& memory,
                                  const Alongside& alongside) {
  auto bytes = ZELCamAnimationHostTextFile::Read(path, MaxFileBytes);
  if (!bytes.IsOk()) {
    return bytes.GetProblem();
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return Parse(bytes.GetValue(), folder.empty() ? std::string(".") : folder.string(), memory,
               alongside);
}

ZELCamAnimationHostResult<ZELCamAnimationHostGltfFile>
ZELCamAnimationHostGltfFile::Parse(std::string_view bytes, const std::string& folder,
                                   ZELCamAnimationHostSceneMemory& memory,
                                   const Alongside& alongside) {
  if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
    return Problem{0, "is too large for a glTF file"};
  }
  memory.Take(DocumentShare * bytes.size());
  ZELCamAnimationHostGltfFile file;
  file.Model = std::make_unique<tinygltf::Model>();
  Reading reading{folder, memory, {}, {}, {}, {}, file.Model.get()};
  std::optional<Problem> problem;
  ZELCamAnimationHostSceneDigest digest;
  ParseBesideTheDigest(bytes, reading.Named, memory, digest, [&] {
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&Reading::FileExists, &Reading::ExpandFilePath, &Reading::ReadWholeFile,
                           &Reading::WriteWholeFile, &reading});
    loader.SetImageLoader(&Reading::LoadImage, &reading);
    std::string error;
    std::string warning; // what tinygltf only warns of is checked below, or left out
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const bool read =
        bytes.substr(0, 4) == "glTF"
            ? loader.LoadBinaryFromMemory(file.Model.get(), &error, &warning, data,
                                          static_cast<unsigned int>(bytes.size()), folder)
            : loader.LoadASCIIFromString(file.Model.get(), &error, &warning, bytes.data(),
                                         static_cast<unsigned int>(bytes.size()), folder);
    problem = reading.Check(read, error, bytes);
    if (!problem) {
      file.Pictures = std::move(reading.Pictures);
      if (alongside) {
        alongside(file);
      }
    }
  });
  if (problem) {
    return *problem;
  }
  file.Digest = digest.GetText();
  return file;
}

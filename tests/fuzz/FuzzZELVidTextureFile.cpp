// A texture file holding any bytes, loaded by name the way the widget toolkit
// loads its icons and the loading animation: the first input byte chooses a
// PNG image or an MNG animation, the rest is the file, its chunks repaired
// as its own first byte says (ZELFuzzChunks.h). A load gives what
// decoding the same bytes gives, and a textured control shows the texture
// exactly when the file decodes; nothing leaks.

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"
#include "Vid/ZELVidGPSquare.h"
#include "Vid/ZELVidTextureFile.h"
#include "ZELFuzzBytes.h"
#include "ZELFuzzCheck.h"
#include "ZELFuzzChunks.h"
#include "ZELFuzzFolder.h"
#include "ZELFuzzLeakCheck.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

const ZELFuzzFolder& Folder() {
  static const ZELFuzzFolder folder;
  return folder;
}

const std::uint8_t* BytesOf(std::string_view file) {
  return reinterpret_cast<const std::uint8_t*>(file.data());
}

// Each load checks against the decoder and says whether the file decodes.
bool CheckImage(const ZELString& name, std::string_view file) {
  ZELRefPtr<ZELPixelImage> loaded;
  const HRESULT status = ZELVidTextureFile::LoadImage(name, loaded.Out());
  ZELRefPtr<ZELPixelImage> decoded;
  (void)ZELPixelImage::DecodePNG(BytesOf(file), file.size(), decoded.Out());
  ZEL_FUZZ_CHECK(ZELSucceeded(status) == static_cast<bool>(loaded));
  ZEL_FUZZ_CHECK(static_cast<bool>(loaded) == static_cast<bool>(decoded));
  if (loaded) {
    ZEL_FUZZ_CHECK(loaded->GetWidth() == decoded->GetWidth());
    ZEL_FUZZ_CHECK(loaded->GetHeight() == decoded->GetHeight());
    ZEL_FUZZ_CHECK(std::memcmp(loaded->GetPixels(), decoded->GetPixels(), loaded->GetByteSize()) ==
                   0);
  }
  return static_cast<bool>(decoded);
}

bool CheckAnimation(const ZELString& name, std::string_view file) {
  ZELRefPtr<ZELPixelAnimation> loaded;
  const HRESULT status = ZELVidTextureFile::LoadAnimation(name, loaded.Out());
  ZELRefPtr<ZELPixelAnimation> decoded;
  (void)ZELPixelAnimation::DecodeMNG(BytesOf(file), file.size(), decoded.Out());
  ZEL_FUZZ_CHECK(ZELSucceeded(status) == static_cast<bool>(loaded));
  ZEL_FUZZ_CHECK(static_cast<bool>(loaded) == static_cast<bool>(decoded));
  if (loaded) {
    ZEL_FUZZ_CHECK(loaded->GetFrameCount() == decoded->GetFrameCount());
    ZEL_FUZZ_CHECK(loaded->GetTicksPerSecond() == decoded->GetTicksPerSecond());
  }
  return static_cast<bool>(decoded);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ZELResourceLocator::SetResourceDirectory(Folder().GetPath());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZELFuzzBytes bytes(data, size);
  const bool animation = (bytes.TakeByte() & 1U) != 0;
  const std::vector<std::uint8_t> repaired = ZELFuzzTakeRepairedChunks(bytes);
  const std::string_view file(reinterpret_cast<const char*>(repaired.data()), repaired.size());
  const char* name = animation ? "texture.mng" : "texture.png";
  Folder().WriteFile(name, file);
  ZELVidTextureFile::ClearCache();

  const ZELFuzzLeakCheck leaks;
  {
    // The load of a copy, against the decoder on the same bytes; twice,
    // the second from the kept pixels when the first decoded.
    bool decodes = false;
    for (int round = 0; round < 2; ++round) {
      decodes =
          animation ? CheckAnimation(ZELString(name), file) : CheckImage(ZELString(name), file);
    }

    // A control that shares the texture.
    auto* square = new ZELVidGPSquare(nullptr, ZELString("Square"), 0);
    ZEL_FUZZ_CHECK(square != nullptr);
    square->SetTexture(ZELString(name));
    ZEL_FUZZ_CHECK(square->IsTextureLoaded() == decodes);
    square->Destroy();
  }
  ZELVidTextureFile::ClearCache();
  leaks.Verify();
  return 0;
}

#pragma once
// Why the platform could not do what it was last asked, in one place that a
// host reads after a call came back empty: the library's calls keep their
// results (a thumbnail is null, an icon is not shown) and the platform's
// pieces record the reason here on the way.
//
//   - The thumbnail reason: the last step that kept a thumbnail from being
//     made: no current layout, window or viewer (Frm), no image in the cache
//     (Rba), the render refused or failed (Vis). Read it right after
//     GetThumbnail returned null; a later success does not clear it.
//   - The failed resource: the name of the last resource file that could not
//     be loaded (Vid's textures, Msg's catalogs) or that the resource locator
//     refused, and how many such failures there were.
//
// Any thread may record and read; ZELFrmProcessState::Reset clears both.
//
//   auto image = ZELRefPtr<ZELPixelImage>::Adopt(generator.GetThumbnail(...));
//   if (!image) {
//     std::printf("no thumbnail: %s\n", ZELFailureReason::GetThumbnailReason());
//   }

#include "System/ZELPlatformExport.h"

#include <cstdint>
#include <string>

class ZEL_PLATFORM_EXPORT ZELFailureReason {
public:
  ZELFailureReason() = delete;

  // `reason` must live as long as the process: a string literal.
  static void SetThumbnailReason(const char* reason);
  // The last reason recorded, or null when none was since the last Reset.
  [[nodiscard]] static const char* GetThumbnailReason();

  // Records the name of a resource file that could not be loaded (a null
  // name counts, as "").
  static void SetFailedResource(const char* name);
  // The last name recorded, or "" when none was since the last Reset.
  [[nodiscard]] static std::string GetFailedResource();
  [[nodiscard]] static std::uint64_t GetFailedResourceCount();

  // `object`, recording `reason` as the thumbnail reason when it is null:
  // a getter's one-line way to say what was missing.
  template <class T> static T* NoteIfNull(T* object, const char* reason) {
    if (object == nullptr) {
      SetThumbnailReason(reason);
    }
    return object;
  }

  static void Reset();
};

/*
 * Checks a camera's name and its identity, mostly through the ZELICamera interface that its users
 * hold. The name is followed from the constructors through a later rename, and the last test asks
 * the object for that interface by its identifier.
 */
#include "Cam/ZELCamCamera.h"

#include "System/ZELRefPtr.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

TEST(ZELCamCamera, NameComesFromEachConstructor) {
  ZELLiveObjectGuard guard;
  struct Row {
    const char* What;
    ZELCamCamera* Camera;
    const char* Expected;
  };
  const Row rows[] = {
      {"default", new ZELCamCamera(), ""},
      {"8-bit text", new ZELCamCamera("Camera.1"), "Camera.1"},
      {"null text", new ZELCamCamera(static_cast<const char*>(nullptr)), ""},
      {"unicode string", new ZELCamCamera(ZELUnicodeString("Kamera \xc3\xa9")), "Kamera \xc3\xa9"},
  };
  // The table holds plain pointers, so each row is released by hand; the 0 from Release shows that
  // nothing else kept a reference.
  for (const Row& row : rows) {
    ASSERT_NE(row.Camera, nullptr) << row.What;
    // Through the interface, as its users see it.
    const ZELICamera* camera = row.Camera;
    EXPECT_TRUE(camera->GetCameraName() == row.Expected) << row.What;
    EXPECT_EQ(row.Camera->Release(), 0U) << row.What;
  }
}

TEST(ZELCamCamera, RenameChangesTheNameSeenThroughTheInterface) {
  ZELLiveObjectGuard guard;
  auto camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Front"));
  ASSERT_TRUE(camera);
  const ZELICamera* asInterface = camera.Get();
  // Bound before the rename on purpose: a getter returning a copy would leave "Front" here.
  const ZELUnicodeString& name = asInterface->GetCameraName();
  camera->SetCameraName("Back");
  EXPECT_TRUE(name == "Back"); // the reference follows the camera
  EXPECT_TRUE(asInterface->GetCameraName() == "Back");
}

TEST(ZELCamCamera, AnswersTheCameraInterface) {
  ZELLiveObjectGuard guard;
  auto camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Top"));
  ASSERT_TRUE(camera);
  ZELRefPtr<ZELICamera> queried;
  ASSERT_EQ(camera->QueryInterface(IID_ZELICamera, queried.OutVoid()), S_OK);
  EXPECT_EQ(queried.Get(), static_cast<ZELICamera*>(camera.Get()));
  // One reference belongs to `camera` and one to `queried`, which a successful QueryInterface must
  // have added.
  EXPECT_EQ(camera->GetRefCount(), 2U);
  EXPECT_NE(camera->IsAKindOf("ZELICamera"), 0);
  EXPECT_STREQ(camera->IsA(), "ZELCamCamera");
  EXPECT_FALSE(IID_ZELICamera == IID_ZELBaseUnknown);
}

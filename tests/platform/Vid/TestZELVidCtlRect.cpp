// Textures and text settings of rectangular controls, and the notification
// objects of buttons.

#include "support/ZELLiveObjectGuard.h"

#include "ZELVidTestFolder.h"

#include "Command/ZELNotification.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidRGB.h"
#include "Vid/ZELVidSharedText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a named button with a null first argument and an option of 1, the value the text settings
// test later looks for in the description. The caller gets a raw pointer, and the tests end its
// life with Destroy() rather than delete.
ZELVidCtlPushButton* MakeButton(const char* name) {
  unsigned char option = 1;
  return new ZELVidCtlPushButton(nullptr, ZELString(name), option);
}

TEST(ZELVidCtlRect, TextureImageIsHeldWithTheControlsOwnReference) {
  // Declared first so that it is destroyed last, after the ref pointers below have given up their
  // images.
  ZELLiveObjectGuard guard;
  // Adopt takes over the reference that Create hands out without adding another, so each image
  // starts at a count of 1 and every count above that is the button's doing.
  auto first = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(4, 4, ZELPixelImage_RGBA32));
  auto second = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(4, 4, ZELPixelImage_RGBA32));
  ZELVidCtlPushButton* button = MakeButton("B");

  button->SetTexture(first.Get(), ZELVidState_Active);
  EXPECT_EQ(first->GetRefCount(), 2U);
  button->SetTexture(first.Get(), ZELVidState_Normal);
  EXPECT_EQ(first->GetRefCount(), 3U) << "one reference per state";
  // The count stays at 3: one for the test, one for Active, one for Normal. A setter that retained
  // without releasing the previous holder would show 4 here.
  button->SetTexture(first.Get(), ZELVidState_Normal); // the same again: still one for the state
  EXPECT_EQ(first->GetRefCount(), 3U);
  EXPECT_EQ(button->GetTextureImage(ZELVidState_Active), first.Get());
  EXPECT_EQ(button->GetTextureImage(ZELVidState_Normal), first.Get());

  // first drops from 3 to 2, held by the test and by Normal, while second rises from 1 to 2.
  button->SetTexture(second.Get(), ZELVidState_Active); // replaces: the old one is released
  EXPECT_EQ(first->GetRefCount(), 2U);
  EXPECT_EQ(second->GetRefCount(), 2U);
  // SetTexture also takes a name, so the cast picks the image overload for the null.
  button->SetTexture(static_cast<ZELPixelImage*>(nullptr), ZELVidState_Normal); // clears
  EXPECT_EQ(first->GetRefCount(), 1U);
  EXPECT_EQ(button->GetTextureImage(ZELVidState_Normal), nullptr);
  // By now the test alone holds first, so a reference taken for the invalid state would show as 2.
  button->SetTexture(first.Get(), static_cast<ZELVidState>(2)); // no such state: ignored
  EXPECT_EQ(first->GetRefCount(), 1U);

  button->Destroy(); // releases what it still holds
  EXPECT_EQ(second->GetRefCount(), 1U);
}

// Case labels a failure through SCOPED_TRACE; Name is what gets passed to SetTexture.
struct NameRow {
  const char* Case;
  const char* Name;
};

TEST(ZELVidCtlRect, TextureNamesThatReachOutsideTheResourceFolderChangeNothing) {
  ZELLiveObjectGuard guard;
  ZELVidTestFolder folder;
  ZELVidCtlPushButton* button = MakeButton("B");
  // A texture that loads comes first, so that a refused name can be told apart from one that
  // clears the state or is recorded as missing.
  button->SetTexture(ZELString("red.png"), ZELVidState_Normal);
  ZELPixelImage* loaded = button->GetTextureImage(ZELVidState_Normal);
  ASSERT_NE(loaded, nullptr);
  // The rule is stricter than staying inside the folder: a plain subfolder path such as "a/b" is
  // refused too.
  const NameRow rows[] = {
      {"parent folder", "../x"},
      {"subfolder", "a/b"},
      {"backslash", "a\\b"},
      {"absolute", "/etc/passwd"},
      {"dot dot", ".."},
      {"dot", "."},
      {"empty", ""},
  };
  // All rows run against the same button, so name and image must survive the whole series, not
  // just one refusal.
  for (const NameRow& row : rows) {
    SCOPED_TRACE(row.Case);
    button->SetTexture(ZELString(row.Name), ZELVidState_Normal);
    EXPECT_STREQ(button->GetTextureName(ZELVidState_Normal).CastToCharPtr(), "red.png");
    EXPECT_EQ(button->GetTextureImage(ZELVidState_Normal), loaded);
  }
  button->Destroy();
}

TEST(ZELVidCtlRect, TextureByNameLoadsThePngOrReportsItMissing) {
  ZELLiveObjectGuard guard;
  ZELVidTestFolder folder;
  ZELVidCtlPushButton* button = MakeButton("B");

  button->SetTexture(ZELString("red.png"), ZELVidState_Active);
  const ZELPixelImage* red = button->GetTextureImage(ZELVidState_Active);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->GetWidth(), 4U);
  EXPECT_EQ(red->GetHeight(), 2U);
  std::uint8_t pixel[4];
  red->GetPixel(1, 1, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_FALSE(button->IsTextureMissing(ZELVidState_Active));

  // The same file for the other state is loaded once and shared.
  button->SetTexture(ZELString("red.png"), ZELVidState_Normal);
  EXPECT_EQ(button->GetTextureImage(ZELVidState_Normal), red);

  // Unlike a refused name, one that fails to load replaces the previous texture: the new name is
  // kept, the image becomes null and the state is flagged missing.
  for (const char* missing : {"nothing-here.png", "broken.png"}) {
    SCOPED_TRACE(missing);
    button->SetTexture(ZELString(missing), ZELVidState_Normal);
    EXPECT_STREQ(button->GetTextureName(ZELVidState_Normal).CastToCharPtr(), missing);
    EXPECT_EQ(button->GetTextureImage(ZELVidState_Normal), nullptr);
    EXPECT_TRUE(button->IsTextureMissing(ZELVidState_Normal));
    std::string description;
    button->Describe(description);
    // State Normal is written as texture0, so the second pass looks for
    // "texture0=broken.png(missing)". Searching for a substring leaves the rest of the description
    // free to change.
    EXPECT_NE(description.find(std::string("texture0=") + missing + "(missing)"), std::string::npos)
        << description;
  }
  EXPECT_EQ(button->GetTextureImage(ZELVidState_Active), red) << "the other state is untouched";
  button->Destroy();
}

TEST(ZELVidCtlRect, TextSettingsPerStateAndTooltips) {
  ZELLiveObjectGuard guard;
  ZELVidCtlPushButton* button = MakeButton("B");
  unsigned int first = 1;
  unsigned int second = 2;
  // The two values differ so that swapping them would show in the getters and in
  // "textAlignment=1,2".
  button->SetTextAlignment(first, second);
  button->SetTextFont(1);
  ZELVidRGB blue(0, 0, 255);
  blue.SetAlpha(255);
  blue.SetIntensity(1.0F);
  button->SetTextColor(blue, ZELVidState_Normal);
  button->SetLabel(ZELUnicodeString("48"));
  button->SetTooltipShortHelp(ZELUnicodeString("short"));
  button->SetTooltipLongHelp(ZELUnicodeString("long"));

  EXPECT_EQ(button->GetTextAlignmentFirst(), 1U);
  EXPECT_EQ(button->GetTextAlignmentSecond(), 2U);
  EXPECT_EQ(button->GetTextFont(), 1);
  // The stored colour carries the alpha and intensity set on the RGB value, followed by two
  // further components that stay 0.
  EXPECT_EQ(button->GetTextColor(ZELVidState_Normal), ZELVidColor(0, 0, 255, 255, 1.0F, 0, 0));
  EXPECT_EQ(button->GetTextColor(ZELVidState_Active), ZELVidColor())
      << "the other state keeps its own";
  EXPECT_TRUE(button->GetLabel() == "48");
  EXPECT_TRUE(button->GetTooltipShortHelp() == "short");
  EXPECT_TRUE(button->GetTooltipLongHelp() == "long");
  std::string description;
  button->Describe(description);
  // Texts appear in quotes, the Normal colour as textColor0, and the intensity 1.0 is printed as
  // 1.
  for (const char* expected :
       {"label=\"48\"", "tooltip=\"short\"", "tooltipLong=\"long\"", "textAlignment=1,2",
        "textFont=1", "textColor0=(0,0,255,255,1,0,0)", "option=1"}) {
    EXPECT_NE(description.find(expected), std::string::npos) << expected << " in " << description;
  }
  button->Destroy();
}

TEST(ZELVidCtlButton, EachButtonOwnsThreeDistinctStableNotifications) {
  ZELLiveObjectGuard guard;
  ZELVidCtlPushButton* a = MakeButton("A");
  ZELVidCtlPushButton* b = MakeButton("B");
  ZELNotification* all[] = {a->GetClickNotification(),      a->GetMouseEntryNotification(),
                            a->GetMouseLeaveNotification(), b->GetClickNotification(),
                            b->GetMouseEntryNotification(), b->GetMouseLeaveNotification()};
  for (std::size_t i = 0; i < std::size(all); ++i) {
    ASSERT_NE(all[i], nullptr);
    // Starting at i + 1 compares each pair once, 15 for six pointers, which covers pairs within
    // one button as well as across the two.
    for (std::size_t j = i + 1; j < std::size(all); ++j) {
      EXPECT_NE(all[i], all[j]) << i << " and " << j;
    }
  }
  // Asking again must give the same object, not a fresh one per call.
  EXPECT_EQ(a->GetClickNotification(), all[0]);
  EXPECT_STREQ(a->GetClickNotification()->GetName().CastToCharPtr(), "A.Click");
  a->Destroy();
  b->Destroy();
}

// A button's notifications are named after it when asked; one that a
// receiver still holds keeps its name after the button has gone, one asked
// for the first time only then included.
TEST(ZELVidCtlButton, NotificationNamesOutliveTheButton) {
  ZELLiveObjectGuard guard;
  struct Row {
    const char* Case;
    bool AskedBefore;
  };
  const Row rows[] = {{"named while the button lived", true}, {"first named after it went", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    ZELVidCtlPushButton* button = MakeButton("SwapRightButton");
    // The button owns this notification, so Retain adds a reference of the test's own. It has to
    // be taken before Destroy() for entry to stay usable afterwards.
    auto entry = ZELRefPtr<ZELNotification>::Retain(button->GetMouseEntryNotification());
    ASSERT_TRUE(entry);
    // Skipped in the second row, which makes the read after Destroy() the first GetName call. The
    // name then cannot come from an earlier call's result.
    if (row.AskedBefore) {
      EXPECT_STREQ(entry->GetName().CastToCharPtr(), "SwapRightButton.MouseEntry");
    }
    button->Destroy();
    EXPECT_EQ(entry->GetRefCount(), 1U) << "the button let go of its reference";
    EXPECT_STREQ(entry->GetName().CastToCharPtr(), "SwapRightButton.MouseEntry");
  }
  // A notification made without a button has an empty name, and EXPECT_STREQ would fail on a null
  // pointer, so the text must exist as well.
  auto plain = ZELRefPtr<ZELNotification>::Adopt(new ZELNotification());
  ASSERT_TRUE(plain);
  EXPECT_STREQ(plain->GetName().CastToCharPtr(), "");
}

// Controls that show equal tooltips hold one copy of each text between them,
// and the copy goes with the last of them.
TEST(ZELVidCtl, EqualTooltipsAreHeldOnceAndGoWithTheirLastControl) {
  ZELLiveObjectGuard guard;
  // The count is static and shared by all controls, so the checks below are relative to this
  // starting value.
  const std::size_t before = ZELVidSharedText::GetSharedCount();
  const ZELUnicodeString shortHelp("Swap with next keyframe");
  const ZELUnicodeString longHelp("Exchanges this keyframe with the one on its right.");
  ZELVidCtlPushButton* first = MakeButton("First");
  ZELVidCtlPushButton* second = MakeButton("Second");
  for (ZELVidCtlPushButton* button : {first, second}) {
    button->SetTooltipShortHelp(shortHelp);
    button->SetTooltipLongHelp(longHelp);
  }
  // Four setter calls with two different texts add two entries, not four.
  EXPECT_EQ(ZELVidSharedText::GetSharedCount(), before + 2);
  // The getter returns a reference, so equal addresses prove shared storage where equal text would
  // not.
  EXPECT_EQ(&first->GetTooltipShortHelp(), &second->GetTooltipShortHelp()) << "one copy";
  EXPECT_EQ(first->GetTooltipLongHelp(), longHelp);

  // A control given another text lets go of the old one only.
  second->SetTooltipShortHelp(ZELUnicodeString("Delete keyframe"));
  // Three texts are now in use: the short help by first, the long help by both and the new text by
  // second.
  EXPECT_EQ(ZELVidSharedText::GetSharedCount(), before + 3);
  EXPECT_EQ(first->GetTooltipShortHelp(), shortHelp);
  EXPECT_EQ(second->GetTooltipShortHelp(), "Delete keyframe");
  // An empty text takes up no shared entry, so the count falls back to two while the getter still
  // returns an empty string.
  second->SetTooltipShortHelp(ZELUnicodeString());
  EXPECT_EQ(second->GetTooltipShortHelp(), "");
  EXPECT_EQ(ZELVidSharedText::GetSharedCount(), before + 2);

  // second gave up the common short help earlier, which leaves first as its last holder, so that
  // entry goes now.
  first->Destroy();
  EXPECT_EQ(ZELVidSharedText::GetSharedCount(), before + 1)
      << "the second still shows the long help";
  EXPECT_EQ(second->GetTooltipLongHelp(), longHelp);
  second->Destroy();
  EXPECT_EQ(ZELVidSharedText::GetSharedCount(), before);
}

} // namespace

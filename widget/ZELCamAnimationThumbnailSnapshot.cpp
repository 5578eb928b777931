#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include "Command/ZELNotification.h"
#include "Image/ZELPixelImage.h"
#include "Math/ZELMathPoint2Df.h"
#include "Msg/ZELMsgCatalog.h"
#include "System/ZELRefPtr.h"
#include "System/ZELUnicodeString.h"
#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidGPSquare.h"
#include "Vid/ZELVidLayGridConstraints.h"
#include "Vid/ZELVidRGB.h"
#include "Vid/ZELVidState.h"

#include <array>

namespace {

using Widget = ZELCamAnimationThumbnailSnapshot;
using ClickMethod = void (Widget::*)(ZELCommand*, ZELNotification*, void*);

// The two catalogs' names, made on first use rather than at every lookup.
const ZELString& PlayerCatalog() {
  static const ZELString name("ZELCamAnimationPlayerDlg");
  return name;
}
const ZELString& EditorCatalog() {
  static const ZELString name("ZELCamAnimationEditorDlg");
  return name;
}

// Every push button's background: a transparent grey. A constant, so loading
// the library runs no initialiser.
constexpr ZELVidColor ButtonBackground(99, 99, 99, 0, 1.0F, 0, 0);

ZELUnicodeString Message(const ZELString& catalog, const char* key) {
  return ZELMsgCatalog::BuildMessage(catalog, ZELString(key), nullptr, 0, ZELUnicodeString(),
                                     nullptr);
}

// The colour of both labels: opaque blue.
ZELVidRGB LabelColor() {
  ZELVidRGB color(0, 0, 255);
  color.SetAlpha(255);
  color.SetIntensity(1.0F);
  color.SetPaletteIndex(0);
  color.SetStyle(0);
  return color;
}

// The stand-in thumbnail: 160 x 90 in format 2, recoloured between black and
// white, which leaves a fresh image plain opaque black. It keeps that one
// colour without a pixel buffer until somebody needs its pixels.
ZELRefPtr<ZELPixelImage> MakePlaceholderImage() {
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(160, 90, ZELPixelImage_RGBA32));
  if (image) {
    image->ModifyColor(0, 0, 0, 255, 255, 255);
  }
  return image;
}

void SetTextAlignment(ZELVidCtlPushButton& button, unsigned int first, unsigned int second) {
  button.SetTextAlignment(first, second);
}

} // namespace

ZELCamAnimationThumbnailSnapshot::ZELCamAnimationThumbnailSnapshot(ZELCommand* father,
                                                                   const ZELString& name,
                                                                   unsigned char allowDelete,
                                                                   unsigned char allowUpdate)
    // The grid, then the members as declared, the two allowed flags as given.
    : ZELVidLayGrid(father, name), AllowDelete(allowDelete), AllowUpdate(allowUpdate) {
  // One cell without spacing, at least 160 x 90, white at an alpha of 25.
  SetCellSpacing(0);
  SetRequestedMinimumDimension(ZELMathPoint2Df(160.0F, 90.0F));
  SetColor(ZELVidColor(255, 255, 255, 25, 1.0F, 0, 0));
  // The twelve children, in this order.
  CreateThumbnailButton();
  CreateActionButton(0); // UpdateButton
  CreateActionButton(1); // DeleteButton
  CreateSquare(0);       // SelectedSquare
  CreateSquare(1);       // UnselectedSquare
  CreateSquare(2);       // LoadingSquare
  CreateSquare(3);       // AddViewSquare
  CreateSquare(4);       // SetViewSquare
  CreateActionButton(2); // SwapRightButton
  CreateActionButton(3); // SwapLeftButton
  CreateActionButton(4); // AddRightButton
  CreateActionButton(5); // AddLeftButton
  // The thumbnail button fills the cell.
  if (ThumbnailButton != nullptr) {
    ZELVidLayGrid::SetConstraints(ThumbnailButton,
                                  ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
  }
  // The loading square sits over its middle at its minimum size.
  if (LoadingSquare != nullptr) {
    ZELVidLayGrid::SetConstraints(LoadingSquare, ZELVidLayGridConstraints(0, 0, 1, 1, 0, 0, 0, 0));
  }
}

ZELCamAnimationThumbnailSnapshot::~ZELCamAnimationThumbnailSnapshot() {
  // Forget the children; the grid disposes of them.
  ThumbnailButton = nullptr;
  UpdateButton = nullptr;
  SelectedSquare = nullptr;
  UnselectedSquare = nullptr;
  LoadingSquare = nullptr;
  AddViewSquare = nullptr;
  SetViewSquare = nullptr;
  DeleteButton = nullptr;
  SwapRightButton = nullptr;
  SwapLeftButton = nullptr;
  AddRightButton = nullptr;
  AddLeftButton = nullptr;
  // Give back every subscription that was made, button by button, click
  // before entry before leave. The grid and its children go after.
  const std::array<std::int32_t*, 21> ids = {
      &ThumbnailClickCBId, &ThumbnailEntryCBId, &ThumbnailLeaveCBId, &UpdateClickCBId,
      &UpdateEntryCBId,    &UpdateLeaveCBId,    &DeleteClickCBId,    &DeleteEntryCBId,
      &DeleteLeaveCBId,    &SwapRightClickCBId, &SwapRightEntryCBId, &SwapRightLeaveCBId,
      &SwapLeftClickCBId,  &SwapLeftEntryCBId,  &SwapLeftLeaveCBId,  &AddRightClickCBId,
      &AddRightEntryCBId,  &AddRightLeaveCBId,  &AddLeftClickCBId,   &AddLeftEntryCBId,
      &AddLeftLeaveCBId};
  for (std::int32_t* id : ids) {
    if (*id != 0) {
      RemoveAnalyseNotificationCB(*id);
      *id = 0;
    }
  }
}

void ZELCamAnimationThumbnailSnapshot::Init() {
  SavedSelected = 0;
  Selected = 0;
}

// ---------------------------------------------------------------------------
// Construction

void ZELCamAnimationThumbnailSnapshot::Subscribe(ZELVidCtlPushButton* button, ClickMethod clicked,
                                                 std::int32_t& clickId, std::int32_t& entryId,
                                                 std::int32_t& leaveId) {
  clickId = AddAnalyseNotificationCB(button, button->GetClickNotification(), clicked, nullptr);
  entryId = AddAnalyseNotificationCB(button, button->GetMouseEntryNotification(),
                                     &Widget::ThumbnailHoverInCB, nullptr);
  leaveId = AddAnalyseNotificationCB(button, button->GetMouseLeaveNotification(),
                                     &Widget::ThumbnailHoverOutCB, nullptr);
}

void ZELCamAnimationThumbnailSnapshot::CreateThumbnailButton() {
  unsigned char option = 1;
  ThumbnailButton = new ZELVidCtlPushButton(this, ZELString("ThumbnailSnapshot"), option);
  if (ThumbnailButton == nullptr) {
    return;
  }
  ZELVidCtlPushButton& button = *ThumbnailButton;
  button.SetMinimumDimension(ZELMathPoint2Df(160.0F, 90.0F));
  button.SetIconDimension(ZELMathPoint2Df(160.0F, 90.0F));
  SetTextAlignment(button, 0, 0);
  button.SetBackgroundColor(ButtonBackground);
  // The main tooltips: the thumbnail button speaks for the widget.
  SetThumbnailTooltips("Thumbnail.Main.Tooltip", "Thumbnail.Main.Tooltip.Long");
  // The placeholder for both states; the button keeps its own reference.
  if (ZELRefPtr<ZELPixelImage> placeholder = MakePlaceholderImage()) {
    button.SetTexture(placeholder.Get(), ZELVidState_Active);
    button.SetTexture(placeholder.Get(), ZELVidState_Normal);
  }
  // Hidden, it takes no room in the layout; its click, entry and leave
  // come to the widget.
  button.SetLayoutWhenUnvisibleFlag(0);
  Subscribe(ThumbnailButton, &Widget::ThumbnailClickedCB, ThumbnailClickCBId, ThumbnailEntryCBId,
            ThumbnailLeaveCBId);
}

void ZELCamAnimationThumbnailSnapshot::CreateActionButton(int index) {
  struct Description {
    ZELVidCtlPushButton* Widget::*Button;
    const char* Name;
    const char* Icon;
    const char* ShortKey;
    const char* LongKey;
    ClickMethod Clicked;
    std::int32_t Widget::*ClickId;
    std::int32_t Widget::*EntryId;
    std::int32_t Widget::*LeaveId;
  };
  static constexpr std::array<Description, 6> descriptions = {{
      {&Widget::UpdateButton, "UpdateButton", "I_CamAnimationUpdate_20x20.png",
       "Thumbnail.Update.Tooltip", "Thumbnail.Update.Tooltip.Long", &Widget::UpdateButtonClickedCB,
       &Widget::UpdateClickCBId, &Widget::UpdateEntryCBId, &Widget::UpdateLeaveCBId},
      {&Widget::DeleteButton, "DeleteButton", "ZELRbaDelete_20x20.png", "Thumbnail.Delete.Tooltip",
       "Thumbnail.Delete.Tooltip.Long", &Widget::DeleteButtonClickedCB, &Widget::DeleteClickCBId,
       &Widget::DeleteEntryCBId, &Widget::DeleteLeaveCBId},
      {&Widget::SwapRightButton, "SwapRightButton", "I_CamAnimationSwapRight_20x20.png",
       "Thumbnail.Swap.Right.Tooltip", "Thumbnail.Swap.Right.Tooltip.Long",
       &Widget::SwapRightButtonClickedCB, &Widget::SwapRightClickCBId, &Widget::SwapRightEntryCBId,
       &Widget::SwapRightLeaveCBId},
      {&Widget::SwapLeftButton, "SwapLeftButton", "I_CamAnimationSwapLeft_20x20.png",
       "Thumbnail.Swap.Left.Tooltip", "Thumbnail.Swap.Left.Tooltip.Long",
       &Widget::SwapLeftButtonClickedCB, &Widget::SwapLeftClickCBId, &Widget::SwapLeftEntryCBId,
       &Widget::SwapLeftLeaveCBId},
      {&Widget::AddRightButton, "AddRightButton", "I_CamAnimationAddRight_20x20.png",
       "Thumbnail.Add.Right.Tooltip", "Thumbnail.Add.Right.Tooltip.Long",
       &Widget::AddRightButtonClickedCB, &Widget::AddRightClickCBId, &Widget::AddRightEntryCBId,
       &Widget::AddRightLeaveCBId},
      {&Widget::AddLeftButton, "AddLeftButton", "I_CamAnimationAddLeft_20x20.png",
       "Thumbnail.Add.Left.Tooltip", "Thumbnail.Add.Left.Tooltip.Long",
       &Widget::AddLeftButtonClickedCB, &Widget::AddLeftClickCBId, &Widget::AddLeftEntryCBId,
       &Widget::AddLeftLeaveCBId},
  }};
  const Description& description = descriptions[static_cast<std::size_t>(index)];

  unsigned char option = 1;
  this->*description.Button = new ZELVidCtlPushButton(this, ZELString(description.Name), option);
  ZELVidCtlPushButton* button = this->*description.Button;
  if (button == nullptr) {
    return;
  }
  button->SetMinimumDimension(ZELMathPoint2Df(20.0F, 20.0F));
  button->SetIconDimension(ZELMathPoint2Df(20.0F, 20.0F));
  SetTextAlignment(*button, 0, 0);
  button->SetBackgroundColor(ButtonBackground);
  button->SetLayoutWhenUnvisibleFlag(0);
  const ZELString icon(description.Icon);
  button->SetTexture(icon, ZELVidState_Active);
  button->SetTexture(icon, ZELVidState_Normal);
  button->SetTooltipShortHelp(Message(PlayerCatalog(), description.ShortKey));
  button->SetTooltipLongHelp(Message(PlayerCatalog(), description.LongKey));
  // Its click, entry and leave come to the widget.
  Subscribe(button, description.Clicked, this->*description.ClickId, this->*description.EntryId,
            this->*description.LeaveId);
}

void ZELCamAnimationThumbnailSnapshot::CreateSquare(int index) {
  enum class After { Nothing, Animate, Dim };
  struct Description {
    ZELVidGPSquare* Widget::*Square;
    const char* Name;
    float MinimumSide; // 0: not set
    const char* Texture;
    After Then;
  };
  static constexpr std::array<Description, 5> descriptions = {{
      {&Widget::SelectedSquare, "SelectedSquare", 0.0F, "ZELRdgLiveSelectHighlight.png",
       After::Nothing},
      {&Widget::UnselectedSquare, "UnselectedSquare", 0.0F, "ZELRdgLiveSelectLowlight.png",
       After::Nothing},
      {&Widget::LoadingSquare, "LoadingSquare", 70.0F, "I_RdgLiveWait.mng", After::Animate},
      {&Widget::AddViewSquare, "AddViewSquare", 80.0F, "I_CameraCreate.png", After::Dim},
      {&Widget::SetViewSquare, "SetViewSquare", 80.0F, "I_CameraUpdate.png", After::Dim},
  }};
  const Description& description = descriptions[static_cast<std::size_t>(index)];

  this->*description.Square = new ZELVidGPSquare(this, ZELString(description.Name), 0);
  ZELVidGPSquare* square = this->*description.Square;
  if (square == nullptr) {
    return;
  }
  if (description.MinimumSide > 0.0F) {
    square->SetMinimumDimension(ZELMathPoint2Df(description.MinimumSide, description.MinimumSide));
  }
  // No square takes the pointer.
  square->SetPickFlag(0);
  square->SetTexture(ZELString(description.Texture));
  switch (description.Then) {
  case After::Nothing:
    break;
  case After::Animate:
    square->SetAnimationOnFlag(1);
    break;
  case After::Dim:
    square->SetTextureAlpha(64);
    square->SetTextureFilter(1);
    break;
  }
}

// ---------------------------------------------------------------------------
// Display

void ZELCamAnimationThumbnailSnapshot::Place(ZELVidWidget* child, unsigned char attachLeft,
                                             unsigned char attachRight, unsigned char attachTop,
                                             unsigned char attachBottom) {
  if (child != nullptr) {
    SetConstraints(child, ZELVidLayGridConstraints(0, 0, 1, 1, attachLeft, attachRight, attachTop,
                                                   attachBottom));
  }
}

void ZELCamAnimationThumbnailSnapshot::PlaceAllowedActionButtons() {
  struct Placement {
    ZELVidCtlPushButton* Widget::*Button;
    unsigned char Widget::*Allowed;
    std::array<unsigned char, 4> Attachment;
  };
  static constexpr std::array<Placement, 6> placements = {{
      {&Widget::DeleteButton, &Widget::AllowDelete, {0, 1, 1, 0}},           // top right
      {&Widget::UpdateButton, &Widget::AllowUpdate, {0, 0, 0, 1}},           // bottom middle
      {&Widget::SwapRightButton, &Widget::SwapToRightAllowed, {0, 1, 0, 1}}, // bottom right
      {&Widget::SwapLeftButton, &Widget::SwapToLeftAllowed, {1, 0, 0, 1}},   // bottom left
      {&Widget::AddRightButton, &Widget::AddToRightAllowed, {0, 1, 0, 0}},   // middle right
      {&Widget::AddLeftButton, &Widget::AddToLeftAllowed, {1, 0, 0, 0}},     // middle left
  }};
  for (const Placement& placement : placements) {
    ZELVidCtlPushButton* button = this->*placement.Button;
    if (button == nullptr) {
      continue;
    }
    // A button whose flag was cleared goes out, so that no press on it can arrive.
    if (this->*placement.Allowed == 0) {
      RemoveWidget(button);
      continue;
    }
    const std::array<unsigned char, 4>& a = placement.Attachment;
    Place(button, a[0], a[1], a[2], a[3]);
  }
}

void ZELCamAnimationThumbnailSnapshot::RefreshWidget() { PlaceAllowedActionButtons(); }

void ZELCamAnimationThumbnailSnapshot::SetAllowDelete(unsigned char allowed) {
  AllowDelete = allowed;
}
void ZELCamAnimationThumbnailSnapshot::SetAllowUpdate(unsigned char allowed) {
  AllowUpdate = allowed;
}
void ZELCamAnimationThumbnailSnapshot::SetSwapToRightAllowed(unsigned char allowed) {
  SwapToRightAllowed = allowed;
}
void ZELCamAnimationThumbnailSnapshot::SetSwapToLeftAllowed(unsigned char allowed) {
  SwapToLeftAllowed = allowed;
}
void ZELCamAnimationThumbnailSnapshot::SetAddToRightAllowed(unsigned char allowed) {
  AddToRightAllowed = allowed;
}
void ZELCamAnimationThumbnailSnapshot::SetAddToLeftAllowed(unsigned char allowed) {
  AddToLeftAllowed = allowed;
}

void ZELCamAnimationThumbnailSnapshot::SetLoadingState(unsigned char state) {
  if (state == 0) {
    RemoveWidget(LoadingSquare);
    Loading = 0;
  } else if (state == 1) {
    Place(LoadingSquare, 0, 0, 0, 0);
    Loading = 1;
  }
}

void ZELCamAnimationThumbnailSnapshot::SetLabelText(unsigned int alignmentFirst,
                                                    unsigned int alignmentSecond, int font,
                                                    const ZELUnicodeString& text) {
  SetTextAlignment(*ThumbnailButton, alignmentFirst, alignmentSecond);
  ThumbnailButton->SetTextFont(font);
  ThumbnailButton->SetTextColor(LabelColor(), ZELVidState_Normal);
  ThumbnailButton->SetLabel(text);
}

void ZELCamAnimationThumbnailSnapshot::SetNumberFrame(int frameNumber) {
  // Without a thumbnail button there is no label to write.
  if (ThumbnailButton == nullptr) {
    return;
  }
  // The number in decimal, centred at the bottom, in the bold font.
  ZELUnicodeString text;
  (void)text.BuildFromNum(frameNumber, "%d");
  SetLabelText(1, 2, 1, text);
}

void ZELCamAnimationThumbnailSnapshot::SetSelected(unsigned char selected, unsigned char persist) {
  // At most one frame is placed; take both out.
  RemoveWidget(UnselectedSquare);
  RemoveWidget(SelectedSquare);
  // The lowlight frame while waiting for refresh, the highlight otherwise.
  if (selected == 1) {
    Place(WaitingForRefresh == 1 ? UnselectedSquare : SelectedSquare, 1, 1, 1, 1);
  }
  // Remember it; with `persist` it also becomes the saved selection, the
  // one that the pointer's leave comes back to.
  Selected = selected;
  if (persist != 0) {
    SavedSelected = selected;
  }
}

void ZELCamAnimationThumbnailSnapshot::SetThumbnailImage(ZELPixelImage* image) {
  // Refused while waiting for refresh.
  if (ThumbnailButton == nullptr || image == nullptr || WaitingForRefresh != 0) {
    return;
  }
  // The button takes its own reference for both states.
  ThumbnailButton->SetTexture(image, ZELVidState_Active);
  ThumbnailButton->SetTexture(image, ZELVidState_Normal);
  // The thumbnail is in: the loading square goes.
  RemoveWidget(LoadingSquare);
  Loading = 0;
}

void ZELCamAnimationThumbnailSnapshot::SetThumbnailTooltips(const char* shortKey,
                                                            const char* longKey) {
  ThumbnailButton->SetTooltipShortHelp(Message(PlayerCatalog(), shortKey));
  ThumbnailButton->SetTooltipLongHelp(Message(PlayerCatalog(), longKey));
}

void ZELCamAnimationThumbnailSnapshot::SetWaitingForRefreshState(unsigned char waiting, int mode) {
  // Without a thumbnail button there is nothing to show.
  if (ThumbnailButton == nullptr) {
    return;
  }
  // The placeholder replaces the thumbnail unless the widget already waits.
  if (ZELRefPtr<ZELPixelImage> placeholder = MakePlaceholderImage()) {
    SetThumbnailImage(placeholder.Get());
  }
  if (waiting == 1) {
    // One waiting look at a time: each look takes the other's square out.
    ZELUnicodeString title;
    if (mode != -1) {
      RemoveWidget(SetViewSquare);
      title = Message(EditorCatalog(), "Thumbnail.WaitingRefresh.Title");
      Place(AddViewSquare, 0, 0, 0, 0);
      SetThumbnailTooltips("Thumbnail.AddView.Tooltip", "Thumbnail.AddView.Tooltip.Long");
    } else {
      RemoveWidget(AddViewSquare);
      Place(SetViewSquare, 0, 0, 0, 0);
      title = Message(EditorCatalog(), "Thumbnail.WaitingRefreshTranslate.Title");
      SetThumbnailTooltips("Thumbnail.SetView.Tooltip", "Thumbnail.SetView.Tooltip.Long");
    }
    SetLabelText(1, 1, 0, title);
  } else {
    // The normal state: no square, no label, the normal tooltips.
    RemoveWidget(SetViewSquare);
    RemoveWidget(AddViewSquare);
    ThumbnailButton->SetLabel(ZELUnicodeString());
    SetThumbnailTooltips("Thumbnail.Main.Tooltip", "Thumbnail.Main.Tooltip.Long");
  }
  // Remember it: while waiting, thumbnail images are refused and a press
  // on the thumbnail reports its own code.
  WaitingForRefresh = waiting;
}

// ---------------------------------------------------------------------------
// Hover

unsigned char ZELCamAnimationThumbnailSnapshot::HoverBitOf(const ZELCommand* sender) const {
  const std::array<const ZELCommand*, 7> buttons = {ThumbnailButton, UpdateButton,   DeleteButton,
                                                    SwapRightButton, SwapLeftButton, AddRightButton,
                                                    AddLeftButton};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (sender == buttons[i] && sender != nullptr) {
      return static_cast<unsigned char>(1U << i);
    }
  }
  return 0x80; // a sender of its own, all the same
}

void ZELCamAnimationThumbnailSnapshot::ThumbnailHoverInCB(ZELCommand* sender,
                                                          ZELNotification* /*notification*/,
                                                          void* /*data*/) {
  // The selection to come back to is the one from before the pointer came
  // over the first of the buttons.
  if (HoveredButtons == 0) {
    SavedSelected = Selected;
  }
  HoveredButtons = static_cast<unsigned char>(HoveredButtons | HoverBitOf(sender));
  // The selection frame and every allowed action button.
  SetSelected(1, 0);
  PlaceAllowedActionButtons();
}

void ZELCamAnimationThumbnailSnapshot::ThumbnailHoverOutCB(ZELCommand* sender,
                                                           ZELNotification* /*notification*/,
                                                           void* /*data*/) {
  // A leave of a button the pointer never entered changes nothing; while the
  // pointer is still over another of the buttons the widget stays hovered.
  const unsigned char bit = HoverBitOf(sender);
  if ((HoveredButtons & bit) == 0) {
    return;
  }
  HoveredButtons = static_cast<unsigned char>(HoveredButtons & ~bit);
  if (HoveredButtons != 0) {
    return;
  }
  // Back to the saved selection, which is then forgotten.
  const unsigned char value = SavedSelected;
  Selected = value;
  SavedSelected = 0;
  SetSelected(value, 0);
}

// ---------------------------------------------------------------------------
// Actions

ZELNotification* ZELCamAnimationThumbnailSnapshot::GetPushBActivateNotification() {
  return ThumbnailButton != nullptr ? ThumbnailButton->GetClickNotification() : nullptr;
}
ZELNotification* ZELCamAnimationThumbnailSnapshot::GetUpdateClickNotification() {
  return UpdateButton != nullptr ? UpdateButton->GetClickNotification() : nullptr;
}
ZELNotification* ZELCamAnimationThumbnailSnapshot::GetDeleteClickNotification() {
  return DeleteButton != nullptr ? DeleteButton->GetClickNotification() : nullptr;
}
ZELNotification* ZELCamAnimationThumbnailSnapshot::GetSwapRightClickNotification() {
  return SwapRightButton != nullptr ? SwapRightButton->GetClickNotification() : nullptr;
}
ZELNotification* ZELCamAnimationThumbnailSnapshot::GetSwapLeftClickNotification() {
  return SwapLeftButton != nullptr ? SwapLeftButton->GetClickNotification() : nullptr;
}
ZELNotification* ZELCamAnimationThumbnailSnapshot::GetAddRightClickNotification() {
  return AddRightButton != nullptr ? AddRightButton->GetClickNotification() : nullptr;
}
ZELNotification* ZELCamAnimationThumbnailSnapshot::GetAddLeftClickNotification() {
  return AddLeftButton != nullptr ? AddLeftButton->GetClickNotification() : nullptr;
}

// Not const: the exported interface has it so.
// NOLINTNEXTLINE(readability-make-member-function-const)
int ZELCamAnimationThumbnailSnapshot::GetEventType() { return EventType; }

unsigned char ZELCamAnimationThumbnailSnapshot::GetAllowDelete() const { return AllowDelete; }
unsigned char ZELCamAnimationThumbnailSnapshot::GetAllowUpdate() const { return AllowUpdate; }
unsigned char ZELCamAnimationThumbnailSnapshot::GetSwapToRightAllowed() const {
  return SwapToRightAllowed;
}
unsigned char ZELCamAnimationThumbnailSnapshot::GetSwapToLeftAllowed() const {
  return SwapToLeftAllowed;
}
unsigned char ZELCamAnimationThumbnailSnapshot::GetAddToRightAllowed() const {
  return AddToRightAllowed;
}
unsigned char ZELCamAnimationThumbnailSnapshot::GetAddToLeftAllowed() const {
  return AddToLeftAllowed;
}

void ZELCamAnimationThumbnailSnapshot::ReportPress(EventCode code, ZELVidCtlPushButton* button) {
  // No father, no press.
  ZELCommand* father = GetFather();
  if (father == nullptr) {
    return;
  }
  // The code goes first, so the father reads it while handling the notification.
  EventType = static_cast<std::int32_t>(code);
  // The button's click notification, from the widget to its father. The
  // father may destroy the widget while it handles it: nothing follows.
  ZELNotification* notification = button != nullptr ? button->GetClickNotification() : nullptr;
  SendNotification(father, notification);
}

void ZELCamAnimationThumbnailSnapshot::ReportActionPress(EventCode code,
                                                         ZELVidCtlPushButton* button,
                                                         unsigned char allowed) {
  // A press on a button whose action is no longer allowed is dropped.
  if (allowed != 0) {
    ReportPress(code, button);
  }
}

void ZELCamAnimationThumbnailSnapshot::ThumbnailClickedCB(ZELCommand* /*sender*/,
                                                          ZELNotification* /*notification*/,
                                                          void* /*data*/) {
  ReportPress(WaitingForRefresh != 0 ? EventCode::ThumbnailWhileWaiting : EventCode::Thumbnail,
              ThumbnailButton);
}
void ZELCamAnimationThumbnailSnapshot::UpdateButtonClickedCB(ZELCommand* /*sender*/,
                                                             ZELNotification* /*notification*/,
                                                             void* /*data*/) {
  ReportActionPress(EventCode::Update, UpdateButton, AllowUpdate);
}
void ZELCamAnimationThumbnailSnapshot::DeleteButtonClickedCB(ZELCommand* /*sender*/,
                                                             ZELNotification* /*notification*/,
                                                             void* /*data*/) {
  ReportActionPress(EventCode::Delete, DeleteButton, AllowDelete);
}
void ZELCamAnimationThumbnailSnapshot::SwapRightButtonClickedCB(ZELCommand* /*sender*/,
                                                                ZELNotification* /*notification*/,
                                                                void* /*data*/) {
  ReportActionPress(EventCode::SwapRight, SwapRightButton, SwapToRightAllowed);
}
void ZELCamAnimationThumbnailSnapshot::SwapLeftButtonClickedCB(ZELCommand* /*sender*/,
                                                               ZELNotification* /*notification*/,
                                                               void* /*data*/) {
  ReportActionPress(EventCode::SwapLeft, SwapLeftButton, SwapToLeftAllowed);
}
void ZELCamAnimationThumbnailSnapshot::AddRightButtonClickedCB(ZELCommand* /*sender*/,
                                                               ZELNotification* /*notification*/,
                                                               void* /*data*/) {
  ReportActionPress(EventCode::AddRight, AddRightButton, AddToRightAllowed);
}
void ZELCamAnimationThumbnailSnapshot::AddLeftButtonClickedCB(ZELCommand* /*sender*/,
                                                              ZELNotification* /*notification*/,
                                                              void* /*data*/) {
  ReportActionPress(EventCode::AddLeft, AddLeftButton, AddToLeftAllowed);
}

#pragma once
// The keyframe thumbnail widget of the camera-animation dialogs: a one-cell
// grid showing the thumbnail of one keyframe in a push button, with the frame
// number or a waiting title as its label, a selection frame, an animated
// loading image, the two looks of the waiting-for-refresh state and up to six
// action buttons (update, delete, swap right and left, add right and left).
// Every press on one of its seven push buttons is sent to the widget's father
// as that button's click notification, after the code of the press has been
// stored for GetEventType.
//
// Ownership: the twelve children are made once, in the constructor, with the
// widget as their father; the toolkit disposes of them with the widget. The
// widget holds plain pointers to them and no reference. Images handed to
// SetThumbnailImage stay the caller's; the thumbnail button takes its own
// reference. User-interface thread only: its preview and notifications run
// inside the call that causes them. The class registers with the object
// model at its first identity query (module/), never at load.
//
//   auto* widget = new ZELCamAnimationThumbnailSnapshot(dialog, ZELString("Key3"), 1, 1);
//   widget->SetNumberFrame(48);
//   widget->SetThumbnailImage(image);

#include "export/ZELCamAnimationThumbnailExport.h"

#include "Cam/Forward.h"
#include "Command/Forward.h"
#include "Image/Forward.h"
#include "System/ZELString.h"
#include "System/ZELUnicodeString.h"
#include "Vid/Forward.h"
#include "Vid/ZELVidLayGrid.h"

#include <cstdint>

class ZEL_THUMBNAIL_EXPORT ZELCamAnimationThumbnailSnapshot : public ZELVidLayGrid {
  ZEL_DECLARE_CLASS(ZELCamAnimationThumbnailSnapshot)

public:
  ZELCamAnimationThumbnailSnapshot(ZELCommand* father, const ZELString& name,
                                   unsigned char allowDelete, unsigned char allowUpdate);
  ZELCamAnimationThumbnailSnapshot(const ZELCamAnimationThumbnailSnapshot&) = delete;
  ZELCamAnimationThumbnailSnapshot& operator=(const ZELCamAnimationThumbnailSnapshot&) = delete;
  ~ZELCamAnimationThumbnailSnapshot() override;

  // Display. The allowed-flag setters only store their flag; the buttons
  // follow at the next RefreshWidget or pointer entry.
  void RefreshWidget();
  void SetAllowDelete(unsigned char allowed);
  void SetAllowUpdate(unsigned char allowed);
  void SetSwapToRightAllowed(unsigned char allowed);
  void SetSwapToLeftAllowed(unsigned char allowed);
  void SetAddToRightAllowed(unsigned char allowed);
  void SetAddToLeftAllowed(unsigned char allowed);
  void SetLoadingState(unsigned char state);
  void SetNumberFrame(int frameNumber);
  void SetSelected(unsigned char selected, unsigned char persist);
  void SetThumbnailImage(ZELPixelImage* image);
  // `waiting` 1 enters the waiting state, any other value leaves it; `mode` -1
  // chooses the set-view look, any other value the add-view look.
  void SetWaitingForRefreshState(unsigned char waiting, int mode);

  // Moves the current viewer's main viewpoint to the camera of `snapshot`
  // (position, orientation and, when the keyframe has one, view angle) and
  // leaves it there, then shows a 160 x 90 off-screen picture of that view as
  // the thumbnail. A null `snapshot` previews the viewer as it is. Without a
  // current viewer only the loading square is shown. `snapshot` is read,
  // neither kept nor released.
  void SetSnapshot(ZELCamAnimationSnapShot* snapshot);

  // The click notifications of the seven push buttons, as sent to the father.
  ZELNotification* GetPushBActivateNotification();
  ZELNotification* GetUpdateClickNotification();
  ZELNotification* GetDeleteClickNotification();
  ZELNotification* GetSwapRightClickNotification();
  ZELNotification* GetSwapLeftClickNotification();
  ZELNotification* GetAddRightClickNotification();
  ZELNotification* GetAddLeftClickNotification();
  // The code of the last press that reached the father: 0 before any, 1
  // thumbnail, 2 update, 3 delete, 4 swap right, 5 swap left, 6 thumbnail while
  // waiting for refresh, 7 add right, 8 add left.
  int GetEventType();

  [[nodiscard]] unsigned char GetAllowDelete() const;
  [[nodiscard]] unsigned char GetAllowUpdate() const;
  [[nodiscard]] unsigned char GetSwapToRightAllowed() const;
  [[nodiscard]] unsigned char GetSwapToLeftAllowed() const;
  [[nodiscard]] unsigned char GetAddToRightAllowed() const;
  [[nodiscard]] unsigned char GetAddToLeftAllowed() const;

private:
  virtual void Init();

  // Notification callbacks of the push buttons.
  void ThumbnailHoverInCB(ZELCommand* sender, ZELNotification* notification, void* data);
  void ThumbnailHoverOutCB(ZELCommand* sender, ZELNotification* notification, void* data);
  void ThumbnailClickedCB(ZELCommand* sender, ZELNotification* notification, void* data);
  void UpdateButtonClickedCB(ZELCommand* sender, ZELNotification* notification, void* data);
  void DeleteButtonClickedCB(ZELCommand* sender, ZELNotification* notification, void* data);
  void SwapRightButtonClickedCB(ZELCommand* sender, ZELNotification* notification, void* data);
  void SwapLeftButtonClickedCB(ZELCommand* sender, ZELNotification* notification, void* data);
  void AddRightButtonClickedCB(ZELCommand* sender, ZELNotification* notification, void* data);
  void AddLeftButtonClickedCB(ZELCommand* sender, ZELNotification* notification, void* data);

  // Construction steps.
  void CreateThumbnailButton();
  void CreateActionButton(int index);
  void CreateSquare(int index);
  void Subscribe(ZELVidCtlPushButton* button,
                 void (ZELCamAnimationThumbnailSnapshot::*clicked)(ZELCommand*, ZELNotification*,
                                                                   void*),
                 std::int32_t& clickId, std::int32_t& entryId, std::int32_t& leaveId);
  // Display steps.
  void PlaceAllowedActionButtons();
  [[nodiscard]] unsigned char HoverBitOf(const ZELCommand* sender) const;
  void Place(ZELVidWidget* child, unsigned char attachLeft, unsigned char attachRight,
             unsigned char attachTop, unsigned char attachBottom);
  void SetThumbnailTooltips(const char* shortKey, const char* longKey);
  void SetLabelText(unsigned int alignmentFirst, unsigned int alignmentSecond, int font,
                    const ZELUnicodeString& text);
  // The codes that EventType holds and GetEventType reports: which press
  // last reached the father.
  enum class EventCode : std::int32_t {
    None = 0,
    Thumbnail = 1,
    Update = 2,
    Delete = 3,
    SwapRight = 4,
    SwapLeft = 5,
    ThumbnailWhileWaiting = 6, // a press on the thumbnail while waiting for refresh
    AddRight = 7,
    AddLeft = 8,
  };
  // The press of one push button: its code goes to EventType and its click
  // notification to the father; dropped when there is no father.
  void ReportPress(EventCode code, ZELVidCtlPushButton* button);
  void ReportActionPress(EventCode code, ZELVidCtlPushButton* button, unsigned char allowed);

  ZELVidCtlPushButton* ThumbnailButton = nullptr;
  ZELVidCtlPushButton* UpdateButton = nullptr;
  ZELVidGPSquare* SelectedSquare = nullptr;
  ZELVidGPSquare* UnselectedSquare = nullptr;
  ZELVidGPSquare* LoadingSquare = nullptr;
  ZELVidGPSquare* AddViewSquare = nullptr;
  ZELVidGPSquare* SetViewSquare = nullptr;
  ZELVidCtlPushButton* DeleteButton = nullptr;
  ZELVidCtlPushButton* SwapRightButton = nullptr;
  ZELVidCtlPushButton* SwapLeftButton = nullptr;
  ZELVidCtlPushButton* AddRightButton = nullptr;
  ZELVidCtlPushButton* AddLeftButton = nullptr;
  unsigned char SavedSelected = 0;
  unsigned char Selected = 0;
  unsigned char AllowDelete;
  unsigned char AllowUpdate;
  unsigned char SwapToRightAllowed = 0;
  unsigned char SwapToLeftAllowed = 0;
  unsigned char AddToRightAllowed = 0;
  unsigned char AddToLeftAllowed = 0;
  unsigned char Loading = 1;
  unsigned char WaitingForRefresh = 0;
  std::int32_t EventType = 0;
  // Subscription ids; 0 for a subscription that was never made.
  std::int32_t ThumbnailClickCBId = 0;
  std::int32_t ThumbnailEntryCBId = 0;
  std::int32_t ThumbnailLeaveCBId = 0;
  std::int32_t UpdateClickCBId = 0;
  std::int32_t UpdateEntryCBId = 0;
  std::int32_t UpdateLeaveCBId = 0;
  std::int32_t DeleteClickCBId = 0;
  std::int32_t DeleteEntryCBId = 0;
  std::int32_t DeleteLeaveCBId = 0;
  std::int32_t SwapRightClickCBId = 0;
  std::int32_t SwapRightEntryCBId = 0;
  std::int32_t SwapRightLeaveCBId = 0;
  std::int32_t SwapLeftClickCBId = 0;
  std::int32_t SwapLeftEntryCBId = 0;
  std::int32_t SwapLeftLeaveCBId = 0;
  std::int32_t AddRightClickCBId = 0;
  std::int32_t AddRightEntryCBId = 0;
  std::int32_t AddRightLeaveCBId = 0;
  std::int32_t AddLeftClickCBId = 0;
  std::int32_t AddLeftEntryCBId = 0;
  std::int32_t AddLeftLeaveCBId = 0;
  // The push buttons the pointer is over now, one bit each. Entry and leave
  // of two buttons can arrive in either order; the selection comes back only
  // once the pointer has left them all.
  unsigned char HoveredButtons = 0;
};

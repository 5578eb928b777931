#pragma once
// What the widget tests read off the toolkit, and a dialog that records the
// notifications it receives, the way an owning dialog listens to its widgets.

#include "Command/ZELCommand.h"
#include "Command/ZELNotification.h"
#include "Vid/ZELVidLayGrid.h"
#include "Vid/ZELVidLayGridConstraints.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class ZELCamAnimationThumbnailSnapshot;

// The names of the grid's placed children, in placement order.
std::vector<std::string> PlacedNames(const ZELVidLayGrid& grid);
// A child command by name, or null.
ZELCommand* ChildNamed(ZELCommand& father, const char* name);
template <class T> T* ChildAs(ZELCommand& father, const char* name) {
  return static_cast<T*>(ChildNamed(father, name));
}
bool IsPlaced(const ZELVidLayGrid& grid, const char* name, ZELCommand& father);
// The four attachment flags of a placed child.
std::array<int, 4> AttachmentOf(const ZELVidLayGrid& grid, ZELCommand& father, const char* name);

struct ZELReceivedPress {
  ZELCommand* Sender;
  ZELNotification* Notification;
  int EventType; // the widget's code, read while handling the notification
};

// A root command that subscribes to every click notification of a widget and
// records what arrives. `OnPress` runs inside the handler, after recording.
class ZELRecordingDialog : public ZELCommand {
public:
  ZELRecordingDialog();
  void Listen(ZELCamAnimationThumbnailSnapshot* widget);

  std::vector<ZELReceivedPress> Received;
  std::function<void(ZELCamAnimationThumbnailSnapshot*, ZELNotification*)> OnPress;

private:
  void PressCB(ZELCommand* sender, ZELNotification* notification, void* data);
};

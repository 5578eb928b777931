#pragma once
// A command: a node of the application's command tree (dialogs, widgets,
// controls), which sends notifications to other commands and subscribes to
// theirs.
//
// Ownership: a command made with a father belongs to the father, which holds
// the creation reference and releases it when it is destroyed, the children
// in reverse creation order. A command made without a father belongs to its
// creator. Destroy() is the normal way to get rid of either: it detaches the
// command from its father and drops the owner's reference. An extra
// reference (a notification in progress) keeps it alive, fatherless.
//
// Sending: SendNotification(receiver, notification) runs, in subscription
// order, every callback that `receiver` subscribed for this sender and this
// notification. Handlers may withdraw subscriptions or Destroy() the sender,
// the receiver or their owners; the deletion then happens when the dispatch
// ends.
//
//   auto* button = new ZELVidCtlPushButton(dialog, ZELString("Apply"), option);
//   button->SendNotification(dialog, button->GetClickNotification());
//   button->Destroy();

#include "Command/ZELEventSubscriber.h"
#include "System/ZELRefPtr.h"
#include "System/ZELString.h"

#include <cstddef>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELCommand : public ZELEventSubscriber {
  ZEL_DECLARE_CLASS(ZELCommand)

public:
  ZELCommand(ZELCommand* father, const ZELString& name);
  ZELCommand(const ZELCommand&) = delete;
  ZELCommand& operator=(const ZELCommand&) = delete;
  ~ZELCommand() override;

  [[nodiscard]] ZELCommand* GetFather() const { return Father; }
  [[nodiscard]] const ZELString& GetName() const { return Name; }

  // Children in creation order.
  [[nodiscard]] int GetChildCount() const { return static_cast<int>(Children.size()); }
  [[nodiscard]] ZELCommand* GetChild(int index) const;
  // The first direct child with this name, or null.
  [[nodiscard]] ZELCommand* FindChild(const ZELString& name) const;

  // Detaches the command from its father and drops the owner's reference
  // (the father's, or the creator's for a command without a father). Later
  // calls have no effect.
  void Destroy();

  // Runs the callbacks that `receiver` subscribed for (this, notification).
  void SendNotification(ZELCommand* receiver, ZELNotification* notification);

  // Subscriptions in the process that name this command as their sender.
  [[nodiscard]] std::size_t GetSentSubscriptionCount() const;

protected:
  // Called on the father when `child` leaves it (Destroy, or the child going
  // away on its own), before the child loses its father. Containers drop the
  // child from their layout here.
  virtual void ChildDetached(ZELCommand* child);

private:
  // Takes `child` out of Children and clears its father; hands over the
  // reference the father held (null when `child` is not one of its children).
  [[nodiscard]] ZELRefPtr<ZELCommand> DetachChild(ZELCommand* child);

  friend class ZELSubscriptionTable;
  ZELSubscriptionChain SentSubscriptions; // as the sender
  ZELCommand* Father = nullptr;           // weak: the father outlives its attached children
  ZELString Name;
  std::vector<ZELRefPtr<ZELCommand>> Children; // each the reference made at its creation
  bool OwnerReferenceDropped = false;
};

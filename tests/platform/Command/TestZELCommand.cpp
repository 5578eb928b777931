// The command tree: children, ownership by the father, Destroy.

#include "support/ZELLiveObjectGuard.h"

#include "Command/ZELCommand.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A command that writes its name into `destroyed` when it goes.
class Tracked : public ZELCommand {
public:
  Tracked(ZELCommand* father, const char* name, std::vector<std::string>& destroyed)
      : ZELCommand(father, ZELString(name)), Destroyed(destroyed) {}
  ~Tracked() override { Destroyed.emplace_back(GetName().CastToCharPtr()); }

private:
  std::vector<std::string>& Destroyed;
};

TEST(ZELCommand, ChildrenInCreationOrderWithTheirFather) {
  ZELLiveObjectGuard guard;
  auto* root = new ZELCommand(nullptr, ZELString("Root"));
  auto* a = new ZELCommand(root, ZELString("A"));
  auto* b = new ZELCommand(root, ZELString("B"));
  auto* a1 = new ZELCommand(a, ZELString("A1"));
  EXPECT_EQ(root->GetFather(), nullptr);
  EXPECT_EQ(a->GetFather(), root);
  EXPECT_EQ(a1->GetFather(), a);
  ASSERT_EQ(root->GetChildCount(), 2);
  EXPECT_EQ(root->GetChild(0), a);
  EXPECT_EQ(root->GetChild(1), b);
  EXPECT_EQ(root->GetChild(2), nullptr);
  EXPECT_EQ(root->GetChild(-1), nullptr);
  EXPECT_EQ(root->FindChild(ZELString("B")), b);
  EXPECT_EQ(root->FindChild(ZELString("A1")), nullptr) << "only direct children";
  EXPECT_EQ(a->FindChild(ZELString("A1")), a1);
  EXPECT_STREQ(a->GetName().CastToCharPtr(), "A");
  EXPECT_EQ(a->IsAKindOf("ZELEventSubscriber"), 1);
  EXPECT_EQ(a->IsAKindOf("ZELBaseUnknown"), 1);
  root->Destroy();
}

// Each object logs when its destruction starts; the command part then
// releases its children, youngest first, each with its own subtree.
TEST(ZELCommand, FatherReleasesItsChildrenYoungestFirst) {
  ZELLiveObjectGuard guard;
  std::vector<std::string> destroyed;
  auto* root = new Tracked(nullptr, "Root", destroyed);
  auto* first = new Tracked(root, "First", destroyed);
  new Tracked(first, "FirstChild", destroyed);
  new Tracked(root, "Second", destroyed);
  new Tracked(root, "Third", destroyed);
  root->Release(); // the creator's reference of a root
  EXPECT_EQ(destroyed,
            (std::vector<std::string>{"Root", "Third", "Second", "First", "FirstChild"}));
}

TEST(ZELCommand, DestroyDetachesTheChildAndDropsTheFathersReference) {
  ZELLiveObjectGuard guard;
  std::vector<std::string> destroyed;
  auto* root = new ZELCommand(nullptr, ZELString("Root"));
  auto* a = new Tracked(root, "A", destroyed);
  auto* b = new Tracked(root, "B", destroyed);
  a->Destroy();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"A"}));
  ASSERT_EQ(root->GetChildCount(), 1);
  EXPECT_EQ(root->GetChild(0), b);
  root->Destroy();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"A", "B"}));
}

TEST(ZELCommand, ExtraReferenceKeepsADestroyedChildAliveWithoutFather) {
  struct Row {
    const char* Case;
    bool DestroyChildItself; // else the father goes
  };
  for (const Row row : {Row{"child destroyed", true}, Row{"father destroyed", false}}) {
    SCOPED_TRACE(row.Case);
    ZELLiveObjectGuard guard;
    std::vector<std::string> destroyed;
    auto* root = new ZELCommand(nullptr, ZELString("Root"));
    auto* child = new Tracked(root, "Child", destroyed);
    child->AddRef(); // someone else holds it, e.g. a notification in progress
    if (row.DestroyChildItself) {
      child->Destroy();
    } else {
      root->Destroy();
      root = nullptr;
    }
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(child->GetFather(), nullptr);
    child->Destroy(); // the owner's reference is already gone: no effect
    EXPECT_TRUE(destroyed.empty());
    child->Release();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"Child"}));
    if (root != nullptr) {
      EXPECT_EQ(root->GetChildCount(), 0);
      root->Destroy();
    }
  }
}

TEST(ZELCommand, ChildWhoseLastReferenceGoesLeavesItsFather) {
  ZELLiveObjectGuard guard;
  auto* root = new ZELCommand(nullptr, ZELString("Root"));
  auto* child = new ZELCommand(root, ZELString("Child"));
  child->Release(); // wrongly drops the father's reference; the father must not keep a dangling
                    // pointer
  EXPECT_EQ(root->GetChildCount(), 0);
  root->Destroy();
}

TEST(ZELCommand, FailedAllocationMakesNoChild) {
  ZELLiveObjectGuard guard;
  auto* root = new ZELCommand(nullptr, ZELString("Root"));
  ZELAllocator::FailNthAllocation(1);
  ZELCommand* child = new ZELCommand(root, ZELString("Child"));
  ZELAllocator::CancelFailure();
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(root->GetChildCount(), 0);
  root->Destroy();
}

} // namespace

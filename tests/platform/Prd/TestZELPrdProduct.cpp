/*
 * Exercises products as counted objects with two kinds of link: a reference object that can be
 * set, and a father with its children. A product holds a counted reference on its reference object
 * and on its children, while a child's link to its father adds nothing to the father's count. The
 * tests build small graphs, change or drop a link, and read the counts to see who still owns what.
 * Failures come from a status set on the product or from the allocator.
 */
#include "Prd/ZELPrdProduct.h"

#include "Prd/ZELIAlias.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

namespace {

// Adopt takes over the reference a new product starts with instead of adding one, so the count is
// 1 on return. Callers assert the result before using it.
ZELRefPtr<ZELPrdProduct> MakeProduct(const char* name) {
  return ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct(name));
}

enum class ReferenceSetup { None, Failing, WithoutAlias, EmptyAlias, Alias };

struct ReferenceRow {
  const char* What;
  ReferenceSetup Setup;
  bool ExpectSuccess;
  bool ExpectReference;
  // Only checked when a reference was found, so the first two rows never use their value.
  HRESULT ExpectAliasStatus; // of QueryInterface(IID_ZELIAlias) on the reference
  // An alias replaces the text even when it is empty: the "empty alias" row ends with "" and not
  // with "PRD".
  const char* ExpectLabel;   // what a caller starting from "PRD" ends with
};

const ReferenceRow referenceRows[] = {
    {"no reference", ReferenceSetup::None, true, false, E_NOINTERFACE, "PRD"},
    {"failing reference", ReferenceSetup::Failing, false, false, E_NOINTERFACE, "PRD"},
    {"reference without alias", ReferenceSetup::WithoutAlias, true, true, E_NOINTERFACE, "PRD"},
    {"empty alias", ReferenceSetup::EmptyAlias, true, true, S_OK, ""},
    {"alias", ReferenceSetup::Alias, true, true, S_OK, "Engine V8"},
};

} // namespace

TEST(ZELPrdProduct, ReferenceAndAliasCasesGiveTheirLabel) {
  for (const ReferenceRow& row : referenceRows) {
    SCOPED_TRACE(row.What);
    ZELLiveObjectGuard guard;
    auto root = MakeProduct("Engine.1");
    auto reference = MakeProduct("Engine");
    ASSERT_TRUE(root && reference);
    switch (row.Setup) {
    case ReferenceSetup::None:
      break;
    case ReferenceSetup::Failing:
      root->SetReferenceObject(reference.Get());
      root->SetReferenceStatus(E_FAIL);
      break;
    case ReferenceSetup::WithoutAlias:
      root->SetReferenceObject(reference.Get());
      break;
    case ReferenceSetup::EmptyAlias:
      reference->SetAlias("");
      root->SetReferenceObject(reference.Get());
      break;
    case ReferenceSetup::Alias:
      reference->SetAlias("Engine V8");
      root->SetReferenceObject(reference.Get());
      break;
    }
    // Differs by row: 1 when the root was given no reference, 2 when it holds one. Taking it here
    // lets the checks below work for all rows.
    const ULONG referenceCountBefore = reference->GetRefCount();

    // The caller's walk: root -> reference product -> alias.
    ZELIPrdObject* asObject = root.Get();
    ZELRefPtr<ZELIPrdObject> found;
    // A product without a reference answers success with a null pointer, so a caller has to test
    // the pointer as well as the status.
    const HRESULT status = asObject->GetReferenceObject(found.OutVoid(), IID_ZELIPrdObject);
    EXPECT_EQ(ZELSucceeded(status), row.ExpectSuccess) << status;
    ASSERT_EQ(found.Get() != nullptr, row.ExpectReference);
    ZELUnicodeString label("PRD");
    if (found) {
      EXPECT_EQ(found.Get(), static_cast<ZELIPrdObject*>(reference.Get()));
      EXPECT_EQ(reference->GetRefCount(), referenceCountBefore + 1); // the caller's reference
      ZELRefPtr<ZELIAlias> alias;
      EXPECT_EQ(found->QueryInterface(IID_ZELIAlias, alias.OutVoid()), row.ExpectAliasStatus);
      EXPECT_EQ(alias.Get() != nullptr, ZELSucceeded(row.ExpectAliasStatus));
      if (alias) {
        label = alias->GetAlias();
      }
    }
    EXPECT_TRUE(label == row.ExpectLabel) << label.CastToCharPtr();
    // The inner block has already released the alias; this drops the walk's last reference, so the
    // count must be back where it began.
    found.Reset();
    EXPECT_EQ(reference->GetRefCount(), referenceCountBefore);
  }
}

TEST(ZELPrdProduct, RefusesNullOutPointers) {
  ZELLiveObjectGuard guard;
  auto product = MakeProduct("P");
  ASSERT_TRUE(product);
  // This product has no reference, father or alias, yet the null out pointer decides the answer:
  // the alias query below gives E_POINTER, not E_NOINTERFACE.
  EXPECT_EQ(product->GetReferenceObject(nullptr, IID_ZELIPrdObject), E_POINTER);
  EXPECT_EQ(product->GetPrdFather(nullptr), E_POINTER);
  EXPECT_EQ(product->QueryInterface(IID_ZELIAlias, nullptr), E_POINTER);
}

TEST(ZELPrdProduct, ReferenceAskedForAMissingInterfaceGivesNull) {
  ZELLiveObjectGuard guard;
  auto root = MakeProduct("Root");
  auto reference = MakeProduct("Ref");
  ASSERT_TRUE(root && reference);
  root->SetReferenceObject(reference.Get());
  void* found = &found; // must be cleared
  EXPECT_EQ(root->GetReferenceObject(&found, GUID::FromName("ZELINotAnInterface")), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  // One for the local pointer and one for the root; the refused query left none behind.
  EXPECT_EQ(reference->GetRefCount(), 2U);
}

TEST(ZELPrdProduct, FailingReferenceClearsTheOutPointerAndKeepsItsStatus) {
  ZELLiveObjectGuard guard;
  auto root = MakeProduct("Root");
  ASSERT_TRUE(root);
  root->SetReferenceStatus(E_OUTOFMEMORY);
  void* found = &found;
  EXPECT_EQ(root->GetReferenceObject(&found, IID_ZELIPrdObject), E_OUTOFMEMORY);
  EXPECT_EQ(found, nullptr);
  root->SetReferenceStatus(S_FALSE); // any success means normal again
  EXPECT_EQ(root->GetReferenceStatus(), S_OK);
  EXPECT_EQ(root->GetReferenceObject(&found, IID_ZELIPrdObject), S_OK);
  // No reference object was ever set, so the restored success comes with null.
  EXPECT_EQ(found, nullptr);
}

TEST(ZELPrdProduct, ReplacingTheReferenceReleasesThePreviousOne) {
  ZELLiveObjectGuard guard;
  auto root = MakeProduct("Root");
  auto first = MakeProduct("A");
  auto second = MakeProduct("B");
  ASSERT_TRUE(root && first && second);
  root->SetReferenceObject(first.Get());
  root->SetReferenceObject(first.Get()); // the same one again changes nothing
  // The local pointer's and the root's. A second reference for the repeated call would make it 3.
  EXPECT_EQ(first->GetRefCount(), 2U);
  root->SetReferenceObject(second.Get());
  EXPECT_EQ(first->GetRefCount(), 1U);
  EXPECT_EQ(second->GetRefCount(), 2U);
  root->SetReferenceObject(nullptr);
  EXPECT_EQ(second->GetRefCount(), 1U);
}

TEST(ZELPrdProduct, RootHoldsItsReferenceAlive) {
  ZELLiveObjectGuard guard;
  auto root = MakeProduct("Root");
  ASSERT_TRUE(root);
  {
    auto reference = MakeProduct("Ref");
    ASSERT_TRUE(reference);
    reference->SetAlias("Kept");
    // The local pointer goes at the end of this block, which leaves the root's reference as the
    // only one on the product.
    root->SetReferenceObject(reference.Get());
  }
  ZELRefPtr<ZELIPrdObject> found;
  ASSERT_EQ(root->GetReferenceObject(found.OutVoid(), IID_ZELIPrdObject), S_OK);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->GetPrdName() == "Ref");
}

TEST(ZELPrdProduct, AliasQueryByNameAnswersLikeTheQueryByIdentifier) {
  ZELLiveObjectGuard guard;
  auto product = MakeProduct("P");
  ASSERT_TRUE(product);
  ZELRefPtr<ZELIAlias> alias;
  // Without an alias the product does not offer the interface at all, so the query by name is
  // refused just as the one by identifier is.
  EXPECT_EQ(product->QueryInterface("ZELIAlias", alias.OutVoid()), E_NOINTERFACE);
  EXPECT_FALSE(alias);
  product->SetAlias("Label");
  EXPECT_TRUE(product->HasAlias());
  EXPECT_EQ(product->QueryInterface("ZELIAlias", alias.OutVoid()), S_OK);
  ASSERT_TRUE(alias);
  EXPECT_TRUE(alias->GetAlias() == "Label");
  alias.Reset();
  // Clearing withdraws the interface, unlike setting an empty text, after which the query still
  // succeeds.
  product->ClearAlias();
  EXPECT_FALSE(product->HasAlias());
  EXPECT_EQ(product->QueryInterface(IID_ZELIAlias, alias.OutVoid()), E_NOINTERFACE);
  // The class chain still answers.
  ZELRefPtr<ZELIPrdObject> asObject;
  EXPECT_EQ(product->QueryInterface("ZELIPrdObject", asObject.OutVoid()), S_OK);
  EXPECT_EQ(product->QueryInterface(IID_ZELIPrdObject, asObject.OutVoid()), S_OK);
}

TEST(ZELPrdProduct, AliasThatCannotBeMadeFailsWithOutOfMemory) {
  ZELLiveObjectGuard guard;
  auto product = MakeProduct("P");
  ASSERT_TRUE(product);
  product->SetAlias("Label");
  void* alias = &alias;
  // Armed only once the product and its text exist, so the allocation that fails is the one made
  // inside the query.
  ZELAllocator::FailNthAllocation(1);
  EXPECT_EQ(product->QueryInterface(IID_ZELIAlias, &alias), E_OUTOFMEMORY);
  ZELAllocator::CancelFailure();
  EXPECT_EQ(alias, nullptr);
  // The failed query must not keep a reference on the product, or it would outlive this test.
  EXPECT_EQ(product->GetRefCount(), 1U);
}

TEST(ZELPrdProduct, ChildrenKnowTheirFather) {
  ZELLiveObjectGuard guard;
  auto father = MakeProduct("Father");
  auto child = MakeProduct("Child");
  ASSERT_TRUE(father && child);
  ASSERT_EQ(father->AddChild(child.Get()), S_OK);
  EXPECT_EQ(child->GetRefCount(), 2U);
  EXPECT_EQ(father->GetChildCount(), 1);
  EXPECT_EQ(father->GetChild(0), child.Get());
  // An index past the end or below zero gives null, so callers can probe without asking for the
  // count first.
  EXPECT_EQ(father->GetChild(1), nullptr);
  EXPECT_EQ(father->GetChild(-1), nullptr);
  ZELRefPtr<ZELIPrdObject> found;
  ASSERT_EQ(child->GetPrdFather(found.Out()), S_OK);
  EXPECT_EQ(found.Get(), static_cast<ZELIPrdObject*>(father.Get()));
  EXPECT_EQ(father->GetRefCount(), 2U); // the caller's reference
  // Needed before the father is dropped: this pointer also holds it, and would keep it alive
  // through the reset below.
  found.Reset();
  // The father goes: the child forgets it and loses the father's reference.
  father.Reset();
  EXPECT_EQ(child->GetRefCount(), 1U);
  // Having no father is not an error: the call succeeds and gives null.
  ASSERT_EQ(child->GetPrdFather(found.Out()), S_OK);
  EXPECT_FALSE(found);
}

TEST(ZELPrdProduct, ChildMovesToItsNewFather) {
  ZELLiveObjectGuard guard;
  auto first = MakeProduct("First");
  auto second = MakeProduct("Second");
  auto child = MakeProduct("Child");
  ASSERT_TRUE(first && second && child);
  ASSERT_EQ(first->AddChild(child.Get()), S_OK);
  ASSERT_EQ(first->AddChild(child.Get()), S_OK); // already there: unchanged
  EXPECT_EQ(first->GetChildCount(), 1);
  ASSERT_EQ(second->AddChild(child.Get()), S_OK);
  EXPECT_EQ(first->GetChildCount(), 0);
  EXPECT_EQ(second->GetChildCount(), 1);
  // The local pointer's and the second father's: the move added one and took one away.
  EXPECT_EQ(child->GetRefCount(), 2U);
  // Removing a child from a product that is not its father is refused and leaves the real father's
  // list alone, as the next call shows.
  EXPECT_EQ(first->RemoveChild(child.Get()), E_INVALIDARG);
  EXPECT_EQ(second->RemoveChild(child.Get()), S_OK);
  EXPECT_EQ(child->GetRefCount(), 1U);
}

// The new father takes its reference before the old one drops its own: a
// child that only its father holds must survive the move.
TEST(ZELPrdProduct, ChildThatOnlyItsFatherHoldsSurvivesMovingToAnother) {
  ZELLiveObjectGuard guard;
  auto first = MakeProduct("First");
  auto second = MakeProduct("Second");
  ASSERT_TRUE(first && second);
  // A raw pointer, so that no smart pointer adds a reference. The one from the creation is given
  // back by hand below.
  ZELPrdProduct* child = new ZELPrdProduct("Child");
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(first->AddChild(child), S_OK);
  child->Release(); // the father's reference is the only one left
  ASSERT_EQ(second->AddChild(child), S_OK);
  ASSERT_EQ(second->GetChild(0), child);
  EXPECT_EQ(child->GetRefCount(), 1U);
  ZELRefPtr<ZELIPrdObject> father;
  ASSERT_EQ(child->GetPrdFather(father.Out()), S_OK);
  EXPECT_EQ(father.Get(), static_cast<ZELIPrdObject*>(second.Get()));
  EXPECT_EQ(first->GetChildCount(), 0);
}

TEST(ZELPrdProduct, CyclesAreRefused) {
  ZELLiveObjectGuard guard;
  auto top = MakeProduct("Top");
  auto middle = MakeProduct("Middle");
  ASSERT_TRUE(top && middle);
  ASSERT_EQ(top->AddChild(middle.Get()), S_OK);
  EXPECT_EQ(top->AddChild(top.Get()), E_INVALIDARG);
  // The top is already the middle's father. Accepting it as a child would make each hold a
  // reference on the other, and neither count could reach zero.
  EXPECT_EQ(middle->AddChild(top.Get()), E_INVALIDARG);
  EXPECT_EQ(top->AddChild(nullptr), E_POINTER);
  // The refused calls took no reference, and the middle's link to its father is not counted.
  EXPECT_EQ(top->GetRefCount(), 1U);
}

TEST(ZELPrdProduct, NameCanBeChanged) {
  ZELLiveObjectGuard guard;
  auto product = MakeProduct("Before");
  ASSERT_TRUE(product);
  EXPECT_TRUE(product->GetPrdName() == "Before");
  product->SetPrdName("After");
  const ZELIPrdObject* asObject = product.Get();
  EXPECT_TRUE(asObject->GetPrdName() == "After");
}

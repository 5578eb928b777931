/*
 * Follows the reference count of the one root product kept behind static calls. Setting a root
 * takes a reference, replacing or removing it gives that reference back, and each successful query
 * hands the caller one of its own. The root outlasts a test unless it is cleared, so the fixture
 * sets it to null before the live object guard is destroyed.
 */
#include "Rba/ZELRbaPLMServices.h"

#include "Prd/ZELPrdProduct.h"
#include "System/ZELRefPtr.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

namespace {

class ZELRbaPLMServicesTest : public ::testing::Test {
protected:
  void TearDown() override { ZELRbaPLMServices::SetRootProduct(nullptr); }
  ZELLiveObjectGuard Guard; // checked after TearDown removed the root
};

} // namespace

TEST_F(ZELRbaPLMServicesTest, NoRootProductGivesNull) {
  ZELIPrdObject* root = reinterpret_cast<ZELIPrdObject*>(this); // must be overwritten
  // S_FALSE is a success code in COM terms, so a caller that tests only for failure must still
  // check the pointer for null.
  EXPECT_EQ(ZELRbaPLMServices::GetRootProduct(&root), S_FALSE);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(ZELRbaPLMServices::GetRootProduct(nullptr), E_POINTER);
}

TEST_F(ZELRbaPLMServicesTest, RootProductComesWithAReferenceForTheCaller) {
  // Adopt takes over the reference that new created, so the count is 1 until the services add
  // theirs.
  auto product = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Root"));
  ASSERT_TRUE(product);
  ZELRbaPLMServices::SetRootProduct(product.Get());
  EXPECT_EQ(product->GetRefCount(), 2U); // the creator's and the services'
  ZELRefPtr<ZELIPrdObject> root;
  EXPECT_EQ(ZELRbaPLMServices::GetRootProduct(root.Out()), S_OK);
  EXPECT_EQ(root.Get(), static_cast<ZELIPrdObject*>(product.Get()));
  EXPECT_EQ(product->GetRefCount(), 3U);
  // Gives back the query's reference, 3 to 2, so that the next count shows only what setting the
  // root again does.
  root.Reset();
  // Setting the same root again keeps exactly one reference for the services.
  ZELRbaPLMServices::SetRootProduct(product.Get());
  EXPECT_EQ(product->GetRefCount(), 2U);
}

TEST_F(ZELRbaPLMServicesTest, ReplacingOrRemovingTheRootReleasesIt) {
  auto first = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("First"));
  auto second = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Second"));
  ASSERT_TRUE(first && second);
  ZELRbaPLMServices::SetRootProduct(first.Get());
  ZELRbaPLMServices::SetRootProduct(second.Get());
  // first went from 1 to 2 when set and back to 1 when second took its place.
  EXPECT_EQ(first->GetRefCount(), 1U);
  EXPECT_EQ(second->GetRefCount(), 2U);
  ZELRbaPLMServices::SetRootProduct(nullptr);
  EXPECT_EQ(second->GetRefCount(), 1U);
  ZELRefPtr<ZELIPrdObject> root;
  EXPECT_EQ(ZELRbaPLMServices::GetRootProduct(root.Out()), S_FALSE);
  EXPECT_FALSE(root);
}

TEST_F(ZELRbaPLMServicesTest, ServicesKeepTheRootAliveAfterItsCreatorLetsGo) {
  {
    auto product = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Root"));
    ASSERT_TRUE(product);
    ZELRbaPLMServices::SetRootProduct(product.Get());
  }
  ZELRefPtr<ZELIPrdObject> root;
  ASSERT_EQ(ZELRbaPLMServices::GetRootProduct(root.Out()), S_OK);
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->GetPrdName() == "Root");
  // One reference is the services' and one is root's; the creator's ended with the block above.
  EXPECT_EQ(root->GetRefCount(), 2U);
}

/*
 * Checks that the alias interface a product hands out is an object of its own that holds a
 * reference on that product. The tests first give the product an alias text, then query for the
 * interface and compare counts, texts and pointers. Smart pointers own the references, and the
 * live-object guard is declared before them so that it is destroyed after they have let go.
 */
#include "Prd/ZELPrdAlias.h"

#include "Prd/ZELPrdProduct.h"
#include "System/ZELRefPtr.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

namespace {

ZELRefPtr<ZELIAlias> QueryAlias(ZELPrdProduct& product) {
  ZELRefPtr<ZELIAlias> alias;
  EXPECT_EQ(product.QueryInterface(IID_ZELIAlias, alias.OutVoid()), S_OK);
  return alias;
}

} // namespace

TEST(ZELPrdAlias, KeepsItsProductAliveUntilReleased) {
  ZELLiveObjectGuard guard;
  auto product = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("P"));
  ASSERT_TRUE(product);
  product->SetAlias("Label");
  ZELRefPtr<ZELIAlias> alias = QueryAlias(*product);
  ASSERT_TRUE(alias);
  // One reference belongs to the local pointer and one to the alias: 1 + 1 = 2.
  EXPECT_EQ(product->GetRefCount(), 2U);
  const std::int64_t extraWithProduct = guard.GetExtraObjects();
  product.Reset(); // the alias still holds it
  EXPECT_EQ(guard.GetExtraObjects(), extraWithProduct);
  EXPECT_TRUE(alias->GetAlias() == "Label");
  alias.Reset();
  EXPECT_EQ(guard.GetExtraObjects(), 0);
}

TEST(ZELPrdAlias, EachQueryGivesATearOffOverTheSameAlias) {
  ZELLiveObjectGuard guard;
  auto product = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("P"));
  ASSERT_TRUE(product);
  product->SetAlias("Old");
  ZELRefPtr<ZELIAlias> first = QueryAlias(*product);
  ZELRefPtr<ZELIAlias> second = QueryAlias(*product);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->SetAlias("New"), S_OK);
  EXPECT_TRUE(second->GetAlias() == "New");
  EXPECT_TRUE(product->GetAlias() == "New");
  // The local pointer holds one reference and the two tear-offs one each: 1 + 2 = 3.
  EXPECT_EQ(product->GetRefCount(), 3U);
}

TEST(ZELPrdAlias, OtherInterfacesAreAskedOfTheProduct) {
  ZELLiveObjectGuard guard;
  auto product = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("P"));
  ASSERT_TRUE(product);
  product->SetAlias("A");
  ZELRefPtr<ZELIAlias> alias = QueryAlias(*product);
  ASSERT_TRUE(alias);
  struct Row {
    const char* What;
    IID Iid;
    void* Expected;
  };
  const Row rows[] = {
      {"the alias itself", IID_ZELIAlias, alias.Get()},
      {"the product", IID_ZELIPrdObject, static_cast<ZELIPrdObject*>(product.Get())},
      {"neither", GUID::FromName("ZELINotAnInterface"), nullptr},
  };
  for (const Row& row : rows) {
    // Starts as its own address, which is not null, so the third row shows that a refused query
    // writes null.
    void* found = &found;
    const HRESULT status = alias->QueryInterface(row.Iid, &found);
    EXPECT_EQ(found, row.Expected) << row.What;
    EXPECT_EQ(ZELSucceeded(status), row.Expected != nullptr) << row.What;
    // Give back the reference that the query handed out.
    if (found == alias.Get()) {
      alias->Release();
    } else if (found != nullptr) {
      // What was found is a bare void pointer, so the reference goes back through the product's
      // own pointer.
      product->Release();
    }
  }
  ZELRefPtr<ZELIPrdObject> byName;
  EXPECT_EQ(alias->QueryInterface("ZELIPrdObject", byName.OutVoid()), S_OK);
  EXPECT_EQ(byName.Get(), static_cast<ZELIPrdObject*>(product.Get()));
  EXPECT_EQ(static_cast<ZELPrdAlias*>(alias.Get())->GetProduct(), product.Get());
}

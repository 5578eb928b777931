// The class registry: one meta-object per class name, made on the first
// request and kept for the life of the process, with an identifier derived
// from the name alone.

#include "System/GUID.h"
#include "System/ZELBaseUnknown.h"
#include "System/ZELMetaClass.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ZELMetaClassRetrieve, SameNameGivesTheSameMetaObjectAndKeepsTheFirstRecord) {
  const char* name = "ZELTestRetrieveSame";
  // The registry outlives the test, so the count is compared with its value beforehand; a repeated
  // run in the same process would not start at 0.
  const int countBefore = ZELMetaClass::GetRetrieveCount(name);
  ZELMetaClass* first = fct_RetrieveMetaObject(
      name, ZEL_ImplementationClass, ZELBaseUnknown::MetaObject(), "ZELNull", "First", 24);
  ASSERT_NE(first, nullptr);
  // Everything but the name differs from the first request, so any field taken from this one shows
  // up below. The request still counts, which makes the total two higher.
  ZELMetaClass* second =
      fct_RetrieveMetaObject(name, ZEL_InterfaceClass, nullptr, "Other", "Second", 48);
  EXPECT_EQ(second, first);
  EXPECT_EQ(ZELMetaClass::GetRetrieveCount(name), countBefore + 2);

  // The later request's arguments do not overwrite the record.
  EXPECT_STREQ(first->GetClassName(), name);
  EXPECT_EQ(first->GetTypeOfClass(), ZEL_ImplementationClass);
  EXPECT_EQ(first->GetBaseMetaObject(), ZELBaseUnknown::MetaObject());
  EXPECT_STREQ(first->GetExtendedName(), "ZELNull");
  EXPECT_STREQ(first->GetComponentName(), "First");
  EXPECT_EQ(first->GetInstanceSize(), 24);
}

TEST(ZELMetaClassRetrieve, NeverNullEvenForMissingTexts) {
  // Null texts are stored as empty ones, so the getters can be read as strings without a null
  // check.
  ZELMetaClass* unnamed =
      fct_RetrieveMetaObject(nullptr, ZEL_ImplementationClass, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_STREQ(unnamed->GetClassName(), "");
  EXPECT_STREQ(unnamed->GetExtendedName(), "");
  EXPECT_STREQ(unnamed->GetComponentName(), "");
  EXPECT_EQ(fct_RetrieveMetaObject("", ZEL_ImplementationClass, nullptr, "", "", 0), unnamed)
      << "a null name is the empty name";
  // A name that was never requested has the count 0.
  EXPECT_EQ(ZELMetaClass::GetRetrieveCount("ZELTestNeverAsked"), 0);
  EXPECT_EQ(ZELMetaClass::GetRetrieveCount(nullptr), ZELMetaClass::GetRetrieveCount(""));
}

TEST(ZELMetaClassRetrieve, DifferentNamesGiveDifferentMetaObjectsAndIdentifiers) {
  // Close names on purpose: one is the beginning of another, and one differs only in case. A
  // comparison that stopped early or ignored case would merge them.
  const char* names[] = {"ZELTestDistinctA", "ZELTestDistinctB", "ZELTestDistinctAB",
                         "zeltestdistincta"};
  for (const char* a : names) {
    for (const char* b : names) {
      ZELMetaClass* metaA = fct_RetrieveMetaObject(a, ZEL_ImplementationClass, nullptr, "", "", 0);
      ZELMetaClass* metaB = fct_RetrieveMetaObject(b, ZEL_ImplementationClass, nullptr, "", "", 0);
      // Comparing pointers is enough: both come from the same array, whose texts all differ, so
      // only the same entry is the same name. Of the 16 pairs, 4 are equal.
      const bool same = a == b;
      EXPECT_EQ(metaA == metaB, same) << a << " / " << b;
      EXPECT_EQ(metaA->GetClassId() == metaB->GetClassId(), same) << a << " / " << b;
    }
  }
}

TEST(ZELMetaClassIdentifier, DerivedFromTheNameAndPinnedAcrossBuilds) {
  // Identifiers are persistent, so their bits are pinned: FNV-1a 64 of the
  // name with two seeds, marked as a version-5, RFC 4122 variant GUID.
  struct Row {
    const char* Name;
    GUID Expected;
  };
  const Row rows[] = {
      {"ZELBaseUnknown",
       {0xe9838af2U, 0x8f53U, 0x5f65U, {0xbc, 0xcf, 0x4c, 0xb6, 0x25, 0xd3, 0xdb, 0xe4}}},
      {"IUnknown",
       {0xd9591140U, 0xac8bU, 0x5746U, {0xb2, 0x33, 0x1a, 0xc2, 0xfc, 0xe0, 0x3b, 0x3f}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const GUID id = GUID::FromName(row.Name);
    EXPECT_EQ(id, row.Expected);
    // A second call must give the same bits, as nothing but the name may enter the result.
    EXPECT_EQ(id, GUID::FromName(row.Name));
    // The top four bits of Data3 hold the version: 0x5f65 & 0xf000 is 0x5000.
    EXPECT_EQ(id.Data3 & 0xf000U, 0x5000U);
    // The top two bits of this byte hold the variant: 0xbc & 0xc0 is 0x80.
    EXPECT_EQ(id.Data4[0] & 0xc0U, 0x80U);
  }
  // The constants used by the code must agree with the identifiers derived from the names. These
  // lines rely on the order of the rows: ZELBaseUnknown first, then IUnknown.
  EXPECT_EQ(ZELBaseUnknown::ClassId(), rows[0].Expected);
  EXPECT_EQ(IID_ZELBaseUnknown, rows[0].Expected);
  EXPECT_EQ(IID_IUnknown, rows[1].Expected);

  ZELMetaClass* meta =
      fct_RetrieveMetaObject("ZELTestIdentifier", ZEL_ImplementationClass, nullptr, "", "", 0);
  EXPECT_EQ(meta->GetClassId(), GUID::FromName("ZELTestIdentifier"));
}

TEST(ZELMetaClassIsAKindOf, WalksTheBaseChainByNameAndByIdentifier) {
  // The chain is leaf, middle, root. Each base has to be registered first, because the next
  // request takes its meta-object as an argument.
  const ZELMetaClass* root =
      fct_RetrieveMetaObject("ZELTestKindRoot", ZEL_InterfaceClass, nullptr, "", "", 0);
  const ZELMetaClass* middle =
      fct_RetrieveMetaObject("ZELTestKindMiddle", ZEL_ImplementationClass, root, "", "", 0);
  const ZELMetaClass* leaf =
      fct_RetrieveMetaObject("ZELTestKindLeaf", ZEL_ImplementationClass, middle, "", "", 0);
  struct Row {
    const char* Name;
    int OfRoot, OfMiddle, OfLeaf;
  };
  // Each row asks whether root, middle and leaf are of the named kind. For the middle name the
  // answers are 0, 1, 1: a class is of its own kind and of its bases' kinds, but a base is not of
  // a derived kind.
  const Row rows[] = {
      {"ZELTestKindRoot", 1, 1, 1},
      {"ZELTestKindMiddle", 0, 1, 1},
      {"ZELTestKindLeaf", 0, 0, 1},
      {"ZELTestKindOther", 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(root->IsAKindOf(row.Name), row.OfRoot);
    EXPECT_EQ(middle->IsAKindOf(row.Name), row.OfMiddle);
    EXPECT_EQ(leaf->IsAKindOf(row.Name), row.OfLeaf);
    // The identifier is computed from the name alone, so the last row can ask for a class that no
    // request has registered here.
    const GUID id = GUID::FromName(row.Name);
    EXPECT_EQ(root->IsAKindOf(id), row.OfRoot);
    EXPECT_EQ(middle->IsAKindOf(id), row.OfMiddle);
    EXPECT_EQ(leaf->IsAKindOf(id), row.OfLeaf);
  }
  // The cast selects the overload that takes a name; a null name matches no class.
  EXPECT_EQ(leaf->IsAKindOf(static_cast<const char*>(nullptr)), 0);
}

} // namespace

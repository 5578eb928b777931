// Reference counting, interface queries, identity and the virtual table of the
// object model's root class, shown with a chain of three small classes
// (ZELTestChainA : ZELBaseUnknown, ZELTestChainB : A, ZELTestChainC : B).

#include "System/ZELBaseUnknown.h"

#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The test classes live outside the anonymous namespace: their identity
// members are meant to be reachable, like those of any registered class.
class ZELTestChainA : public ZELBaseUnknown {
  // Supplies the identity members the tests call on this class, among them the static MetaObject,
  // ClassId and ClassName. It needs a matching ZEL_DEFINE_CLASS at namespace scope, which names
  // the base.
  ZEL_DECLARE_CLASS(ZELTestChainA)
};

// The middle of the chain serves the interface query rows, because it has both a base that must be
// found and a derived class that must not.
class ZELTestChainB : public ZELTestChainA {
  ZEL_DECLARE_CLASS(ZELTestChainB)
};

// Reports its own destruction through a flag owned by the test.
class ZELTestChainC : public ZELTestChainB {
  ZEL_DECLARE_CLASS(ZELTestChainC)
public:
  // The default of null lets the identity tests create an object without watching its end; the
  // destructor then writes nothing.
  explicit ZELTestChainC(bool* destroyed = nullptr) : Destroyed(destroyed) {}
  ~ZELTestChainC() override {
    if (Destroyed != nullptr) {
      *Destroyed = true;
    }
  }

private:
  // Borrowed, not owned: the flag must outlive the object, since the destructor writes through
  // this pointer during the last Release.
  bool* Destroyed;
};

// The second argument is the direct base, and GetBaseMetaObject climbs by it, so it must agree
// with the C++ base. The third is a separate component name: for the last class GetComponentName
// gives "ZELTestComponentC" while IsA gives "ZELTestChainC".
ZEL_DEFINE_CLASS(ZELTestChainA, ZELBaseUnknown, "ZELTestComponentA")
ZEL_DEFINE_CLASS(ZELTestChainB, ZELTestChainA, "ZELTestComponentB")
ZEL_DEFINE_CLASS(ZELTestChainC, ZELTestChainB, "ZELTestComponentC")

// One class per kind of first identity query, each used by the lazy
// registration test only, so nothing else registers them earlier.
#define ZEL_TEST_LAZY_CLASS(Class)                                                                 \
  class Class : public ZELBaseUnknown {                                                            \
    ZEL_DECLARE_CLASS(Class)                                                                       \
  };                                                                                               \
  ZEL_DEFINE_CLASS(Class, ZELBaseUnknown, "ZELTestLazyComponent")

ZEL_TEST_LAZY_CLASS(ZELTestLazyIsA)
ZEL_TEST_LAZY_CLASS(ZELTestLazyIsAKindOf)
ZEL_TEST_LAZY_CLASS(ZELTestLazyGetMetaObject)
ZEL_TEST_LAZY_CLASS(ZELTestLazyQueryByIid)
ZEL_TEST_LAZY_CLASS(ZELTestLazyQueryByName)
ZEL_TEST_LAZY_CLASS(ZELTestLazyClassId)

#undef ZEL_TEST_LAZY_CLASS

namespace {

// ---------------------------------------------------------------------------
// Reference counts

TEST(ZELBaseUnknownRefCount, AddRefAndReleaseReturnTheNewCountAndTheLastReleaseDeletes) {
  ZELLiveObjectGuard guard;
  // The live count is a static total and other objects may already exist, so the checks compare
  // against this starting value instead of fixed numbers.
  const std::int64_t liveBefore = ZELBaseUnknown::GetLiveObjectCount();
  bool destroyed = false;
  ZELTestChainC* object = new ZELTestChainC(&destroyed);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetRefCount(), 1U) << "a new object carries its creator's reference";
  EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveBefore + 1);

  struct Step {
    bool AddRef;
    ULONG Expected;
  };
  // Starting from 1, the count runs 2, 3, 2, 3, 2, 1. It rises again after a fall, and it stops
  // short of 0 so that the object is still valid when the loop reads GetRefCount.
  const Step steps[] = {{true, 2}, {true, 3}, {false, 2}, {true, 3}, {false, 2}, {false, 1}};
  for (const Step& step : steps) {
    const ULONG count = step.AddRef ? object->AddRef() : object->Release();
    EXPECT_EQ(count, step.Expected);
    EXPECT_EQ(object->GetRefCount(), step.Expected);
    EXPECT_FALSE(destroyed) << "deleted while references remain";
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveBefore + 1);
  }

  // This gives up the creator's reference. From here the pointer dangles, so the remaining checks
  // read only the local flag and the static live count.
  EXPECT_EQ(object->Release(), 0U);
  EXPECT_TRUE(destroyed) << "the last Release must delete the object";
  EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveBefore);
}

TEST(ZELBaseUnknownRefCount, CopyIsANewObjectWithItsOwnSingleReference) {
  ZELLiveObjectGuard guard;
  auto* original = new ZELTestChainA();
  ASSERT_NE(original, nullptr);
  // Two extra references bring the original to 3. With a count of 1 on both sides, a copy
  // constructor that wrongly copied the count would go unnoticed.
  original->AddRef();
  original->AddRef();

  auto* copy = new ZELTestChainA(*original);
  ASSERT_NE(copy, nullptr);
  // The guard was set up before either object was made, so both the original and the copy count as
  // extra.
  EXPECT_EQ(guard.GetExtraObjects(), 2);
  EXPECT_EQ(copy->GetRefCount(), 1U);
  EXPECT_EQ(original->GetRefCount(), 3U);

  // Assignment copies the value, never the reference count.
  *copy = *original;
  EXPECT_EQ(copy->GetRefCount(), 1U);
  EXPECT_EQ(original->GetRefCount(), 3U);

  // One Release ends the copy while the original keeps its 3 references, which shows that the two
  // counts are separate. The original then needs three releases: 2, 1, 0.
  EXPECT_EQ(copy->Release(), 0U);
  EXPECT_EQ(guard.GetExtraObjects(), 1);
  EXPECT_EQ(original->Release(), 2U);
  EXPECT_EQ(original->Release(), 1U);
  EXPECT_EQ(original->Release(), 0U);
}

// ---------------------------------------------------------------------------
// Interface queries

struct QueryRow {
  // Also becomes the test's name once the generator below has replaced spaces, so labels must stay
  // distinct after that replacement.
  const char* Label;
  // Iid and Name describe the same interface in two ways. Each row runs once through either
  // overload, and both must give the answer in Found.
  IID Iid;
  const char* Name;
  bool Found; // on a ZELTestChainB
};

// Class rows derive their identifier from the class name with GUID::FromName, the same value
// ClassId is expected to return. A lookup climbs from the object's class to its bases, so
// ZELTestChainA is found on a ZELTestChainB and ZELTestChainC is not. Names are matched by exact
// case.
const QueryRow queryRows[] = {
    {"IUnknown", IID_IUnknown, "IUnknown", true},
    {"IDispatch", IID_IDispatch, "IDispatch", true},
    {"root class", IID_ZELBaseUnknown, "ZELBaseUnknown", true},
    {"base class", GUID::FromName("ZELTestChainA"), "ZELTestChainA", true},
    {"own class", GUID::FromName("ZELTestChainB"), "ZELTestChainB", true},
    {"derived class", GUID::FromName("ZELTestChainC"), "ZELTestChainC", false},
    {"unrelated", GUID::FromName("ZELTestUnrelated"), "ZELTestUnrelated", false},
    {"empty identifier or name", GUID{}, "", false},
    {"name in other case", GUID::FromName("zeltestchaina"), "zeltestchaina", false},
};

// Holds the checks common to both overloads, so a test only supplies the call to make. Every row
// gets its own object, and no count carries over from one row to the next.
class ZELBaseUnknownQuery : public testing::TestWithParam<QueryRow> {
protected:
  // Asks a fresh ZELTestChainB with `query`; a found interface is the object
  // itself and carries the caller's reference, a missing one leaves null.
  template <class Query> void Check(Query query) {
    ZELLiveObjectGuard guard;
    const QueryRow& row = GetParam();
    ZELBaseUnknown* object = new ZELTestChainB();
    ASSERT_NE(object, nullptr);
    // A non-null start value lets the failing rows prove that the query itself wrote null to the
    // output; with null to begin with, an untouched output would pass.
    int sentinel = 0;
    void* result = &sentinel;

    const HRESULT status = query(*object, row, &result);
    if (row.Found) {
      EXPECT_EQ(status, S_OK);
      // The address must be that of the ZELBaseUnknown itself, because the void pointer is cast
      // straight back to that type for the Release below.
      EXPECT_EQ(result, static_cast<void*>(object));
      EXPECT_EQ(object->GetRefCount(), 2U) << "a found interface carries the caller's reference";
      // Returns the reference the query added, taking the count from 2 to 1. Both branches
      // therefore leave just the creator's reference for the final Release, which must reach 0.
      EXPECT_EQ(static_cast<ZELBaseUnknown*>(result)->Release(), 1U);
    } else {
      EXPECT_EQ(status, E_NOINTERFACE);
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(object->GetRefCount(), 1U);
    }
    EXPECT_EQ(object->Release(), 0U);
  }
};

TEST_P(ZELBaseUnknownQuery, ByIidFindsOwnClassAndBasesAndAddsAReference) {
  // The type of the row's field selects the overload: an IID here, a character pointer in the test
  // by name.
  Check([](ZELBaseUnknown& object, const QueryRow& row, void** result) {
    return object.QueryInterface(row.Iid, result);
  });
}

TEST_P(ZELBaseUnknownQuery, ByNameFindsOwnClassAndBasesAndAddsAReference) {
  Check([](ZELBaseUnknown& object, const QueryRow& row, void** result) {
    return object.QueryInterface(row.Name, result);
  });
}

INSTANTIATE_TEST_SUITE_P(Rows, ZELBaseUnknownQuery, testing::ValuesIn(queryRows),
                         [](const testing::TestParamInfo<QueryRow>& rowInfo) {
                           std::string name;
                           for (const char* p = rowInfo.param.Label; *p != '\0'; ++p) {
                             // Test names may hold only letters, digits and underscores, so "root
                             // class" becomes "root_class". The cast is needed because
                             // std::isalnum is undefined for negative values, which a plain char
                             // can have.
                             name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
                           }
                           return name;
                         });

TEST(ZELBaseUnknownQueryEdge, NullNameIsNoInterfaceAndNullOutputIsAPointerError) {
  ZELLiveObjectGuard guard;
  ZELBaseUnknown* object = new ZELTestChainA();
  ASSERT_NE(object, nullptr);
  // Starts out non-null so that the null expected after the failed query must have been written by
  // it.
  void* result = object;
  EXPECT_EQ(object->QueryInterface(static_cast<const char*>(nullptr), &result), E_NOINTERFACE);
  EXPECT_EQ(result, nullptr);
  // IUnknown is an interface the object does have, so the error can come only from the missing
  // output pointer. The reference count checked afterwards shows that nothing was added before the
  // refusal.
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(object->QueryInterface("IUnknown", nullptr), E_POINTER);
  EXPECT_EQ(object->GetRefCount(), 1U) << "a refused query must not add a reference";
  EXPECT_EQ(object->Release(), 0U);
}

// ---------------------------------------------------------------------------
// Identity

TEST(ZELBaseUnknownIdentity, IsAKindOfFollowsTheClassChain) {
  ZELLiveObjectGuard guard;
  // All three are held as root pointers, so the calls below reach each class's own answers through
  // virtual dispatch.
  ZELBaseUnknown* a = new ZELTestChainA();
  ZELBaseUnknown* b = new ZELTestChainB();
  ZELBaseUnknown* c = new ZELTestChainC();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);

  struct Row {
    const char* Name;
    int OfA, OfB, OfC;
  };
  // Each column answers for one object. Going down the chain, A stops answering 1 at ZELTestChainB
  // and B at ZELTestChainC, while C accepts them all. Unknown, empty and null names give 0.
  const Row rows[] = {
      {"IUnknown", 1, 1, 1},
      {"IDispatch", 1, 1, 1},
      {"ZELBaseUnknown", 1, 1, 1},
      {"ZELTestChainA", 1, 1, 1},
      {"ZELTestChainB", 0, 1, 1},
      {"ZELTestChainC", 0, 0, 1},
      {"ZELTestUnrelated", 0, 0, 0},
      {"", 0, 0, 0},
      {nullptr, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name != nullptr ? row.Name : "(null)");
    EXPECT_EQ(a->IsAKindOf(row.Name), row.OfA);
    EXPECT_EQ(b->IsAKindOf(row.Name), row.OfB);
    EXPECT_EQ(c->IsAKindOf(row.Name), row.OfC);
  }

  EXPECT_STREQ(a->IsA(), "ZELTestChainA");
  EXPECT_STREQ(b->IsA(), "ZELTestChainB");
  EXPECT_STREQ(c->IsA(), "ZELTestChainC");
  // Compares addresses, not contents: the virtual call and the static accessor must lead to one
  // and the same meta object.
  EXPECT_EQ(c->GetMetaObject(), ZELTestChainC::MetaObject());
  EXPECT_EQ(ZELTestChainC::ClassId(), GUID::FromName("ZELTestChainC"));
  EXPECT_STREQ(ZELTestChainC::ClassName(), "ZELTestChainC");

  const ZELMetaClass* meta = ZELTestChainC::MetaObject();
  // The links are followed one base at a time from C to B to A to the root, so a wrong base in one
  // ZEL_DEFINE_CLASS line shows up at its own step.
  EXPECT_EQ(meta->GetBaseMetaObject(), ZELTestChainB::MetaObject());
  EXPECT_EQ(meta->GetBaseMetaObject()->GetBaseMetaObject(), ZELTestChainA::MetaObject());
  EXPECT_EQ(ZELTestChainA::MetaObject()->GetBaseMetaObject(), ZELBaseUnknown::MetaObject());
  EXPECT_STREQ(meta->GetComponentName(), "ZELTestComponentC");
  EXPECT_EQ(meta->GetTypeOfClass(), ZEL_ImplementationClass);
  EXPECT_EQ(meta->GetInstanceSize(), static_cast<long>(sizeof(ZELTestChainC)));

  a->Release();
  b->Release();
  c->Release();
}

TEST(ZELBaseUnknownIdentity, ImplementationEqualityAndDispatchDefaults) {
  ZELLiveObjectGuard guard;
  ZELBaseUnknown* first = new ZELTestChainA();
  ZELBaseUnknown* second = new ZELTestChainA();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  EXPECT_EQ(first->GetImpl(), first);
  EXPECT_EQ(first->IsNull(), 0);
  // IsEqual answers 1 when both sides stand for the same implementation. Two separate objects of
  // one class are therefore unequal until SetImpl joins them, and null equals nothing here.
  EXPECT_EQ(first->IsEqual(first), 1);
  EXPECT_EQ(first->IsEqual(second), 0);
  EXPECT_EQ(first->IsEqual(nullptr), 0);
  second->SetImpl(first); // second now stands for first
  EXPECT_EQ(second->GetImpl(), first);
  // Asked in both directions, since only second was redirected: first still resolves to itself,
  // and second now resolves to first as well.
  EXPECT_EQ(first->IsEqual(second), 1);
  EXPECT_EQ(second->IsEqual(first), 1);
  // Null removes the redirection, after which GetImpl returns the object itself again, not null.
  second->SetImpl(nullptr);
  EXPECT_EQ(second->GetImpl(), second);

  // Any non-zero start would do; it shows that the 0 read afterwards was stored by the call.
  unsigned int count = 7;
  EXPECT_EQ(first->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0U);
  int sentinel = 0;
  void* typeInfo = &sentinel;
  // The output must be cleared even though the call fails, so a caller is not left holding its old
  // pointer value.
  EXPECT_EQ(first->GetTypeInfo(0, 0, &typeInfo), E_NOTIMPL);
  EXPECT_EQ(typeInfo, nullptr);
  EXPECT_EQ(first->GetIDsOfNames(IID_IUnknown, nullptr, 0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(first->Invoke(0, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(first->ChangeComponentState(3), S_OK);

  first->Release();
  second->Release();
}

// ---------------------------------------------------------------------------
// Lazy registration

struct LazyRow {
  const char* ClassName;
  // A function pointer rather than a ready object, so building the table creates nothing and the
  // test can check the count before the object exists.
  ZELBaseUnknown* (*Make)();
  // Must make one kind of identity query and no other, otherwise the row would not show which call
  // caused the registration.
  void (*FirstQuery)(ZELBaseUnknown* object);
};

template <class T> ZELBaseUnknown* MakeObject() { return new T(); }

// A successful query adds a reference, which is given back at once. The object's count is thus the
// same before and after, and the test's final Release can still reach 0.
void QueryAndRelease(ZELBaseUnknown* object, const IID& iid) {
  void* result = nullptr;
  if (object->QueryInterface(iid, &result) == S_OK) {
    static_cast<ZELBaseUnknown*>(result)->Release();
  }
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointers in
// LazyRow.
const LazyRow lazyRows[] = {
    {"ZELTestLazyIsA", &MakeObject<ZELTestLazyIsA>,
     [](ZELBaseUnknown* object) { EXPECT_STREQ(object->IsA(), "ZELTestLazyIsA"); }},
    {"ZELTestLazyIsAKindOf", &MakeObject<ZELTestLazyIsAKindOf>,
     [](ZELBaseUnknown* object) { EXPECT_EQ(object->IsAKindOf("ZELBaseUnknown"), 1); }},
    {"ZELTestLazyGetMetaObject", &MakeObject<ZELTestLazyGetMetaObject>,
     [](ZELBaseUnknown* object) { EXPECT_NE(object->GetMetaObject(), nullptr); }},
    {"ZELTestLazyQueryByIid", &MakeObject<ZELTestLazyQueryByIid>,
     [](ZELBaseUnknown* object) { QueryAndRelease(object, IID_IUnknown); }},
    {"ZELTestLazyQueryByName", &MakeObject<ZELTestLazyQueryByName>,
     [](ZELBaseUnknown* object) {
       void* result = nullptr;
       EXPECT_EQ(object->QueryInterface("ZELTestLazyQueryByName", &result), S_OK);
       static_cast<ZELBaseUnknown*>(result)->Release();
     }},
    {"ZELTestLazyClassId", &MakeObject<ZELTestLazyClassId>,
     [](ZELBaseUnknown* /*object*/) {
       // The only row whose first query is a static call: asking the class for its identifier must
       // register it just as a query on an object does.
       EXPECT_EQ(ZELTestLazyClassId::ClassId(), GUID::FromName("ZELTestLazyClassId"));
     }},
};

class ZELBaseUnknownLazyRegistration : public testing::TestWithParam<LazyRow> {};

TEST_P(ZELBaseUnknownLazyRegistration, RegistersAtFirstIdentityQueryThenNeverAgain) {
  ZELLiveObjectGuard guard;
  const LazyRow& row = GetParam();
  // Asks ZELMetaClass by name instead of going through the class, because an identity call on the
  // class would itself register it and spoil the zero expected first.
  const auto retrieveCount = [&row] { return ZELMetaClass::GetRetrieveCount(row.ClassName); };
  // Needs a class no earlier test in the process has queried: the count stays at 1 even after the
  // object is gone, as the last check shows.
  ASSERT_EQ(retrieveCount(), 0) << "registered before anything asked for it";

  ZELBaseUnknown* object = row.Make();
  ASSERT_NE(object, nullptr);
  object->AddRef();
  object->Release();
  EXPECT_EQ(retrieveCount(), 0) << "construction and reference counting must not register";

  row.FirstQuery(object);
  EXPECT_EQ(retrieveCount(), 1);

  // Mixes the kinds of query, so a class registered through one of them must also be recognised by
  // the others. Fifty rounds of four calls still leave the count at 1.
  for (int i = 0; i < 50; ++i) {
    EXPECT_STREQ(object->IsA(), row.ClassName);
    EXPECT_EQ(object->IsAKindOf(row.ClassName), 1);
    EXPECT_EQ(object->GetMetaObject()->GetClassId(), GUID::FromName(row.ClassName));
    QueryAndRelease(object, GUID::FromName(row.ClassName));
  }
  EXPECT_EQ(retrieveCount(), 1) << "a registered class must not be looked up again";
  EXPECT_EQ(object->Release(), 0U);
  EXPECT_EQ(retrieveCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(FirstQuery, ZELBaseUnknownLazyRegistration, testing::ValuesIn(lazyRows),
                         [](const testing::TestParamInfo<LazyRow>& rowInfo) {
                           // Class names are valid identifiers already, so they serve as test
                           // names without any replacement.
                           return std::string(rowInfo.param.ClassName);
                         });

// ---------------------------------------------------------------------------
// Order of the virtual operations
//
// Under the Itanium C++ ABI a pointer to a virtual member function holds the
// byte offset of its slot in the virtual table: on x86 the first word is
// 1 + offset; on ARM the first word is the offset and the adjustment word is
// odd. Dividing by the size of a slot gives the slot index.

template <class Member> std::ptrdiff_t VirtualSlot(Member member) {
  // The decoding below relies on a member pointer being exactly two words, so a different layout
  // stops the build instead of yielding wrong slots.
  static_assert(sizeof(Member) == 2 * sizeof(std::uintptr_t));
  std::uintptr_t words[2];
  // Copies the bytes because a member pointer cannot be cast to an integer. The checks that follow
  // use EXPECT, since ASSERT would need a function returning void.
  std::memcpy(words, &member, sizeof words);
#if defined(__arm__) || defined(__aarch64__)
  EXPECT_EQ(words[1] & 1U, 1U) << "not a virtual member function";
  const std::uintptr_t offset = words[0];
#else
  EXPECT_EQ(words[0] & 1U, 1U) << "not a virtual member function";
  // With 8-byte slots, the fourth virtual function is stored as 25: taking off the mark gives 24,
  // and 24 / 8 is slot 3.
  const std::uintptr_t offset = words[0] - 1;
#endif
  EXPECT_EQ(offset % sizeof(void*), 0U);
  return static_cast<std::ptrdiff_t>(offset / sizeof(void*));
}

struct SlotRow {
  const char* Operation;
  std::ptrdiff_t Slot;
  std::ptrdiff_t Expected;
};

// Compiled callers reach a virtual function by its index, so inserting, removing or moving one
// shifts those declared after it. The expected numbers pin that order.
TEST(ZELBaseUnknownVirtualTable, OperationsOccupyTheirFixedSlots) {
  using Self = ZELBaseUnknown;
  // QueryInterface is overloaded, so its address is ambiguous until a cast names the signature.
  // The two overloads sit apart, at slots 0 and 7.
  const auto queryByIid = static_cast<HRESULT (Self::*)(const IID&, void**)>(&Self::QueryInterface);
  const auto queryByName =
      static_cast<HRESULT (Self::*)(const char*, void**)>(&Self::QueryInterface);
  // Slots 8 and 9 hold the complete and the deleting destructor.
  const SlotRow rows[] = {
      {"QueryInterface(IID)", VirtualSlot(queryByIid), 0},
      {"AddRef", VirtualSlot(&Self::AddRef), 1},
      {"Release", VirtualSlot(&Self::Release), 2},
      {"GetTypeInfoCount", VirtualSlot(&Self::GetTypeInfoCount), 3},
      {"GetTypeInfo", VirtualSlot(&Self::GetTypeInfo), 4},
      {"GetIDsOfNames", VirtualSlot(&Self::GetIDsOfNames), 5},
      {"Invoke", VirtualSlot(&Self::Invoke), 6},
      {"QueryInterface(name)", VirtualSlot(queryByName), 7},
      {"GetMetaObject", VirtualSlot(&Self::GetMetaObject), 10},
      {"IsA", VirtualSlot(&Self::IsA), 11},
      {"IsAKindOf", VirtualSlot(&Self::IsAKindOf), 12},
      {"GetImpl", VirtualSlot(&Self::GetImpl), 13},
      {"SetImpl", VirtualSlot(&Self::SetImpl), 14},
      {"IsNull", VirtualSlot(&Self::IsNull), 15},
      {"IsEqual", VirtualSlot(&Self::IsEqual), 16},
      {"ChangeComponentState", VirtualSlot(&Self::ChangeComponentState), 17},
  };
  for (const SlotRow& row : rows) {
    EXPECT_EQ(row.Slot, row.Expected) << row.Operation;
  }
  // The destructor sits between the query by name and GetMetaObject.
  EXPECT_EQ(VirtualSlot(&Self::GetMetaObject), VirtualSlot(queryByName) + 3);
}

// An override takes over the slot of the base function, so the indices must equal those of the
// root class; a function that merely resembled the base one would get a new slot at the end.
TEST(ZELBaseUnknownVirtualTable, IdentityOverridesOfADerivedClassKeepTheSlots) {
  const SlotRow rows[] = {
      {"GetMetaObject", VirtualSlot(&ZELTestChainC::GetMetaObject), 10},
      {"IsA", VirtualSlot(&ZELTestChainC::IsA), 11},
      {"IsAKindOf", VirtualSlot(&ZELTestChainC::IsAKindOf), 12},
      {"GetImpl", VirtualSlot(&ZELTestChainC::GetImpl), 13},
      {"ChangeComponentState", VirtualSlot(&ZELTestChainC::ChangeComponentState), 17},
  };
  for (const SlotRow& row : rows) {
    EXPECT_EQ(row.Slot, row.Expected) << row.Operation;
  }
}

} // namespace

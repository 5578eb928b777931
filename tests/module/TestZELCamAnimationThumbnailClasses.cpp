// The identity operations of both classes, asked the way the object model's
// users ask them: registration at the first query and never again, the
// registration record, the class chains and CreateItself.

#include "generator/ZELCamAnimationThumbnailGenerator.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include "Command/ZELCommand.h"
#include "System/ZELMetaClass.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidLayGrid.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

constexpr const char* GeneratorName = "ZELCamAnimationThumbnailGenerator";
constexpr const char* WidgetName = "ZELCamAnimationThumbnailSnapshot";

int RetrieveCount(const char* className) { return ZELMetaClass::GetRetrieveCount(className); }

// The failures of the running test so far, on the error stream; the exit
// status of a fresh process says whether there were any.
[[noreturn]] void ExitWithFailures() {
  const testing::TestResult* result =
      testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const testing::TestPartResult& part = result->GetTestPartResult(i);
    if (part.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() != nullptr ? part.file_name() : "?",
                   part.line_number(), part.message());
    }
  }
  std::exit(testing::Test::HasFailure() ? 1 : 0);
}

// Runs `check` in a new run of this test program, in which no class of the
// library has been registered yet, whatever ran before in this one. The
// check's failures come back as the child's exit status and messages.
void ExpectInFreshProcess(const std::function<void()>& check) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        check();
        ExitWithFailures();
      },
      testing::ExitedWithCode(0), "");
}

// A widget on a root command standing for the owning dialog; the dialog
// owns the widget and disposes of it.
struct WidgetOnDialog {
  WidgetOnDialog()
      : Dialog(ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("Dialog")))),
        Widget(new ZELCamAnimationThumbnailSnapshot(Dialog.Get(), ZELString("Keyframe1"), 1, 1)) {}
  ZELRefPtr<ZELCommand> Dialog;
  ZELCamAnimationThumbnailSnapshot* Widget;
};

TEST(ZELCamAnimationThumbnailClasses, FirstIsAOfAWidgetRegistersItsClass) {
  ExpectInFreshProcess([] {
    ZELLiveObjectGuard guard;
    WidgetOnDialog made;
    ASSERT_NE(made.Widget, nullptr);
    EXPECT_EQ(RetrieveCount(WidgetName), 0) << "the constructor registered the class";

    EXPECT_STREQ(made.Widget->IsA(), WidgetName);
    EXPECT_EQ(RetrieveCount(WidgetName), 1);
    EXPECT_EQ(RetrieveCount(GeneratorName), 0) << "the widget registered the generator";
  });
}

TEST(ZELCamAnimationThumbnailClasses, ClassNameBeforeAnyObjectRegistersTheClass) {
  ExpectInFreshProcess([] {
    const std::int64_t liveBefore = ZELBaseUnknown::GetLiveObjectCount();
    EXPECT_EQ(RetrieveCount(GeneratorName), 0);
    EXPECT_EQ(RetrieveCount(WidgetName), 0);

    EXPECT_STREQ(ZELCamAnimationThumbnailGenerator::ClassName(), GeneratorName);
    EXPECT_EQ(RetrieveCount(GeneratorName), 1);
    EXPECT_STREQ(ZELCamAnimationThumbnailSnapshot::ClassName(), WidgetName);
    EXPECT_EQ(RetrieveCount(WidgetName), 1);
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveBefore) << "an object was made";
  });
}

TEST(ZELCamAnimationThumbnailClasses, CreateItselfIsNullAndRegistersNothing) {
  ExpectInFreshProcess([] {
    EXPECT_EQ(ZELCamAnimationThumbnailGenerator::CreateItself(), nullptr);
    EXPECT_EQ(ZELCamAnimationThumbnailSnapshot::CreateItself(), nullptr);
    EXPECT_EQ(ZELCamAnimationThumbnailGenerator::CreateItself(), nullptr);
    EXPECT_EQ(RetrieveCount(GeneratorName), 0);
    EXPECT_EQ(RetrieveCount(WidgetName), 0);
  });
}

// Every kind of identity query, asked of a generator and of a widget.
struct Query {
  const char* Name;
  std::function<void(const ZELCamAnimationThumbnailGenerator&,
                     const ZELCamAnimationThumbnailSnapshot&)>
      Ask;
};

const Query Queries[] = {
    {"MetaObject",
     [](const auto&, const auto&) {
       (void)ZELCamAnimationThumbnailGenerator::MetaObject();
       (void)ZELCamAnimationThumbnailSnapshot::MetaObject();
     }},
    {"GetMetaObject",
     [](const auto& generator, const auto& widget) {
       (void)generator.GetMetaObject();
       (void)widget.GetMetaObject();
     }},
    {"ClassId",
     [](const auto&, const auto&) {
       (void)ZELCamAnimationThumbnailGenerator::ClassId();
       (void)ZELCamAnimationThumbnailSnapshot::ClassId();
     }},
    {"ClassName",
     [](const auto&, const auto&) {
       (void)ZELCamAnimationThumbnailGenerator::ClassName();
       (void)ZELCamAnimationThumbnailSnapshot::ClassName();
     }},
    {"IsA",
     [](const auto& generator, const auto& widget) {
       (void)generator.IsA();
       (void)widget.IsA();
     }},
    {"IsAKindOf",
     [](const auto& generator, const auto& widget) {
       (void)generator.IsAKindOf("ZELBaseUnknown");
       (void)widget.IsAKindOf("ZELNoSuchClass");
     }},
};

TEST(ZELCamAnimationThumbnailClasses, LaterQueriesOfAnyKindDoNotAskTheObjectModelAgain) {
  ZELLiveObjectGuard guard;
  ZELCamAnimationThumbnailGenerator generator;
  WidgetOnDialog made;
  ASSERT_NE(made.Widget, nullptr);
  (void)generator.IsA();
  (void)made.Widget->IsA();
  for (int round = 0; round < 2; ++round) {
    for (const Query& query : Queries) {
      query.Ask(generator, *made.Widget);
      EXPECT_EQ(RetrieveCount(GeneratorName), 1) << query.Name;
      EXPECT_EQ(RetrieveCount(WidgetName), 1) << query.Name;
    }
  }
}

// The first query of each kind, with each allocation of the process failing
// in turn: every step runs in a child of a process in which neither class is
// registered yet, and registers both, once each, whatever failed.
TEST(ZELCamAnimationThumbnailClasses, FirstRegistrationSurvivesEveryFailedAllocation) {
  ExpectInFreshProcess([] {
    for (const Query& query : Queries) {
      SCOPED_TRACE(query.Name);
      std::optional<ZELCamAnimationThumbnailGenerator> generator;
      std::optional<WidgetOnDialog> made;
      ZELAllocationSweep(std::string("first ") + query.Name + " of both classes")
          .InChildProcesses()
          .Prepare([&] {
            generator.emplace();
            made.emplace();
          })
          .Run([&] { query.Ask(*generator, *made->Widget); })
          .Check([&](const ZELAllocationStep& /*step*/) {
            EXPECT_EQ(RetrieveCount(GeneratorName), 1);
            EXPECT_EQ(RetrieveCount(WidgetName), 1);
            EXPECT_STREQ(generator->IsA(), GeneratorName);
            EXPECT_STREQ(made->Widget->IsA(), WidgetName);
            EXPECT_EQ(RetrieveCount(GeneratorName), 1);
          })
          .Cleanup([&] {
            made.reset();
            generator.reset();
          })
          .Sweep();
      EXPECT_EQ(RetrieveCount(GeneratorName), 0) << "a step registered in the sweeping process";
    }
  });
}

// The registration record and the answers each class gives from it.
struct ClassRow {
  const char* Name;
  ZELMetaClass* (*MetaObject)();
  ZELMetaClass* (*BaseMetaObject)();
  const CLSID& (*ClassId)();
  const char* (*ClassName)();
  long Size;
};

const ClassRow Classes[] = {
    {GeneratorName, &ZELCamAnimationThumbnailGenerator::MetaObject, &ZELBaseUnknown::MetaObject,
     &ZELCamAnimationThumbnailGenerator::ClassId, &ZELCamAnimationThumbnailGenerator::ClassName,
     static_cast<long>(sizeof(ZELCamAnimationThumbnailGenerator))},
    {WidgetName, &ZELCamAnimationThumbnailSnapshot::MetaObject, &ZELVidLayGrid::MetaObject,
     &ZELCamAnimationThumbnailSnapshot::ClassId, &ZELCamAnimationThumbnailSnapshot::ClassName,
     static_cast<long>(sizeof(ZELCamAnimationThumbnailSnapshot))},
};

TEST(ZELCamAnimationThumbnailClasses, EachClassRegistersItsOwnRecordAndAnswersFromIt) {
  for (const ClassRow& row : Classes) {
    SCOPED_TRACE(row.Name);
    const ZELMetaClass* meta = row.MetaObject();
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(meta->GetClassName(), row.Name);
    EXPECT_EQ(meta->GetTypeOfClass(), ZEL_ImplementationClass);
    EXPECT_EQ(meta->GetBaseMetaObject(), row.BaseMetaObject());
    EXPECT_STREQ(meta->GetExtendedName(), "ZELNull");
    EXPECT_STREQ(meta->GetComponentName(), "ZELCameraAnimation");
    EXPECT_EQ(meta->GetInstanceSize(), row.Size);
    // The answers are the meta-object's own, not copies.
    EXPECT_EQ(&row.ClassId(), &meta->GetClassId());
    EXPECT_EQ(row.ClassName(), meta->GetClassName());
    EXPECT_EQ(row.MetaObject(), meta);
  }
}

TEST(ZELCamAnimationThumbnailClasses, ObjectsAnswerWithTheirClasssMetaObject) {
  ZELLiveObjectGuard guard;
  ZELCamAnimationThumbnailGenerator generator;
  WidgetOnDialog made;
  ASSERT_NE(made.Widget, nullptr);
  // Through the base class, as the object model asks.
  const ZELBaseUnknown& generatorObject = generator;
  const ZELBaseUnknown& widgetObject = *made.Widget;
  EXPECT_EQ(generatorObject.GetMetaObject(), ZELCamAnimationThumbnailGenerator::MetaObject());
  EXPECT_EQ(widgetObject.GetMetaObject(), ZELCamAnimationThumbnailSnapshot::MetaObject());
  EXPECT_EQ(generatorObject.IsA(), ZELCamAnimationThumbnailGenerator::ClassName());
  EXPECT_EQ(widgetObject.IsA(), ZELCamAnimationThumbnailSnapshot::ClassName());
  EXPECT_STREQ(generatorObject.IsA(), GeneratorName);
  EXPECT_STREQ(widgetObject.IsA(), WidgetName);
}

// IsAKindOf of one class for one name, with the expected answer.
struct KindRow {
  const char* Class;
  const char* Name;
  int Expected;
};

const KindRow Kinds[] = {
    // The widget's chain, its own name down to the object model's root and
    // the two interfaces that root implements.
    {WidgetName, WidgetName, 1},
    {WidgetName, "ZELVidLayGrid", 1},
    {WidgetName, "ZELVidLayCollection", 1},
    {WidgetName, "ZELVidContainer", 1},
    {WidgetName, "ZELVidModelWidget", 1},
    {WidgetName, "ZELVidWidget", 1},
    {WidgetName, "ZELCommand", 1},
    {WidgetName, "ZELEventSubscriber", 1},
    {WidgetName, "ZELBaseUnknown", 1},
    {WidgetName, "IDispatch", 1},
    {WidgetName, "IUnknown", 1},
    // Outside it.
    {WidgetName, GeneratorName, 0},
    {WidgetName, "ZELVidCtlPushButton", 0},
    {WidgetName, "ZELVidCtlRect", 0},
    {WidgetName, "zelvidlaygrid", 0},
    {WidgetName, "ZELVidLayGridX", 0},
    {WidgetName, "", 0},
    {WidgetName, nullptr, 0},
    // The generator's chain.
    {GeneratorName, GeneratorName, 1},
    {GeneratorName, "ZELBaseUnknown", 1},
    {GeneratorName, "IDispatch", 1},
    {GeneratorName, "IUnknown", 1},
    // Outside it.
    {GeneratorName, WidgetName, 0},
    {GeneratorName, "ZELVidLayGrid", 0},
    {GeneratorName, "ZELCommand", 0},
    {GeneratorName, "ZELCamAnimationSnapShot", 0},
    {GeneratorName, "", 0},
    {GeneratorName, nullptr, 0},
};

class IsAKindOfTest : public testing::TestWithParam<KindRow> {};

TEST_P(IsAKindOfTest, AnswersWhatTheMetaObjectAnswers) {
  const KindRow& row = GetParam();
  ZELLiveObjectGuard guard;
  ZELCamAnimationThumbnailGenerator generator;
  WidgetOnDialog made;
  ASSERT_NE(made.Widget, nullptr);
  const bool isWidget = std::string(row.Class) == WidgetName;
  const ZELBaseUnknown& object =
      isWidget ? static_cast<const ZELBaseUnknown&>(*made.Widget) : generator;
  const ZELMetaClass* meta = isWidget ? ZELCamAnimationThumbnailSnapshot::MetaObject()
                                      : ZELCamAnimationThumbnailGenerator::MetaObject();

  const int answer = object.IsAKindOf(row.Name);
  EXPECT_EQ(answer != 0, row.Expected != 0);
  EXPECT_EQ(answer, meta->IsAKindOf(row.Name));
}

std::string KindRowName(const testing::TestParamInfo<KindRow>& info) {
  const KindRow& row = info.param;
  std::string name = std::string(row.Class) == WidgetName ? "Widget" : "Generator";
  name += row.Expected != 0 ? "IsA" : "IsNotA";
  if (row.Name == nullptr) {
    name += "Null";
  } else if (*row.Name == '\0') {
    name += "EmptyName";
  } else {
    name += row.Name;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(ClassChains, IsAKindOfTest, testing::ValuesIn(Kinds), KindRowName);

} // namespace

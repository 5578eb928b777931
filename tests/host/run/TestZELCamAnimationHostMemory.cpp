// The run's memory estimate against what a scene of many triangles takes
// to draw: many objects of one large face each, whose reading keeps the
// memory limit while their drawing would not.

#include "ZELCamAnimationHostMemory.h"
#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"
#include "ZELHostTestRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// `objects` objects, each one square face across the whole model, stacked.
std::string ManyLargeFaces(int objects) {
  std::string text;
  text.reserve(static_cast<std::size_t>(objects) * 64);
  for (int i = 0; i < objects; ++i) {
    const std::string z = std::to_string(i * 1e-4);
    text += "o part" + std::to_string(i) + "\nv 0 0 " + z + "\nv 10 0 " + z + "\nv 10 10 " + z +
            "\nv 0 10 " + z + "\nf -4 -3 -2 -1\n";
  }
  return text;
}

ZELHostTestRun RunOn(const ZELHostTestFolder& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(),
                   {"--scene", "many.obj", "--no-session", "--cache-folder", ""});
  return ZELHostTestRun::Start(ZEL_HOST_PROGRAM, arguments, folder.GetPath().string(), {});
}

TEST(ZELCamAnimationHostMemory, RenderingCountsEachTriangle) {
  ZELCamAnimationHostMemory::Run run{8, 1280, 720, 4, 1000};
  const auto without = ZELCamAnimationHostMemory::Estimate(run);
  run.SceneTriangles = 100000;
  const auto with = ZELCamAnimationHostMemory::Estimate(run);
  EXPECT_EQ(with.Rendering - without.Rendering,
            100000 * ZELCamAnimationHostMemory::RenderBytesPerTriangle);
  EXPECT_EQ(with.Program, without.Program);
  EXPECT_TRUE(Holds(with.Describe(run), "for rendering (100000 triangles)")) << with.Describe(run);
}

// The drawing of many large faces stays within the estimate that lets it through.
TEST(ZELCamAnimationHostMemory, ManyLargeFacesAreDrawnWithinTheEstimate) {
#ifdef ZEL_HOST_SANITIZED
  GTEST_SKIP() << "sanitizers multiply the program's memory use";
#endif
  ZELHostTestFolder folder;
  folder.Write("many.obj", ManyLargeFaces(50000));
  const ZELHostTestRun run = RunOn(folder, {"--verbose", "--size", "1280x720"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::smatch match;
  ASSERT_TRUE(
      std::regex_search(run.Out, match, std::regex(R"(Memory estimate: about .* \((\d+) bytes\))")))
      << run.Out;
  EXPECT_LE(static_cast<double>(run.MaxResidentKilobytes) * 1024.0, std::stod(match[1]));
}

// Read within the limit, and within it with the pictures alone (188 MB),
// the scene would be drawn past it (to 260 MB): refused with its figures,
// before drawing.
TEST(ZELCamAnimationHostMemory, ManyLargeFacesReadWithinTheLimitAreRefusedBeforeDrawing) {
  ZELHostTestFolder folder;
  folder.Write("many.obj", ManyLargeFaces(150000));
  const ZELHostTestRun run = RunOn(folder, {"--memory-limit", "220M", "--size", "1280x720"});
  EXPECT_EQ(run.Status, 2) << run.Err;
  EXPECT_TRUE(Holds(run.Err, "ZELCamAnimationHost: the run would need about ")) << run.Err;
  EXPECT_TRUE(Holds(run.Err, "for rendering (300000 triangles)")) << run.Err;
  EXPECT_TRUE(Holds(run.Err, "above the memory limit of 220 MB")) << run.Err;
#ifndef ZEL_HOST_SANITIZED
  EXPECT_LT(run.MaxResidentKilobytes, 220L * 1024);
#endif
}

} // namespace

// Scenes and meshes: the default scene's content, the ready-made solids,
// and the failures that give no scene.

#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisScene.h"

#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

namespace {

// Every triangle index names a vertex, and every vertex lies within `bound` of the origin.
bool WellFormed(const ZELVisMesh& mesh, double bound) {
  // Indices are unsigned, so only the upper limit needs a check. A mesh with no triangles and no
  // vertices passes, so callers that need content check the counts themselves.
  for (const ZELVisTriangle& triangle : mesh.GetTriangles()) {
    for (unsigned int index : triangle) {
      if (index >= mesh.GetVertexCount()) {
        return false;
      }
    }
  }
  for (const ZELMathPoint& p : mesh.GetVertices()) {
    // The limit holds for each axis on its own and includes `bound` itself: with a bound of 3, the
    // corner (3, 3, 3) passes although it is about 5.2 from the origin.
    if (std::fabs(p.GetX()) > bound || std::fabs(p.GetY()) > bound || std::fabs(p.GetZ()) > bound) {
      return false;
    }
  }
  return true;
}

// The guard is declared before the scene and so is destroyed after it, once the scene's reference
// has been given up. The other tests that use a guard keep this order too.
TEST(ZELVisScene, DefaultSceneIsAGroundCheckerWithFourSolidsStandingOnIt) {
  ZELLiveObjectGuard guard;
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
  ASSERT_TRUE(scene);
  // Adopt takes over the reference the scene was created with; had it added one of its own, the
  // count would be 2.
  EXPECT_EQ(scene->GetRefCount(), 1U);
  // Two ground meshes (the checker's two greys) and four solids.
  ASSERT_EQ(scene->GetMeshCount(), 6U);
  std::size_t groundTriangles = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    const ZELVisMesh* ground = scene->GetMesh(i);
    ASSERT_NE(ground, nullptr);
    for (const ZELMathPoint& p : ground->GetVertices()) {
      EXPECT_EQ(p.GetZ(), 0.0) << "the ground is the plane z = 0";
    }
    groundTriangles += ground->GetTriangleCount();
  }
  // The ground has 12 x 12 cells of two triangles, 288 in all. Only the sum over both meshes is
  // fixed, not how many each holds.
  EXPECT_EQ(groundTriangles, 12U * 12U * 2U);
  EXPECT_NE(scene->GetMesh(0)->GetColor(), scene->GetMesh(1)->GetColor());
  // The solids stand on the ground: none reaches below it, each rises above it.
  for (std::size_t i = 2; i < 6; ++i) {
    const ZELVisMesh* solid = scene->GetMesh(i);
    ASSERT_NE(solid, nullptr);
    EXPECT_TRUE(WellFormed(*solid, 6.0));
    // Both start values lie far outside the bound of 6, so the first vertex replaces them. A solid
    // without vertices would keep -1e9 as its highest point and fail the check against 0.5.
    double lowest = 1e9;
    double highest = -1e9;
    for (const ZELMathPoint& p : solid->GetVertices()) {
      lowest = std::fmin(lowest, p.GetZ());
      highest = std::fmax(highest, p.GetZ());
    }
    // The small tolerance lets a computed vertex miss zero by rounding.
    EXPECT_GE(lowest, -1e-12);
    EXPECT_GT(highest, 0.5);
  }
  // An index one past the last mesh gives null.
  EXPECT_EQ(scene->GetMesh(6), nullptr);
  EXPECT_NE(scene->GetBackgroundTop(), scene->GetBackgroundBottom()) << "a sky gradient";
}

TEST(ZELVisScene, DefaultSceneIsNullWhenItsObjectCannotBeAllocated) {
  ZELLiveObjectGuard guard;
  ZELAllocator::FailNthAllocation(1);
  ZELVisScene* scene = ZELVisScene::CreateDefaultScene();
  // HasFailed shows that the armed failure really struck, so the null scene has that cause. The
  // failure is cancelled before the expectations, so it cannot stay armed for whatever runs next.
  const bool failed = ZELAllocator::HasFailed();
  ZELAllocator::CancelFailure();
  EXPECT_TRUE(failed);
  EXPECT_EQ(scene, nullptr);
}

struct SolidRow {
  const char* Name;
  ZELVisMesh Mesh;
  std::size_t Vertices;
  std::size_t Triangles;
  bool ConvexSolid;
};

TEST(ZELVisMesh, ReadyMadeSolidsHaveTheirCountsAndValidIndices) {
  const ZELVisColor color{1, 2, 3};
  // A box has 8 corners and 6 x 2 triangles, a pyramid 4 sides and 2 triangles for its base. A
  // sphere of 4 by 6 has 5 x 6 vertices and 4 x 6 x 2 triangles; asked for 0 by 0, it gets the
  // counts of 2 by 3.
  const SolidRow rows[] = {
      {"Box", ZELVisMesh::MakeBox({0, 0, 0}, {1, 2, 3}, color), 8, 12, true},
      {"Pyramid", ZELVisMesh::MakePyramid({0, 0, 0}, 1.0, 2.0, color), 5, 6, true},
      {"Sphere", ZELVisMesh::MakeSphere({0, 0, 0}, 1.0, 4, 6, color), 5 * 6, 4 * 6 * 2, true},
      {"SphereClampedToTheMinimum", ZELVisMesh::MakeSphere({0, 0, 0}, 1.0, 0, 0, color), 3 * 3,
       2 * 3 * 2, true},
      {"Quad", ZELVisMesh::MakeQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, color), 4, 2,
       false},
  };
  for (const SolidRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(row.Mesh.GetVertexCount(), row.Vertices);
    EXPECT_EQ(row.Mesh.GetTriangleCount(), row.Triangles);
    // The box's corner at z = 3 lies exactly on this bound, which WellFormed accepts.
    EXPECT_TRUE(WellFormed(row.Mesh, 3.0));
    EXPECT_EQ(row.Mesh.GetColor(), color);
    EXPECT_EQ(row.Mesh.IsConvexSolid(), row.ConvexSolid);
    // Whatever is added, the shape is no longer known.
    ZELVisMesh withPoint = row.Mesh;
    ASSERT_EQ(withPoint.AddVertex({5, 5, 5}), S_OK);
    EXPECT_FALSE(withPoint.IsConvexSolid());
    ZELVisMesh withTriangle = row.Mesh;
    // Vertices 0, 1 and 2 exist in every row, the quad's four included, so the triangle is a valid
    // one and still costs the mesh its known shape.
    ASSERT_EQ(withTriangle.AddTriangle(0, 1, 2), S_OK);
    EXPECT_FALSE(withTriangle.IsConvexSolid());
  }
  EXPECT_FALSE(ZELVisMesh(color).IsConvexSolid());
}

TEST(ZELVisMesh, SphereVerticesLieOnTheSphere) {
  const ZELVisMesh sphere = ZELVisMesh::MakeSphere({1.0, -2.0, 3.0}, 0.5, 6, 8, {});
  // Without this, a mesh with no vertices would pass the loop below unchecked.
  ASSERT_FALSE(sphere.IsEmpty());
  for (const ZELMathPoint& p : sphere.GetVertices()) {
    const double dx = p.GetX() - 1.0;
    const double dy = p.GetY() + 2.0;
    const double dz = p.GetZ() - 3.0;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.5, 1e-12);
  }
}

TEST(ZELVisScene, AmbientIsClampedAndANumberIsRequired) {
  ZELLiveObjectGuard guard;
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  ASSERT_TRUE(scene);
  // Each row is the value set and the value read back. They run in order on one scene, so the
  // ambient is already 1 when NAN is set, and must still read 1.
  const float rows[][2] = {{0.5F, 0.5F}, {-1.0F, 0.0F}, {7.0F, 1.0F}, {NAN, 1.0F}};
  for (const auto& row : rows) {
    scene->SetAmbient(row[0]);
    EXPECT_EQ(scene->GetAmbient(), row[1]) << "after " << row[0];
  }
}

} // namespace

// A loader that moves its mesh in hands over its arrays as they are: the
// scene's mesh holds the same points, classified, and the loader's is empty.
TEST(ZELVisScene, MovedMeshKeepsItsArraysAndIsClassified) {
  ZELLiveObjectGuard guard;
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  ZELVisMesh box = ZELVisMesh::MakeBox({0, 0, 0}, {1, 1, 1}, {200, 40, 40});
  ZELVisMesh loaded;
  // With room for every vertex reserved first, adding them needs no new array.
  ASSERT_EQ(loaded.Reserve(box.GetVertexCount(), box.GetTriangleCount()), S_OK);
  for (const ZELMathPoint& point : box.GetVertices()) {
    ASSERT_EQ(loaded.AddVertex(point), S_OK);
  }
  // The address serves only to recognise the array later. It is compared after the triangles are
  // added and again inside the scene.
  const ZELMathPoint* points = loaded.GetVertices().data();
  for (const ZELVisTriangle& t : box.GetTriangles()) {
    ASSERT_EQ(loaded.AddTriangle(t[0], t[1], t[2]), S_OK);
  }
  EXPECT_EQ(loaded.GetVertices().data(), points) << "the points were moved while they were added";
  ASSERT_EQ(scene->AddMesh(std::move(loaded)), S_OK);
  ASSERT_EQ(scene->GetMeshCount(), 1U);
  // `loaded` is still alive here, so a copied array would have to lie at another address.
  EXPECT_EQ(scene->GetMesh(0)->GetVertices().data(), points);
  EXPECT_EQ(scene->GetMesh(0)->GetTriangleCount(), box.GetTriangleCount());
  EXPECT_EQ(scene->GetMesh(0)->GetShape(), ZELVisMesh::Shape::Closed);
  EXPECT_TRUE(loaded.IsEmpty() && loaded.GetVertexCount() == 0);
}

// Room reserved keeps what the mesh holds.
TEST(ZELVisMesh, ReserveKeepsThePointsAndTriangles) {
  ZELVisMesh mesh = ZELVisMesh::MakeBox({0, 0, 0}, {1, 1, 1}, {200, 40, 40});
  const ZELVisMesh before = mesh;
  ASSERT_EQ(mesh.Reserve(1000, 2000), S_OK);
  // A vector may reserve more than it is asked for, so the capacity has only a lower limit.
  EXPECT_GE(mesh.GetVertices().capacity(), 1000U);
  EXPECT_GE(mesh.GetTriangles().capacity(), 2000U);
  EXPECT_EQ(mesh.GetVertices(), before.GetVertices());
  EXPECT_EQ(mesh.GetTriangles(), before.GetTriangles());
}

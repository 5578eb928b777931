// Per-vertex attributes and the material of a mesh: present only when one a
// vertex, set whole or one by one; the base colour rule; the makers that
// give normals and texture coordinates.

#include "Math/ZELMathDirection.h"
#include "Math/ZELMathVector.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisSRGB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// Gives the tests below three vertices and one triangle, with no attributes. The additions are
// checked with EXPECT because gtest's ASSERT macros return without a value and so cannot stand in
// a function that returns a mesh.
ZELVisMesh Triangle() {
  ZELVisMesh mesh;
  EXPECT_EQ(mesh.AddVertex({0, 0, 0}), S_OK);
  EXPECT_EQ(mesh.AddVertex({1, 0, 0}), S_OK);
  EXPECT_EQ(mesh.AddVertex({0, 1, 0}), S_OK);
  EXPECT_EQ(mesh.AddTriangle(0, 1, 2), S_OK);
  return mesh;
}

// A loader's bulk additions: default values appended, handed back to be
// filled in place, the shape unknown again; too many leave the mesh as it was.
TEST(ZELVisMesh, BulkAdditionsAreFilledInPlace) {
  ZELVisMesh mesh = Triangle();
  // The shape has to be classified first; otherwise finding it Unclassified after AddVertices
  // would not show that the addition reset it.
  ASSERT_EQ(mesh.ClassifyShape(), S_OK);
  std::span<ZELMathPoint> points;
  ASSERT_EQ(mesh.AddVertices(2, points), S_OK);
  EXPECT_EQ(mesh.GetShape(), ZELVisMesh::Shape::Unclassified);
  ASSERT_EQ(points.size(), 2U);
  EXPECT_EQ(points[1], ZELMathPoint());
  points[0] = {1, 1, 0};
  points[1] = {2, 1, 0};
  std::span<ZELVisTriangle> triangles;
  ASSERT_EQ(mesh.AddTriangles(1, triangles), S_OK);
  ASSERT_EQ(triangles.size(), 1U);
  // The two points appended to the triangle's three have indices 3 and 4, so this joins an old
  // vertex to both new ones.
  triangles[0] = {1, 3, 4};
  EXPECT_EQ(mesh.GetVertices()[4], ZELMathPoint(2, 1, 0));
  EXPECT_EQ(mesh.GetTriangles().back(), (ZELVisTriangle{1, 3, 4}));
  std::span<ZELMathDirectionf> normals;
  // The mesh now has 3 + 2 = 5 vertices. Four normals leave the attribute absent, and the single
  // one added next completes it, so bulk additions accumulate until the counts match.
  ASSERT_EQ(mesh.AddNormals(4, normals), S_OK);
  EXPECT_FALSE(mesh.HasNormals());
  ASSERT_EQ(mesh.AddNormals(1, normals), S_OK);
  EXPECT_TRUE(mesh.HasNormals());
  std::span<ZELVisVertexColor> colours;
  ASSERT_EQ(mesh.AddVertexColors(5, colours), S_OK);
  colours[2] = {1, 2, 3, 4};
  EXPECT_EQ(mesh.GetVertexColors()[2], (ZELVisVertexColor{1, 2, 3, 4}));
  std::span<ZELMathPoint2Df> coordinates;
  ASSERT_EQ(mesh.AddTextureCoordinates(5, coordinates), S_OK);
  EXPECT_TRUE(mesh.HasTextureCoordinates());
  // More than a vector can hold: refused before anything is added.
  ASSERT_EQ(mesh.AddVertices(SIZE_MAX / 2, points), E_OUTOFMEMORY);
  // The span still described the two points of the first call, so a refused call also empties what
  // it hands back.
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(mesh.GetVertexCount(), 5U);
  ASSERT_EQ(mesh.AddTriangles(SIZE_MAX / 2, triangles), E_OUTOFMEMORY);
  EXPECT_EQ(mesh.GetTriangleCount(), 2U);
}

TEST(ZELVisMesh, AnAttributeIsPresentOnlyWithOneValueAVertex) {
  ZELVisMesh mesh = Triangle();
  EXPECT_FALSE(mesh.HasNormals());
  EXPECT_FALSE(mesh.HasVertexColors());
  EXPECT_FALSE(mesh.HasTextureCoordinates());
  // HasNormals is asked with 0, 1 and 2 normals present, and turns true only after the third, when
  // there are as many as vertices.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(mesh.HasNormals());
    ASSERT_EQ(mesh.AddNormal(ZELMathDirectionf(ZELMathDirection(0, 0, 1))), S_OK);
    ASSERT_EQ(mesh.AddVertexColor({255, 0, 0, 255}), S_OK);
  }
  EXPECT_TRUE(mesh.HasNormals());
  EXPECT_TRUE(mesh.HasVertexColors());
  EXPECT_FALSE(mesh.HasTextureCoordinates());
  // A fourth point without its values: absent until they come.
  ASSERT_EQ(mesh.AddVertex({1, 1, 0}), S_OK);
  // Four vertices now face three normals and three colours. The values already given are not lost:
  // one more normal brings the normals back, while the colours, still three, stay absent.
  EXPECT_FALSE(mesh.HasNormals());
  ASSERT_EQ(mesh.AddNormal(ZELMathDirectionf(ZELMathDirection(0, 0, 1))), S_OK);
  EXPECT_TRUE(mesh.HasNormals());
  EXPECT_FALSE(mesh.HasVertexColors());
  // A copy carries them.
  const ZELVisMesh copy = mesh;
  EXPECT_TRUE(copy.HasNormals());
  EXPECT_EQ(copy.GetNormals().size(), 4U);
}

TEST(ZELVisMeshAttributes, SetReplacesAllOrRefusesAWrongCount) {
  ZELVisMesh mesh = Triangle();
  const std::vector<ZELMathPoint2Df> three = {{0, 0}, {1, 0}, {0, 1}};
  const std::vector<ZELMathPoint2Df> two = {{0, 0}, {1, 0}};
  ASSERT_EQ(mesh.SetTextureCoordinates(three), S_OK);
  EXPECT_TRUE(mesh.HasTextureCoordinates());
  EXPECT_EQ(mesh.GetTextureCoordinates()[2], (ZELMathPoint2Df{0, 1}));
  EXPECT_EQ(mesh.SetTextureCoordinates(two), E_INVALIDARG);
  EXPECT_EQ(mesh.GetTextureCoordinates().size(), 3U); // unchanged
  // An empty list is accepted although its count, 0, is not the vertex count of 3: it is how an
  // attribute is taken away.
  ASSERT_EQ(mesh.SetTextureCoordinates({}), S_OK);
  EXPECT_FALSE(mesh.HasTextureCoordinates());
  const std::vector<ZELVisVertexColor> colors(3, ZELVisVertexColor{1, 2, 3, 4});
  ASSERT_EQ(mesh.SetVertexColors(colors), S_OK);
  EXPECT_TRUE(mesh.HasVertexColors());
  // Four colours for three vertices: too many are refused just as too few are.
  EXPECT_EQ(mesh.SetVertexColors(std::vector<ZELVisVertexColor>(4)), E_INVALIDARG);
  const std::vector<ZELMathDirectionf> normals(3);
  ASSERT_EQ(mesh.SetNormals(normals), S_OK);
  EXPECT_TRUE(mesh.HasNormals());
  EXPECT_EQ(mesh.SetNormals(std::vector<ZELMathDirectionf>(1)), E_INVALIDARG);
  EXPECT_TRUE(mesh.HasNormals());
}

TEST(ZELVisMeshAttributes, TheBaseColourIsTheMeshColourInLightTimesTheFactor) {
  ZELVisMesh mesh(ZELVisColor{188, 255, 0});
  EXPECT_TRUE(mesh.GetMaterial().IsPlain());
  ZELVisLinearColor base = mesh.GetBaseColor();
  // 188 / 255 is about 0.737, which the sRGB curve turns into about 0.503 in linear light. The
  // ends of the range, 255 and 0, must come out as exactly 1 and 0, so they are compared without a
  // tolerance.
  EXPECT_NEAR(base.Red, 0.5029F, 1e-4F);
  EXPECT_EQ(base.Green, 1.0F);
  EXPECT_EQ(base.Blue, 0.0F);
  EXPECT_EQ(base.Alpha, 1.0F);
  ZELVisMaterial material;
  material.SetBaseColorFactor({0.5F, 0.25F, 1.0F, 0.5F});
  material.SetAlphaMode(ZELVisMaterial::AlphaMode::Blend);
  EXPECT_FALSE(material.IsPlain());
  mesh.SetMaterial(material);
  base = mesh.GetBaseColor();
  // The factor multiplies the linear value, not the stored byte: 0.5029 x 0.5 is about 0.2515.
  // Green gives 1 x 0.25 and alpha 1 x 0.5.
  EXPECT_NEAR(base.Red, 0.2515F, 1e-4F);
  EXPECT_EQ(base.Green, 0.25F);
  EXPECT_EQ(base.Alpha, 0.5F);
  EXPECT_EQ(mesh.GetMaterial().GetAlphaMode(), ZELVisMaterial::AlphaMode::Blend);
}

TEST(ZELVisMeshAttributes, MaterialAlphaModesKeepTheirCutoff) {
  ZELVisMaterial material;
  EXPECT_EQ(material.GetAlphaMode(), ZELVisMaterial::AlphaMode::Opaque);
  EXPECT_EQ(material.GetSidedness(), ZELVisMaterial::Sidedness::TwoSided);
  material.SetAlphaMode(ZELVisMaterial::AlphaMode::Mask, 0.3F);
  EXPECT_EQ(material.GetAlphaCutoff(), 0.3F);
  // A cutoff that is not a number falls back to the default instead of being stored or leaving the
  // earlier 0.3 in place.
  material.SetAlphaMode(ZELVisMaterial::AlphaMode::Mask, std::nanf(""));
  EXPECT_EQ(material.GetAlphaCutoff(), ZELVisMaterial::DefaultAlphaCutoff);
  material.SetAlphaMode(ZELVisMaterial::AlphaMode::Opaque);
  // The cutoff is back at its default by now, so this does not tell whether another cutoff alone
  // would keep a material from being plain.
  EXPECT_TRUE(material.IsPlain());
}

// Each triangle runs counter-clockwise about the normals of its corners,
// which point away from `centre`.
void ExpectWoundOutwards(const ZELVisMesh& mesh, const ZELMathPoint& centre) {
  // A failed ASSERT leaves only this helper, and the calling test goes on. It has to come first,
  // since the loop indexes the normals by vertex number.
  ASSERT_TRUE(mesh.HasNormals());
  for (const ZELVisTriangle& t : mesh.GetTriangles()) {
    const ZELMathPoint& a = mesh.GetVertices()[t[0]];
    // The cross product of the two edges leaving the first corner points to the side from which
    // the corners run counter-clockwise; its length is twice the triangle's area.
    const ZELMathVector face = Cross(ZELMathVector::Between(a, mesh.GetVertices()[t[1]]),
                                     ZELMathVector::Between(a, mesh.GetVertices()[t[2]]));
    // This compares a squared length, so triangles whose cross product is shorter than 1e-9 are
    // passed over. A collapsed triangle has no direction, and its zero dot product would fail the
    // checks below.
    if (Dot(face, face) < 1e-18) {
      continue; // a pole's degenerate triangle
    }
    for (const unsigned int corner : t) {
      const ZELMathDirectionf& n = mesh.GetNormals()[corner];
      const ZELMathVector normal(n.GetX(), n.GetY(), n.GetZ());
      // The first check ties the winding to the corner's normal, the second ties that normal to
      // the outside. Normals and winding both turned inwards would pass the first and fail the
      // second.
      EXPECT_GT(Dot(face, normal), 0.0);
      EXPECT_GT(Dot(ZELMathVector::Between(centre, mesh.GetVertices()[corner]), normal), 0.0);
    }
  }
}

TEST(ZELVisMeshAttributes, TheTexturedBoxHasFaceNormalsAndCoordinatesAcrossEachFace) {
  const ZELVisMesh box = ZELVisMesh::MakeTexturedBox({0, 0, 0}, {2, 4, 6}, {});
  // Six faces with four points each make 24 vertices, and two triangles a face make 12. Corners
  // are repeated so that each face can have its own normals and texture coordinates.
  ASSERT_EQ(box.GetVertexCount(), 24U);
  ASSERT_EQ(box.GetTriangleCount(), 12U);
  EXPECT_TRUE(box.HasTextureCoordinates());
  EXPECT_TRUE(box.IsConvexSolid());
  ExpectWoundOutwards(box, {1, 2, 3});
  for (std::size_t face = 0; face < 6; ++face) {
    // A face's four points lie together, so face 2 starts at index 8. Points 0 and 2 are opposite
    // corners of the texture.
    const auto* uv = &box.GetTextureCoordinates()[face * 4];
    EXPECT_EQ(uv[0], (ZELMathPoint2Df{0, 1}));
    EXPECT_EQ(uv[2], (ZELMathPoint2Df{1, 0}));
  }
  // The side faces stand upright in their texture: v = 0 at the top.
  EXPECT_EQ(box.GetVertices()[2 * 4 + 3].GetZ(), 6.0); // front face, fourth point
}

TEST(ZELVisMeshAttributes, TheSmoothSphereHasNormalsFromItsCentreAndASeam) {
  const ZELMathPoint centre{1, -2, 3};
  const ZELVisMesh sphere = ZELVisMesh::MakeSmoothSphere(centre, 0.5, 6, 8, {});
  // 6 and 8 steps give 7 rings of 9 points, 63 in all: each ring has one point more than its
  // steps, for the seam.
  ASSERT_EQ(sphere.GetVertexCount(), 7U * 9U);
  EXPECT_TRUE(sphere.IsConvexSolid());
  EXPECT_TRUE(sphere.HasTextureCoordinates());
  // Every vertex must be the centre plus the radius, 0.5, times its normal. The tolerance leaves
  // room for normals held in single precision.
  for (std::size_t i = 0; i < sphere.GetVertexCount(); ++i) {
    const ZELMathPoint& p = sphere.GetVertices()[i];
    const ZELMathDirectionf& n = sphere.GetNormals()[i];
    EXPECT_NEAR(p.GetX(), centre.GetX() + 0.5 * static_cast<double>(n.GetX()), 1e-6);
    EXPECT_NEAR(p.GetY(), centre.GetY() + 0.5 * static_cast<double>(n.GetY()), 1e-6);
    EXPECT_NEAR(p.GetZ(), centre.GetZ() + 0.5 * static_cast<double>(n.GetZ()), 1e-6);
  }
  ExpectWoundOutwards(sphere, centre);
  // The seam: the last point of a ring is at the first's place with u = 1.
  EXPECT_EQ(sphere.GetVertices()[9 + 8], sphere.GetVertices()[9]);
  // With 9 points to a ring, index 9 is the first point of the second ring and 17 its last. They
  // need separate vertices because one vertex cannot hold both u = 0 and u = 1.
  EXPECT_EQ(sphere.GetTextureCoordinates()[9 + 8].GetX(), 1.0F);
  EXPECT_EQ(sphere.GetTextureCoordinates()[9].GetX(), 0.0F);
}

} // namespace

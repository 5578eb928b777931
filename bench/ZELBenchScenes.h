#pragma once
// The scenes of the render benchmarks: the default viewer's scene textured
// and smooth-shaded (ZELVisScene::CreateTexturedScene) under the default
// camera, and a sphere of a million triangles either as the platform makes
// it (a convex solid) or as a file reader would give it: the same points
// and triangles added one by one to a plain mesh, then classified.
//
//   ZELRefPtr<ZELViewer> viewer = ZELBenchTexturedViewer();
//   ZELRefPtr<ZELViewer> sphere = ZELBenchMillionSphereViewer(ZELBenchSphere::PlainMesh);

#include "Math/ZELMathDirection.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisScene.h"

enum class ZELBenchSphere { MadeByThePlatform, PlainMesh };

// The default viewer showing the textured scene.
inline ZELRefPtr<ZELViewer> ZELBenchTexturedViewer() {
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateTexturedScene());
  if (!viewer || !scene) {
    return {};
  }
  viewer->SetScene(scene.Get());
  return viewer;
}

// The platform's sphere of 500 rings of 1,000 quads, one million triangles.
inline ZELVisMesh ZELBenchMillionSphere() {
  return ZELVisMesh::MakeSphere({0.0, 0.0, 0.0}, 1.0, 500, 1000, ZELVisColor{52, 92, 212});
}

// The points and triangles of `mesh` added one by one to a mesh of its
// colour, which knows nothing of their shape until it is classified;
// empty when memory runs out.
inline ZELVisMesh ZELBenchPlainCopy(const ZELVisMesh& mesh) {
  ZELVisMesh plain(mesh.GetColor());
  for (const ZELMathPoint& point : mesh.GetVertices()) {
    if (ZELFailed(plain.AddVertex(point))) {
      return {};
    }
  }
  for (const ZELVisTriangle& triangle : mesh.GetTriangles()) {
    if (ZELFailed(plain.AddTriangle(triangle[0], triangle[1], triangle[2]))) {
      return {};
    }
  }
  return plain;
}

// The million-triangle sphere filling most of a viewer's view.
inline ZELRefPtr<ZELViewer> ZELBenchMillionSphereViewer(ZELBenchSphere kind) {
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  const ZELVisMesh sphere = kind == ZELBenchSphere::PlainMesh
                                ? ZELBenchPlainCopy(ZELBenchMillionSphere())
                                : ZELBenchMillionSphere();
  // The scene classifies the plain mesh as it takes it.
  if (!viewer || !scene || sphere.IsEmpty() || ZELFailed(scene->AddMesh(sphere))) {
    return {};
  }
  viewer->SetScene(scene.Get());
  viewer->GetMain3DViewpoint().Place({0.0, -3.0, 0.5}, ZELMathDirection(0.0, 1.0, -0.15),
                                     ZELMathDirection(0.0, 0.0, 1.0));
  return viewer;
}

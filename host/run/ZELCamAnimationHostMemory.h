#pragma once
// The memory a run needs, worked out before rendering so that a run too
// large for the machine is refused with its figures instead of growing
// until the system stops it. The figures, for K keyframes at a viewer of
// W x H pixels (P = W x H x 4 bytes, one RGBA picture):
//
//   thumbnails  (K + SessionKeyframes) x P: one picture per keyframe at the
//               viewer's size, held by the image store and shown by the
//               keyframe's widget;
//   rendering   RenderPictures x P: the viewer's colour and depth buffers
//               and the pictures a thumbnail passes through; and
//               RenderBytesPerTriangle for each of the scene's triangles;
//   strip       2 x the strip picture's bytes (the picture and its PNG);
//   program     FixedBytes: the program and its libraries, and the
//               scene's own bytes as its reader counted them
//               (ZELCamAnimationHostSceneMemory).
//
//   const auto need = ZELCamAnimationHostMemory::Estimate({keyframes, 1280, 720, 4, sceneBytes});
//   if (need.Total() > limit) ... tell need.Describe()

#include <cstddef>
#include <cstdint>
#include <string>

class ZELCamAnimationHostMemory {
public:
  struct Run {
    std::size_t Keyframes = 0;
    unsigned int Width = 0;
    unsigned int Height = 0;
    int Columns = 1;
    std::uint64_t SceneBytes = 0;   // the scene's counted bytes, 0 for the built-in scene
    std::size_t SceneTriangles = 0; // the scene's triangles, 0 for the built-in scene
  };
  struct Need {
    std::uint64_t Thumbnails = 0;
    std::uint64_t Rendering = 0;
    std::uint64_t Strip = 0;
    std::uint64_t Program = 0;

    [[nodiscard]] std::uint64_t Total() const { return Thumbnails + Rendering + Strip + Program; }
    // "about 952 MB: 929 MB of thumbnails (256 at 1280 x 720), ..."
    [[nodiscard]] std::string Describe(const Run& run) const;
  };

  // Keyframes the pointer session may add or render again.
  static constexpr std::size_t SessionKeyframes = 2;
  static constexpr std::uint64_t RenderPictures = 6;
  // What the rasterizer holds for each triangle it draws: the triangle set
  // up on the screen, its shading and its entries in the tile bins, in
  // arrays that grow by doubling. Measured at 300 to 380 bytes at 1280 x 720
  // for a scene of 50,000 to 250,000 objects of one face each, covering a
  // sixth of the view together; kept with a margin, as faces that cover
  // more tiles take more.
  static constexpr std::uint64_t RenderBytesPerTriangle = 512;
  static constexpr std::uint64_t FixedBytes = std::uint64_t{32} << 20U;

  ZELCamAnimationHostMemory() = delete;

  [[nodiscard]] static Need Estimate(const Run& run);
  // Half the machine's physical memory: the default limit.
  [[nodiscard]] static std::uint64_t DefaultLimit();
  // "952 MB", "11.9 GB", "512 KB", in powers of 1024.
  [[nodiscard]] static std::string Describe(std::uint64_t bytes);
};

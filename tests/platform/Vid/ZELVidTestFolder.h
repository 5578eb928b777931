#pragma once
// A resource folder of its own for one test: made in the system's temporary
// folder, holding a few small texture files, set as the resource folder
// while the object lives and removed afterwards.
//
//   red.png     4 x 2, every pixel opaque red
//   blue.png    2 x 2, every pixel opaque blue
//   edge.png    2 x 1, opaque black on the left, opaque white on the right
//   anim.mng    three 2 x 2 frames: red, green, blue, 10 ticks per second
//   broken.png  bytes that are no PNG

#include <filesystem>

class ZELVidTestFolder {
public:
  ZELVidTestFolder();
  ZELVidTestFolder(const ZELVidTestFolder&) = delete;
  ZELVidTestFolder& operator=(const ZELVidTestFolder&) = delete;
  ~ZELVidTestFolder();

private:
  std::filesystem::path Folder;
};

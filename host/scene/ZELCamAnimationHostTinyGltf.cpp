// tinygltf's code, built once for the host program: without its bundled
// image decoders and writers (pictures are decoded by
// ZELCamAnimationHostPicture) and without its file-system access (the glTF
// reader gives it callbacks that keep to the scene's folder).
#include <fstream> // tinygltf's writers use it without including it

#define TINYGLTF_IMPLEMENTATION
#include "ZELCamAnimationHostTinyGltf.h"

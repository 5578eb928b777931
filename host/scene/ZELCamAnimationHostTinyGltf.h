#pragma once
// tinygltf as the host program builds it (ZELCamAnimationHostTinyGltf.cpp):
// every file that includes it sees the same options.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

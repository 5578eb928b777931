/*
 * Keeps the running count of a scene's bytes and words the message for a scene that passes the
 * limit.
 */
#include "ZELCamAnimationHostSceneMemory.h"

#include "ZELCamAnimationHostMemory.h"

void ZELCamAnimationHostSceneMemory::Take(std::uint64_t bytes) {
  // Used never exceeds Limit, so this subtraction cannot wrap, while Used + bytes could when the
  // limit is NoLimit.
  if (bytes > Limit - Used) {
    Used = Limit;
    throw Exceeded();
  }
  Used += bytes;
}

std::string ZELCamAnimationHostSceneMemory::Describe() const {
  return "the scene needs more than " + ZELCamAnimationHostMemory::Describe(Limit) +
         " (its vertices, triangles, textures and names, counted as they were read), which "
         "is what the memory limit leaves it; give a larger --memory-limit or a smaller scene";
}

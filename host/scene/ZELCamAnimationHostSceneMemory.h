#pragma once
// The memory a scene takes as it is read: its vertices, triangles, texture
// coordinates, textures and names, counted by the readers as they keep them,
// against a limit (the run's --memory-limit less what the program needs
// besides). Taking more than the limit throws Exceeded, which the reader
// turns into its problem with the figures, so that reading stops at the
// limit instead of after the whole file has been parsed.
//
//   ZELCamAnimationHostSceneMemory memory(200 << 20);
//   memory.Take(vertices.size() * sizeof(ZELMathPoint), "vertices");

#include "ZELCamAnimationHostProblem.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

class ZELCamAnimationHostSceneMemory {
public:
  // Thrown by Take beyond the limit; Describe() tells it.
  class Exceeded : public std::exception {
  public:
    [[nodiscard]] const char* what() const noexcept override { return "scene memory limit"; }
  };

  static constexpr std::uint64_t NoLimit = UINT64_MAX;

  explicit ZELCamAnimationHostSceneMemory(std::uint64_t limit = NoLimit) : Limit(limit) {}

  // Counts `bytes` more; throws Exceeded when the total passes the limit.
  void Take(std::uint64_t bytes);
  // Counts what a vector's growth took: call after adding to it, with its
  // capacity before.
  template <class T> void TakeGrowth(const std::vector<T>& vector, std::size_t capacityBefore) {
    if (vector.capacity() != capacityBefore) {
      Take((vector.capacity() - capacityBefore) * sizeof(T));
    }
  }
  // Gives back what a reader has freed.
  void Give(std::uint64_t bytes) { Used -= bytes < Used ? bytes : Used; }

  [[nodiscard]] std::uint64_t GetUsed() const { return Used; }
  // "the scene needs more than 190 MB (its vertices, ...), above the 190 MB
  // the memory limit leaves it"
  [[nodiscard]] std::string Describe() const;

  // What work() answers (a result that a problem converts to), the limit
  // passed or memory run out on the way answered as the problem it is.
  template <class Work> auto Guarded(const Work& work) const -> decltype(work()) {
    try {
      return work();
    } catch (const Exceeded&) {
      return ZELCamAnimationHostProblem{0, Describe()};
    } catch (const std::bad_alloc&) {
      return ZELCamAnimationHostProblem{0, "out of memory"};
    }
  }

private:
  std::uint64_t Limit;
  std::uint64_t Used = 0;
};

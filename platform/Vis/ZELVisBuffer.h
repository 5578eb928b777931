#pragma once
// A width x height grid of values stored row after row, top to bottom: the
// colour and depth buffers of the rasterizer. A buffer keeps its storage
// while its size stays the same, so that a render of the size it had needs
// neither an allocation nor a zero-fill; its owner clears it.
//
//   ZELVisBuffer<float> depth;
//   depth.Resize(160, 90);             // may throw std::bad_alloc
//   std::fill_n(depth.Row(y), depth.GetWidth(), 0.0F);

#include <cstddef>
#include <memory>

template <typename T> class ZELVisBuffer {
public:
  // Storage for width x height values, their contents unspecified; none
  // is allocated when the count of values stays the same.
  void Resize(unsigned int width, unsigned int height) {
    const std::size_t count = std::size_t{width} * height;
    if (count != Count) {
      Values.reset();
      Count = 0;
      Values = std::make_unique_for_overwrite<T[]>(count);
      Count = count;
    }
    Width = width;
    Height = height;
  }
  void Release() {
    Values.reset();
    Count = 0;
    Width = Height = 0;
  }

  [[nodiscard]] unsigned int GetWidth() const { return Width; }
  [[nodiscard]] unsigned int GetHeight() const { return Height; }
  [[nodiscard]] T* Row(unsigned int y) { return Values.get() + std::size_t{y} * Width; }
  [[nodiscard]] const T* Row(unsigned int y) const { return Values.get() + std::size_t{y} * Width; }
  [[nodiscard]] T* Data() { return Values.get(); }
  [[nodiscard]] std::size_t GetCount() const { return Count; }

private:
  std::unique_ptr<T[]> Values;
  std::size_t Count = 0;
  unsigned int Width = 0;
  unsigned int Height = 0;
};

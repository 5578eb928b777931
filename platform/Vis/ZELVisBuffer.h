#pragma once
// A width x height grid of values stored row after row, top to bottom: the
// colour and depth buffers of the rasterizer. A buffer keeps its storage
// while its size stays the same, so that a render of the size it had needs
// neither an allocation nor a zero-fill; its owner clears it. The values
// start on a cache line, so that threads drawing side by side tiles of whole
// lines never write to one line.
//
//   ZELVisBuffer<float> depth;
//   depth.Resize(160, 90);             // may throw std::bad_alloc
//   std::fill_n(depth.Row(y), depth.GetWidth(), 0.0F);

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

template <typename T> class ZELVisBuffer {
  static_assert(std::is_trivial_v<T>, "the values are left as they were allocated");

public:
  static constexpr std::size_t Alignment = 64;

  // Storage for width x height values, their contents unspecified; none
  // is allocated when the count of values stays the same.
  void Resize(unsigned int width, unsigned int height) {
    const std::size_t count = std::size_t{width} * height;
    if (count != Count) {
      Values.reset();
      Count = 0;
      Values.reset(
          static_cast<T*>(::operator new[](count * sizeof(T), std::align_val_t{Alignment})));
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
  struct Free {
    void operator()(T* values) const { ::operator delete[](values, std::align_val_t{Alignment}); }
  };
  std::unique_ptr<T[], Free> Values;
  std::size_t Count = 0;
  unsigned int Width = 0;
  unsigned int Height = 0;
};

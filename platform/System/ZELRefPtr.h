#pragma once
// A small holder of one reference on an object-model object: it releases what
// it holds exactly once, when it goes out of scope, is reset or is assigned
// another. Every reference that an object keeps in a member is one of these,
// so a setter is one assignment and a destructor releases nothing by hand;
// locals use it too. Public interfaces keep the platform's raw pointers,
// borrowed unless they say otherwise.
//
//   auto image = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(160, 90, fmt)); // takes the
//   button->SetTexture(image.Get(), state);                      // creator's reference
//   Scene = ZELRefPtr<ZELVisScene>::Retain(scene);               // a member's own reference;
//                                                                // the old one goes after
//   ZELRefPtr<ZELIAlias> alias;
//   object->QueryInterface(IID_ZELIAlias, alias.Out());          // filled with a reference

#include <utility>

template <class T> class ZELRefPtr {
public:
  ZELRefPtr() = default;
  ZELRefPtr(const ZELRefPtr& other) : Ptr(other.Ptr) {
    if (Ptr != nullptr) {
      Ptr->AddRef();
    }
  }
  ZELRefPtr(ZELRefPtr&& other) noexcept : Ptr(std::exchange(other.Ptr, nullptr)) {}
  ZELRefPtr& operator=(ZELRefPtr other) noexcept {
    std::swap(Ptr, other.Ptr);
    return *this;
  }
  ~ZELRefPtr() { Reset(); }

  // Takes over a reference that the caller already owns.
  [[nodiscard]] static ZELRefPtr Adopt(T* object) {
    ZELRefPtr holder;
    holder.Ptr = object;
    return holder;
  }
  // Adds a reference of its own.
  [[nodiscard]] static ZELRefPtr Retain(T* object) {
    if (object != nullptr) {
      object->AddRef();
    }
    return Adopt(object);
  }

  [[nodiscard]] T* Get() const { return Ptr; }
  T* operator->() const { return Ptr; }
  T& operator*() const { return *Ptr; }
  explicit operator bool() const { return Ptr != nullptr; }
  // Whether it holds `object` (null: whether it holds nothing).
  friend bool operator==(const ZELRefPtr& held, const T* object) { return held.Ptr == object; }

  // Gives up the reference to the caller, who must release it.
  [[nodiscard]] T* Detach() { return std::exchange(Ptr, nullptr); }
  void Reset() {
    if (T* held = std::exchange(Ptr, nullptr)) {
      held->Release();
    }
  }
  // For an out-parameter that hands out a reference: releases what is held
  // and gives the address to fill. `void**` for QueryInterface-style calls.
  [[nodiscard]] T** Out() {
    Reset();
    return &Ptr;
  }
  [[nodiscard]] void** OutVoid() {
    Reset();
    return reinterpret_cast<void**>(&Ptr);
  }

private:
  T* Ptr = nullptr;
};

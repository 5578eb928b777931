#pragma once
// The windowing library's events as the editor's inputs: pointer motion,
// entry, leave, buttons and wheel; the keys Delete, Left, Right, Ctrl+S,
// Ctrl+Q and F12 (screenshot); the window's new size, its close request and
// its exposure. Everything else maps to nothing. Pure: it needs no display.
//
//   SDL_Event event; ...
//   if (auto input = ZELCamAnimationHostEventMap::Map(event)) editor.Handle(*input);

#include "ZELCamAnimationHostInput.h"

#include <SDL2/SDL_events.h>

#include <optional>

class ZELCamAnimationHostEventMap {
public:
  ZELCamAnimationHostEventMap() = delete;

  [[nodiscard]] static std::optional<ZELCamAnimationHostInput> Map(const SDL_Event& event);
  // The command of a key with its modifiers (KMOD_* bits), or None.
  [[nodiscard]] static ZELCamAnimationHostCommand CommandOf(SDL_Keycode key, Uint16 modifiers);
};

#pragma once
// The windowing library's events as the editor's inputs: pointer motion,
// entry, leave, buttons and wheel; the keys Delete, Left, Right, Ctrl+S,
// Ctrl+Q, F12 (screenshot), Ctrl+Z (undo), Ctrl+Shift+Z and Ctrl+Y (redo),
// Space (play), K and Insert (a keyframe here), Escape (cancel), Page Up and
// Down, Home and End (the strip), [ and ] (the view's focal length); the
// window's new size, its close request (the window manager's, or a quit
// request of the system) and its exposure. Everything else maps to nothing.
// Pure: it needs no display.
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

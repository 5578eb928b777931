/*
 * Turns one SDL event into at most one editor input and gives nothing for whatever the editor has
 * no use for. Map chooses by event type and hands mouse buttons, window events and keys to
 * helpers, which fill in the fields that belong to the input's kind. No state is kept between
 * events, but Shift and Alt for pointer input are read from SDL's keyboard state at the moment of
 * mapping, because SDL's mouse events do not carry them.
 */
#include "ZELCamAnimationHostEventMap.h"

namespace {

using Input = ZELCamAnimationHostInput;

// None stands for a button the editor does not handle, such as a side button; MapButton then drops
// its press and release.
Input::Button ButtonOf(Uint8 button) {
  switch (button) {
  case SDL_BUTTON_LEFT:
    return Input::Button::Primary;
  case SDL_BUTTON_MIDDLE:
    return Input::Button::Middle;
  case SDL_BUTTON_RIGHT:
    return Input::Button::Secondary;
  default:
    return Input::Button::None;
  }
}

// Reached only when Ctrl is up. Shift and Alt are not looked at, so Shift+K adds a keyframe just
// as K does.
ZELCamAnimationHostCommand PlainCommandOf(SDL_Keycode key) {
  using Command = ZELCamAnimationHostCommand;
  switch (key) {
  case SDLK_DELETE:
    return Command::DeleteSelected;
  case SDLK_LEFT:
    return Command::SelectLeft;
  case SDLK_RIGHT:
    return Command::SelectRight;
  case SDLK_F12:
    return Command::Screenshot;
  case SDLK_SPACE:
    return Command::Play;
  case SDLK_k:
  case SDLK_INSERT:
    return Command::AddKeyframe;
  case SDLK_ESCAPE:
    return Command::Cancel;
  case SDLK_PAGEUP:
    return Command::PageUp;
  case SDLK_PAGEDOWN:
    return Command::PageDown;
  case SDLK_HOME:
    return Command::First;
  case SDLK_END:
    return Command::Last;
  case SDLK_LEFTBRACKET:
    return Command::FocalShorter;
  case SDLK_RIGHTBRACKET:
    return Command::FocalLonger;
  default:
    return Command::None;
  }
}

bool ShiftHeld() { return (SDL_GetModState() & KMOD_SHIFT) != 0; }

std::optional<Input> MapButton(const SDL_MouseButtonEvent& button, bool pressed) {
  Input input;
  input.Type = pressed ? Input::Kind::Press : Input::Kind::Release;
  input.X = static_cast<float>(button.x);
  input.Y = static_cast<float>(button.y);
  input.Which = ButtonOf(button.button);
  input.Shift = ShiftHeld();
  if (input.Which == Input::Button::None) {
    return std::nullopt;
  }
  return input;
}

std::optional<Input> MapWindow(const SDL_WindowEvent& window) {
  Input input;
  switch (window.event) {
  case SDL_WINDOWEVENT_ENTER:
    input.Type = Input::Kind::Enter;
    return input;
  case SDL_WINDOWEVENT_LEAVE:
    input.Type = Input::Kind::Leave;
    return input;
  case SDL_WINDOWEVENT_SIZE_CHANGED:
    // SDL's sizes are signed and the input's are unsigned, so a negative one would wrap to a huge
    // number; zero is dropped too, and a Resize made here has both sides at least 1.
    if (window.data1 <= 0 || window.data2 <= 0) {
      return std::nullopt;
    }
    input.Type = Input::Kind::Resize;
    input.Width = static_cast<unsigned int>(window.data1);
    input.Height = static_cast<unsigned int>(window.data2);
    return input;
  case SDL_WINDOWEVENT_EXPOSED:
    input.Type = Input::Kind::Redraw;
    return input;
  case SDL_WINDOWEVENT_CLOSE:
    input.Type = Input::Kind::Close;
    return input;
  default:
    return std::nullopt;
  }
}

} // namespace

ZELCamAnimationHostCommand ZELCamAnimationHostEventMap::CommandOf(SDL_Keycode key,
                                                                  Uint16 modifiers) {
  using Command = ZELCamAnimationHostCommand;
  // With Ctrl held only these keys count and nothing falls through to the plain ones: Ctrl+K gives
  // None, not a keyframe. Shift makes a difference for Z alone.
  if ((modifiers & KMOD_CTRL) != 0) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    switch (key) {
    case SDLK_s:
      return Command::Save;
    case SDLK_q:
      return Command::Quit;
    case SDLK_z:
      return shift ? Command::Redo : Command::Undo;
    case SDLK_y:
      return Command::Redo;
    default:
      return Command::None;
    }
  }
  return PlainCommandOf(key);
}

std::optional<ZELCamAnimationHostInput> ZELCamAnimationHostEventMap::Map(const SDL_Event& event) {
  Input input;
  switch (event.type) {
  case SDL_MOUSEMOTION:
    input.Type = Input::Kind::Motion;
    input.X = static_cast<float>(event.motion.x);
    input.Y = static_cast<float>(event.motion.y);
    input.Shift = ShiftHeld();
    return input;
  case SDL_MOUSEBUTTONDOWN:
    return MapButton(event.button, true);
  case SDL_MOUSEBUTTONUP:
    return MapButton(event.button, false);
  case SDL_MOUSEWHEEL:
    input.Type = Input::Kind::Wheel;
    // SDL reverses the sign of the steps when the direction is flipped, so a y of 1 is turned back
    // to -1 here. A purely sideways turn has y 0 and gives no input.
    input.WheelSteps = static_cast<double>(event.wheel.y) *
                       (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0);
    input.Alt = (SDL_GetModState() & KMOD_ALT) != 0;
    return input.WheelSteps != 0.0 ? std::optional<Input>(input) : std::nullopt;
  case SDL_KEYDOWN:
    input.Type = Input::Kind::Command;
    // A key event carries its own modifiers, so the keyboard state is not asked here.
    input.Command = CommandOf(event.key.keysym.sym, event.key.keysym.mod);
    return input.Command != ZELCamAnimationHostCommand::None ? std::optional<Input>(input)
                                                             : std::nullopt;
  case SDL_WINDOWEVENT:
    return MapWindow(event.window);
  case SDL_QUIT:
    input.Type = Input::Kind::Close;
    return input;
  default:
    return std::nullopt;
  }
}

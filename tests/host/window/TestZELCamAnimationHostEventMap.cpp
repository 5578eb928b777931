// The window's events as the editor's inputs, built by hand: no display needed.

#include "ZELCamAnimationHostEventMap.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Input = ZELCamAnimationHostInput;
using Command = ZELCamAnimationHostCommand;
using Map = ZELCamAnimationHostEventMap;

// Checks what Map::Map makes of hand-filled SDL events, one kind of event at a time. Each test
// starts from a zeroed event, sets the type and the fields that matter for it, and compares the
// optional result with what is expected; an empty optional means the event gives the editor no
// input. Keys, mouse buttons and window events run as tables with one test per row, while motion,
// wheel, resize and quit have tests of their own. No state passes between tests, so they can run
// in any order.
SDL_Event Key(SDL_Keycode key, Uint16 modifiers) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.keysym.mod = modifiers;
  return event;
}

// Command::None in Expected stands for no input at all, not for an input carrying None. Name
// becomes part of the GoogleTest name, so it must be unique within its table and hold no spaces or
// punctuation.
struct KeyRow {
  const char* Name;
  SDL_Keycode Key;
  Uint16 Modifiers;
  Command Expected;
};

class KeysMapToCommands : public testing::TestWithParam<KeyRow> {};

TEST_P(KeysMapToCommands, AsTheEditorNamesThem) {
  const KeyRow& row = GetParam();
  const std::optional<Input> input = Map::Map(Key(row.Key, row.Modifiers));
  // Rows expecting nothing end here, before the optional is dereferenced below.
  if (row.Expected == Command::None) {
    EXPECT_FALSE(input.has_value());
    return;
  }
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->Type, Input::Kind::Command);
  EXPECT_EQ(input->Command, row.Expected);
}

// Either Ctrl key has to count: the two save rows differ only in KMOD_LCTRL and KMOD_RCTRL. The
// modifiers choose between commands on one key: Z with Ctrl is Undo, with Ctrl and Shift it is
// Redo, and alone it is nothing. The last rows guard the opposite mistakes, a shortcut firing
// without its Ctrl and Delete firing with one.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeysMapToCommands,
    testing::Values(
        KeyRow{"DeleteRemoves", SDLK_DELETE, KMOD_NONE, Command::DeleteSelected},
        KeyRow{"LeftSelectsLeft", SDLK_LEFT, KMOD_NONE, Command::SelectLeft},
        KeyRow{"RightSelectsRight", SDLK_RIGHT, KMOD_NONE, Command::SelectRight},
        KeyRow{"CtrlSSaves", SDLK_s, KMOD_LCTRL, Command::Save},
        KeyRow{"RightCtrlSSaves", SDLK_s, KMOD_RCTRL, Command::Save},
        KeyRow{"CtrlQQuits", SDLK_q, KMOD_LCTRL, Command::Quit},
        KeyRow{"F12TakesScreenshot", SDLK_F12, KMOD_NONE, Command::Screenshot},
        KeyRow{"CtrlZUndoes", SDLK_z, KMOD_LCTRL, Command::Undo},
        KeyRow{"CtrlShiftZRedoes", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, Command::Redo},
        KeyRow{"CtrlYRedoes", SDLK_y, KMOD_RCTRL, Command::Redo},
        KeyRow{"SpacePlays", SDLK_SPACE, KMOD_NONE, Command::Play},
        KeyRow{"KAddsAKeyframe", SDLK_k, KMOD_NONE, Command::AddKeyframe},
        KeyRow{"InsertAddsAKeyframe", SDLK_INSERT, KMOD_NONE, Command::AddKeyframe},
        KeyRow{"EscapeCancels", SDLK_ESCAPE, KMOD_NONE, Command::Cancel},
        KeyRow{"PageUpScrollsUp", SDLK_PAGEUP, KMOD_NONE, Command::PageUp},
        KeyRow{"PageDownScrollsDown", SDLK_PAGEDOWN, KMOD_NONE, Command::PageDown},
        KeyRow{"HomeGoesFirst", SDLK_HOME, KMOD_NONE, Command::First},
        KeyRow{"EndGoesLast", SDLK_END, KMOD_NONE, Command::Last},
        KeyRow{"BracketShortensTheFocal", SDLK_LEFTBRACKET, KMOD_NONE, Command::FocalShorter},
        KeyRow{"ClosingBracketLengthensIt", SDLK_RIGHTBRACKET, KMOD_NONE, Command::FocalLonger},
        KeyRow{"PlainZIsNothing", SDLK_z, KMOD_NONE, Command::None},
        KeyRow{"PlainSIsNothing", SDLK_s, KMOD_NONE, Command::None},
        KeyRow{"PlainQIsNothing", SDLK_q, KMOD_NONE, Command::None},
        KeyRow{"CtrlDeleteIsNothing", SDLK_DELETE, KMOD_LCTRL, Command::None},
        KeyRow{"OtherKeyIsNothing", SDLK_a, KMOD_NONE, Command::None}),
    [](const testing::TestParamInfo<KeyRow>& row) { return std::string(row.param.Name); });

// An empty Kind means the event must be dropped; Which is then never compared, so its value in
// such a row has no effect.
struct ButtonRow {
  const char* Name;
  Uint32 Type;
  Uint8 Button;
  std::optional<Input::Kind> Kind;
  Input::Button Which;
};

class ButtonsMapToPresses : public testing::TestWithParam<ButtonRow> {};

TEST_P(ButtonsMapToPresses, AtTheirPlace) {
  const ButtonRow& row = GetParam();
  SDL_Event event{};
  event.type = row.Type;
  // SDL_Event is a union whose members all begin with the type, so filling the button fields
  // leaves the type set above intact.
  event.button.button = row.Button;
  // Two different numbers, so that swapped coordinates would fail; both are whole and small enough
  // for a float to hold exactly, which lets the checks below use plain equality.
  event.button.x = 37;
  event.button.y = 412;
  const std::optional<Input> input = Map::Map(event);
  // Past this line both optionals are filled or both are empty, so testing input alone also covers
  // the dereference of row.Kind.
  ASSERT_EQ(input.has_value(), row.Kind.has_value());
  if (!input) {
    return;
  }
  EXPECT_EQ(input->Type, *row.Kind);
  EXPECT_EQ(input->Which, row.Which);
  EXPECT_EQ(input->X, 37.0F);
  EXPECT_EQ(input->Y, 412.0F);
}

// The event type decides between Press and Release, and the button number decides Which,
// independently of each other.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonsMapToPresses,
    testing::Values(ButtonRow{"LeftDownPresses", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT,
                              Input::Kind::Press, Input::Button::Primary},
                    ButtonRow{"LeftUpReleases", SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT,
                              Input::Kind::Release, Input::Button::Primary},
                    ButtonRow{"RightDownIsSecondary", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT,
                              Input::Kind::Press, Input::Button::Secondary},
                    ButtonRow{"MiddleUpIsMiddle", SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE,
                              Input::Kind::Release, Input::Button::Middle},
                    ButtonRow{"SideButtonIsNothing", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1,
                              std::nullopt, Input::Button::None}),
    [](const testing::TestParamInfo<ButtonRow>& row) { return std::string(row.param.Name); });

TEST(ZELCamAnimationHostEventMap, MotionKeepsThePointersPlace) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = 640;
  event.motion.y = 19;
  const auto input = Map::Map(event);
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->Type, Input::Kind::Motion);
  EXPECT_EQ(input->X, 640.0F);
  EXPECT_EQ(input->Y, 19.0F);
}

// SDL marks a reversed wheel with a direction flag and leaves it to the program to negate the
// value, so the same y of 2 must give 2.0 steps and then -2.0.
TEST(ZELCamAnimationHostEventMap, WheelStepsFollowTheWheelsDirection) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = 2;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  EXPECT_EQ(Map::Map(event)->WheelSteps, 2.0);
  event.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_EQ(Map::Map(event)->WheelSteps, -2.0);
  event.wheel.y = 0; // a sideways scroll
  // No vertical movement must give no input, rather than an input of zero steps.
  EXPECT_FALSE(Map::Map(event).has_value());
}

struct WindowRow {
  const char* Name;
  Uint8 Event;
  std::optional<Input::Kind> Kind;
};

class WindowEventsMap : public testing::TestWithParam<WindowRow> {};

TEST_P(WindowEventsMap, ToTheirInput) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = GetParam().Event;
  // Filled for every row, though only the size change reads them as width and height: left at
  // zero, that row would be refused as an empty size. The moved row carries the same numbers and
  // still expects nothing, so the window event's own code has to decide.
  event.window.data1 = 1024;
  event.window.data2 = 700;
  const auto input = Map::Map(event);
  ASSERT_EQ(input.has_value(), GetParam().Kind.has_value());
  if (input) {
    EXPECT_EQ(input->Type, *GetParam().Kind);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowEventsMap,
    testing::Values(WindowRow{"EnterEnters", SDL_WINDOWEVENT_ENTER, Input::Kind::Enter},
                    WindowRow{"LeaveLeaves", SDL_WINDOWEVENT_LEAVE, Input::Kind::Leave},
                    WindowRow{"SizeChangedResizes", SDL_WINDOWEVENT_SIZE_CHANGED,
                              Input::Kind::Resize},
                    WindowRow{"ExposedRedraws", SDL_WINDOWEVENT_EXPOSED, Input::Kind::Redraw},
                    WindowRow{"CloseCloses", SDL_WINDOWEVENT_CLOSE, Input::Kind::Close},
                    WindowRow{"MovedIsNothing", SDL_WINDOWEVENT_MOVED, std::nullopt}),
    [](const testing::TestParamInfo<WindowRow>& row) { return std::string(row.param.Name); });

TEST(ZELCamAnimationHostEventMap, ResizeCarriesTheNewSizeAndRefusesAnEmptyOne) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  event.window.data1 = 1024;
  event.window.data2 = 700;
  const auto input = Map::Map(event);
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->Width, 1024U);
  EXPECT_EQ(input->Height, 700U);
  // One zero side is enough to refuse the size: 1024 by 0 gives no input, though the width is
  // unchanged.
  event.window.data2 = 0;
  EXPECT_FALSE(Map::Map(event).has_value());
}

// Quitting the application arrives as its own event type, apart from the window's close event, and
// both must end in the same Close input.
TEST(ZELCamAnimationHostEventMap, QuitEventCloses) {
  SDL_Event event{};
  event.type = SDL_QUIT;
  EXPECT_EQ(Map::Map(event)->Type, Input::Kind::Close);
}

} // namespace

#pragma once
// The two display states of a control. Controls keep one texture and one
// text colour per state and show the one of their current state:
// ZELVidState_Normal while the pointer is elsewhere, ZELVidState_Active while
// the pointer is over the control (the pointer switches it on entry and leave).

enum ZELVidState : int {
  ZELVidState_Normal = 0,
  ZELVidState_Active = 1,
};

inline constexpr int ZELVidStateCount = 2;

// True for the two states above; controls ignore requests for any other value.
[[nodiscard]] constexpr bool ZELVidIsValidState(ZELVidState state) {
  return state == ZELVidState_Normal || state == ZELVidState_Active;
}

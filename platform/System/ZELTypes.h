#pragma once
// Basic scalar types and status codes of the object model. Statuses are
// signed 32-bit integers: zero or positive for success, negative for failure.

#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = -2147467259;        // 0x80004005
inline constexpr HRESULT E_NOINTERFACE = -2147467262; // 0x80004002
inline constexpr HRESULT E_NOTIMPL = -2147467263;     // 0x80004001
inline constexpr HRESULT E_INVALIDARG = -2147024809;  // 0x80070057
inline constexpr HRESULT E_OUTOFMEMORY = -2147024882; // 0x8007000E
inline constexpr HRESULT E_POINTER = -2147467261;     // 0x80004003

[[nodiscard]] constexpr bool ZELSucceeded(HRESULT status) { return status >= 0; }
[[nodiscard]] constexpr bool ZELFailed(HRESULT status) { return status < 0; }

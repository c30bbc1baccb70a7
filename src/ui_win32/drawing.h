#pragma once

// What the native window's drawing code shares.

#include "base/win32_api.h"
#include "window/layout.h"

namespace sorvane::win32ui {

inline constexpr COLORREF kSilver = RGB(192, 192, 192);

inline RECT toRect(const window::Rect& r)
{
    return RECT{r.left, r.top, r.left + r.width, r.top + r.height};
}

} // namespace sorvane::win32ui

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

// From the layout's pixels at 96 dots per inch to the screen's.
class Scale {
public:
    explicit Scale(int dpi) : dpi_(dpi) {}
    int dpi() const { return dpi_; }
    int operator()(int pixels) const { return ::MulDiv(pixels, dpi_, 96); }
    window::Rect operator()(const window::Rect& r) const
    {
        return window::Rect{(*this)(r.left), (*this)(r.top), (*this)(r.width), (*this)(r.height)};
    }

private:
    int dpi_;
};

} // namespace sorvane::win32ui

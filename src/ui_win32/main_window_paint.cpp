// The parts of the native window that it paints itself: the header, its "?"
// and the status bar's one panel.

#include "base/wide.h"
#include "text/texts.h"
#include "text/translation.h"
#include "window/layout.h"
#include "ui_win32/drawing.h"
#include "ui_win32/main_window.h"

namespace sorvane::win32ui {

namespace {
using base::widen;
namespace layout = window::layout;
namespace wtext = text::window;
} // namespace

void MainWindow::paintHeader(HDC dc)
{
    RECT client;
    ::GetClientRect(window_, &client);
    RECT header{0, 0, client.right, scale_(layout::kHeaderHeight)};
    ::FillRect(dc, &header, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    RECT bevel{0, scale_(layout::kHeaderBevel.top), client.right,
               scale_(layout::kHeaderBevel.top + layout::kHeaderBevel.height)};
    ::DrawEdge(dc, &bevel, EDGE_ETCHED, BF_BOTTOM);

    ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = ::SelectObject(dc, titleFont_);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring title = widen(wtext::kHeaderTitle);
    ::TextOutW(dc, scale_(layout::kTitle.left), scale_(layout::kTitle.top), title.c_str(),
               static_cast<int>(title.size()));
    ::SelectObject(dc, font_);
    RECT description = toRect(scale_(layout::kDescription));
    const std::wstring about = widen(text::tr(wtext::kHeaderDescription));
    ::DrawTextW(dc, about.c_str(), static_cast<int>(about.size()), &description, DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

void MainWindow::drawAboutLink(const DRAWITEMSTRUCT& item)
{
    // The "?" in silver on the header's white, where the header had it, and
    // the focus frame around it while it has the focus.
    ::FillRect(item.hDC, &item.rcItem, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, kSilver);
    HGDIOBJ old = ::SelectObject(item.hDC, font_);
    const std::wstring link = widen(wtext::kAboutLink);
    ::TextOutW(item.hDC, scale_(layout::kFocusMargin), scale_(layout::kFocusMargin), link.c_str(),
               static_cast<int>(link.size()));
    ::SelectObject(item.hDC, old);
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT))
        ::DrawFocusRect(item.hDC, &item.rcItem);
}

void MainWindow::drawStatus(const DRAWITEMSTRUCT& item)
{
    RECT area = item.rcItem;
    // The item gives the other three edges, the bar's client area the right one: in a bar 305 wide
    // the text ends at 303.
    RECT bar;
    ::GetClientRect(item.hwndItem, &bar);
    area.right = bar.right - 2; // the one panel reaches to the bar's right edge
    area.left += 2;
    ::SetBkMode(item.hDC, TRANSPARENT);
    HGDIOBJ old = ::SelectObject(item.hDC, font_);
    ::DrawTextW(item.hDC, status_.c_str(), static_cast<int>(status_.size()), &area,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(item.hDC, old);
}

} // namespace sorvane::win32ui

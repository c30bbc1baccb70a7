#include "ui_win32/about_panel.h"

#include <string>

#include "ui_win32/about_layout.h"

namespace sorvane::win32ui {

namespace {

constexpr wchar_t kPanelClass[] = L"SorvaneAboutPanel";
constexpr COLORREF kShading = RGB(214, 228, 248);
constexpr COLORREF kBorder = RGB(128, 128, 128);
constexpr COLORREF kReflection = RGB(150, 170, 200);

// The reflection: the heading drawn paler into a bitmap and copied upside
// down into its place below the heading, which it never leaves. (A mirroring
// world transform places text differently from one system to another.)
void drawReflection(HDC dc, HFONT font, const AboutLayout& laid)
{
    const int width = laid.reflection.right - laid.reflection.left;
    const int height = laid.reflection.bottom - laid.reflection.top;
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    HGDIOBJ oldFont = ::SelectObject(memory, font);
    RECT area{0, 0, width, height};
    HBRUSH shading = ::CreateSolidBrush(kShading);
    ::FillRect(memory, &area, shading);
    ::DeleteObject(shading);
    ::SetBkMode(memory, TRANSPARENT);
    ::SetTextColor(memory, kReflection);
    ::TextOutW(memory, 0, 0, laid.title.c_str(), static_cast<int>(laid.title.size()));
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, laid.reflection.left, laid.reflection.top, laid.reflection.right,
                        laid.reflection.bottom);
    ::StretchBlt(dc, laid.reflection.left, laid.reflection.bottom - 1, width, -height, memory, 0, 0, width,
                 height, SRCCOPY);
    ::RestoreDC(dc, saved);
    ::SelectObject(memory, oldFont);
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
}

void drawAbout(HDC dc, int width)
{
    // At the screen's dots per inch, as the rest of the window.
    const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    const AboutFonts fonts(dpi);
    const AboutLayout laid =
        layOutAbout(dc, fonts, window::aboutContent(window::WindowKind::win32), width, dpi);
    HGDIOBJ old = ::SelectObject(dc, fonts.title());
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::TextOutW(dc, laid.titleBox.left, laid.titleBox.top, laid.title.c_str(),
               static_cast<int>(laid.title.size()));
    drawReflection(dc, fonts.title(), laid);

    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    for (const AboutRun& run : laid.runs) {
        ::SelectObject(dc, run.bold ? fonts.bold() : fonts.plain());
        ::TextOutW(dc, run.box.left, run.box.top, run.text.c_str(), static_cast<int>(run.text.size()));
    }
    ::SelectObject(dc, old);
}

void tellParent(HWND panel, WORD notification)
{
    ::SendMessageW(::GetParent(panel), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(panel), notification),
                   reinterpret_cast<LPARAM>(panel));
}

LRESULT CALLBACK panelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(panel, &paint);
        RECT area;
        ::GetClientRect(panel, &area);
        HBRUSH shading = ::CreateSolidBrush(kShading);
        ::FillRect(dc, &area, shading);
        ::DeleteObject(shading);
        HBRUSH border = ::CreateSolidBrush(kBorder);
        ::FrameRect(dc, &area, border);
        ::DeleteObject(border);
        ::SetBkMode(dc, TRANSPARENT);
        drawAbout(dc, area.right);
        ::EndPaint(panel, &paint);
        return 0;
    }
    case WM_LBUTTONUP:
        tellParent(panel, BN_CLICKED);
        return 0;
    case WM_KEYDOWN:
        // Space, as a click (Esc and Enter come to the parent through the
        // dialog manager).
        if (wParam == VK_SPACE)
            tellParent(panel, BN_CLICKED);
        return 0;
    case WM_KILLFOCUS: {
        // Tab or a letter with Alt took the focus to a control under the
        // panel: it makes way. Another window taking it changes nothing.
        HWND parent = ::GetParent(panel);
        HWND next = reinterpret_cast<HWND>(wParam);
        if (next && ::IsChild(parent, next))
            tellParent(panel, BN_KILLFOCUS);
        return 0;
    }
    }
    return ::DefWindowProcW(panel, message, wParam, lParam);
}

} // namespace

bool registerAboutPanel(HINSTANCE instance)
{
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = panelProc;
    cls.hInstance = instance;
    cls.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    cls.lpszClassName = kPanelClass;
    return ::RegisterClassExW(&cls) != 0;
}

HWND createAboutPanel(HWND parent, HINSTANCE instance, int id, const window::Rect& place)
{
    // Without WS_VISIBLE the panel starts hidden. For a child window the menu argument carries the
    // control id.
    return ::CreateWindowExW(0, kPanelClass, L"", WS_CHILD | WS_CLIPSIBLINGS, place.left, place.top,
                             place.width, place.height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

} // namespace sorvane::win32ui

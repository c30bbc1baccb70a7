#include "ui_win32/about_panel.h"

#include <string>

#include "base/wide.h"
#include "window/about_content.h"
#include "text/texts.h"
#include "text/translation.h"

namespace sorvane::win32ui {

namespace {

using base::widen;
namespace layout = window::layout;

constexpr wchar_t kPanelClass[] = L"SorvaneAboutPanel";
constexpr COLORREF kShading = RGB(214, 228, 248);
constexpr COLORREF kBorder = RGB(128, 128, 128);

HFONT makeFont(int height, int weight, const wchar_t* face)
{
    return ::CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

void drawTitle(HDC dc)
{
    HFONT font = makeFont(16, FW_BOLD, L"MS Sans Serif");
    HGDIOBJ old = ::SelectObject(dc, font);
    const std::wstring title = widen(text::tr(text::window::kAboutTitle));
    const int length = static_cast<int>(title.size());
    SIZE size;
    ::GetTextExtentPoint32W(dc, title.c_str(), length, &size);
    const int x = layout::kAboutTitle.left;
    const int y = layout::kAboutTitle.top;
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::TextOutW(dc, x, y, title.c_str(), length);
    // The reflection: the same text mirrored below its base line, paler.
    const int mode = ::SetGraphicsMode(dc, GM_ADVANCED);
    XFORM mirror{1.0f, 0.0f, 0.0f, -1.0f, 0.0f, static_cast<float>(2 * (y + size.cy))};
    ::SetWorldTransform(dc, &mirror);
    ::SetTextColor(dc, RGB(150, 170, 200));
    ::TextOutW(dc, x, y, title.c_str(), length);
    ::ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    ::SetGraphicsMode(dc, mode);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
}

// One line of the rich text: a bold part, then a plain part.
void drawLine(HDC dc, HFONT bold, HFONT plain, int& y, const std::string& strong, const std::string& rest)
{
    int x = layout::kAboutText.left;
    for (const auto& [font, text] : {std::pair{bold, widen(strong)}, std::pair{plain, widen(rest)}}) {
        HGDIOBJ old = ::SelectObject(dc, font);
        ::TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
        SIZE size;
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        x += size.cx;
        ::SelectObject(dc, old);
    }
    y += 13;
}

void drawText(HDC dc)
{
    HFONT plain = makeFont(11, FW_NORMAL, L"Arial");
    HFONT bold = makeFont(11, FW_BOLD, L"Arial");
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    const window::AboutContent about = window::aboutContent();
    const auto credit = [](const window::Acknowledgement& a) {
        return std::pair{a.name + " (" + a.shortName + ")",
                         a.address.empty() ? std::string() : " - " + a.address};
    };
    int y = layout::kAboutText.top;
    drawLine(dc, bold, plain, y, "", about.greeting);
    for (const window::Acknowledgement& a : about.acknowledgements) {
        const auto [strong, rest] = credit(a);
        drawLine(dc, bold, plain, y, strong, rest);
    }
    y += 13;
    drawLine(dc, bold, plain, y, "", about.authorHeading);
    const auto [strong, rest] = credit(about.author);
    drawLine(dc, bold, plain, y, strong, rest);
    drawLine(dc, bold, plain, y, "", about.date);
    ::DeleteObject(plain);
    ::DeleteObject(bold);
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
        drawTitle(dc);
        drawText(dc);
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
    return ::CreateWindowExW(0, kPanelClass, L"", WS_CHILD | WS_CLIPSIBLINGS, place.left, place.top,
                             place.width, place.height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

} // namespace sorvane::win32ui

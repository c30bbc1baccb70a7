#include "ui_win32/main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstdint>
#include <exception>
#include <vector>

#include "fsys/interrupt.h"
#include "base/wide.h"
#include "fsys/win32/path.h"
#include "run/error_display.h"
#include "window/picker_rules.h"
#include "window/processing_run.h"
#include "window/progress_fraction.h"
#include "run/run_settings.h"
#include "text/texts.h"
#include "text/translation.h"
#include "window/close_guard.h"
#include "window/layout.h"
#include "ui_win32/about_panel.h"
#include "ui_win32/control_ids.h"
#include "ui_win32/drawing.h"

namespace sorvane::win32ui {

namespace {

using base::narrow;
using base::widen;
namespace layout = window::layout;
namespace wtext = text::window;

// The window handles its input during a run at most this often (see YieldPacer).
constexpr auto kYieldInterval = std::chrono::milliseconds(10);
// A subclass is identified by its procedure together with this id, so one value serves both
// procedures below.
constexpr UINT_PTR kSubclassId = 1;

// F4 in a box with a picker runs the picker, as its button does.
LRESULT CALLBACK pickerEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR button)
{
    // `button` is the id of the picker's button, given when the box was subclassed. The parent
    // sees an ordinary click, and the key goes no further.
    if (message == WM_KEYDOWN && wParam == VK_F4) {
        ::SendMessageW(::GetParent(edit), WM_COMMAND, MAKEWPARAM(static_cast<int>(button), BN_CLICKED), 0);
        return 0;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

// The status bar answers WM_GETTEXT with its one panel's text, so that a
// script can read it like any other control's text.
LRESULT CALLBACK statusBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    // Points at the window's own status_, so the answer is current without any copying. The string
    // object must stay at its address for as long as the bar exists.
    const std::wstring& text = *reinterpret_cast<const std::wstring*>(data);
    if (message == WM_GETTEXTLENGTH)
        return static_cast<LRESULT>(text.size());
    if (message == WM_GETTEXT && wParam > 0) {
        // wParam counts the terminator too: a buffer of 5 gets 4 characters and the zero at index
        // 4. The test for wParam > 0 keeps the subtraction from wrapping round.
        const std::size_t count = std::min<std::size_t>(text.size(), wParam - 1);
        auto* out = reinterpret_cast<wchar_t*>(lParam);
        text.copy(out, count);
        out[count] = L'\0';
        return static_cast<LRESULT>(count);
    }
    return ::DefSubclassProc(bar, message, wParam, lParam);
}

std::string textOfWindow(HWND window)
{
    std::vector<wchar_t> buffer(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1);
    int got = ::GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return narrow(buffer.data(), static_cast<std::size_t>(got));
}

wchar_t upper(wchar_t c)
{
    return static_cast<wchar_t>(reinterpret_cast<std::uintptr_t>(
        ::CharUpperW(reinterpret_cast<wchar_t*>(static_cast<std::uintptr_t>(c)))));
}

// Where the letter that a caption marks with "&" stands ("&&" is a plain
// "&"); npos when it marks none.
std::size_t mnemonicAt(const std::wstring& caption)
{
    for (std::size_t at = caption.find(L'&'); at != std::wstring::npos && at + 1 < caption.size();
         at = caption.find(L'&', at + 2)) {
        if (caption[at + 1] != L'&')
            return at + 1;
    }
    return std::wstring::npos;
}

int CALLBACK folderBrowserProc(HWND browser, UINT message, LPARAM, LPARAM start)
{
    // The browser can take a selection only once it is initialized. TRUE says that `start` is a
    // path string and not an item id list.
    if (message == BFFM_INITIALIZED)
        ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

} // namespace

MainWindow::MainWindow() : pacer_(kYieldInterval) {}

MainWindow::~MainWindow()
{
    // These objects are made in createControls, so they may not exist if the window was never
    // created. Controls do not own the font they are given, which leaves the deletion to this
    // class.
    if (font_)
        ::DeleteObject(font_);
    if (titleFont_)
        ::DeleteObject(titleFont_);
    if (silver_)
        ::DeleteObject(silver_);
}

bool MainWindow::create(HINSTANCE instance, int show)
{
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = windowProc;
    cls.hInstance = instance;
    cls.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    cls.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0));
    cls.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = kWindowClass;
    if (!::RegisterClassExW(&cls) || !registerAboutPanel(instance))
        return false;

    const DWORD style =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    // The layout's pixels are at 96 dots per inch; the window is drawn at
    // the screen's (main() tells the system so).
    HDC screen = ::GetDC(nullptr);
    scale_ = Scale(::GetDeviceCaps(screen, LOGPIXELSY));
    ::ReleaseDC(nullptr, screen);
    RECT frame{0, 0, scale_(layout::kClientWidth), scale_(layout::kClientHeight)};
    ::AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    window_ = ::CreateWindowExW(0, kWindowClass, widen(text::kAppTitle).c_str(), style, left, top, width,
                                height, nullptr, nullptr, instance, this);
    if (!window_)
        return false;
    // Where the focus is and which letter Alt takes are always shown, as the
    // Qt window shows them.
    ::SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    focus_ = control(kFileNameEdt);
    ::ShowWindow(window_, show);
    ::SetFocus(focus_);
    return true;
}

// Links the system's plain callback to the object, whose pointer is kept in the window's user data
// from WM_NCCREATE on.
LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // CreateWindowExW has not returned yet, but handle() and createControls() already need
        // window_ during WM_CREATE.
        self->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages arrive before WM_NCCREATE, when there is no object to ask yet.
    if (!self)
        return ::DefWindowProcW(window, message, wParam, lParam);
    // The default error display: an error that leaves a handler is shown in a
    // message box under the application title, and the window carries on.
    try {
        // An exception must not travel through the system's code that called this procedure, so
        // those derived from std::exception end here.
        return self->handle(message, wParam, lParam);
    } catch (const std::exception& error) {
        self->showMessageBox(run::errorBoxText(error), text::kAppTitle);
    }
    return 0;
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        createControls();
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kSearchBtn:
            searchBtnClick();
            return 0;
        case kMakeBackup:
            makeBackupClick();
            inputChanged();
            return 0;
        case kMakeReport:
            inputChanged();
            return 0;
        case kFileNameEdt:
        case kDirNameEdt:
        case kFilesType:
        case kBackupFilesExt:
            // Typed, pasted, or set by a picker.
            if (HIWORD(wParam) == EN_CHANGE)
                inputChanged();
            return 0;
        case kFileNameBtn:
            pickFile();
            return 0;
        case kDirNameBtn:
            pickFolder();
            return 0;
        case kAboutLink:
            aboutLinkClick();
            return 0;
        case kAboutPnl:
            // Clicked, or left for a control under it: hidden either way.
            if (HIWORD(wParam) == BN_KILLFOCUS)
                ::ShowWindow(about_, SW_HIDE);
            else
                aboutPnlClick();
            return 0;
        case IDCANCEL: // Esc, from the dialog manager
            if (::IsWindowVisible(about_))
                aboutPnlClick();
            return 0;
        }
        break;
    case DM_GETDEFID: {
        // Enter: the dialog manager of the message loop (IsDialogMessage) asks
        // for the default button and presses it, unless it is disabled. It is
        // the focused button ("...", "?"), the about panel while it is shown
        // (Enter hides it as a click does), or else the process button.
        // Without an answer it sends IDOK, which no control has.
        int id = ::IsWindowVisible(about_) ? int{kAboutPnl} : ::GetDlgCtrlID(::GetFocus());
        if (id != kAboutPnl && id != kFileNameBtn && id != kDirNameBtn && id != kAboutLink)
            id = kSearchBtn;
        return MAKELRESULT(id, DC_HASDEFID);
    }
    case WM_ACTIVATE:
        // The focus leaves with the window (for a message box, another
        // program) and comes back to the same control.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(window_, focus))
                focus_ = focus;
        } else if (focus_ && ::IsWindow(focus_) && !HIWORD(wParam) && !::IsChild(window_, ::GetFocus())) {
            ::SetFocus(focus_);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window_, &paint);
        paintHeader(dc);
        ::EndPaint(window_, &paint);
        return 0;
    }
    case WM_SIZE: {
        ::SendMessageW(control(kStatusBar), WM_SIZE, 0, 0);
        if (::IsWindowVisible(about_))
            placeAbout();
        ::InvalidateRect(window_, nullptr, TRUE);
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        // A disabled extension box shows a silver background.
        if (reinterpret_cast<HWND>(lParam) == control(kBackupFilesExt)) {
            ::SetBkColor(reinterpret_cast<HDC>(wParam), kSilver);
            return reinterpret_cast<LRESULT>(silver_);
        }
        break;
    case WM_DRAWITEM:
        if (wParam == kStatusBar) {
            drawStatus(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        if (wParam == kAboutLink) {
            drawAboutLink(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_ENDSESSION:
        // The session ends, possibly in the middle of a run: no temporary
        // file may stay behind.
        if (wParam)
            fsys::removeTemporaryFilesInProgress();
        return 0;
    case WM_CLOSE:
        // Asks no question; a close during a run takes effect once it has ended.
        if (closeGuard_.mayClose())
            ::DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

void MainWindow::createControls()
{
    const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
    font_ = ::CreateFontW(-scale_(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
    titleFont_ = ::CreateFontW(-scale_(19), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                               L"MS Sans Serif");
    silver_ = ::CreateSolidBrush(kSilver);
    const run::ControlDefaults defaults;

    const auto make = [&](DWORD exStyle, const wchar_t* cls, const std::string& caption, DWORD style,
                          const window::Rect& r, int id) {
        // Clipped by the about panel above them, so that none draws over it.
        const window::Rect at = scale_(r);
        HWND child = ::CreateWindowExW(exStyle, cls, widen(caption).c_str(),
                                       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, at.left, at.top,
                                       at.width, at.height, window_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        return child;
    };
    const auto label = [&](const char* caption, const window::Rect& box, int id) {
        make(0, L"STATIC", caption, SS_LEFT, layout::labelAbove(box), id);
    };
    const auto pickerBox = [&](const window::Rect& box, const std::string& value, int editId, int buttonId) {
        const window::Rect edit{box.left, box.top, box.width - layout::kPickerButtonWidth, box.height};
        const window::Rect button{box.left + edit.width, box.top, layout::kPickerButtonWidth, box.height};
        HWND editBox = make(WS_EX_CLIENTEDGE, L"EDIT", value, WS_TABSTOP | ES_AUTOHSCROLL, edit, editId);
        make(0, L"BUTTON", "...", WS_TABSTOP | BS_PUSHBUTTON, button, buttonId);
        ::SetWindowSubclass(editBox, pickerEditProc, kSubclassId, static_cast<DWORD_PTR>(buttonId));
    };

    // Created in the order of Tab, which is the reading order: top to bottom,
    // left to right, and the header's "?" closing the cycle that starts at
    // the file box. Each label comes just before its box: Alt and a label's
    // letter take the focus to the next stop of Tab (takeMnemonic).
    label(text::tr(wtext::kFileLabel), layout::kFileBox, kFileLabel);
    pickerBox(layout::kFileBox, defaults.fileName, kFileNameEdt, kFileNameBtn);
    label(text::tr(wtext::kDirLabel), layout::kDirBox, kDirLabel);
    pickerBox(layout::kDirBox, defaults.dirName, kDirNameEdt, kDirNameBtn);
    label(text::tr(wtext::kTypesLabel), layout::kTypesBox, kTypesLabel);
    make(WS_EX_CLIENTEDGE, L"EDIT", defaults.types, WS_TABSTOP | ES_AUTOHSCROLL, layout::kTypesBox,
         kFilesType);
    HWND backup = make(0, L"BUTTON", text::tr(wtext::kMakeBackup), WS_TABSTOP | BS_AUTOCHECKBOX,
                       layout::kMakeBackup, kMakeBackup);
    ::SendMessageW(backup, BM_SETCHECK, defaults.makeBackup ? BST_CHECKED : BST_UNCHECKED, 0);
    make(WS_EX_CLIENTEDGE, L"EDIT", defaults.backupExt, WS_TABSTOP | ES_AUTOHSCROLL, layout::kBackupExt,
         kBackupFilesExt);
    HWND report = make(0, L"BUTTON", text::tr(wtext::kMakeReport), WS_TABSTOP | BS_AUTOCHECKBOX,
                       layout::kMakeReport, kMakeReport);
    ::SendMessageW(report, BM_SETCHECK, defaults.makeReport ? BST_CHECKED : BST_UNCHECKED, 0);
    make(0, L"BUTTON", text::tr(wtext::kSearchButton), WS_TABSTOP | BS_PUSHBUTTON, layout::kSearchButton,
         kSearchBtn);
    // The "?": a button drawn as its bare text (drawAboutLink), with room
    // around it for the focus frame.
    window::Rect link = layout::kAboutLink;
    link = {link.left - layout::kFocusMargin, link.top - layout::kFocusMargin,
            link.width + 2 * layout::kFocusMargin, link.height + 2 * layout::kFocusMargin};
    make(0, L"BUTTON", wtext::kAboutLink, WS_TABSTOP | BS_OWNERDRAW, link, kAboutLink);

    HWND status =
        ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBar)), instance, nullptr);
    int parts[] = {-1};
    ::SendMessageW(status, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(parts));
    ::SendMessageW(status, SB_SETTEXTW, SBT_OWNERDRAW, 0);
    ::SetWindowSubclass(status, statusBarProc, kSubclassId, reinterpret_cast<DWORD_PTR>(&status_));

    about_ = createAboutPanel(window_, instance, kAboutPnl, scale_(layout::kAboutHidden));
    ::EnableWindow(control(kSearchBtn), defaults.searchEnabled ? TRUE : FALSE);
}

void MainWindow::openPaths(const std::string& fileName, const std::string& dirName)
{
    if (!fileName.empty())
        ::SetWindowTextW(control(kFileNameEdt), widen(fileName).c_str());
    if (!dirName.empty())
        ::SetWindowTextW(control(kDirNameEdt), widen(dirName).c_str());
}

std::string MainWindow::textOf(int id) const
{
    return textOfWindow(control(id));
}

std::string MainWindow::fileNameText()
{
    return textOf(kFileNameEdt);
}

std::string MainWindow::dirNameText()
{
    return textOf(kDirNameEdt);
}

bool MainWindow::backupChecked()
{
    return ::SendMessageW(control(kMakeBackup), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string MainWindow::backupExtText()
{
    return textOf(kBackupFilesExt);
}

bool MainWindow::reportChecked()
{
    return ::SendMessageW(control(kMakeReport), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string MainWindow::typesText()
{
    return textOf(kFilesType);
}

// Compares in wide form, because that is what is stored, and skips the repaint for an unchanged
// text. The assignment changes the string in place, so the pointer held by the bar's subclass
// stays valid.
void MainWindow::setStatus(const std::string& text)
{
    std::wstring wide = widen(text);
    if (wide == status_)
        return;
    status_ = std::move(wide);
    ::InvalidateRect(control(kStatusBar), nullptr, TRUE); // shown at the next repaint
}

void MainWindow::yieldToWindow()
{
    if (!pacer_.due())
        return;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            closeGuard_.mayClose(); // held back; the program ends once the run has ended
            continue;
        }
        if (!takeKey(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

void MainWindow::setSearchEnabled(bool enabled)
{
    ::EnableWindow(control(kSearchBtn), enabled ? TRUE : FALSE);
}

// Blocks until the box is closed, but messages still reach windowProc meanwhile through the box's
// own loop.
void MainWindow::showMessageBox(const std::string& text, const std::string& caption)
{
    ::MessageBoxW(window_, widen(text).c_str(), widen(caption).c_str(), MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

void MainWindow::searchBtnClick()
{
    // The first function is the run; the second asks again for a close that was held back. It
    // posts the message instead of sending it, so this handler has returned before the window is
    // destroyed.
    closeGuard_.guard([this] { window::searchBtnClick(*this); },
                      [this] { ::PostMessageW(window_, WM_CLOSE, 0, 0); });
}

// Disabling the box also changes the colour message it sends, which gives it the silver background
// in handle().
void MainWindow::makeBackupClick()
{
    ::EnableWindow(control(kBackupFilesExt), backupChecked() ? TRUE : FALSE);
}

void MainWindow::aboutLinkClick()
{
    if (::IsWindowVisible(about_))
        return;
    placeAbout();
    ::ShowWindow(about_, SW_SHOW);
    // The keys go to the panel, not to a box hidden under it.
    focusBeforeAbout_ = ::GetFocus();
    ::SetFocus(about_);
}

void MainWindow::placeAbout()
{
    // Above every other control, between the header and the status bar.
    RECT client;
    ::GetClientRect(window_, &client);
    const int top = scale_(layout::kHeaderHeight);
    const int bottom = client.bottom - scale_(layout::kStatusHeight);
    ::SetWindowPos(about_, HWND_TOP, 0, top, client.right, bottom - top, SWP_NOACTIVATE);
}

void MainWindow::aboutPnlClick()
{
    const bool hadFocus = ::GetFocus() == about_;
    ::ShowWindow(about_, SW_HIDE);
    if (hadFocus && focusBeforeAbout_ && ::IsChild(window_, focusBeforeAbout_))
        ::SetFocus(focusBeforeAbout_);
}

bool MainWindow::takeKey(MSG& msg)
{
    if (msg.message == WM_SYSCHAR && takeMnemonic(static_cast<wchar_t>(msg.wParam)))
        return true;
    return ::IsDialogMessageW(window_, &msg) != 0;
}

bool MainWindow::takeMnemonic(wchar_t letter)
{
    // What the dialog manager does with Alt and a letter, in any script (its
    // own comparison tells upper from lower case outside ASCII on some
    // systems): the first shown and enabled control whose caption marks the
    // letter with "&". A label takes the focus to its box, the next stop of
    // Tab; a button or check box is pressed as by a click.
    const wchar_t wanted = upper(letter);
    for (HWND child = ::GetWindow(window_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child) || !::IsWindowEnabled(child))
            continue;
        const std::wstring caption = widen(textOfWindow(child));
        const std::size_t mark = mnemonicAt(caption);
        if (mark == std::wstring::npos || upper(caption[mark]) != wanted)
            continue;
        if (::SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)
            ::SetFocus(::GetNextDlgTabItem(window_, child, FALSE));
        else
            ::SendMessageW(child, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

void MainWindow::pickFile()
{
    std::wstring start = widen(window::filePickerStart(fileNameText()));
    // Serves in both directions: it holds the name to start with and receives the chosen path.
    std::vector<wchar_t> name(32768, L'\0');
    // Copies at most 32767 characters, so the last zero of the buffer survives even a longer start
    // name.
    start.copy(name.data(), std::min(start.size(), name.size() - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    // No flag demands that the file exists, so a new name may be typed.
    dialog.Flags = OFN_EXPLORER;
    // Zero means cancel or an error, and the box keeps its text. Setting a new text raises
    // EN_CHANGE, which leads to inputChanged().
    if (::GetOpenFileNameW(&dialog))
        ::SetWindowTextW(control(kFileNameEdt), name.data());
}

void MainWindow::pickFolder()
{
    const std::wstring start =
        widen(window::folderPickerStart(dirNameText(), narrow(fsys::win32::currentDirectory())));
    // `prompt` and `start` are named variables because the dialog only gets pointers to their
    // characters, which must last until it closes.
    const std::wstring prompt = widen(text::tr(wtext::kFolderPrompt));
    BROWSEINFOW browse{};
    browse.hwndOwner = window_;
    browse.lpszTitle = prompt.c_str();
    // The new dialog style relies on the COM apartment that WinMain sets up before the window
    // exists.
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = folderBrowserProc;
    browse.lParam = reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&browse);
    // Stays empty on cancel and also when the chosen item has no file system path.
    std::optional<std::string> path;
    // The item list belongs to the caller and is freed whether or not it could be turned into a
    // path.
    if (chosen) {
        wchar_t buffer[MAX_PATH] = {};
        if (::SHGetPathFromIDListW(chosen, buffer))
            path = narrow(buffer, std::wcslen(buffer));
        ::CoTaskMemFree(chosen);
    }
    // The box's present text and the choice together decide the result; without one, the box is
    // left untouched.
    if (const auto result = window::folderPickerResult(dirNameText(), path))
        ::SetWindowTextW(control(kDirNameEdt), widen(*result).c_str());
}

} // namespace sorvane::win32ui

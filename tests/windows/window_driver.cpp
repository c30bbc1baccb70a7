#include "window_driver.h"

#include <vector>

#include "fsys/win32/path.h"
#include "support/command_line.h"
#include "ui_win32/control_ids.h"

namespace sorvane::testing {

using base::narrow;
using base::widen;

namespace {

// A top-level window of the process with the window class `windowClass`.
struct Search {
    DWORD processId;
    const wchar_t* windowClass;
    HWND found;
};

BOOL CALLBACK findWindow(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    wchar_t cls[64] = {};
    ::GetClassNameW(window, cls, 64);
    if (owner == search.processId && std::wstring(cls) == search.windowClass) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

std::string windowText(HWND window)
{
    const auto length = static_cast<std::size_t>(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::vector<wchar_t> buffer(length + 1);
    const auto got = static_cast<std::size_t>(
        ::SendMessageW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
    return narrow(buffer.data(), got);
}

void postKey(HWND to, UINT key)
{
    // Repeat count 1 and the key's scan code, as the keyboard gives them.
    const LPARAM down = 1 | (LPARAM{::MapVirtualKeyW(key, MAPVK_VK_TO_VSC)} << 16);
    ::PostMessageW(to, WM_KEYDOWN, key, down);
    ::PostMessageW(to, WM_KEYUP, key, down | (LPARAM{3} << 30));
}

HWND focusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

} // namespace

bool WindowDriver::start(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{narrow(fsys::win32::toWidePath(program))};
    argv.insert(argv.end(), args.begin(), args.end());
    std::wstring commandLine = commandLineOf(argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    ::CloseHandle(process.hThread);
    process_ = fsys::win32::UniqueHandle(process.hProcess);
    ::WaitForInputIdle(process.hProcess, 60000);
    Search search{process.dwProcessId, win32ui::kWindowClass, nullptr};
    while (!search.found) {
        ::EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found && ::WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0)
            return false;
    }
    window_ = search.found;
    // The window is found as soon as it exists; it is shown only once its
    // controls have been made, and only then can they be driven.
    while (!::IsWindowVisible(window_)) {
        if (::WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0)
            return false;
    }
    // And it takes keys once it is active, with the focus on its first control.
    for (int waited = 0; waited < 30000 && focusedId() == 0; waited += 20) {
        if (::WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0)
            return false;
    }
    return true;
}

WindowDriver::~WindowDriver()
{
    if (process_.valid() && ::WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0)
        ::TerminateProcess(process_.get(), 1);
}

std::string WindowDriver::text(int id) const
{
    return windowText(id == 0 ? window_ : control(id));
}

void WindowDriver::setText(int id, const std::string& value) const
{
    ::SendMessageW(control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(value).c_str()));
}

bool WindowDriver::checked(int id) const
{
    return ::SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void WindowDriver::click(int id) const
{
    // What a mouse click on the control sends its window; returns once handled.
    ::SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control(id)));
}

void WindowDriver::type(int id, wchar_t c) const
{
    ::SendMessageW(control(id), WM_CHAR, c, 1);
}

void WindowDriver::pressEnter(int id) const
{
    postKey(control(id), VK_RETURN);
}

int WindowDriver::focusedId() const
{
    HWND focus = focusOf(window_);
    return focus && focus != window_ ? ::GetDlgCtrlID(focus) : 0;
}

bool WindowDriver::waitForFocus(int id) const
{
    for (int waited = 0; waited < 30000 && focusedId() != id; waited += 20)
        ::Sleep(20);
    return focusedId() == id;
}

int WindowDriver::waitForFocusOff(int id) const
{
    for (int waited = 0; waited < 5000 && focusedId() == id; waited += 20)
        ::Sleep(20);
    return focusedId();
}

void WindowDriver::pressKey(UINT key) const
{
    postKey(focusOf(window_), key);
    settle();
}

void WindowDriver::pressAlt(wchar_t letter) const
{
    // Repeat count 1 and the context bit: Alt is down.
    ::PostMessageW(focusOf(window_), WM_SYSCHAR, letter, 1 | (LPARAM{1} << 29));
    settle();
}

void WindowDriver::settle() const
{
    // A message sent from another thread is taken before the posted ones
    // waiting in the queue: the first may come back before them, the second
    // only once the window has asked for its next message after them.
    for (int i = 0; i < 2; ++i)
        ::SendMessageW(window_, WM_NULL, 0, 0);
}

bool WindowDriver::waitForText(int id, const std::string& expected) const
{
    for (int waited = 0; waited < 30000; waited += 20) {
        if (text(id) == expected)
            return true;
        ::Sleep(20);
    }
    return text(id) == expected;
}

HWND WindowDriver::findBox() const
{
    // A message box is a dialog of the standard class "#32770".
    Search search{::GetProcessId(process_.get()), L"#32770", nullptr};
    ::EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool WindowDriver::boxShown() const
{
    return findBox() != nullptr;
}

WindowDriver::ShownBox WindowDriver::expectBox() const
{
    HWND found = findBox();
    for (int waited = 0; !found && waited < 30000; waited += 20) {
        ::Sleep(20);
        found = findBox();
    }
    ShownBox box;
    if (!found)
        return box;
    box.caption = windowText(found);
    // The box's text stands in its static control with the id 0xFFFF.
    box.text = windowText(::GetDlgItem(found, 0xFFFF));
    box.status = text(win32ui::kStatusBar);
    ::SendMessageW(found, WM_COMMAND, IDOK, 0);
    // Gone once its modal loop has ended, so that the next box is not taken for it.
    for (int waited = 0; ::IsWindow(found) && waited < 30000; waited += 20)
        ::Sleep(20);
    return box;
}

WindowDriver::ShownBox WindowDriver::clickExpectingBox(int id) const
{
    // Posted, not sent: the handler does not return while its box is open.
    ::PostMessageW(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control(id)));
    return expectBox();
}

WindowDriver::ShownBox WindowDriver::pressEnterExpectingBox(int id) const
{
    pressEnter(id);
    return expectBox();
}

DWORD WindowDriver::close()
{
    ::PostMessageW(window_, WM_CLOSE, 0, 0);
    ::WaitForSingleObject(process_.get(), INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

} // namespace sorvane::testing

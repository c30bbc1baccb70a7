#pragma once

// Starts sorvane.exe and finds its window and controls from another process,
// for the scripted window test and the screenshot tool.

#include <cstdint>
#include <string>
#include <vector>

#include "base/win32_api.h"
#include "fsys/win32/io.h"

namespace sorvane::testing {

class WindowDriver {
public:
    // Starts `program` with `args` and waits until its main window is shown
    // and has the focus on a control (false when the program ended first).
    bool start(const std::string& program, const std::vector<std::string>& args = {});
    ~WindowDriver();

    HWND window() const { return window_; }
    HWND control(int id) const { return ::GetDlgItem(window_, id); }
    std::string text(int id) const;
    void setText(int id, const std::string& value) const;
    bool checked(int id) const;
    bool enabled(int id) const { return ::IsWindowEnabled(control(id)) != 0; }
    void click(int id) const;

    // Types `c` into the edit box, as the keyboard's character reaches it;
    // returns once handled.
    void type(int id, wchar_t c) const;
    // Posts a press of Enter in the control (key down, key up) to the
    // window's message loop, where a key press arrives; returns at once.
    void pressEnter(int id) const;
    // The control that has the keyboard focus in the window's thread (its
    // id; 0 for none or the window itself).
    int focusedId() const;
    // Waits (up to 30 s) until the control with the id has the focus; whether it has.
    bool waitForFocus(int id) const;
    // Waits (up to 5 s) until the focus is no longer on the control with the
    // id; the control that has it then. Wine may tell another process of a
    // focus change some time after the window has taken the key.
    int waitForFocusOff(int id) const;
    // Posts a press of the key (key down, key up) to the focused control, as
    // the keyboard gives it, and returns once the window has taken it.
    void pressKey(UINT key) const;
    // The same for Alt and a letter, as the keyboard turns them into a
    // character for the focused control.
    void pressAlt(wchar_t letter) const;
    // Returns once the window has taken every message posted to it so far:
    // handled it, or begun handling it in a modal loop (a message box).
    void settle() const;
    // Waits (up to 30 s) until the control shows `expected`; whether it did.
    bool waitForText(int id, const std::string& expected) const;

    // A message box the window showed: its caption and text, and the status
    // bar's text while it was shown.
    struct ShownBox {
        std::string caption;
        std::string text;
        std::string status;
    };
    // Clicks the control and waits (up to 30 s) for the modal message box
    // that the click opens; reads it and dismisses it with OK. Empty caption
    // and text when no box appeared.
    ShownBox clickExpectingBox(int id) const;
    // The same for a press of Enter in the control.
    ShownBox pressEnterExpectingBox(int id) const;
    // Waits (up to 30 s) for a message box of the window, reads it and
    // dismisses it with OK.
    ShownBox expectBox() const;
    // Whether a message box of the window is open.
    bool boxShown() const;
    // Closes the window and waits for the program to end; its exit code.
    DWORD close();

private:
    HWND findBox() const;

    fsys::win32::UniqueHandle process_;
    HWND window_ = nullptr;
};

} // namespace sorvane::testing

#pragma once

// The native Windows window: plain Win32 controls and common controls, wired
// to the processing run through the run's window interface.

#include <memory>
#include <string>

#include "base/win32_api.h"
#include "ui_win32/drawing.h"
#include "window/close_guard.h"
#include "window/run_window.h"
#include "window/yield_pacer.h"

namespace sorvane::win32ui {

class MainWindow : public window::RunWindow {
public:
    MainWindow();
    ~MainWindow() override;
    // Not copyable, since a copy would hold the same raw window, font and brush handles as the
    // first object.
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window with every control at its default and shows it.
    bool create(HINSTANCE instance, int show);
    HWND handle() const { return window_; }
    // What the message loop hands the window before it dispatches `msg`: the
    // keys of the dialog manager (Tab, Enter, Esc) and Alt with a letter.
    // True when taken; the message is then neither translated nor dispatched.
    bool takeKey(MSG& msg);
    // Puts the paths named at start-up into their boxes; an empty one leaves its box as it is.
    void openPaths(const std::string& fileName, const std::string& dirName);

    std::string fileNameText() override;
    std::string dirNameText() override;
    bool backupChecked() override;
    std::string backupExtText() override;
    bool reportChecked() override;
    std::string typesText() override;
    const fsys::FileServices& fileServices() override { return *services_; }
    void setStatus(const std::string& text) override;
    void yieldToWindow() override;
    void setSearchEnabled(bool enabled) override;
    void showMessageBox(const std::string& text, const std::string& caption) override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    // Null when the window has no child with this id, so a result is usable only once that control
    // exists.
    HWND control(int id) const { return ::GetDlgItem(window_, id); }
    std::string textOf(int id) const;

    void searchBtnClick();
    void makeBackupClick();
    void aboutLinkClick();
    void aboutPnlClick();
    void pickFile();
    void pickFolder();
    void placeAbout();
    void paintHeader(HDC dc);
    void drawStatus(const DRAWITEMSTRUCT& item);
    void drawAboutLink(const DRAWITEMSTRUCT& item);
    bool takeMnemonic(wchar_t letter);

    HWND window_ = nullptr;
    Scale scale_{96};
    HWND about_ = nullptr;
    HWND focus_ = nullptr;            // the control that has the focus back when the window is active again
    HWND focusBeforeAbout_ = nullptr; // and when the about panel hides
    HFONT font_ = nullptr;
    HFONT titleFont_ = nullptr;
    HBRUSH silver_ = nullptr;
    std::wstring status_;
    window::CloseGuard closeGuard_;
    window::YieldPacer pacer_;
    std::unique_ptr<fsys::FileServices> services_ = fsys::makeFileServices();
};

} // namespace sorvane::win32ui

#pragma once

// The window's class name and the identifiers of its controls, shared with
// the scripted test that drives the window from another process.

namespace sorvane::win32ui {

inline constexpr wchar_t kWindowClass[] = L"SorvaneMainWindow";

enum ControlId : int {
    kFileNameEdt = 101,
    kFileNameBtn,
    kDirNameEdt,
    kDirNameBtn,
    kFilesType,
    kMakeBackup,
    kBackupFilesExt,
    kMakeReport,
    kSearchBtn,
    kStatusBar,
    kAboutPnl,
    kFileLabel,
    kDirLabel,
    kTypesLabel,
    kAboutLink,
};

} // namespace sorvane::win32ui

#pragma once

// The about panel: a child window that draws the shared about content and
// tells its parent (WM_COMMAND with its id) when it is clicked anywhere or
// Space is pressed on it (BN_CLICKED), and when the focus leaves it for
// another control of the parent (BN_KILLFOCUS).

#include "base/win32_api.h"
#include "window/layout.h"

namespace sorvane::win32ui {

bool registerAboutPanel(HINSTANCE instance);
// Created hidden at `place`.
HWND createAboutPanel(HWND parent, HINSTANCE instance, int id, const window::Rect& place);

} // namespace sorvane::win32ui

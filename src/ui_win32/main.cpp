// The entry of sorvane.exe: common controls, the one window, the message loop.

#include "base/win32_api.h"

#include <commctrl.h>
#include <objbase.h>

#include "ui_win32/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The folder browser of the new style needs a single-threaded apartment.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    sorvane::win32ui::MainWindow mainWindow;
    if (!mainWindow.create(instance, show))
        return 1;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!::IsDialogMessageW(mainWindow.handle(), &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    ::CoUninitialize();
    return static_cast<int>(msg.wParam);
}

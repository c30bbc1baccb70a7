// The entry of sorvane.exe: its command line, common controls, the one
// window, the message loop.

#include "base/win32_api.h"

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/version.h"
#include "base/wide.h"
#include "console/console.h"
#include "text/texts.h"
#include "ui_win32/main_window.h"
#include "window/window_args.h"

namespace {

using sorvane::window::WindowArgs;

constexpr char kProgram[] = "sorvane";

// Whether the program was given a standard stream to write to: a window
// started from a shell or a file manager has none, one whose output a script
// takes has a file or a pipe.
bool hasStream(DWORD which)
{
    HANDLE stream = ::GetStdHandle(which);
    return stream != nullptr && stream != INVALID_HANDLE_VALUE && ::GetFileType(stream) != FILE_TYPE_UNKNOWN;
}

// `text` on standard output or standard error where there is one, otherwise
// in a message box under the application title.
void tell(const std::string& text, bool error)
{
    if (hasStream(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE)) {
        std::fputs(text.c_str(), error ? stderr : stdout);
        std::fflush(error ? stderr : stdout);
        return;
    }
    ::MessageBoxW(nullptr, sorvane::base::widen(text).c_str(),
                  sorvane::base::widen(sorvane::text::kAppTitle).c_str(),
                  MB_OK | (error ? MB_ICONWARNING : MB_ICONINFORMATION));
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    // The paths named on the command line go into their boxes, as the Qt
    // window takes them (the wide command line: any name).
    const WindowArgs args = [] {
        const std::unique_ptr<sorvane::fsys::FileServices> services = sorvane::fsys::makeFileServices();
        return sorvane::window::parseWindowArgs(*services,
                                                sorvane::console::programArguments(__argc, __argv));
    }();
    switch (args.action) {
    case WindowArgs::Action::help:
        tell(sorvane::text::window_args::usage(kProgram, false), false);
        return 0;
    case WindowArgs::Action::version:
        tell(std::string(kProgram) + " " + sorvane::base::kVersion + "\n", false);
        return 0;
    case WindowArgs::Action::usageError:
        tell(std::string(kProgram) + ": " + args.error + "\n" + sorvane::text::cli::seeHelp(kProgram) + "\n",
             true);
        return 2;
    case WindowArgs::Action::openWindow:
        break;
    }

    // The window scales its layout to the screen's dots per inch itself:
    // sharp, where the system would stretch a picture of it.
    ::SetProcessDPIAware();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The folder browser of the new style needs a single-threaded apartment.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    sorvane::win32ui::MainWindow mainWindow;
    if (!mainWindow.create(instance, show))
        return 1;
    mainWindow.openPaths(args.fileName, args.dirName);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!mainWindow.takeKey(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    ::CoUninitialize();
    return static_cast<int>(msg.wParam);
}

#pragma once

#include <string>
#include <vector>

#include "fsys/file_services.h"

namespace sorvane::window {

// What the window's command line asks for: `sorvane [-h|--help] [--version] [PATH...]`.
struct WindowArgs {
    enum class Action {
        openWindow, // with the paths below in their boxes
        help,       // print the usage and end, no window
        version,    // print the version and end, no window
        usageError, // print `error` and end
    };
    Action action = Action::openWindow;
    std::string fileName; // for the file box; empty when no file was named
    std::string dirName;  // for the directory box; empty when no directory was named
    std::string error;    // the first usage error, for usageError
};

// Parses the arguments after the program name. A path that names an existing
// directory (as `services` see it) goes to the directory box, any other to the file box (as a path
// dropped on the window); at most one path for each box. "--" ends the
// options. --help and --version win over any error, so they answer even
// among options meant for the toolkit, which the caller removes before it
// asks for the paths.
WindowArgs parseWindowArgs(const fsys::FileServices& services, const std::vector<std::string>& args);

// The environment that decides where the window can show.
struct DisplayEnvironment {
    const char* qpaPlatform = nullptr;    // QT_QPA_PLATFORM
    const char* display = nullptr;        // DISPLAY
    const char* waylandDisplay = nullptr; // WAYLAND_DISPLAY
};

// Whether the window would start on a desktop's display (X11 or Wayland, the
// toolkit's own choice or named by "-platform" in `args` or QT_QPA_PLATFORM)
// while the environment names none: a session over SSH without forwarding. A
// platform that needs no desktop (offscreen, vnc, eglfs, ...) is no such case.
bool lacksDisplay(const std::vector<std::string>& args, const DisplayEnvironment& environment);

} // namespace sorvane::window

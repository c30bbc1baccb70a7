#pragma once

// The settings of a run and their defaults, written here once: the windows'
// controls open with them, the command line's options start from them and its
// usage text quotes them.

#include <string>

namespace sorvane::run {

// The defaults of the types and the backup extension.
inline constexpr char kDefaultTypes[] = "*.php";
inline constexpr char kDefaultBackupExt[] = "bak";

// What a run is given: the window's controls, the command line's options.
struct RunSettings {
    std::string fileName;
    std::string dirName;
    std::string types = kDefaultTypes;
    bool makeBackup = true;
    std::string backupExt = kDefaultBackupExt;
    bool makeReport = false;
};

// The state of a window's controls when it opens.
struct ControlDefaults : RunSettings {
    std::string status;
    bool aboutShown = false;
    bool searchEnabled = true;
};

} // namespace sorvane::run

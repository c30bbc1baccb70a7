#pragma once

#include <functional>
#include <string>

namespace sorvane::fileops {

// Lets the window handle its pending input; returns without waiting.
using YieldFn = std::function<void()>;
// Shows a text in the status line.
using StatusFn = std::function<void(const std::string&)>;
// A file was changed without a new backup copy: the backup name and the
// system's error code that kept the copy from being made.
using BackupSkippedFn = std::function<void(const std::string& backupName, int error)>;

} // namespace sorvane::fileops

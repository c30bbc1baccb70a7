#pragma once

#include <functional>
#include <string>

namespace sorvane::fileops {

// Lets the window handle its pending input; returns without waiting.
using YieldFn = std::function<void()>;
// Shows a text in the status line.
using StatusFn = std::function<void(const std::string&)>;
// Why the walk passed over an entry: a link the link rules refuse, or a
// file or folder behind another user's link that is not that user's.
enum class PassedOver { refusedLink, notLinkOwners };
// An entry of a tree passed over, by its path.
using PassedOverFn = std::function<void(const std::string& path, PassedOver why)>;
// A file was changed without a new backup copy: the backup name and the
// system's error code that kept the copy from being made.
using BackupSkippedFn = std::function<void(const std::string& backupName, int error)>;

} // namespace sorvane::fileops

#pragma once

#include <string_view>
#include <vector>

#include "fsys/fsys.h"

namespace sorvane::fileops {

// Whether `name` is what a backup copy of `source` in the same directory is
// called under some backup extension: `source` + ".backup." + at most 255
// further bytes (any extension text, also an empty one).
bool isBackupNameOf(std::string_view name, std::string_view source);

// Drops from one directory's entries every entry whose name is a backup name
// (isBackupNameOf) of another entry of the same list. The list is taken as it
// stands before anything is dropped, so a backup of a backup goes too: with
// index.php present, index.php.backup.php and
// index.php.backup.php.backup.php are both dropped. Keeps the order.
void dropBackupCopies(std::vector<fsys::DirEntry>& entries);

} // namespace sorvane::fileops

#pragma once

// Where a junction or a symbolic link on the way to the backup folder leads,
// read from its reparse data, so that the way can go on from there one name
// at a time, judged as the rest of it is.

#include <cstddef>
#include <string>

namespace sorvane::fsys::win32 {

// The path (in the form toWidePath gives, "\\?\C:\..." or
// "\\?\UNC\server\share\...") that the reparse data `data` (`size` bytes, as
// FSCTL_GET_REPARSE_POINT gives it) of a reparse point in the folder
// `folder` (such a path too) leads to. Empty for any other kind of reparse
// point, and for a target that is no path on a drive or a share (a volume
// named by its GUID, a device).
std::wstring reparseTarget(const unsigned char* data, std::size_t size, const std::wstring& folder);

} // namespace sorvane::fsys::win32

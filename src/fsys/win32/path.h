#pragma once

// Paths on Windows: the names Sorvane holds in UTF-8 (see base/wide.h) as
// the Win32 paths that reach them.

#include <string>
#include <vector>

#include "base/wide.h"

namespace sorvane::fsys::win32 {

// The conversions of names, which the Win32 code of the file services uses
// unqualified.
using base::narrow;
using base::widen;

// The name as a Win32 path that reaches every file: made absolute, "/" taken as
// "\", empty and "." parts dropped and ".." resolved by its text, then given the
// "\\?\" prefix, which lifts the 260-character limit and keeps a name exactly
// as it stands (trailing dots and blanks, device words such as "nul"). A name
// that already has the prefix is taken as it is. An empty result means the name
// cannot be a path (it is empty or holds a zero byte); every call with it fails.
std::wstring toWidePath(const std::string& name);

// The process's current directory; empty when it cannot be read.
std::wstring currentDirectory();

// The directory that holds `path`, a result of toWidePath.
std::wstring parentOf(const std::wstring& path);

// `dir` (a result of toWidePath or parentOf) joined with one entry name.
std::wstring childOf(const std::wstring& dir, const std::wstring& name);

// Splits `path` (a result of toWidePath) into the root of its volume
// ("\\?\C:\", "\\?\UNC\server\share\") and the names below it; false
// for a path of another form (a device's, a volume's GUID).
bool splitAtVolume(const std::wstring& path, std::wstring& root, std::vector<std::wstring>& names);

// A result of toWidePath as the run shows it: without the "\\?\" prefix.
std::string shownPath(const std::wstring& path);

} // namespace sorvane::fsys::win32

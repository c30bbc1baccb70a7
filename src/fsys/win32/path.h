#pragma once

// File names on Windows. Sorvane holds every name as a byte string in UTF-8;
// the file system holds UTF-16, in which a name may carry an unpaired
// surrogate. The conversion is therefore generalised UTF-8 (an unpaired
// surrogate becomes its own three-byte sequence), so that every name the
// system can hold comes back to exactly the same UTF-16 and stays reachable.

#include <string>

namespace sorvane::fsys::win32 {

// UTF-16 to generalised UTF-8; lossless.
std::string narrow(const wchar_t* text, std::size_t length);
std::string narrow(const std::wstring& text);

// UTF-8 to UTF-16. A byte that is not part of a valid sequence becomes U+FFFD.
std::wstring widen(const std::string& text);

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

} // namespace sorvane::fsys::win32

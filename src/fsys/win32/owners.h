#pragma once

// Who owns what on Windows, as the link and backup rules ask it: SIDs as
// their bytes, empty where they cannot be read.

#include <vector>

#include "base/win32_api.h"

namespace sorvane::fsys::win32 {

// The owner of an open file (opened with READ_CONTROL).
std::vector<unsigned char> ownerOf(HANDLE file);

// The user running Sorvane.
std::vector<unsigned char> runnerSid();

// The owner that the files Sorvane makes get: the runner, or the
// Administrators group for an elevated administrator.
std::vector<unsigned char> runnerDefaultOwner();

} // namespace sorvane::fsys::win32

#pragma once

// The system calls of the Windows rewrite that a test may stand in for, to
// reach what the file systems at hand never do: a volume where ReplaceFileW
// does not work, a security descriptor that cannot be set.

#include "base/win32_api.h"

#include <aclapi.h>

namespace sorvane::fsys::win32 {

struct Win32Calls {
    BOOL(WINAPI* replaceFile)
    (LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
     LPVOID reserved) = ::ReplaceFileW;
    DWORD(WINAPI* setSecurityInfo)
    (HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID owner, PSID group, PACL dacl,
     PACL sacl) = ::SetSecurityInfo;
};

} // namespace sorvane::fsys::win32

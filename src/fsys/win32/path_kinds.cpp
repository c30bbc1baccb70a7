// Queries of named paths on Windows.
// A link (symbolic link, junction) in a name the user gives is followed.

#include <cerrno>

#include "base/win32_api.h"
#include "fsys/win32/io.h"
#include "fsys/win32/path.h"
#include "fsys/win32/services.h"

namespace sorvane::fsys::win32 {

namespace {

// The information of what `path` leads to, links followed.
bool targetInformation(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info)
{
    UniqueHandle handle = openForAttributes(path);
    return handle.valid() && fileInformation(handle.get(), info);
}

} // namespace

// What a path names, links followed: a folder or a file (Windows tells no
// other kind a user could name here), or nothing.
NameKind Win32Services::kindOf(const std::string& name) const
{
    NameKind kind;
    kind.error = ENOENT;
    const std::wstring path = toWidePath(name);
    if (path.empty())
        return kind;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return kind;
    DWORD attributes = data.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!targetInformation(path, info))
            return kind;
        attributes = info.dwFileAttributes;
    }
    kind.error = 0;
    kind.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? NameKind::folder : NameKind::file;
    return kind;
}

} // namespace sorvane::fsys::win32

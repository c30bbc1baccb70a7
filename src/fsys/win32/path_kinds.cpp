// Queries of named paths on Windows.
// A link (symbolic link, junction) in a name the user gives is followed.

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

// What a path names, links followed: 1 a file, 2 a directory, 0 nothing.
int kindOf(const std::string& name)
{
    const std::wstring path = toWidePath(name);
    if (path.empty())
        return 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    DWORD attributes = data.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!targetInformation(path, info))
            return 0;
        attributes = info.dwFileAttributes;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 2 : 1;
}

} // namespace

bool Win32Services::isFile(const std::string& name) const
{
    return kindOf(name) == 1;
}

bool Win32Services::isDir(const std::string& name) const
{
    return kindOf(name) == 2;
}

} // namespace sorvane::fsys::win32

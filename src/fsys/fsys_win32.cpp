// Queries of named paths on Windows, the console and the program's arguments.
// A link (symbolic link, junction) in a name the user gives is followed.

#include "fsys/fsys.h"
#include "fsys/win32_api.h"
#include "fsys/win32_io.h"
#include "fsys/win32_path.h"

#include <cstdlib>
#include <cwchar>

#include <shellapi.h>

namespace sorvane::fsys {

namespace {

using win32::UniqueHandle;

constexpr char kTemporaryPrefix[] = ".sorvane-tmp-";
constexpr std::size_t kTemporaryPrefixLength = sizeof(kTemporaryPrefix) - 1;
constexpr std::size_t kTemporarySuffixLength = 6;

// The information of what `path` leads to, links followed.
bool targetInformation(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info)
{
    UniqueHandle handle = win32::openForAttributes(path);
    return handle.valid() && win32::fileInformation(handle.get(), info);
}

// What a path names, links followed: 1 a file, 2 a directory, 0 nothing.
int kindOf(const std::string& name)
{
    const std::wstring path = win32::toWidePath(name);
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

bool isFile(const std::string& name)
{
    return kindOf(name) == 1;
}

bool isDir(const std::string& name)
{
    return kindOf(name) == 2;
}

bool isTemporaryName(std::string_view entryName)
{
    return entryName.size() == kTemporaryPrefixLength + kTemporarySuffixLength &&
           entryName.compare(0, kTemporaryPrefixLength, kTemporaryPrefix) == 0;
}

bool stderrIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0 &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void prepareConsole()
{
    // The program writes UTF-8; the console shows it as such. The progress
    // line needs the console to understand escape sequences; where it cannot,
    // stderrIsTerminal() answers false and no progress is shown.
    static UINT previous = ::GetConsoleOutputCP();
    if (previous != 0 && previous != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
        std::atexit([] { ::SetConsoleOutputCP(previous); }); // the console is shared with the shell
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(err, &mode))
        ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

std::vector<std::string> programArguments(int argc, char** argv)
{
    // The narrow arguments are in the system's code page, which cannot hold
    // every file name; the wide command line can.
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(win32::narrow(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
    return args;
}

} // namespace sorvane::fsys

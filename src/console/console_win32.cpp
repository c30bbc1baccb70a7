#include "console/console.h"

#include <cstdlib>
#include <cwchar>

#include "base/win32_api.h"
#include "base/wide.h"

#include <shellapi.h>

namespace sorvane::console {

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
        args.push_back(base::narrow(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
    return args;
}

} // namespace sorvane::console

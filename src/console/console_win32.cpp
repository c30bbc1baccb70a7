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

bool readStandardInput(char* buffer, std::size_t size, std::size_t& got, int& error)
{
    DWORD n = 0;
    const DWORD ask = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, ask, &n, nullptr)) {
        got = n;
        return true;
    }
    error = static_cast<int>(::GetLastError());
    if (error == ERROR_BROKEN_PIPE) { // the writer closed its end of the pipe
        got = 0;
        return true;
    }
    return false;
}

bool writeStandardOutput(const char* bytes, std::size_t size, int& error)
{
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (size != 0) {
        DWORD n = 0;
        const DWORD ask = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        if (!::WriteFile(out, bytes, ask, &n, nullptr)) {
            error = static_cast<int>(::GetLastError());
            return false;
        }
        if (n == 0) {
            error = ERROR_WRITE_FAULT;
            return false;
        }
        bytes += n;
        size -= n;
    }
    return true;
}

bool isClosedOutput(int error)
{
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
}

} // namespace sorvane::console

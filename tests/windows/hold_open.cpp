// hold_open <file> <ready-flag>: opens <file> for reading and writing without
// sharing, creates <ready-flag> once it holds the file, and keeps the file
// open until it is ended. The Windows tests use it as "another process".

#include <cstdio>
#include <string>

#include "base/win32_api.h"

#include <shellapi.h>

int main()
{
    int count = 0;
    LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!args || count != 3) {
        std::fputs("usage: hold_open <file> <ready-flag>\n", stderr);
        return 2;
    }
    HANDLE held = ::CreateFileW(args[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 3;
    HANDLE ready = ::CreateFileW(args[2], GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE)
        return 4;
    ::CloseHandle(ready);
    ::Sleep(INFINITE);
    return 0;
}

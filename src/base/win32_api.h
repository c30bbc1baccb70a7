#pragma once

// The one place where the Windows headers are included, with the settings that
// every Win32 source file shares (the file services, the console, the window).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601 // Windows 7: GetFinalPathNameByHandleW, FindExInfoBasic
#endif

#include <windows.h>

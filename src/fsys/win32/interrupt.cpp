// The temporary files in progress on Windows, removed when the console is
// closed, interrupted, or the session ends.

#include "fsys/interrupt.h"
#include "base/win32_api.h"
#include "fsys/win32/io.h"

#include <mutex>
#include <set>
#include <string>

namespace sorvane::fsys {

namespace {

std::mutex inProgressLock;
std::set<std::wstring>& inProgress()
{
    static std::set<std::wstring> paths;
    return paths;
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    removeTemporaryFilesInProgress();
    switch (event) {
    case CTRL_C_EVENT:
        ::ExitProcess(130);
    case CTRL_BREAK_EVENT:
        ::ExitProcess(131);
    default:
        ::ExitProcess(143);
    }
}

} // namespace

namespace win32 {

TemporaryGuard::TemporaryGuard(const std::wstring& path) : path_(path)
{
    std::lock_guard<std::mutex> lock(inProgressLock);
    inProgress().insert(path_);
}

TemporaryGuard::~TemporaryGuard()
{
    std::lock_guard<std::mutex> lock(inProgressLock);
    inProgress().erase(path_);
}

} // namespace win32

void removeTemporaryFilesInProgress()
{
    std::lock_guard<std::mutex> lock(inProgressLock);
    for (const std::wstring& path : inProgress())
        win32::deleteOwnFile(path);
    inProgress().clear();
}

void startThreadsWithoutInterrupts(const std::function<void()>& start)
{
    start(); // console events come on a thread of their own
}

void removeTemporaryFilesOnInterrupt()
{
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace sorvane::fsys

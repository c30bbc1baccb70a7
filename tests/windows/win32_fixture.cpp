/*
 * Sets up and inspects files for the Windows tests through the wide system calls, converting paths
 * with toWidePath on the way. Setting attributes and starting the helper throw when they fail,
 * while the lookups answer with a value such as 0 or an empty list. Holding a file open is left to
 * a second process, whose readiness is passed back through a flag file.
 */
#include "win32_fixture.h"

#include <stdexcept>

#include "fsys/win32/path.h"

namespace sorvane::testing {

using fsys::win32::toWidePath;

std::string winJoin(const std::string& dir, const std::string& name)
{
    return dir + "\\" + name;
}

std::string WinDir::operator/(const std::string& relative) const
{
    std::string path = dir_.path() + "\\" + relative;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

void setAttributes(const std::string& path, DWORD attributes)
{
    if (!::SetFileAttributesW(toWidePath(path).c_str(), attributes))
        throw std::runtime_error("cannot set the attributes of " + path);
}

DWORD attributesOf(const std::string& path)
{
    // A path that cannot be read gives INVALID_FILE_ATTRIBUTES, which has every bit set, so a test
    // for one attribute tells nothing unless the path exists.
    return ::GetFileAttributesW(toWidePath(path).c_str());
}

std::uint64_t fileIndexOf(const std::string& path)
{
    const fsys::win32::UniqueHandle file = fsys::win32::openForAttributes(toWidePath(path));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !fsys::win32::fileInformation(file.get(), info))
        return 0;
    // Widened before the shift, as 32 places are too many for a DWORD: high 2 and low 5 give
    // 0x200000005.
    return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

std::vector<std::string> backupsBelow(const std::string& site)
{
    std::vector<std::string> found;
    for (const std::string& name : listDir(site))
        if (name.find(".backup.") != std::string::npos)
            found.push_back(name);
    for (const std::string& name : listDir(site + "\\lib"))
        if (name.find(".backup.") != std::string::npos)
            found.push_back("lib\\" + name);
    return found;
}

std::vector<std::string> searchOrder(const std::string& dir, const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE find =
        ::FindFirstFileW(fsys::win32::childOf(toWidePath(dir), base::widen(pattern)).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(base::narrow(name));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

HeldOpen::HeldOpen(const std::string& path)
{
    const std::wstring flag = toWidePath(flagDir_.path() + "\\ready");
    // Quotes keep paths with spaces whole. The string is not const because CreateProcessW may
    // write into its command line.
    std::wstring commandLine =
        L"\"" + toWidePath(SORVANE_HOLD_OPEN) + L"\" \"" + toWidePath(path) + L"\" \"" + flag + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        throw std::runtime_error("cannot start hold_open");
    ::CloseHandle(process.hThread);
    process_ = fsys::win32::UniqueHandle(process.hProcess);
    // Wait until the file is held, or the helper has given up.
    while (::GetFileAttributesW(flag.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (::WaitForSingleObject(process_.get(), 20) == WAIT_OBJECT_0)
            throw std::runtime_error("hold_open could not open " + path);
    }
}

// TerminateProcess returns before the process is gone; only after the wait is the file sure to be
// closed and free for the test.
HeldOpen::~HeldOpen()
{
    ::TerminateProcess(process_.get(), 0);
    ::WaitForSingleObject(process_.get(), INFINITE);
}

} // namespace sorvane::testing

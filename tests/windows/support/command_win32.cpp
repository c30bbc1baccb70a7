// Runs a program and captures what it writes, over CreateProcessW.

#include "support/command.h"

#include <cstdlib>
#include <stdexcept>

#include "base/win32_api.h"
#include "fsys/win32/io.h"
#include "fsys/win32/path.h"
#include "support/temp_dir.h"
#include "command_line.h"

namespace sorvane::testing {

namespace {

using base::widen;
using fsys::win32::UniqueHandle;

UniqueHandle inheritable(const std::wstring& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return UniqueHandle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

} // namespace

CommandResult runCommand(const std::vector<std::string>& argv)
{
    TempDir capture;
    const std::string outPath = capture.path() + "\\out";
    const std::string errPath = capture.path() + "\\err";
    std::wstring commandLine = commandLineOf(argv);

    UniqueHandle in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    UniqueHandle out = inheritable(fsys::win32::toWidePath(outPath), GENERIC_WRITE, CREATE_ALWAYS);
    UniqueHandle err = inheritable(fsys::win32::toWidePath(errPath), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process))
        throw std::runtime_error("cannot start " + argv[0]);
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    CommandResult result;
    result.exitStatus = ::GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
    out = UniqueHandle();
    err = UniqueHandle();
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

std::string cliPath()
{
    const char* path = std::getenv("SORVANE_CLI");
    if (!path || !*path)
        throw std::runtime_error("SORVANE_CLI is not set");
    // CTest names the program by its path on the build machine; a path that
    // begins with "/" is taken on the current drive.
    return base::narrow(fsys::win32::toWidePath(path));
}

// The options name POSIX matters (another user, a working directory, a time
// limit); the Windows tests ask for none of them.
CommandResult runSorvaneCli(const std::vector<std::string>& args, const CliRunOptions& /*options*/)
{
    std::vector<std::string> argv{cliPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv);
}

} // namespace sorvane::testing

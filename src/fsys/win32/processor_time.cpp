#include "fsys/processor_time.h"

#include <thread>

#include "base/win32_api.h"

namespace sorvane::fsys {

namespace {

double seconds(const FILETIME& time)
{
    ULARGE_INTEGER units;
    units.LowPart = time.dwLowDateTime;
    units.HighPart = time.dwHighDateTime;
    return static_cast<double>(units.QuadPart) / 1e7; // 100-nanosecond units
}

} // namespace

// clock() counts the time since the program started here, not its
// processor time: the kernel and user times of the process are asked for.
double processorSeconds()
{
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    return seconds(kernel) + seconds(user);
}

// Windows counts a thread's context switches but does not tell a wait from
// a preemption: the run judges by the processor time alone.
std::optional<std::uint64_t> threadWaits()
{
    return std::nullopt;
}

unsigned usableProcessors()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 0 ? processors : 1;
}

} // namespace sorvane::fsys

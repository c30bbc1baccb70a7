#include "fsys/processor_time.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include <sched.h>
#include <sys/resource.h>

namespace sorvane::fsys {

double processorSeconds()
{
    struct timespec now {};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    // 2 s and 500000000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::optional<std::uint64_t> threadWaits()
{
#ifdef RUSAGE_THREAD
    // The voluntary context switches: the thread blocked. One made to give
    // way (preempted) is involuntary, so a busy machine does not count.
    struct rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(usage.ru_nvcsw);
#else
    return std::nullopt;
#endif
}

unsigned usableProcessors()
{
    // A program bound to some processors (taskset, a container's cpuset)
    // has only those, however many the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace sorvane::fsys

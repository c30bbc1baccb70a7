/*
 * Measures CPU time spent by all threads of the process, not elapsed time.
 */
#include "fsys/processor_time.h"

#include <ctime>

namespace sorvane::fsys {

double processorSeconds()
{
    struct timespec now {};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    // 2 s and 500000000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace sorvane::fsys

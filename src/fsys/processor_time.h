#pragma once

// How the program's threads spend their time, for a run that judges whether
// its reads wait on the disk (the threads wait, the processors idle) or on
// the processors.

#include <cstdint>
#include <optional>

namespace sorvane::fsys {

// The processor time all the program's threads have used so far, user and
// system, in seconds.
double processorSeconds();

// How many times the calling thread has given up its processor so far to
// wait for something it asked for (a read from the disk, a lock held by
// another), not counting the times it was made to give way to another
// thread; nothing where the system does not tell.
std::optional<std::uint64_t> threadWaits();

// The processors the program's threads may run on (those it is bound to).
unsigned usableProcessors();

} // namespace sorvane::fsys

#include "fsys/allocator.h"

#include <malloc.h>

namespace sorvane::fsys {

namespace {

// The waiting thread's pool and one for the readers.
constexpr int kMostPools = 2;

} // namespace

void shareAllocatorPools()
{
#ifdef M_ARENA_MAX
    // Only a hint: where the allocator does not take it, each thread may
    // keep a pool of its own, as before.
    ::mallopt(M_ARENA_MAX, kMostPools);
#endif
}

} // namespace sorvane::fsys

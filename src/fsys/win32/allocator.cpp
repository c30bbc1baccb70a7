#include "fsys/allocator.h"

namespace sorvane::fsys {

// The Windows heap serves all threads from one pool already.
void shareAllocatorPools() {}

} // namespace sorvane::fsys

#pragma once

// How the program's memory allocator serves its threads.

namespace sorvane::fsys {

// Before the run's first reading thread starts: has the allocator share a
// couple of pools among all threads rather than make one for each. Readers
// that each free into a pool of their own leave the memory of all of them
// half used; they spend their time waiting on the disk, not on allocating.
void shareAllocatorPools();

} // namespace sorvane::fsys

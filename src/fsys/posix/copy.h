#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

#include "fsys/posix/calls.h"

namespace sorvane::fsys::posix {

// Copies `from`, from the offset `skip` to its end, to the start of the empty
// file `to` and sets its size. Holes stay holes: only the parts that hold data
// are read, and blocks of zeros are not written but left as holes. Returns 0
// or an errno value.
int copySparse(const PosixCalls& calls, int from, std::uint64_t skip, int to, const std::string& subject);

} // namespace sorvane::fsys::posix

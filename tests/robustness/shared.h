#pragma once

// What the robustness tests share: the unprivileged user and group that own
// their fixtures and run their attackers, and the file helpers of the tests'
// support.

#include <sys/types.h>

#include "support/temp_dir.h"

namespace sorvane::robustness {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

using sorvane::testing::kBom;
using sorvane::testing::readFile;
using sorvane::testing::TempDir;
using sorvane::testing::writeFile;

} // namespace sorvane::robustness

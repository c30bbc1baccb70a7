#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "run/run_window.h"

namespace sorvane::run {

struct CheckSummary {
    std::uint64_t filesLooked = 0;
    std::uint64_t filesMarked = 0;
};

// Looks at the named file and the named tree as a run would, in the same
// order, and calls `marked` for every file that begins with the mark. Changes
// nothing on disk: no rewrite, no backup, no report log. Throws RunError with
// the file or the directory error when the system refuses the run a file
// descriptor, as the processing run does.
CheckSummary checkForMarks(RunWindow& window, const std::function<void(const std::string&)>& marked);

} // namespace sorvane::run

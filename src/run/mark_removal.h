#pragma once

#include <string>

#include "fsys/file_services.h"
#include "fsys/io_error.h"
#include "run/report_log.h"
#include "run/run_window.h"

namespace sorvane::run {

struct MarkRemoval {
    bool changed = false;
    // When the file was changed without a new backup copy: the warning for
    // the report log (paths as loggedPath gives them); empty otherwise.
    std::string skippedWarning;
};

// removeBom on `file`, whose head check gave `head`, with the window's
// current backup settings. A backup copy that could not be made is told to
// the window (backupSkipped) at once. Throws what removeBom throws.
MarkRemoval removeMark(RunWindow& window, const fsys::FileRef& file, fsys::Head head, fsys::ModTime modTime);

// A file failed with `failure`. With the window's keepGoing the failure is
// reported (fileFailed, and a line of `report` when there is one) and the
// answer is true: the run goes on. Otherwise false: the caller lets the
// error end the run.
bool reportedAndGoingOn(RunWindow& window, ReportLog* report, const std::string& path,
                        const fsys::IoError& failure);

} // namespace sorvane::run

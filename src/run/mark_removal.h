#pragma once

#include <cstdint>
#include <set>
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
    // When the file could not be read: the warning for the report log;
    // empty otherwise.
    std::string unreadableWarning;
    // How many other names (hard links) the changed file had: they keep the
    // old content.
    std::uint64_t otherNames = 0;
};

// The files a run has taken for a change. Each is known by the entry that
// really holds it, so a file met through a link beside it and then under its
// own name is changed once, while two hard-linked names stay two files.
class TakenFiles {
public:
    // Whether `file` is met for the first time in this run (also when it can
    // no longer be reached: what happens to it then is for the change to find).
    bool takeFirstTime(const fsys::FileServices& services, const fsys::FileRef& file);

private:
    std::set<fsys::EntryId> taken_;
};

// removeBom on `file`, whose head check gave `head` (and `readError` for
// Head::unreadable), with the window's current backup settings. A file that
// `taken` has met before is not changed again. A backup copy that could not
// be made, and a file that could not be read, are told to the window at once.
// Throws what removeBom throws.
MarkRemoval removeMark(RunWindow& window, const fsys::FileRef& file, fsys::Head head, int readError,
                       fsys::ModTime modTime, TakenFiles& taken);

// A file could not be read and is passed over: tells the window, and answers
// the warning for the report log.
std::string unreadableNoted(RunWindow& window, const std::string& path, int readError);

// A file failed with `failure`. With the window's keepGoing the failure is
// reported (fileFailed, and a line of `report` when there is one) and the
// answer is true: the run goes on. Otherwise false: the caller lets the
// error end the run.
bool reportedAndGoingOn(RunWindow& window, ReportLog* report, const std::string& path,
                        const fsys::IoError& failure);

} // namespace sorvane::run

#pragma once

#include "run/engine.h"
#include "run/run_error.h"
#include "window/run_window.h"

namespace sorvane::window {

// What the window's controls ask of a run, read once: the file box, then
// the directory box, and the settings.
run::RunSetup setupOf(RunWindow& window);

// The processing run, started by the process button:
//  1. the status line emptied: its text told of the last run;
//  2. every control read once; nothing named: the validation box, nothing
//     else; a named file or directory that does not exist: NamedPathError;
//  3. the button disabled, and the run (processPaths) over the named file
//     and the named tree, in that order, with the found and final texts
//     and, when asked, the report log.
// Throws NamedPathError, and run::RunError as run::processPaths does; the
// status line then says that an error stopped the run (kRunStopped) in place
// of the run's last text, and the button is enabled again on every way out.
void searchBtnClick(RunWindow& window);

} // namespace sorvane::window

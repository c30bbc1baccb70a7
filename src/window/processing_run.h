#pragma once

#include "run/engine.h"
#include "run/run_error.h"
#include "window/run_window.h"

namespace sorvane::window {

// The process button's state for the length of a run.
void setBusy(RunWindow& window, bool busy);

// What the window's controls ask of a run, read once: the file box, then
// the directory box, and the settings.
run::RunSetup setupOf(RunWindow& window);

// The processing run, started by the process button:
//  1. nothing named: the validation box, nothing else; a named file or
//     directory that does not exist: NamedPathError, nothing else;
//  2. the status line emptied, the button disabled;
//  3. every control read once, and the run (processPaths) over the named
//     file and the named tree, in that order, with the found and final texts
//     and, when asked, the report log.
// Throws run::RunError as run::processPaths does; the button is enabled again on every
// way out.
void searchBtnClick(RunWindow& window);

} // namespace sorvane::window

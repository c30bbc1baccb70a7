#pragma once

#include "run/run_error.h"
#include "run/run_window.h"

namespace sorvane::run {

// The process button's state for the length of a run.
void setBusy(RunWindow& window, bool busy);

// The processing run, started by the process button:
//  1. nothing named: the validation box, nothing else; a named file or
//     directory that does not exist: NamedPathError, nothing else;
//  2. the status line emptied, the button disabled;
//  3. the named file loses its mark ("Файл ... успешно изменен");
//  4. every file of the named tree answering to the types text loses its mark,
//     with the found and final texts and, when asked, the report log.
// A file counts as fixed only when it was changed. Throws RunError with the
// file or the directory error, naming the file that failed and the reason;
// the button is enabled again on every way out, and an open report log gets
// the error as its last line. With the window's keepGoing, a file that fails is
// reported through fileFailed and the run goes on.
void searchBtnClick(RunWindow& window);

} // namespace sorvane::run

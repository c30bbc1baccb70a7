#pragma once

#include <stdexcept>
#include <string>

#include "run/run_window.h"

namespace sorvane::run {

// The error that ends a run; its message is the text the user sees
// (before errorDisplayText adds its full stop).
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process button's state for the length of a run.
void setBusy(RunWindow& window, bool busy);

// The processing run, started by the process button:
//  1. nothing named: the validation box, nothing else;
//  2. the status line emptied, the button disabled;
//  3. the named file loses its mark ("Файл ... успешно изменен");
//  4. every file of the named tree answering to the types text loses its mark,
//     with the found and final texts and, when asked, the report log.
// Throws RunError with the file or the directory error; the button is enabled
// again on every way out.
void searchBtnClick(RunWindow& window);

} // namespace sorvane::run

#pragma once

#include <exception>
#include <string>

#include "run/run_error.h"

namespace sorvane::run {

// The text of the message box (or of standard error) for an error that ends a
// handler: for a RunError its first line and, when known, a second line
// "failed path: reason", each with its full stop (errorDisplayText); for any
// other error its message with its full stop. Paths are shown as shownPath
// gives them.
std::string errorBoxText(const std::exception& error);

// The same error as one line of the report log (the source texts in UTF-8,
// paths as loggedPath gives them, so it encodes to Windows-1251 whole): the
// two lines of the box joined by a blank.
std::string errorLogLine(const RunError& error);

} // namespace sorvane::run

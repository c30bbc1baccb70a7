#pragma once

#include <exception>
#include <string>

#include "run/run_error.h"

namespace sorvane::text {

// The text under which an error that ends a handler is shown: the message
// with "." appended when it is not empty and its last byte is above "."
// (0x2E), so "...\site" gets one and "...file." or "... )" do not.
std::string errorDisplayText(const std::string& message);

// The text of the message box (or of standard error) for an error that ends a
// handler: for a RunError its first line and, when known, a second line
// "failed path: reason", each with its full stop (errorDisplayText); for any
// other error its message with its full stop. Paths are shown as shownPath
// gives them.
std::string errorBoxText(const std::exception& error);

// The same error as one line of the report log (the source texts in UTF-8,
// paths as loggedPath gives them, so it encodes to Windows-1251 whole): the
// two lines of the box joined by a blank.
std::string errorLogLine(const run::RunError& error);

} // namespace sorvane::text

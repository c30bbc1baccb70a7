#pragma once

// Removing the temporary file in progress when the program is interrupted.

namespace sorvane::fsys {

// From now on, SIGINT, SIGTERM and SIGHUP (on Windows: the console's close,
// break, log-off and shut-down events) remove every temporary file that a
// rewrite or backup has in progress, then end the program with 128 plus the
// signal's number (130, 143, 129).
void removeTemporaryFilesOnInterrupt();

// Removes the temporary files in progress now; for a window told that the
// session ends. Safe to call from a signal handler.
void removeTemporaryFilesInProgress();

} // namespace sorvane::fsys

#pragma once

// Removing the temporary file in progress when the program is interrupted.

#include <functional>

namespace sorvane::fsys {

// From now on, every signal that would end the program and can be caught
// (SIGINT, SIGTERM, SIGHUP, SIGUSR1, the real-time signals, ...; on Windows:
// the console's close, break, log-off and shut-down events) removes every
// temporary file that a rewrite or backup has in progress, then ends the
// program with 128 plus the signal's number (130, 143, 129), or by the signal
// itself where it leaves a core dump (SIGQUIT, SIGABRT, SIGSEGV, ...). A
// signal ignored when the program started stays ignored. SIGPIPE is ignored:
// a write to a closed pipe fails with EPIPE instead of ending the program.
void removeTemporaryFilesOnInterrupt();

// Removes the temporary files in progress now; for a window told that the
// session ends. Safe to call from a signal handler.
void removeTemporaryFilesInProgress();

// Calls `start` with the interrupting signals blocked, so that the threads it
// starts inherit the block and an interrupt is always handled by a thread
// that keeps its temporary files entered in the table (never by a reader
// while a rewrite holds a file it has not entered yet). Where the platform
// has no signals, it only calls `start`.
void startThreadsWithoutInterrupts(const std::function<void()>& start);

} // namespace sorvane::fsys

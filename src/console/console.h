#pragma once

// The console and the arguments of the command-line tool, as the platform
// gives them (console_posix.cpp, console_win32.cpp).

#include <cstddef>
#include <string>
#include <vector>

namespace sorvane::console {

// Whether standard error is a terminal (for progress display).
bool stderrIsTerminal();

// Readies the console for the program's UTF-8 output where the platform needs
// it (on Windows: the console's output code page and its escape sequences).
void prepareConsole();

// The program's arguments after its name, as byte strings. On Windows they are
// taken from the wide command line in UTF-8, so that every file name can be given.
std::vector<std::string> programArguments(int argc, char** argv);

// Standard input and output as raw bytes, for a filter: nothing is buffered
// or translated (no CR LF, no Ctrl-Z on Windows, where the handles are used
// as they are). On failure both answer false with the system's error code
// (errno, GetLastError) in `error`.
// readStandardInput waits for at least one byte and puts what is there, at
// most `size` bytes, into `buffer`; `got` is 0 at the end of the input.
bool readStandardInput(char* buffer, std::size_t size, std::size_t& got, int& error);
// writeStandardOutput writes all `size` bytes.
bool writeStandardOutput(const char* bytes, std::size_t size, int& error);
// Whether a write failed because the reader of standard output has gone.
bool isClosedOutput(int error);

} // namespace sorvane::console

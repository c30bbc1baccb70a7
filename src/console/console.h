#pragma once

// The console and the arguments of the command-line tool, as the platform
// gives them (console_posix.cpp, console_win32.cpp).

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

} // namespace sorvane::console

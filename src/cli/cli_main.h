#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sorvane::cli {

enum ExitStatus : int {
    kDone = 0,
    kMarksFound = 1, // --check found files that begin with the mark; --exit-changed: a file changed
    kUsageError = 2, // bad options, or nothing named
    kRunFailed = 3,  // the file error or the directory error
};

// The whole command-line tool: parses `args` (without the program name), runs
// and returns the exit status.
int runCommandLine(const std::string& program, const std::vector<std::string>& args, std::FILE* out,
                   std::FILE* err, bool progressOnTerminal);

} // namespace sorvane::cli

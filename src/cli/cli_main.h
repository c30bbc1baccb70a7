#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sorvane::cli {

enum ExitStatus : int {
    kDone = 0,
    kMarksFound = 1, // --check found files that begin with the mark; --exit-changed: a file changed
    kUsageError = 2, // bad options, nothing named, or a named file or directory not found
    kRunFailed = 3,  // the file error or the directory error; with --keep-going, any file failed
};

// The whole command-line tool: parses `args` (without the program name), runs
// and returns the exit status.
int runCommandLine(const std::string& program, const std::vector<std::string>& args, std::FILE* out,
                   std::FILE* err, bool progressOnTerminal);

} // namespace sorvane::cli

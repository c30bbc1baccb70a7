#pragma once

#include <string>
#include <vector>

namespace sorvane::testing {

struct CommandResult {
    int exitStatus = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `argv` (argv[0] a path) with standard input closed, captures both output
// streams.
CommandResult runCommand(const std::vector<std::string>& argv);

// The sorvane-cli built alongside the tests (from $SORVANE_CLI).
std::string cliPath();

// Runs sorvane-cli with `args`.
CommandResult runCli(const std::vector<std::string>& args);

} // namespace sorvane::testing

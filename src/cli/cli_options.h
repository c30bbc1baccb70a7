#pragma once

#include <string>
#include <vector>

#include "run/run_settings.h"

namespace sorvane::cli {

// The window's controls as command-line options, starting from the same
// defaults, and the options only the command line has.
struct Options : run::RunSettings {
    bool check = false;
    bool quiet = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    std::string error; // not empty for a usage error
};

// Parses the arguments after the program name. "--name=value" and
// "--name value" are both taken; "--" ends the options. A lone PATH becomes
// the directory when it names an existing directory, the file otherwise.
ParsedOptions parseOptions(const std::vector<std::string>& args);

} // namespace sorvane::cli

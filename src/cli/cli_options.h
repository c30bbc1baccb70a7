#pragma once

#include <string>
#include <vector>

namespace sorvane::cli {

// The window's controls as command-line options.
struct Options {
    std::string fileName;
    std::string dirName;
    bool makeBackup = true;
    std::string backupExtension = "bak";
    std::string types = "*.php";
    bool makeReport = false;
    bool check = false;
    bool noFollow = false;
    unsigned jobs = 0; // threads reading ahead; 0: the program chooses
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

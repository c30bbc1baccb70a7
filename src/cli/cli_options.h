#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/engine.h"
#include "run/run_settings.h"

namespace sorvane::cli {

// What standard output carries: the status texts, the bare paths each ended by
// a NUL byte (-0), or one JSON object a line (--json).
enum class OutputFormat { text, nul, json };

// The window's controls as command-line options, starting from the same
// defaults, and the options only the command line has. The paths are named in
// `paths`; fileName and dirName stay empty.
struct Options : run::RunSettings {
    std::vector<run::NamedPath> paths; // -f, -d and bare PATHs, in the order given
    bool check = false;
    bool exitChanged = false;
    bool keepMtime = false;
    bool hidden = false;
    bool noFollow = false;
    unsigned jobs = 0;                     // threads reading ahead; 0: the program chooses
    bool keepGoing = false;                // a file that fails is reported and the run goes on
    std::string backupDir;                 // --backup-dir: backups go there, not beside each file
    bool removeBackups = false;            // --remove-backups: remove them (with --check: list them)
    bool restore = false;                  // --restore: files get their backups back (--check: list them)
    bool editorConfig = false;             // a file whose .editorconfig asks for the mark keeps it
    bool toUtf8 = false;                   // --to-utf8: UTF-16 and UTF-32 files are made UTF-8
    std::vector<std::string> excludes;     // --exclude GLOB
    std::vector<std::string> excludeFiles; // --exclude-from FILE, read when the run starts
    OutputFormat output = OutputFormat::text;
    bool quiet = false;
    bool verbose = false;
    bool filter = false;                   // --filter: standard input to output without the mark
    std::optional<std::string> filterPath; // --path FILE: whose name decides whether it is dropped
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    std::string error; // not empty for a usage error
};

// Parses the arguments after the program name, as getopt_long would:
// "--name=value" and "--name value" are both taken, short flags may share
// one argument ("-qv"), a short option's value may follow it in the same
// argument ("-j2") or come as the next, and "--" ends the options. One
// leading dot of a backup extension is dropped (".orig" means "orig"). A bare PATH is a
// directory tree when it names a directory, a file otherwise (decided when
// the run starts). --filter takes no paths, and refuses the options that
// only a run over files uses (OptionSpec::runOnly, option_table.h). A long
// option may be shortened to a beginning that no other has ("--chec"); an
// unknown one is told with the option nearest to it, when one is near.
ParsedOptions parseOptions(const std::vector<std::string>& args);

// Every long option parseOptions knows, by its full name: those this build
// leaves out too, which it refuses by name.
std::vector<std::string> longOptionNames();

} // namespace sorvane::cli

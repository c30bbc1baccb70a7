#pragma once

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "text/texts.h"

namespace sorvane::cli {

// What an option takes after it: nothing, a value, or a value each time it is
// given, every one kept.
enum class Takes { nothing, value, values };

// One option of sorvane-cli, declared once: the parser, the list that
// shortened names are looked up in, --help, and the test that holds the
// completions and the man page to it all read this row. Where the option
// puts what it is given: `flag` (set), `value`, `values` (appended); an
// option with none of them is read by the parser's own code (its value is
// checked or turned into something else first).
struct OptionSpec {
    char letter = '\0'; // its short form, '\0' for none
    const char* name;   // its long form, "--" and all
    Takes takes = Takes::nothing;
    bool Options::*flag = nullptr;
    std::string Options::*value = nullptr;
    std::vector<std::string> Options::*values = nullptr;
    // Only a run over files uses it: --filter, which copies standard input
    // to standard output, refuses it.
    bool runOnly = false;
    // Whether this build has it (null: every build). A build without it
    // leaves it out of --help and refuses it as a usage error, but knows its
    // name: a shortened name stands for the same option in every build.
    bool (*built)() = nullptr;
    // Its line of --help.
    text::cli::OptionHelp help = text::cli::OptionHelp::help;
};

// Every option, in the order --help lists them.
const std::vector<OptionSpec>& optionTable();

// Whether this build has the option (see OptionSpec::built).
bool isBuilt(const OptionSpec& spec);

// The option named `name` ("-q" or "--quiet"), or null.
const OptionSpec* findOption(const std::string& name);

// The --help text in the user's language: a line for each option of the
// table that this build has, in its order, between the texts before and after them. It quotes
// the defaults it is given (those of run_settings.h).
std::string usage(const std::string& program, const std::string& defaultBackupExt,
                  const std::string& defaultTypes);

} // namespace sorvane::cli

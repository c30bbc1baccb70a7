#include "cli/option_table.h"

#include "fsys/charset_settings.h"

namespace sorvane::cli {

namespace {

OptionSpec flag(char letter, const char* name, bool Options::*to)
{
    OptionSpec spec;
    spec.letter = letter;
    spec.name = name;
    spec.flag = to;
    return spec;
}

OptionSpec value(char letter, const char* name, std::string Options::*to)
{
    OptionSpec spec;
    spec.letter = letter;
    spec.name = name;
    spec.takes = Takes::value;
    spec.value = to;
    return spec;
}

OptionSpec values(const char* name, std::vector<std::string> Options::*to)
{
    OptionSpec spec;
    spec.name = name;
    spec.takes = Takes::values;
    spec.values = to;
    return spec;
}

// An option that the parser reads with code of its own.
OptionSpec own(char letter, const char* name, Takes takes)
{
    OptionSpec spec;
    spec.letter = letter;
    spec.name = name;
    spec.takes = takes;
    return spec;
}

OptionSpec runOnly(OptionSpec spec)
{
    spec.runOnly = true;
    return spec;
}

OptionSpec builtWhen(bool (*built)(), OptionSpec spec)
{
    spec.built = built;
    return spec;
}

} // namespace

const std::vector<OptionSpec>& optionTable()
{
    static const std::vector<OptionSpec> table{
        own('f', "--file", Takes::values),
        own('d', "--dir", Takes::values),
        runOnly(own('\0', "--no-backup", Takes::nothing)),
        runOnly(own('\0', "--backup-ext", Takes::value)),
        runOnly(value('\0', "--backup-dir", &Options::backupDir)),
        runOnly(flag('\0', "--remove-backups", &Options::removeBackups)),
        runOnly(flag('\0', "--restore", &Options::restore)),
        value('\0', "--types", &Options::types),
        values("--exclude", &Options::excludes),
        values("--exclude-from", &Options::excludeFiles),
        flag('\0', "--hidden", &Options::hidden),
        runOnly(flag('\0', "--keep-mtime", &Options::keepMtime)),
        runOnly(flag('\0', "--report", &Options::makeReport)),
        // Its settings live in files beside each file, which --filter never opens.
        builtWhen(fsys::charsetSettingsBuilt, runOnly(flag('\0', "--editorconfig", &Options::editorConfig))),
        runOnly(flag('\0', "--check", &Options::check)),
        runOnly(flag('\0', "--exit-changed", &Options::exitChanged)),
        runOnly(flag('\0', "--keep-going", &Options::keepGoing)),
        runOnly(own('0', "--null", Takes::nothing)),
        runOnly(own('\0', "--json", Takes::nothing)),
        runOnly(flag('\0', "--no-follow", &Options::noFollow)),
        flag('\0', "--filter", &Options::filter),
        own('\0', "--path", Takes::value),
        runOnly(own('j', "--jobs", Takes::value)),
        flag('q', "--quiet", &Options::quiet),
        runOnly(flag('v', "--verbose", &Options::verbose)),
        flag('h', "--help", &Options::help),
        flag('\0', "--version", &Options::version),
    };
    return table;
}

const OptionSpec* findOption(const std::string& name)
{
    const bool isShort = name.size() == 2 && name[0] == '-' && name[1] != '-';
    for (const OptionSpec& spec : optionTable()) {
        if (isShort ? spec.letter != '\0' && spec.letter == name[1] : name == spec.name)
            return &spec;
    }
    return nullptr;
}

} // namespace sorvane::cli

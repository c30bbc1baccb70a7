/*
 * Holds the command line's options as one table, finds a row by its short or long name, and writes
 * the help text from the same rows. Small builder functions fill in a row, and wrappers around
 * them add conditions to it. findOption() and usage() both walk the table in its order. The first
 * also returns rows this build lacks, while the second leaves them out.
 */
#include "cli/option_table.h"

#include "fsys/backup_steps.h"
#include "fsys/charset_settings.h"
#include "text/texts.h"

namespace sorvane::cli {

namespace {

using Help = text::cli::OptionHelp;

// `to` is a pointer to a member: the row records which field of Options to set without needing an
// Options object, so one table serves whichever object is filled later.
OptionSpec flag(char letter, const char* name, Help help, bool Options::*to)
{
    OptionSpec spec;
    spec.help = help;
    spec.letter = letter;
    spec.name = name;
    spec.flag = to;
    return spec;
}

OptionSpec value(char letter, const char* name, Help help, std::string Options::*to)
{
    OptionSpec spec;
    spec.help = help;
    spec.letter = letter;
    spec.name = name;
    spec.takes = Takes::value;
    spec.value = to;
    return spec;
}

// Takes no letter, so these rows keep '\0' and can be found only by their long name.
OptionSpec values(const char* name, Help help, std::vector<std::string> Options::*to)
{
    OptionSpec spec;
    spec.help = help;
    spec.name = name;
    spec.takes = Takes::values;
    spec.values = to;
    return spec;
}

// An option that the parser reads with code of its own.
OptionSpec own(char letter, const char* name, Help help, Takes takes)
{
    OptionSpec spec;
    spec.help = help;
    spec.letter = letter;
    spec.name = name;
    spec.takes = takes;
    return spec;
}

// Works on its own copy of the row and returns it, so wrappers nest around a builder in either
// order.
OptionSpec runOnly(OptionSpec spec)
{
    spec.runOnly = true;
    return spec;
}

// Stores the function without calling it; the question is put each time isBuilt() is asked.
OptionSpec builtWhen(bool (*built)(), OptionSpec spec)
{
    spec.built = built;
    return spec;
}

} // namespace

const std::vector<OptionSpec>& optionTable()
{
    // Built once, on the first call. The vector is const and lives until the program ends, so the
    // row pointers that findOption() hands out stay valid.
    static const std::vector<OptionSpec> table{
        own('f', "--file", Help::file, Takes::values),
        own('d', "--dir", Help::dir, Takes::values),
        runOnly(own('\0', "--no-backup", Help::noBackup, Takes::nothing)),
        runOnly(own('\0', "--backup-ext", Help::backupExt, Takes::value)),
        // Backups in a folder apart, telling a run's backups from other
        // files and putting them back are for file services that can do it.
        builtWhen(fsys::backupDirBuilt,
                  runOnly(value('\0', "--backup-dir", Help::backupDir, &Options::backupDir))),
        builtWhen(fsys::backupRemovalBuilt,
                  runOnly(flag('\0', "--remove-backups", Help::removeBackups, &Options::removeBackups))),
        builtWhen(fsys::restoreBuilt, runOnly(flag('\0', "--restore", Help::restore, &Options::restore))),
        value('\0', "--types", Help::types, &Options::types),
        values("--exclude", Help::exclude, &Options::excludes),
        values("--exclude-from", Help::excludeFrom, &Options::excludeFiles),
        flag('\0', "--hidden", Help::hidden, &Options::hidden),
        runOnly(flag('\0', "--keep-mtime", Help::keepMtime, &Options::keepMtime)),
        runOnly(flag('\0', "--report", Help::report, &Options::makeReport)),
        // Its settings live in files beside each file, which --filter never opens.
        builtWhen(fsys::charsetSettingsBuilt,
                  runOnly(flag('\0', "--editorconfig", Help::editorConfig, &Options::editorConfig))),
        flag('\0', "--to-utf8", Help::toUtf8, &Options::toUtf8),
        runOnly(flag('\0', "--check", Help::check, &Options::check)),
        runOnly(flag('\0', "--exit-changed", Help::exitChanged, &Options::exitChanged)),
        runOnly(flag('\0', "--keep-going", Help::keepGoing, &Options::keepGoing)),
        runOnly(own('0', "--null", Help::null, Takes::nothing)),
        runOnly(own('\0', "--json", Help::json, Takes::nothing)),
        runOnly(flag('\0', "--no-follow", Help::noFollow, &Options::noFollow)),
        flag('\0', "--filter", Help::filter, &Options::filter),
        own('\0', "--path", Help::path, Takes::value),
        runOnly(own('j', "--jobs", Help::jobs, Takes::value)),
        flag('q', "--quiet", Help::quiet, &Options::quiet),
        runOnly(flag('v', "--verbose", Help::verbose, &Options::verbose)),
        flag('h', "--help", Help::help, &Options::help),
        flag('\0', "--version", Help::version, &Options::version),
    };
    return table;
}

bool isBuilt(const OptionSpec& spec)
{
    return !spec.built || spec.built();
}

// Rows that this build lacks are found too, so a caller that is about to act on an option must
// also ask isBuilt().
const OptionSpec* findOption(const std::string& name)
{
    // Short means exactly a dash and one other character: "-q" is compared with the letters, while
    // "--" and "-qv" are compared with the long names and match none.
    const bool isShort = name.size() == 2 && name[0] == '-' && name[1] != '-';
    for (const OptionSpec& spec : optionTable()) {
        // The test for '\0' keeps a dash followed by a null byte from matching the first row
        // without a letter. The '0' of --null is the digit, so "-0" does find it.
        if (isShort ? spec.letter != '\0' && spec.letter == name[1] : name == spec.name)
            return &spec;
    }
    return nullptr;
}

} // namespace sorvane::cli

namespace sorvane::cli {

namespace {

// The columns a text takes on a terminal: one a character (the help's
// texts have no wide ones).
std::size_t columns(const std::string& text)
{
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such
    // as 0xC3 0xA9 counts as one column.
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

} // namespace

std::string usage(const std::string& program, const std::string& defaultBackupExt,
                  const std::string& defaultTypes)
{
    // The column the options' texts begin in, counted from 0.
    constexpr std::size_t kTextColumn = 27;
    std::string help = text::cli::usageHead(program);
    for (const OptionSpec& spec : optionTable()) {
        if (!isBuilt(spec))
            continue;
        const text::cli::OptionHelpText told =
            text::cli::optionHelp(spec.help, defaultBackupExt, defaultTypes);
        // Both forms take six columns, so the long names line up whether or not there is a letter.
        std::string left = spec.letter != '\0' ? std::string{' ', ' ', '-', spec.letter, ',', ' '} : "      ";
        left += spec.name;
        if (!told.value.empty())
            left += ' ' + told.value;
        const std::size_t width = columns(left);
        // Pads to the text column, but with at least two blanks. "  -q, --quiet" is 13 columns
        // wide and gets 14 blanks; from 26 columns on, the text starts further right on the same
        // line. The comparison also keeps the unsigned subtraction from wrapping round.
        help += left + std::string(width + 2 <= kTextColumn ? kTextColumn - width : 2, ' ');
        for (const char c : told.what) {
            help += c;
            // Further lines of a text are indented to the same column as its first one normally
            // has.
            if (c == '\n')
                help.append(kTextColumn, ' ');
        }
        help += '\n';
    }
    return help + text::cli::usageTail();
}

} // namespace sorvane::cli

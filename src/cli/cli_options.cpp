#include "cli/cli_options.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "cli/exclude_file.h"
#include "cli/types_typos.h"
#include "fileops/read_ahead.h"
#include "fsys/charset_settings.h"
#include "text/encoding.h"
#include "text/texts.h"

namespace sorvane::cli {

namespace {

// Options that take a value; the pointer says where it goes.
std::string* valueSlot(Options& options, const std::string& name)
{
    if (name == "--backup-ext")
        return &options.backupExt;
    if (name == "--types")
        return &options.types;
    if (name == "--backup-dir")
        return &options.backupDir;
    return nullptr;
}

// Options that take a value and may be given many times.
std::vector<std::string>* listSlot(Options& options, const std::string& name)
{
    if (name == "--exclude")
        return &options.excludes;
    if (name == "--exclude-from")
        return &options.excludeFiles;
    return nullptr;
}

std::optional<run::PathKind> pathSlot(const std::string& name)
{
    if (name == "-f" || name == "--file")
        return run::PathKind::file;
    if (name == "-d" || name == "--dir")
        return run::PathKind::tree;
    return std::nullopt;
}

bool* flagSlot(Options& options, const std::string& name)
{
    if (name == "--report")
        return &options.makeReport;
    if (name == "--check")
        return &options.check;
    if (name == "--filter")
        return &options.filter;
    if (name == "--exit-changed")
        return &options.exitChanged;
    if (name == "--keep-mtime")
        return &options.keepMtime;
    if (name == "--hidden")
        return &options.hidden;
    if (name == "--no-follow")
        return &options.noFollow;
    if (name == "--keep-going")
        return &options.keepGoing;
    if (name == "--remove-backups")
        return &options.removeBackups;
    if (name == "--restore")
        return &options.restore;
    if (name == "--editorconfig")
        return &options.editorConfig;
    if (name == "-q" || name == "--quiet")
        return &options.quiet;
    if (name == "-v" || name == "--verbose")
        return &options.verbose;
    if (name == "-h" || name == "--help")
        return &options.help;
    if (name == "--version")
        return &options.version;
    return nullptr;
}

// A whole number of threads from 1 to fileops::kMostJobs; 0 when the text is none.
unsigned parseJobs(const std::string& text)
{
    if (text.empty() || text.size() > std::to_string(fileops::kMostJobs).size() ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned value = static_cast<unsigned>(std::stoul(text));
    return value <= fileops::kMostJobs ? value : 0;
}

std::optional<OutputFormat> formatSlot(const std::string& name)
{
    if (name == "-0" || name == "--null")
        return OutputFormat::nul;
    if (name == "--json")
        return OutputFormat::json;
    return std::nullopt;
}

// A backup extension given as ".orig" means "orig": the name already has
// the dot before it.
std::string backupExtensionOption(std::string value)
{
    if (!value.empty() && value[0] == '.')
        value.erase(0, 1);
    return value;
}

// Every long option, for shortened names and for the nearest to an unknown one.
constexpr const char* kLongOptions[] = {
    "--file",    "--dir",       "--no-backup",    "--backup-ext",   "--backup-dir",   "--remove-backups",
    "--restore", "--types",     "--exclude",      "--exclude-from", "--hidden",       "--keep-mtime",
    "--report",  "--check",     "--exit-changed", "--keep-going",   "--editorconfig", "--null",
    "--json",    "--no-follow", "--filter",       "--path",         "--jobs",         "--quiet",
    "--verbose", "--help",      "--version",
};

// The number of single-byte edits (a byte added, dropped, changed, or two
// side by side swapped) that make `from` into `to`.
std::size_t editDistance(const std::string& from, const std::string& to)
{
    std::vector<std::vector<std::size_t>> d(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
    for (std::size_t i = 0; i <= from.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= to.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t change = from[i - 1] == to[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[from.size()][to.size()];
}

// The long option `name` stands for: itself when it is one, else the one
// option it begins (as getopt_long takes "--chec" for "--check"). Sets
// `error` when it begins several, or none and an option is near enough to be
// what was meant; returns `name` as it is when it begins none.
std::string longOption(const std::string& name, const std::string& shown, std::string& error)
{
    if (name.size() <= 2) // "--=x"
        return name;
    std::vector<std::string> begun;
    for (const char* option : kLongOptions) {
        if (name == option)
            return name;
        if (std::string_view(option).compare(0, name.size(), name) == 0)
            begun.push_back(option);
    }
    if (begun.size() == 1)
        return begun.front();
    if (begun.size() > 1) {
        std::string list;
        for (const std::string& option : begun)
            list += (list.empty() ? "" : ", ") + option;
        error = text::cli::ambiguousOption(name, list);
        return name;
    }
    // Two edits at most, and fewer than half the option's letters: "--chekc"
    // is --check, "--bogus" is nothing.
    const char* nearest = nullptr;
    std::size_t best = 3;
    for (const char* option : kLongOptions) {
        const std::size_t distance = editDistance(name, option);
        if (distance < best && 2 * distance < std::char_traits<char>::length(option) - 2) {
            best = distance;
            nearest = option;
        }
    }
    if (nearest)
        error = text::cli::unknownOptionMeant(shown, nearest);
    return name;
}

bool takesValue(Options& options, const std::string& name)
{
    return name == "-j" || name == "--jobs" || name == "--path" || valueSlot(options, name) ||
           listSlot(options, name) || pathSlot(name);
}

// The options of a run over files that mean nothing to --filter, which only
// copies standard input to standard output (-q, --types, --exclude,
// --exclude-from and --hidden it takes). --editorconfig too: its settings
// live in files beside FILE, which --filter never opens.
bool filterRefuses(const std::string& name)
{
    static const char* const refused[] = {"--check",
                                          "--report",
                                          "--exit-changed",
                                          "--keep-going",
                                          "-0",
                                          "--null",
                                          "--json",
                                          "-v",
                                          "--verbose",
                                          "--no-backup",
                                          "--backup-ext",
                                          "--keep-mtime",
                                          "--no-follow",
                                          "-j",
                                          "--jobs",
                                          "--backup-dir",
                                          "--remove-backups",
                                          "--restore",
                                          "--editorconfig"};
    for (const char* option : refused) {
        if (name == option)
            return true;
    }
    return false;
}

// Reads the arguments into the options, one option at a time.
class Parser {
public:
    explicit Parser(ParsedOptions& parsed) : parsed_(parsed), options_(parsed.options) {}

    // An option and its value: false (with the error set) when it is wrong.
    bool takeValue(const std::string& name, std::string value)
    {
        given_.push_back(name);
        if (name == "-j" || name == "--jobs") {
            options_.jobs = parseJobs(value);
            if (options_.jobs == 0)
                return fail(text::cli::badJobs(value, fileops::kMostJobs));
        } else if (name == "--backup-ext") {
            if (value.find('/') != std::string::npos)
                return fail(text::cli::badBackupExt(value));
            options_.backupExt = backupExtensionOption(std::move(value));
        } else if (name == "--backup-dir" && value.empty()) {
            return fail(text::cli::emptyValue(name));
        } else if (name == "--path") {
            options_.filterPath = std::move(value);
        } else if (std::string* slot = valueSlot(options_, name)) {
            *slot = std::move(value);
        } else if (std::vector<std::string>* list = listSlot(options_, name)) {
            if (name == "--exclude" && isNegated(value))
                return fail(text::cli::negatedExclude(name, text::shownPath(value)));
            list->push_back(std::move(value));
        } else {
            options_.paths.push_back({std::move(value), *pathSlot(name)});
        }
        return true;
    }

    // An option without a value; `shown` is how the user wrote it.
    bool takeFlag(const std::string& name, const std::string& shown)
    {
        given_.push_back(name);
        if (name == "--editorconfig" && !fsys::charsetSettingsBuilt())
            return fail(text::cli::notBuilt(name));
        if (bool* flag = flagSlot(options_, name)) {
            *flag = true;
        } else if (name == "--no-backup") {
            options_.makeBackup = false;
        } else if (const auto format = formatSlot(name)) {
            if (formatOption_ && options_.output != *format)
                return fail(text::cli::conflictingOptions(*formatOption_, name));
            formatOption_ = name;
            options_.output = *format;
        } else {
            return fail(text::cli::unknownOption(shown));
        }
        return true;
    }

    bool fail(std::string error)
    {
        parsed_.error = std::move(error);
        return false;
    }

    // After the last argument: --filter and --path with what they take.
    bool checkFilter()
    {
        if (!options_.filter)
            return !options_.filterPath || fail(text::cli::needsOption("--path", "--filter"));
        for (const std::string& name : given_) {
            if (filterRefuses(name))
                return fail(text::cli::conflictingOptions("--filter", name));
        }
        return options_.paths.empty() || fail(text::cli::extraArgument(options_.paths.front().path));
    }

private:
    ParsedOptions& parsed_;
    Options& options_;
    std::optional<std::string> formatOption_; // the -0 or --json given first
    std::vector<std::string> given_;          // every option, in the order given
};

} // namespace

std::vector<std::string> longOptionNames()
{
    return std::vector<std::string>(std::begin(kLongOptions), std::end(kLongOptions));
}

ParsedOptions parseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    Options& options = parsed.options;
    Parser parser(parsed);
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.paths.push_back({arg, run::PathKind::either});
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg.compare(0, 2, "--") == 0) {
            // --name, --name=value or --name value.
            const std::string::size_type equals = arg.find('=');
            std::string error;
            const std::string name = longOption(arg.substr(0, equals), arg, error);
            if (!error.empty()) {
                parser.fail(std::move(error));
                return parsed;
            }
            if (takesValue(options, name)) {
                if (equals == std::string::npos && i + 1 >= args.size()) {
                    parser.fail(text::cli::missingValue(name));
                    return parsed;
                }
                if (!parser.takeValue(name, equals != std::string::npos ? arg.substr(equals + 1) : args[++i]))
                    return parsed;
            } else if (!parser.takeFlag(equals == std::string::npos ? name : arg, arg)) {
                return parsed;
            }
            continue;
        }
        // Short options as getopt takes them: flags may share one argument
        // (-qv), and an option that takes a value takes the rest of the
        // argument (-j2, -fFILE) or, when nothing is left, the next one.
        for (std::size_t k = 1; k < arg.size(); ++k) {
            const std::string name{'-', arg[k]};
            if (!takesValue(options, name)) {
                // An unknown letter is shown alone after others (-qx), where
                // it is a whole character.
                const bool alone = k > 1 && static_cast<unsigned char>(arg[k]) < 0x80;
                if (!parser.takeFlag(name, alone ? name : arg))
                    return parsed;
                continue;
            }
            if (k + 1 < arg.size()) {
                if (!parser.takeValue(name, arg.substr(k + 1)))
                    return parsed;
            } else if (i + 1 < args.size()) {
                if (!parser.takeValue(name, args[++i]))
                    return parsed;
            } else {
                parser.fail(text::cli::missingValue(name));
                return parsed;
            }
            break;
        }
    }
    parser.checkFilter();
    if (options.removeBackups && options.restore)
        parser.fail(text::cli::conflictingOptions("--remove-backups", "--restore"));
    else if (!options.makeBackup && (!options.backupDir.empty() || options.removeBackups || options.restore))
        parser.fail(text::cli::conflictingOptions(
            "--no-backup",
            options.removeBackups ? "--remove-backups" : (options.restore ? "--restore" : "--backup-dir")));
    if (parsed.error.empty()) {
        if (std::string mistake = typesMistake(options.types); !mistake.empty())
            parser.fail(std::move(mistake));
    }
    return parsed;
}

} // namespace sorvane::cli

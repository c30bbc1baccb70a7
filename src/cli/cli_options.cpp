#include "cli/cli_options.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "cli/exclude_file.h"
#include "cli/option_table.h"
#include "cli/types_typos.h"
#include "fileops/read_ahead.h"
#include "text/encoding.h"
#include "text/texts.h"

namespace sorvane::cli {

namespace {

// A whole number of threads from 1 to fileops::kMostJobs; 0 when the text is none.
unsigned parseJobs(const std::string& text)
{
    if (text.empty() || text.size() > std::to_string(fileops::kMostJobs).size() ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned value = static_cast<unsigned>(std::stoul(text));
    return value <= fileops::kMostJobs ? value : 0;
}

std::optional<OutputFormat> formatOf(const std::string& name)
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
    for (const OptionSpec& spec : optionTable()) {
        if (name == spec.name)
            return name;
        if (std::string_view(spec.name).compare(0, name.size(), name) == 0)
            begun.push_back(spec.name);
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
    for (const OptionSpec& spec : optionTable()) {
        const std::size_t distance = editDistance(name, spec.name);
        if (distance < best && 2 * distance < std::char_traits<char>::length(spec.name) - 2) {
            best = distance;
            nearest = spec.name;
        }
    }
    if (nearest)
        error = text::cli::unknownOptionMeant(shown, nearest);
    return name;
}

bool takesValue(const std::string& name)
{
    const OptionSpec* spec = findOption(name);
    return spec && spec->takes != Takes::nothing;
}

// Reads the arguments into the options, one option at a time.
class Parser {
public:
    explicit Parser(ParsedOptions& parsed) : parsed_(parsed), options_(parsed.options) {}

    // An option and its value: false (with the error set) when it is wrong.
    bool takeValue(const std::string& name, std::string value)
    {
        given_.push_back(name);
        const OptionSpec& spec = *findOption(name);
        if (spec.value) {
            if (name == "--backup-dir" && value.empty())
                return fail(text::cli::emptyValue(name));
            options_.*spec.value = std::move(value);
        } else if (spec.values) {
            if (name == "--exclude" && isNegated(value))
                return fail(text::cli::negatedExclude(name, text::shownPath(value)));
            (options_.*spec.values).push_back(std::move(value));
        } else if (name == "-j" || name == "--jobs") {
            options_.jobs = parseJobs(value);
            if (options_.jobs == 0)
                return fail(text::cli::badJobs(value, fileops::kMostJobs));
        } else if (name == "--backup-ext") {
            if (value.find('/') != std::string::npos)
                return fail(text::cli::badBackupExt(value));
            options_.backupExt = backupExtensionOption(std::move(value));
        } else if (name == "--path") {
            options_.filterPath = std::move(value);
        } else {
            const bool file = name == "-f" || name == "--file";
            options_.paths.push_back({std::move(value), file ? run::PathKind::file : run::PathKind::tree});
        }
        return true;
    }

    // An option without a value; `shown` is how the user wrote it.
    bool takeFlag(const std::string& name, const std::string& shown)
    {
        given_.push_back(name);
        const OptionSpec* spec = findOption(name);
        if (!spec)
            return fail(text::cli::unknownOption(shown));
        if (spec->flag) {
            options_.*spec->flag = true;
        } else if (name == "--no-backup") {
            options_.makeBackup = false;
        } else if (const auto format = formatOf(name)) {
            if (formatOption_ && options_.output != *format)
                return fail(text::cli::conflictingOptions(*formatOption_, name));
            formatOption_ = name;
            options_.output = *format;
        }
        return true;
    }

    // Whether this build has the option `name`: one it leaves out is refused
    // before any value of it is looked at (an unknown name is told later).
    bool available(const std::string& name)
    {
        const OptionSpec* spec = findOption(name);
        return !spec || isBuilt(*spec) || fail(text::cli::notBuilt(spec->name));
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
            if (findOption(name)->runOnly)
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
    std::vector<std::string> names;
    for (const OptionSpec& spec : optionTable())
        names.emplace_back(spec.name);
    return names;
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
            if (!parser.available(name))
                return parsed;
            if (takesValue(name)) {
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
            if (!parser.available(name))
                return parsed;
            if (!takesValue(name)) {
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

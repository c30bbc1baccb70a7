#include "cli/cli_options.h"

#include <optional>

#include "fileops/read_ahead.h"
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

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    Options& options = parsed.options;
    bool optionsEnded = false;
    std::optional<std::string> formatOption; // the -0 or --json given first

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
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (arg.compare(0, 2, "--") == 0) {
            std::string::size_type equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                inlineValue = arg.substr(equals + 1);
            }
        }
        if (name == "-j" || name == "--jobs") {
            if (!inlineValue && i + 1 >= args.size()) {
                parsed.error = text::cli::missingValue(name);
                return parsed;
            }
            const std::string value = inlineValue ? *inlineValue : args[++i];
            options.jobs = parseJobs(value);
            if (options.jobs == 0) {
                parsed.error = text::cli::badJobs(value, fileops::kMostJobs);
                return parsed;
            }
            continue;
        }
        std::string* slot = valueSlot(options, name);
        std::vector<std::string>* list = listSlot(options, name);
        const std::optional<run::PathKind> pathKind = pathSlot(name);
        if (slot || list || pathKind) {
            std::string value;
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                parsed.error = text::cli::missingValue(name);
                return parsed;
            }
            if (slot)
                *slot = std::move(value);
            else if (list)
                list->push_back(std::move(value));
            else
                options.paths.push_back({std::move(value), *pathKind});
        } else if (bool* flag = flagSlot(options, name); flag && !inlineValue) {
            *flag = true;
        } else if (name == "--no-backup" && !inlineValue) {
            options.makeBackup = false;
        } else if (const auto format = formatSlot(name); format && !inlineValue) {
            if (formatOption && options.output != *format) {
                parsed.error = text::cli::conflictingOptions(*formatOption, name);
                return parsed;
            }
            formatOption = name;
            options.output = *format;
        } else {
            parsed.error = text::cli::unknownOption(arg);
            return parsed;
        }
    }
    return parsed;
}

} // namespace sorvane::cli

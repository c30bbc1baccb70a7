#include "cli/cli_options.h"

#include <optional>

#include "fsys/fsys.h"
#include "run/texts.h"

namespace sorvane::cli {

namespace {

// Options that take a value; the pointer says where it goes.
std::string* valueSlot(Options& options, const std::string& name)
{
    if (name == "-f" || name == "--file")
        return &options.fileName;
    if (name == "-d" || name == "--dir")
        return &options.dirName;
    if (name == "--backup-ext")
        return &options.backupExt;
    if (name == "--types")
        return &options.types;
    return nullptr;
}

bool* flagSlot(Options& options, const std::string& name)
{
    if (name == "--report")
        return &options.makeReport;
    if (name == "--check")
        return &options.check;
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

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    Options& options = parsed.options;
    std::optional<std::string> path;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (path) {
                parsed.error = text::cli::extraArgument(arg);
                return parsed;
            }
            path = arg;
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
        if (std::string* slot = valueSlot(options, name)) {
            if (inlineValue) {
                *slot = *inlineValue;
            } else if (i + 1 < args.size()) {
                *slot = args[++i];
            } else {
                parsed.error = text::cli::missingValue(name);
                return parsed;
            }
        } else if (bool* flag = flagSlot(options, name); flag && !inlineValue) {
            *flag = true;
        } else if (name == "--no-backup" && !inlineValue) {
            options.makeBackup = false;
        } else {
            parsed.error = text::cli::unknownOption(arg);
            return parsed;
        }
    }

    if (path) {
        std::string& slot = fsys::isDir(*path) ? options.dirName : options.fileName;
        if (!slot.empty()) {
            parsed.error = text::cli::extraArgument(*path);
            return parsed;
        }
        slot = *path;
    }
    return parsed;
}

} // namespace sorvane::cli

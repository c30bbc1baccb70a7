/*
 * Takes a command line from its arguments to the exit status. The arguments are parsed and
 * checked, copied into a run::RunSetup and handed to run::processPaths() with a ConsoleWindow and
 * a RunSummary, whose counts then decide the status. Usage errors found before the window exists
 * go to `err` as plain text, even with --json. Once the run has begun, finish() gives the last
 * words; it must get the same status as is returned, since the JSON summary states it.
 */
#include "cli/cli_main.h"

#include "base/version.h"
#include "cli/cli_options.h"
#include "cli/console_window.h"
#include "cli/exclude_file.h"
#include "cli/filter.h"
#include "cli/json_lines.h"
#include "cli/option_table.h"
#include "fsys/file_services.h"
#include "run/error_display.h"
#include "run/engine.h"
#include "run/run_error.h"
#include "text/encoding.h"
#include "text/texts.h"
#include "text/translation.h"

namespace sorvane::cli {

namespace {

// For a run in which nothing failed: the caller deals with failures first. Backups come before the
// check because --check can be given with --remove-backups or --restore, where notBackups decides
// and not the marks.
int exitStatusOf(const Options& options, const run::RunSummary& summary)
{
    if (options.removeBackups || options.restore)
        return summary.notBackups == 0 ? kDone : kMarksFound;
    if (options.check)
        return summary.marked == 0 && summary.tooLarge == 0 && (!options.toUtf8 || summary.otherMarks == 0)
                   ? kDone
                   : kMarksFound;
    return options.exitChanged && summary.changed > 0 ? kMarksFound : kDone;
}

// The last words of a run: the check's summary line, or the JSON summary.
void finish(ConsoleWindow& window, const Options& options, const run::RunSummary& summary, int exitStatus,
            const std::string& error)
{
    if (options.output == OutputFormat::json) {
        json::Summary s;
        s.check = options.check;
        s.backups = options.removeBackups || options.restore;
        s.restore = options.restore;
        s.backupsFound = summary.backups;
        s.notBackups = summary.notBackups;
        s.outdated = summary.outdated;
        s.files = summary.files;
        s.directories = summary.dirs;
        s.changed = summary.changed;
        s.marked = summary.marked;
        s.otherMarks = summary.otherMarks;
        s.converted = summary.converted;
        s.notText = summary.notText;
        s.unreadable = summary.unreadable;
        s.unreadableDirectories = summary.unreadableDirs;
        s.tooLarge = summary.tooLarge;
        s.readOnly = summary.readOnly;
        s.withoutNewBackup = summary.withoutBackup;
        s.failed = window.filesFailed();
        if (options.editorConfig)
            s.kept = summary.kept;
        s.exitStatus = exitStatus;
        s.error = error;
        window.printRecord(std::string(), json::summaryObject(s));
    } else if (!error.empty()) {
        // The caller has printed the message already, so the text form adds nothing, while the
        // JSON form above still gets its summary. A strip run without an error has no closing line
        // either.
        return;
    } else if (options.removeBackups || options.restore) {
        window.printLine(text::cli::backupsSummary(options.restore, options.check, summary.backups,
                                                   summary.notBackups, text::shownPath(options.backupDir)));
    } else if (options.check) {
        window.printLine(text::cli::checkSummary(summary.files, summary.marked, summary.unreadable,
                                                 summary.unreadableDirs, summary.tooLarge, summary.readOnly,
                                                 options.toUtf8 ? summary.otherMarks : 0));
    }
}

} // namespace

int runCommandLine(const std::string& program, const std::vector<std::string>& args, std::FILE* out,
                   std::FILE* err, bool progressOnTerminal)
{
    ParsedOptions parsed = parseOptions(args);
    std::string usageError = parsed.error;
    // Made before the parse error is looked at, because two of the checks below need it. Each
    // check runs only while there is no error, so the first one found is the one shown.
    const std::unique_ptr<fsys::FileServices> services =
        fsys::makeFileServices(parsed.options.noFollow ? fsys::FollowLinks::no : fsys::FollowLinks::yes);
    run::RunSetup setup;
    if (usageError.empty() && parsed.options.restore && !services->restores())
        usageError = text::cli::notSupported("--restore");
    if (usageError.empty())
        usageError = readExcludeFiles(*services, parsed.options.excludeFiles, setup.filter.excludes);
    // Comes before --help and --version, so a mistake in the options wins over both.
    if (!usageError.empty()) {
        std::fprintf(err, "%s: %s\n%s\n", program.c_str(), usageError.c_str(),
                     text::cli::seeHelp(program).c_str());
        return kUsageError;
    }
    const Options& options = parsed.options;
    if (options.help) {
        // A fresh Options shows the built-in extension and types, not those given beside --help.
        const Options defaults;
        std::fputs(usage(program, defaults.backupExt, defaults.types).c_str(), out);
        return kDone;
    }
    if (options.version) {
        std::fprintf(out, "sorvane-cli %s\n", base::kVersion);
        return kDone;
    }

    setup.filter.hidden = options.hidden;
    // readExcludeFiles() was given the same list above, so these are inserted rather than
    // assigned; the command line's patterns end up ahead of the files' ones.
    setup.filter.excludes.insert(setup.filter.excludes.begin(), options.excludes.begin(),
                                 options.excludes.end());
    // Must precede the test for paths: parseOptions() refuses paths with --filter, so a filter run
    // would fail it.
    if (options.filter)
        return runFilter(program, options, setup.filter, err);

    ConsoleWindow window(options, out, err, progressOnTerminal);
    if (options.paths.empty()) {
        window.printError(std::string(text::tr(text::kValidationMessage)) + "\n" +
                          text::cli::seeHelp(program));
        return kUsageError;
    }
    setup.paths = options.paths;
    if (options.removeBackups)
        setup.mode = options.check ? run::RunMode::listBackups : run::RunMode::removeBackups;
    else if (options.restore)
        setup.mode = options.check ? run::RunMode::listRestore : run::RunMode::restore;
    else
        setup.mode = options.check ? run::RunMode::check : run::RunMode::strip;
    setup.makeBackup = options.makeBackup;
    setup.backupExt = options.backupExt;
    setup.types = options.types;
    setup.makeReport = options.makeReport;
    setup.keepModTime = options.keepMtime;
    setup.backupDir = options.backupDir;
    // parseOptions() refuses a count of 0, so 0 here means that none was given.
    setup.jobs = options.jobs != 0 ? options.jobs : fileops::defaultJobs();
    setup.keepGoing = options.keepGoing;
    setup.editorConfig = options.editorConfig;
    setup.toUtf8 = options.toUtf8;
    // Declared outside the `try` so that the counts reached before a RunError still go to
    // finish(). Exceptions of other types pass to the caller.
    run::RunSummary summary;
    try {
        run::processPaths(*services, setup, window, summary);
    } catch (const run::RunError& error) {
        // A named path that is not there is a mistake in the command, found
        // before anything was changed.
        const int exitStatus = dynamic_cast<const run::NamedPathError*>(&error) ? kUsageError : kRunFailed;
        const std::string message = run::errorBoxText(error);
        window.printError(message);
        finish(window, options, summary, exitStatus, message);
        return exitStatus;
    }
    // processPaths() can return normally although files failed; the window holds their count, not
    // the summary. This outranks the statuses worked out below.
    if (window.filesFailed() != 0) {
        const std::string message = text::cli::failedCount(window.filesFailed());
        window.printError(message);
        finish(window, options, summary, kRunFailed, message);
        return kRunFailed;
    }
    // A file that could not be read was neither checked nor changed, nor was
    // what lies below a folder that could not be read, nor (but by a check)
    // a marked file too large to change: the run did not do all it was asked.
    // Nor was a file left as it was because its bytes are not text in the
    // form its mark names (--to-utf8).
    const bool notDone = summary.unreadable != 0 || summary.unreadableDirs != 0 ||
                         (!options.check && summary.tooLarge != 0) || summary.notText != 0;
    // A failure wins over marks found: a check with 3 marked files and 1 unreadable returns 3, not
    // 1. If its only trouble is one file too large, notDone stays false and exitStatusOf() gives
    // 1.
    const int exitStatus = notDone ? kRunFailed : exitStatusOf(options, summary);
    finish(window, options, summary, exitStatus, std::string());
    return exitStatus;
}

} // namespace sorvane::cli

#include "cli/cli_main.h"

#include "cli/cli_options.h"
#include "cli/console_window.h"
#include "run/check_run.h"
#include "run/error_display.h"
#include "run/processing_run.h"
#include "run/texts.h"

namespace sorvane::cli {

namespace {

int runCheck(ConsoleWindow& window)
{
    run::CheckSummary summary =
        run::checkForMarks(window, [&window](const std::string& path) { window.printLine(path); });
    window.printLine(text::cli::checkSummary(summary.filesLooked, summary.filesMarked));
    return summary.filesMarked == 0 ? kDone : kMarksFound;
}

} // namespace

int runCommandLine(const std::string& program, const std::vector<std::string>& args, std::FILE* out,
                   std::FILE* err, bool progressOnTerminal)
{
    ParsedOptions parsed = parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(err, "%s: %s\n%s\n", program.c_str(), parsed.error.c_str(),
                     text::cli::seeHelp(program).c_str());
        return kUsageError;
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::fputs(text::cli::usage(program).c_str(), out);
        return kDone;
    }
    if (options.version) {
        std::fprintf(out, "sorvane-cli %s\n", text::cli::kVersion);
        return kDone;
    }

    ConsoleWindow window(options, out, err, progressOnTerminal);
    if (options.fileName.empty() && options.dirName.empty()) {
        window.showMessageBox(text::kValidationMessage, text::kValidationCaption);
        return kUsageError;
    }
    try {
        if (options.check)
            return runCheck(window);
        run::searchBtnClick(window);
        return kDone;
    } catch (const run::RunError& error) {
        window.printError(text::errorDisplayText(error.what()));
        return kRunFailed;
    }
}

} // namespace sorvane::cli

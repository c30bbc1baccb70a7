/*
 * Turns the window's controls into a RunSetup and carries out the run on it. The controls are read
 * before the work starts, so edits made during the run do not reach it. The window then serves as
 * the run's observer, and errors go on to the caller once the status text is replaced.
 */
#include "window/processing_run.h"

#include "run/named_paths.h"
#include "base/scope_exit.h"
#include "text/texts.h"
#include "text/translation.h"

namespace sorvane::window {

run::RunSetup setupOf(RunWindow& window)
{
    run::RunSetup setup;
    const std::string file = window.fileNameText();
    const std::string dir = window.dirNameText();
    // An empty box adds no path, so two empty boxes leave the list empty, which searchBtnClick
    // tests.
    if (!file.empty())
        setup.paths.push_back(run::NamedPath{file, run::PathKind::file});
    if (!dir.empty())
        setup.paths.push_back(run::NamedPath{dir, run::PathKind::tree});
    setup.makeBackup = window.backupChecked();
    setup.backupExt = window.backupExtText();
    setup.types = window.typesText();
    setup.makeReport = window.reportChecked();
    setup.jobs = window.jobs();
    setup.keepGoing = window.keepGoing();
    return setup;
}

void searchBtnClick(RunWindow& window)
{
    window.setStatus(std::string());
    const run::RunSetup setup = setupOf(window);
    if (setup.paths.empty()) {
        window.showMessageBox(text::tr(text::kValidationMessage), text::tr(text::kValidationCaption));
        return;
    }
    try {
        // Comes before setBusy, so a missing path throws while the button is still enabled.
        run::requireNamedPaths(window.fileServices(), setup.paths);
        window.setBusy(true);
        // Local to the try block, so unwinding enables the button before the catch block sets its
        // text.
        const base::ScopeExit ready([&window] { window.setBusy(false); });
        run::RunSummary summary;
        run::processPaths(window.fileServices(), setup, window, summary);
    } catch (...) {
        // The last text (a path found, the found text) would read as the
        // outcome under the error's box and after it.
        window.setStatus(text::tr(text::kRunStopped));
        throw;
    }
}

} // namespace sorvane::window

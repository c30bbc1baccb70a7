#include "window/processing_run.h"

#include "run/named_paths.h"
#include "base/scope_exit.h"
#include "text/texts.h"
#include "text/translation.h"

namespace sorvane::window {

void setBusy(RunWindow& window, bool busy)
{
    window.setSearchEnabled(!busy);
}

run::RunSetup setupOf(RunWindow& window)
{
    run::RunSetup setup;
    const std::string file = window.fileNameText();
    const std::string dir = window.dirNameText();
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
    const run::RunSetup setup = setupOf(window);
    if (setup.paths.empty()) {
        window.showMessageBox(text::tr(text::kValidationMessage), text::tr(text::kValidationCaption));
        return;
    }
    run::requireNamedPaths(window.fileServices(), setup.paths);
    window.setStatus(std::string());
    setBusy(window, true);
    const base::ScopeExit ready([&window] { setBusy(window, false); });
    run::RunSummary summary;
    run::processPaths(window.fileServices(), setup, window, summary);
}

} // namespace sorvane::window

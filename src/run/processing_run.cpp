#include "run/processing_run.h"

#include <cstdint>

#include "fileops/remove_bom.h"
#include "fileops/walk.h"
#include "fsys/fsys.h"
#include "run/report_log.h"
#include "run/scope_exit.h"
#include "run/texts.h"
#include "run/translation.h"
#include "run/tree_lists.h"

namespace sorvane::run {

namespace {

void singleFileStep(RunWindow& window, std::uint32_t& changed)
{
    if (!fsys::isFile(window.fileNameText()))
        return;
    try {
        const auto yield = [&window] { window.yieldToWindow(); };
        if (fileops::removeBom(window.fileNameText(), window.backupChecked(), window.backupExtText(), yield))
            window.setStatus(text::fileChangedText(window.fileNameText()));
        ++changed;
    } catch (...) {
        throw RunError(text::tr(text::kFileErrorPrefix) + window.fileNameText());
    }
}

void processTree(RunWindow& window, ReportLog& report, std::uint32_t& changed)
{
    if (window.reportChecked())
        report.openIn(window.dirNameText());

    const TreeLists lists = collectTree(window, window.dirNameText());
    const fileops::PathList& files = lists.files;
    const std::uint64_t found = std::uint64_t{files.size()} + changed;
    window.setStatus(text::foundText(found, lists.dirs.size()));
    report.line(text::foundText(found, lists.dirs.size(), text::In::sourceLanguage));
    report.line(text::kReportSeparator);

    const auto yield = [&window] { window.yieldToWindow(); };
    window.progress(0, files.size());
    const fsys::DirectoryShortcut shortcut; // the list comes directory by directory
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (fileops::removeBom(files[i], window.backupChecked(), window.backupExtText(), yield)) {
            ++changed;
            report.line(text::kChangedLinePrefix, files[i]);
            window.fileChanged(files[i]);
        }
        window.progress(i + 1, files.size());
    }

    window.setStatus(text::finalText(changed));
    report.line(text::kReportSeparator);
    report.line(text::finalText(changed, text::In::sourceLanguage));
}

void directoryStep(RunWindow& window, std::uint32_t& changed)
{
    if (!fsys::isDir(window.dirNameText()))
        return;
    try {
        ReportLog report(window);
        processTree(window, report, changed);
        report.close();
    } catch (...) {
        throw RunError(text::tr(text::kDirErrorPrefix) + window.dirNameText());
    }
}

} // namespace

void setBusy(RunWindow& window, bool busy)
{
    window.setSearchEnabled(!busy);
}

void searchBtnClick(RunWindow& window)
{
    if (window.fileNameText().empty() && window.dirNameText().empty()) {
        window.showMessageBox(text::tr(text::kValidationMessage), text::tr(text::kValidationCaption));
        return;
    }
    window.setStatus(std::string());
    std::uint32_t changed = 0;
    setBusy(window, true);
    const ScopeExit ready([&window] { setBusy(window, false); });
    singleFileStep(window, changed);
    directoryStep(window, changed);
}

} // namespace sorvane::run

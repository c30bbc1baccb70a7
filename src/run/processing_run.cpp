#include "run/processing_run.h"

#include <cstdint>

#include "fileops/heads_ahead.h"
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
        const fsys::FileRef file = window.fileServices().openNamedFile(window.fileNameText());
        if (fileops::removeBom(window.fileServices(), file, window.backupChecked(), window.backupExtText(),
                               yield))
            window.setStatus(text::fileChangedText(window.fileNameText()));
        ++changed;
    } catch (...) {
        throw RunError(text::tr(text::kFileErrorPrefix) + window.fileNameText());
    }
}

void processTree(RunWindow& window, const fsys::FolderPtr& root, ReportLog& report, std::uint32_t& changed)
{
    if (window.reportChecked())
        report.openIn(*root);

    const TreeLists lists = collectTree(window, root);
    const fileops::FileList& files = lists.files;
    const std::uint64_t found = std::uint64_t{files.size()} + changed;
    window.setStatus(text::foundText(found, lists.dirs.size()));
    report.line(text::foundText(found, lists.dirs.size(), text::In::sourceLanguage));
    report.line(text::kReportSeparator);

    const auto yield = [&window] { window.yieldToWindow(); };
    window.progress(0, files.size());
    // Workers read the heads ahead; every step that shows or changes
    // anything is taken here, in list order, and the first error ends the
    // run before any later file is touched.
    fileops::HeadsAhead heads(window.fileServices(), files, window.jobs());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fileops::HeadRead& read = heads.take(i);
        const fsys::FileRef& file = read.file;
        if (fileops::removeBomAfterHead(window.fileServices(), file, read.head, window.backupChecked(),
                                        window.backupExtText(), yield)) {
            ++changed;
            report.line(text::kChangedLinePrefix, file.path);
            window.fileChanged(file.path);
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
        // A named folder that cannot be opened is the directory error.
        const fsys::FolderPtr root = window.fileServices().openNamedFolder(window.dirNameText());
        if (!root)
            throw RunError(window.dirNameText());
        ReportLog report(window);
        processTree(window, root, report, changed);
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

#include "run/processing_run.h"

#include <cstdint>

#include "fileops/heads_ahead.h"
#include "fileops/remove_bom.h"
#include "fileops/walk.h"
#include "fsys/fsys.h"
#include "fsys/text_sink.h"
#include "run/encoding.h"
#include "run/texts.h"
#include "run/tree_lists.h"

namespace sorvane::run {

namespace {

// The report log of one directory step. A line is written only while the
// report box is ticked and the log is open, so ticking or clearing the box
// during a run never makes the run fail.
class ReportLog {
public:
    explicit ReportLog(RunWindow& window) : window_(window) {}

    void openIn(const fsys::Folder& dir) { sink_.open(window_.fileServices(), dir, text::kReportFileName); }

    void line(const std::string& utf8Text, const std::string& rawTail = std::string())
    {
        if (sink_.isOpen() && window_.reportChecked())
            sink_.writeLine(text::toCp1251(utf8Text) + rawTail);
    }

    // Closes the log; on the error path a second failure is not reported, as
    // the step already ends with its error.
    void close() { sink_.close(); }
    void closeAfterError() noexcept
    {
        try {
            sink_.close();
        } catch (...) {
        }
    }

private:
    RunWindow& window_;
    fsys::TextSink sink_;
};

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
        setBusy(window, false);
        throw RunError(text::kFileErrorPrefix + window.fileNameText());
    }
}

void processTree(RunWindow& window, const fsys::FolderPtr& root, ReportLog& report, std::uint32_t& changed)
{
    if (window.reportChecked())
        report.openIn(*root);

    const TreeLists lists = collectTree(window, root);
    const fileops::FileList& files = lists.files;
    const std::string found = text::foundText(std::uint64_t{files.size()} + changed, lists.dirs.size());
    window.setStatus(found);
    report.line(found);
    report.line(text::kReportSeparator);

    const auto yield = [&window] { window.yieldToWindow(); };
    window.progress(0, files.size());
    // Workers read the heads ahead; every step that shows or changes
    // anything is taken here, in list order, and the first error ends the
    // run before any later file is touched.
    fileops::HeadsAhead heads(window.fileServices(), files, window.jobs());
    fsys::FileRef file;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fsys::Head head = heads.take(i, file);
        if (fileops::removeBomAfterHead(window.fileServices(), file, head, window.backupChecked(),
                                        window.backupExtText(), yield)) {
            ++changed;
            report.line(text::kChangedLinePrefix, file.path);
            window.fileChanged(file.path);
        }
        window.progress(i + 1, files.size());
    }

    const std::string final = text::finalText(changed);
    window.setStatus(final);
    report.line(text::kReportSeparator);
    report.line(final);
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
        try {
            processTree(window, root, report, changed);
        } catch (...) {
            report.closeAfterError();
            throw;
        }
        report.close();
    } catch (...) {
        setBusy(window, false);
        throw RunError(text::kDirErrorPrefix + window.dirNameText());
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
        window.showMessageBox(text::kValidationMessage, text::kValidationCaption);
        return;
    }
    window.setStatus(std::string());
    std::uint32_t changed = 0;
    setBusy(window, true);
    singleFileStep(window, changed);
    directoryStep(window, changed);
    setBusy(window, false);
}

} // namespace sorvane::run

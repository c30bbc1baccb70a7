/*
 * Takes the byte order mark off the window's named file and then off the files of its named tree,
 * either of which may be missing. One Counts passes through both steps, so the tree's found and
 * final texts also cover the named file. In the tree, workers only read the heads, while changes,
 * report lines and progress go file by file in list order. An input/output error is either
 * reported and passed over or ends the run as a RunError carrying the path the user named.
 */
#include "run/processing_run.h"

#include <cstdint>

#include "fileops/heads_ahead.h"
#include "fileops/remove_bom.h"
#include "fileops/walk.h"
#include "fsys/fsys.h"
#include "fsys/io_error.h"
#include "run/encoding.h"
#include "run/mark_removal.h"
#include "run/named_paths.h"
#include "run/report_log.h"
#include "run/scope_exit.h"
#include "run/texts.h"
#include "run/translation.h"
#include "run/tree_lists.h"

namespace sorvane::run {

namespace {

// What a run has counted so far.
struct Counts {
    // Adds one to the found total of the tree: a named file beside a tree of 4 files gives 5, even
    // when that file is one of the 4.
    bool singleFound = false;        // the named file was processed
    std::uint32_t changed = 0;       // files that lost their mark
    std::uint32_t withoutBackup = 0; // of those, files without a new backup copy
    std::uint32_t unreadable = 0;    // files that could not be read
    // The files of the tree taken for a change. The named file stays out of
    // it: it is a step of its own, and the tree takes it again.
    TakenFiles taken;
};

void singleFileStep(RunWindow& window, Counts& counts)
{
    if (!fsys::isFile(window.fileNameText()))
        return;
    // Set before the file is opened, so a file that fails and is passed over still counts as
    // found.
    counts.singleFound = true;
    try {
        const fsys::FileRef file = window.fileServices().openNamedFile(window.fileNameText());
        int readError = 0;
        const fsys::Head head = fileops::readMarkHead(window.fileServices(), file, &readError);
        TakenFiles ownStep;
        const MarkRemoval removal = removeMark(window, file, head, readError, fsys::ModTime::fresh, ownStep);
        if (!removal.unreadableWarning.empty()) {
            ++counts.unreadable;
            // The status line is the only place for this warning, as no report log is open during
            // this step.
            window.setStatus(
                text::unreadableText(text::shownPath(window.fileNameText()), fsys::systemMessage(readError)));
        }
        if (removal.changed) {
            ++counts.changed;
            counts.withoutBackup += removal.skippedWarning.empty() ? 0 : 1;
            window.setStatus(text::fileChangedText(text::shownPath(window.fileNameText()),
                                                   !removal.skippedWarning.empty()));
        }
    } catch (const fsys::IoError& failure) {
        // The report is null because the log belongs to the tree step. A RunError thrown here is
        // not caught by the clause below, since handlers of one try do not cover each other.
        if (!reportedAndGoingOn(window, nullptr, window.fileNameText(), failure))
            throw RunError(text::kFileErrorPrefix, window.fileNameText(), failure.path(),
                           fsys::systemMessage(failure.code()));
    } catch (...) {
        throw runErrorFromCurrent(text::kFileErrorPrefix, window.fileNameText());
    }
}

// Takes one tree file from its head as read ahead. A failure that is reported and passed over
// leaves the counts as they were; any other goes up to directoryStep, which turns it into the
// directory error and ends the log with it.
void processFile(RunWindow& window, ReportLog& report, const fileops::HeadRead& read, Counts& counts)
{
    const fsys::FileRef& file = read.file;
    const std::string& path = file.path;
    MarkRemoval removal;
    try {
        removal = removeMark(window, file, read.head, read.readError, fsys::ModTime::fresh, counts.taken);
    } catch (const fsys::IoError& failure) {
        if (reportedAndGoingOn(window, &report, path, failure))
            return;
        throw;
    }
    if (!removal.unreadableWarning.empty()) {
        ++counts.unreadable;
        report.line(removal.unreadableWarning);
    }
    if (!removal.changed)
        return;
    ++counts.changed;
    report.line(text::kChangedLinePrefix + text::loggedPath(path));
    if (removal.otherNames != 0)
        report.line(
            text::otherNamesText(text::loggedPath(path), removal.otherNames, text::In::sourceLanguage));
    if (!removal.skippedWarning.empty()) {
        ++counts.withoutBackup;
        report.line(removal.skippedWarning);
    }
    window.fileChanged(path);
}

void processTree(RunWindow& window, const fsys::FolderPtr& root, ReportLog& report, Counts& counts)
{
    // Opened before the walk, so that an error of the walk still reaches the log as its last line.
    if (window.reportChecked())
        report.openIn(*root);

    const TreeLists lists = collectTree(window, root);
    const fileops::FileList& files = lists.files;
    const std::uint64_t found = std::uint64_t{files.size()} + (counts.singleFound ? 1 : 0);
    window.setStatus(text::foundText(found, lists.dirs.size()));
    report.line(text::foundText(found, lists.dirs.size(), text::In::sourceLanguage));
    report.line(text::kReportSeparator);

    // The named file is not part of this total: with 5 files found, one of them the named file,
    // progress runs from 0 to 4 of 4.
    window.progress(0, files.size());
    // Workers read the heads ahead; every step that shows or changes
    // anything is taken here, in list order, and an error that ends the run
    // does so before any later file is touched.
    fileops::HeadsAhead heads(window.fileServices(), files, window.jobs());
    for (std::size_t i = 0; i < files.size(); ++i) {
        processFile(window, report, heads.take(i), counts);
        window.progress(i + 1, files.size());
    }

    window.setStatus(text::finalText(counts.changed, counts.withoutBackup, counts.unreadable));
    report.line(text::kReportSeparator);
    report.line(
        text::finalText(counts.changed, counts.withoutBackup, counts.unreadable, text::In::sourceLanguage));
}

void directoryStep(RunWindow& window, Counts& counts)
{
    if (!fsys::isDir(window.dirNameText()))
        return;
    // A named folder that cannot be opened is the directory error.
    const fsys::FolderPtr root = window.fileServices().openNamedFolder(window.dirNameText());
    if (!root)
        throw RunError(text::kDirErrorPrefix, window.dirNameText());
    // Declared outside the try so that the handler can still write to it; close() stands inside,
    // so a failed close is the directory error too.
    ReportLog report(window);
    try {
        processTree(window, root, report, counts);
        report.close();
    } catch (...) {
        RunError error = runErrorFromCurrent(text::kDirErrorPrefix, window.dirNameText());
        report.closeAfterError(error);
        throw error;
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
    window.fileServices().startRun();
    // Comes before the status is emptied and the button disabled, so a throw here leaves both
    // untouched.
    requireNamedPaths(window);
    window.setStatus(std::string());
    Counts counts;
    setBusy(window, true);
    // Enables the button again on return and on a throw from either step below.
    const ScopeExit ready([&window] { setBusy(window, false); });
    // The file goes first because the tree's texts include its counts; a RunError from it skips
    // the tree.
    singleFileStep(window, counts);
    directoryStep(window, counts);
}

} // namespace sorvane::run

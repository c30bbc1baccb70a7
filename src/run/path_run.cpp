#include "run/path_run.h"

#include <set>
#include <unordered_set>
#include <utility>

#include "fileops/heads_ahead.h"
#include "fileops/other_marks.h"
#include "fileops/remove_bom.h"
#include "fsys/fsys.h"
#include "fsys/io_error.h"
#include "run/encoding.h"
#include "run/mark_removal.h"
#include "run/named_paths.h"
#include "run/processing_run.h"
#include "run/report_log.h"
#include "run/texts.h"
#include "run/translation.h"
#include "run/tree_lists.h"

namespace sorvane::run {

namespace {

// One named path as the run takes it: a file, or a tree with its lists.
struct Item {
    std::string path;
    bool tree = false;
    fsys::FileRef file;   // files only
    fsys::FolderPtr root; // trees only; null when the folder cannot be opened
    TreeLists lists;      // trees only; files already reached earlier are left out
};

class PathRun {
public:
    PathRun(RunWindow& window, const PathRunRequest& request, PathRunListener& listener,
            PathRunSummary& summary)
        : window_(window), request_(request), listener_(listener), summary_(summary)
    {
    }

    void run()
    {
        collect();
        const bool anyTree = treeCount_ > 0;
        const bool strip = request_.mode == PathRunMode::strip;
        if (strip && anyTree)
            window_.setStatus(text::foundText(summary_.files, summary_.dirs));
        window_.progress(0, static_cast<std::size_t>(summary_.files));
        for (const Item& item : items_) {
            if (item.tree)
                treeStep(item);
            else
                fileStep(item);
        }
        if (strip && (anyTree || items_.size() > 1))
            window_.setStatus(text::finalText(static_cast<std::uint32_t>(summary_.changed),
                                              static_cast<std::uint32_t>(withoutBackup_),
                                              static_cast<std::uint32_t>(summary_.unreadable)));
    }

private:
    // Every named path must be there, before anything is walked or changed.
    void requireAll() const
    {
        for (const NamedPath& p : request_.paths) {
            if (request_.filter.excludesPath(p.path))
                continue;
            if (p.kind == PathKind::tree)
                requireDir(p.path);
            else if (p.kind == PathKind::file || !fsys::isDir(p.path))
                requireFile(p.path);
        }
    }

    void collect()
    {
        requireAll();
        std::set<std::pair<bool, std::string>> named;
        std::unordered_set<std::string> seenDirs;
        for (const NamedPath& p : request_.paths) {
            if (request_.filter.excludesPath(p.path))
                continue;
            const bool tree = p.kind != PathKind::file && fsys::isDir(p.path);
            if ((p.kind == PathKind::tree && !tree) || !named.insert({tree, p.path}).second)
                continue;
            Item item;
            item.path = p.path;
            item.tree = tree;
            if (tree) {
                item.root = services().openNamedFolder(p.path);
                if (item.root) {
                    TreeLists lists = walk(item);
                    // Only several named paths can reach a file twice; one
                    // tree keeps no set of its paths.
                    if (request_.paths.size() > 1) {
                        lists.files.keepIf(
                            [&](std::size_t i) { return seenFiles_.insert(lists.files.path(i)).second; });
                    }
                    for (const fsys::FolderPtr& dir : lists.dirs)
                        summary_.dirs += seenDirs.insert(dir->path()).second ? 1 : 0;
                    item.lists = std::move(lists);
                    summary_.files += item.lists.files.size();
                }
                ++treeCount_;
            } else {
                if (!fsys::isFile(p.path) || !seenFiles_.insert(p.path).second)
                    continue;
                item.file = services().openNamedFile(p.path);
                ++summary_.files;
            }
            items_.push_back(std::move(item));
        }
    }

    const fsys::FileServices& services() const { return window_.fileServices(); }

    // The walk of a named tree; a walk the system cannot carry out (no file
    // descriptor left) is the directory error.
    TreeLists walk(const Item& item)
    {
        try {
            return collectTree(window_, item.root, request_.filter);
        } catch (const fsys::IoError&) {
            throw runErrorFromCurrent(text::kDirErrorPrefix, item.path);
        }
    }

    // Looks at one file, as read ahead (`ahead`) or now; answers whether it
    // lost its mark. With the window's keepGoing, a file that fails is
    // reported (also in `report`) and the answer is false.
    bool look(const fsys::FileRef& file, bool named, ReportLog* report,
              const fileops::HeadRead* ahead = nullptr)
    {
        const std::string& path = file.path;
        if (request_.mode == PathRunMode::check) {
            const fileops::FileMarks marks = ahead ? ahead->marks : fileops::marksOf(services(), file);
            if (marks.readError != 0) {
                ++summary_.unreadable;
                unreadableNoted(window_, path, marks.readError);
            } else if (marks.utf8) {
                ++summary_.marked;
                listener_.markFound(path);
            } else if (marks.other != fileops::OtherMark::none) {
                ++summary_.otherMarks;
                listener_.otherMarkFound(path, fileops::otherMarkName(marks.other));
            }
            return false;
        }
        const auto modTime = request_.keepModTime ? fsys::ModTime::kept : fsys::ModTime::fresh;
        int readError = ahead ? ahead->readError : 0;
        const fsys::Head head = ahead ? ahead->head : fileops::readMarkHead(services(), file, &readError);
        MarkRemoval removal;
        try {
            removal = removeMark(window_, file, head, readError, modTime, taken_);
        } catch (const fsys::IoError& failure) {
            if (reportedAndGoingOn(window_, report, path, failure))
                return false;
            throw;
        }
        if (!removal.unreadableWarning.empty()) {
            ++summary_.unreadable;
            ++treeUnreadable_;
            if (report)
                report->line(removal.unreadableWarning);
        }
        if (!removal.changed)
            return false;
        ++summary_.changed;
        listener_.markRemoved(path, named, removal.otherNames);
        if (report)
            report->line(text::kChangedLinePrefix + text::loggedPath(path));
        if (report && removal.otherNames != 0)
            report->line(
                text::otherNamesText(text::loggedPath(path), removal.otherNames, text::In::sourceLanguage));
        if (!removal.skippedWarning.empty()) {
            ++withoutBackup_;
            ++treeWithoutBackup_;
            if (report)
                report->line(removal.skippedWarning);
        }
        return true;
    }

    void advance() { window_.progress(++done_, static_cast<std::size_t>(summary_.files)); }

    void fileStep(const Item& item)
    {
        try {
            look(item.file, true, nullptr);
        } catch (...) {
            throw runErrorFromCurrent(text::kFileErrorPrefix, item.path);
        }
        advance();
    }

    void treeStep(const Item& item)
    {
        // A named folder that cannot be opened is the directory error.
        if (!item.root)
            throw RunError(text::kDirErrorPrefix, item.path);
        ReportLog report(window_);
        try {
            processTree(item, report);
            report.close();
        } catch (...) {
            RunError error = runErrorFromCurrent(text::kDirErrorPrefix, item.path);
            report.closeAfterError(error);
            throw error;
        }
    }

    void processTree(const Item& item, ReportLog& report)
    {
        const bool strip = request_.mode == PathRunMode::strip;
        if (strip && window_.reportChecked())
            report.openIn(*item.root);
        report.line(
            text::foundText(item.lists.files.size(), item.lists.dirs.size(), text::In::sourceLanguage));
        report.line(text::kReportSeparator);
        std::uint32_t changed = 0;
        treeWithoutBackup_ = 0;
        treeUnreadable_ = 0;
        // Workers read the heads ahead; every step that shows or changes
        // anything is taken here, in list order, and the first error ends
        // the run before any later file is touched.
        const fileops::FileList& files = item.lists.files;
        fileops::HeadsAhead heads(services(), files, window_.jobs(),
                                  strip ? fileops::HeadKind::mark : fileops::HeadKind::allMarks);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const fileops::HeadRead& read = heads.take(i);
            if (look(read.file, false, &report, &read))
                ++changed;
            advance();
        }
        report.line(text::kReportSeparator);
        report.line(text::finalText(changed, static_cast<std::uint32_t>(treeWithoutBackup_),
                                    static_cast<std::uint32_t>(treeUnreadable_), text::In::sourceLanguage));
    }

    RunWindow& window_;
    const PathRunRequest& request_;
    PathRunListener& listener_;
    std::vector<Item> items_;
    std::unordered_set<std::string> seenFiles_;
    std::size_t treeCount_ = 0;
    std::size_t done_ = 0;
    std::uint64_t withoutBackup_ = 0;     // files changed without a new backup copy
    std::uint64_t treeWithoutBackup_ = 0; // the same, in the tree being processed
    std::uint64_t treeUnreadable_ = 0;    // files of that tree that could not be read
    TakenFiles taken_;
    PathRunSummary& summary_;
};

} // namespace

void runPaths(RunWindow& window, const PathRunRequest& request, PathRunListener& listener,
              PathRunSummary& summary)
{
    window.fileServices().startRun();
    PathRun(window, request, listener, summary).run();
}

} // namespace sorvane::run

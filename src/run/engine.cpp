#include "run/engine.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "fileops/backup_place.h"
#include "fileops/heads_ahead.h"
#include "fileops/other_marks.h"
#include "fileops/remove_bom.h"
#include "fsys/charset_settings.h"
#include "fsys/io_error.h"
#include "text/encoding.h"
#include "run/error_display.h"
#include "run/file_places.h"
#include "run/mark_removal.h"
#include "run/named_paths.h"
#include "run/report_log.h"
#include "text/texts.h"
#include "text/translation.h"
#include "run/tree_lists.h"

namespace sorvane::run {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// What became of a file, kept so that every report log that lists it can say so.
struct Outcome {
    enum class Kind : std::uint8_t { none, changed, unreadable, failed, tooLarge, notText };
    Kind kind = Kind::none;
    std::string backupSuffix;      // changed without a new backup copy: the backup's path after the file's
    std::string backupAt;          // with a backup folder: the backup's whole path
    std::string reason;            // the system's reason: no backup copy, unreadable, failed
    std::string failedPath;        // failed: the path that failed, when it is not the file's own
    std::uint64_t otherNames = 0;  // changed: the file's other names, which keep the old content
    std::string convertedFrom;     // changed, notText: the form of a file's UTF-16 or UTF-32 mark
    std::uint64_t faultOffset = 0; // notText: the offset of the first bad unit
    int unwritten = 0;             // changed: the error of a step after its rename (notWrittenOut)
    std::string notWrittenOut;     // changed, going on: why its name may not outlast a power cut
};

// One walk of the run. Each folder of the run is in one walk only.
struct Walk {
    fileops::Tree tree;
    std::vector<bool> done; // by file index: a step has taken the file
    // By file index, for files with something to log, while more than one
    // named path lists files of this walk.
    std::unordered_map<std::size_t, Outcome> outcomes;
    bool keepOutcomes = false;
};

struct Item {
    std::string path; // as named
    bool tree = false;
    bool dropped = false;     // taken at an earlier place
    std::size_t walk = kNone; // the walk that lists the file or holds the tree
    // A named file, and its place in `walk` when a tree lists it too.
    fsys::FileRef file;
    std::optional<fsys::EntryId> entry;
    std::size_t index = 0;
    // A named tree: its root; the root's path in `walk` (its files are shown
    // with `path` in its place); its files there, all of the walk's when
    // `whole`; its folder count; its report log.
    fsys::FolderPtr root;
    std::string base;
    bool whole = true;
    std::vector<std::size_t> files;
    std::uint64_t dirs = 0;
    std::unique_ptr<ReportLog> log;
};

// Whether `path` lies below the folder path `base` of the same walk.
bool below(const std::string& path, const std::string& base)
{
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
           path[base.size()] == base::kSeparator;
}

class Engine {
public:
    Engine(const fsys::FileServices& services, const RunSetup& setup, RunObserver& observer,
           RunSummary& summary)
        : services_(services), setup_(setup), observer_(observer), summary_(summary),
          strip_(setup.mode == RunMode::strip)
    {
        backup_.make = setup.makeBackup;
        backup_.extension = setup.backupExt;
        backup_.modTime = setup.keepModTime ? fsys::ModTime::kept : fsys::ModTime::fresh;
    }

    void run()
    {
        requireAll();
        try {
            gather();
            openBackupDir();
            openLogs();
            walkTrees();
            placeNamedFiles();
            count();
            steps();
        } catch (const RunError& error) {
            for (Item& item : items_) {
                if (item.log)
                    item.log->closeAfterError(error);
            }
            throw;
        }
    }

private:
    // Every named path must be there, before anything is opened or changed.
    void requireAll() const
    {
        std::vector<NamedPath> paths;
        for (const NamedPath& p : setup_.paths) {
            if (!setup_.filter.excludesPath(p.path))
                paths.push_back(p);
        }
        requireNamedPaths(services_, paths);
    }

    // The named paths as items, each tree and each file once.
    void gather()
    {
        std::set<fsys::FileId> roots;
        std::set<fsys::EntryId> entries;
        std::set<std::string> unreachable; // named files whose entry cannot be told
        for (const NamedPath& p : setup_.paths) {
            if (setup_.filter.excludesPath(p.path))
                continue;
            Item item;
            item.path = p.path;
            // Looked at again: a name that can no longer be looked at is
            // told, never passed over.
            const fsys::NameKind named = services_.kindOf(p.path);
            requireNotRefused(
                named, p.kind == PathKind::file ? text::kFileErrorPrefix : text::kDirErrorPrefix, p.path);
            const fsys::NameKind::Kind kind = named.kind;
            item.tree = p.kind != PathKind::file && kind == fsys::NameKind::folder;
            if (item.tree) {
                // A named folder that cannot be opened is the directory
                // error, with the reason where the services tell one (a
                // pseudo file system among them).
                fsys::FolderOpened opened = services_.openNamedFolder(p.path);
                item.root = std::move(opened.folder);
                if (!item.root) {
                    if (opened.error == 0)
                        throw RunError(text::kDirErrorPrefix, p.path);
                    throw RunError(text::kDirErrorPrefix, p.path, p.path, fsys::systemMessage(opened.error));
                }
                if (!roots.insert(item.root->id()).second)
                    continue;
                item.log = std::make_unique<ReportLog>();
            } else {
                if (kind != fsys::NameKind::file)
                    continue;
                item.file = services_.openNamedFile(p.path);
                item.entry = services_.realEntry(item.file);
                if (item.entry ? !entries.insert(*item.entry).second : !unreachable.insert(p.path).second)
                    continue;
            }
            items_.push_back(std::move(item));
        }
    }

    // Why the backup folder cannot be used: what its rule refused, where it
    // did, else the system's reason.
    static std::string backupDirReason(const fsys::BackupDirOpened& opened)
    {
        if (opened.refusal == fsys::BackupDirRefusal::none)
            return fsys::systemMessage(opened.whyNot);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", opened.mode & 07777u);
        return text::backupDirProblem(opened.refusal, text::shownPath(opened.refused),
                                      text::shownPath(opened.owner),
                                      opened.rights.empty() ? std::string(mode) : opened.rights);
    }

    // The backup folder, before anything is walked or changed. Backups in a
    // tree of the run would be walked, and served beside the site; a tree in
    // the backup folder would mix its files with backups; a named file there
    // would get its backup among them: each is a mistake in the command.
    void openBackupDir()
    {
        if (setup_.backupDir.empty() || !(backupMode() || (strip_ && setup_.makeBackup)))
            return;
        const fsys::BackupDirOpened opened = services_.openBackupDir(setup_.backupDir);
        backup_.dir = opened.dir;
        if (!backup_.dir)
            throw NamedPathError(text::kBackupDirUnusable, setup_.backupDir, std::string(),
                                 backupDirReason(opened));
        const fsys::FileId dir = backup_.dir->id();
        const std::vector<fsys::FileId> dirHolders = services_.holders(*backup_.dir);
        for (const Item& item : items_) {
            const fsys::FolderPtr& folder = item.tree ? item.root : item.file.folder;
            if (!folder)
                continue;
            const std::vector<fsys::FileId> holders = services_.holders(*folder);
            const bool dirInTree = item.tree && std::find(dirHolders.begin(), dirHolders.end(),
                                                          folder->id()) != dirHolders.end();
            if (folder->id() == dir || dirInTree ||
                std::find(holders.begin(), holders.end(), dir) != holders.end())
                throw NamedPathError(text::kBackupDirOverlaps, setup_.backupDir, item.path);
        }
    }

    // Every report log, before anything is walked or changed.
    void openLogs()
    {
        if (!strip_ || !setup_.makeReport)
            return;
        for (Item& item : items_) {
            if (!item.tree)
                continue;
            try {
                item.log->openIn(services_, *item.root);
            } catch (...) {
                throw runErrorFromCurrent(text::kDirErrorPrefix, item.path);
            }
        }
    }

    // Walks every tree, each folder once: a tree that holds another named
    // tree first, so that the other finds its folders walked and takes its
    // part of that walk.
    void walkTrees()
    {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].tree)
                order.push_back(i);
        }
        if (order.size() > 1) {
            std::vector<std::size_t> inside(items_.size(), 0); // how many named trees hold it
            for (std::size_t t : order) {
                const std::vector<fsys::FileId> holders = services_.holders(*items_[t].root);
                for (std::size_t u : order) {
                    if (std::find(holders.begin(), holders.end(), items_[u].root->id()) != holders.end())
                        ++inside[t];
                }
            }
            std::stable_sort(order.begin(), order.end(),
                             [&inside](std::size_t a, std::size_t b) { return inside[a] < inside[b]; });
        }
        const base::PatternList patterns(setup_.types);
        for (std::size_t t : order) {
            Item& item = items_[t];
            if (walked_.contains(item.root->id())) {
                takePartOfAWalk(item);
                continue;
            }
            Walk walk;
            try {
                walk.tree = collectTree(services_, observer_, item.root, patterns, setup_.jobs, setup_.filter,
                                        walked_, headKind());
            } catch (const fsys::IoError&) {
                // A walk the system cannot carry out (no descriptor left).
                throw runErrorFromCurrent(text::kDirErrorPrefix, item.path);
            }
            std::vector<const fileops::Tree*> earlier;
            for (const Walk& before : walks_)
                earlier.push_back(&before.tree);
            places_.dropLaterPlaces(services_, walk.tree, earlier);
            tellFilesFound(observer_, walk.tree);
            summary_.unreadableDirs += walk.tree.unread.size();
            walk.done.assign(walk.tree.files.size(), false);
            item.walk = walks_.size();
            item.base = item.path;
            item.dirs = walk.tree.dirs().size();
            walks_.push_back(std::move(walk));
        }
        if (!order.empty())
            tellUnmatchedTypes(patterns);
    }

    // Each pattern of the types that took no file of any walk: a typo
    // ("*.phpp") would otherwise pass as a tree without such files.
    void tellUnmatchedTypes(const base::PatternList& patterns)
    {
        for (const std::string& pattern : patterns.items()) {
            bool matched = false;
            for (std::size_t w = 0; w < walks_.size() && !matched; ++w) {
                const fileops::FileList& files = walks_[w].tree.files;
                for (std::size_t i = 0; i < files.size() && !matched; ++i)
                    matched = base::matchesPattern(pattern, files.name(i));
            }
            if (!matched)
                observer_.typeUnmatched(pattern);
        }
    }

    // A tree whose root another walk reached: its folders and files are
    // those of that walk below the root.
    void takePartOfAWalk(Item& item)
    {
        item.whole = false;
        for (std::size_t w = 0; w < walks_.size() && item.walk == kNone; ++w) {
            for (const fsys::FolderPtr& dir : walks_[w].tree.dirs()) {
                if (dir->id() == item.root->id()) {
                    item.walk = w;
                    item.base = dir->path();
                    break;
                }
            }
        }
        if (item.walk == kNone)
            return; // walked, yet in no walk's list: nothing of it to take
        const fileops::Tree& tree = walks_[item.walk].tree;
        std::set<const fsys::Folder*> folders;
        for (const fsys::FolderPtr& dir : tree.dirs()) {
            if (dir->path() == item.base || below(dir->path(), item.base))
                folders.insert(dir.get());
        }
        item.dirs = folders.size();
        for (std::size_t i = 0; i < tree.files.size(); ++i) {
            if (folders.count(tree.files[i].folder.get()) != 0)
                item.files.push_back(i);
        }
    }

    bool lists(const Item& tree, std::size_t walk, std::size_t index) const
    {
        return tree.tree && tree.walk == walk &&
               (tree.whole || std::binary_search(tree.files.begin(), tree.files.end(), index));
    }

    // A named file that a walk lists too, under its own name or a link's, is
    // taken at its first place: by the file's step when it comes first,
    // otherwise by the tree's.
    void placeNamedFiles()
    {
        std::map<fsys::EntryId, std::size_t> named; // entry -> item
        std::set<fsys::FileId> folders;
        for (std::size_t k = 0; k < items_.size(); ++k) {
            if (!items_[k].tree && items_[k].entry) {
                named.emplace(*items_[k].entry, k);
                folders.insert(items_[k].entry->folder);
            }
        }
        if (named.empty() || walks_.empty())
            return;
        for (std::size_t w = 0; w < walks_.size(); ++w) {
            const auto place = [&](std::size_t i, const fsys::EntryId& entry) {
                const auto found = named.find(entry);
                if (found == named.end())
                    return;
                Item& item = items_[found->second];
                item.walk = w;
                item.index = i;
                for (std::size_t j = 0; j < found->second; ++j)
                    item.dropped = item.dropped || lists(items_[j], w, i);
            };
            const fileops::FileList& files = walks_[w].tree.files;
            for (std::size_t i = 0; i < files.size(); ++i) {
                const fsys::FileRef file = files[i];
                if (folders.count(file.folder->id()) != 0)
                    place(i, fsys::EntryId{file.folder->id(), file.name});
            }
            // A link of the tree leads to its file, which may be named too.
            for (const auto& [i, entry] : places_.links(w))
                place(i, entry);
        }
        items_.erase(
            std::remove_if(items_.begin(), items_.end(), [](const Item& item) { return item.dropped; }),
            items_.end());
    }

    // The run's counts: each file and each folder once. A walk listed by more
    // than one named path keeps what became of its files for the others' logs.
    void count()
    {
        std::vector<int> users(walks_.size(), 0);
        for (const Item& item : items_) {
            if (item.tree && item.whole) {
                summary_.files += walks_[item.walk].tree.files.size();
                summary_.dirs += item.dirs;
            } else if (!item.tree && item.walk == kNone) {
                ++summary_.files;
            }
            if (item.walk != kNone)
                ++users[item.walk];
        }
        for (std::size_t w = 0; w < walks_.size(); ++w)
            walks_[w].keepOutcomes = users[w] > 1;
    }

    void steps()
    {
        const bool anyTree = std::any_of(items_.begin(), items_.end(), [](const Item& i) { return i.tree; });
        if (strip_ && anyTree)
            observer_.setStatus(text::foundText(summary_.files, summary_.dirs));
        observer_.progress(0, static_cast<std::size_t>(summary_.files));
        for (Item& item : items_) {
            if (item.tree)
                treeStep(item);
            else
                fileStep(item);
        }
        if (strip_ && (anyTree || items_.size() > 1))
            observer_.setStatus(text::finalText(static_cast<std::uint32_t>(summary_.changed),
                                                static_cast<std::uint32_t>(summary_.withoutBackup),
                                                static_cast<std::uint32_t>(summary_.unreadable)) +
                                text::unreadableFoldersSuffix(summary_.unreadableDirs) +
                                text::tooLargeSuffix(summary_.tooLarge) +
                                text::notTextSuffix(summary_.notText));
    }

    void advance() { observer_.progress(++done_, static_cast<std::size_t>(summary_.files)); }

    // Looks at one file, as read ahead (`ahead`, never a head that leaves
    // nothing to do: those are passed over before) or now, and answers what
    // became of it. With keep-going a file that fails is told and the
    // answer says so; otherwise its error ends the run.
    Outcome look(const fsys::FileRef& file, bool named, const fileops::HeadRead* ahead)
    {
        Outcome outcome;
        const std::string& path = file.path;
        if (backupMode())
            return lookForBackup(file);
        if (!strip_) {
            int readError = ahead ? ahead->readError : 0;
            const fileops::FileMarks marks =
                ahead ? ahead->marks : fileops::marksOf(services_, file, &readError);
            if (readError != 0) {
                ++summary_.unreadable;
                observer_.fileUnreadable(path, fsys::systemMessage(readError));
            } else if (marks.utf8 && keepsMark(file)) {
                ++summary_.kept;
                observer_.markKept(path);
            } else if (marks.utf8) {
                // What would stop its change, from the same look.
                if (marks.tooLarge) {
                    ++summary_.tooLarge;
                    observer_.fileTooLarge(path);
                } else {
                    ++summary_.marked;
                    observer_.markFound(path);
                }
                if (marks.readOnly) {
                    ++summary_.readOnly;
                    observer_.markedReadOnly(path);
                }
            } else if (marks.other != fileops::OtherMark::none) {
                ++summary_.otherMarks;
                observer_.otherMarkFound(path, fileops::otherMarkName(marks.other));
            }
            return outcome;
        }
        int readError = ahead ? ahead->readError : 0;
        fsys::Head head = fsys::Head::noFile;
        std::optional<base::UtfForm> form;
        if (setup_.toUtf8) {
            // Every mark was read ahead (or is read now): a UTF-16 or UTF-32
            // one is converted, the UTF-8 one stripped.
            const fileops::FileMarks marks =
                ahead ? ahead->marks : fileops::marksOf(services_, file, &readError);
            form = readError == 0 ? fileops::utfFormOf(marks.other) : std::nullopt;
            head = readError != 0 ? fsys::Head::unreadable
                   : marks.utf8   ? fsys::Head::matches
                                  : fsys::Head::differs;
        } else {
            head = ahead ? ahead->head : fileops::readMarkHead(services_, file, &readError);
        }
        if (head == fsys::Head::matches && keepsMark(file)) {
            ++summary_.kept;
            observer_.markKept(path);
            return outcome;
        }
        MarkRemoval removal;
        try {
            removal = form ? convertMarked(services_, observer_, file, *form, backup_, taken_)
                           : removeMark(services_, observer_, file, head, readError, backup_, taken_);
        } catch (const fsys::IoError& failure) {
            return failed(failure, path);
        }
        return told(path, named, form, removal);
    }

    // A change of `path` that failed with `failure`: told, with keep-going;
    // otherwise the error, rethrown, ends the run. Only inside a handler.
    Outcome failed(const fsys::IoError& failure, const std::string& path)
    {
        if (!setup_.keepGoing)
            throw;
        return toldFailed(failure, path);
    }

    // A change of `path` that failed with `failure`, told as keep-going tells it.
    Outcome toldFailed(const fsys::IoError& failure, const std::string& path)
    {
        Outcome outcome;
        outcome.kind = Outcome::Kind::failed;
        outcome.reason = reasonOf(failure.code());
        if (failure.path() != path)
            outcome.failedPath = failure.path();
        observer_.fileFailed(RunError(text::kFileErrorPrefix, path, failure.path(), outcome.reason));
        return outcome;
    }

    // What became of the change of `path` (`form`: a conversion), counted
    // and told.
    Outcome told(const std::string& path, bool named, const std::optional<base::UtfForm>& form,
                 const MarkRemoval& removal)
    {
        Outcome outcome;
        if (!removal.unreadableReason.empty()) {
            ++summary_.unreadable;
            outcome.kind = Outcome::Kind::unreadable;
            outcome.reason = removal.unreadableReason;
            return outcome;
        }
        if (removal.tooLarge) {
            ++summary_.tooLarge;
            outcome.kind = Outcome::Kind::tooLarge;
            return outcome;
        }
        if (form)
            outcome.convertedFrom = base::utfFormName(*form);
        if (removal.notText) {
            ++summary_.notText;
            outcome.kind = Outcome::Kind::notText;
            outcome.faultOffset = removal.faultOffset;
            observer_.notTextInItsForm(path, outcome.convertedFrom, removal.faultOffset);
            return outcome;
        }
        if (!removal.changed)
            return outcome;
        ++summary_.changed;
        summary_.converted += form ? 1 : 0;
        const bool withoutBackup = !removal.backupReason.empty();
        summary_.withoutBackup += withoutBackup ? 1 : 0;
        outcome.kind = Outcome::Kind::changed;
        outcome.backupSuffix = removal.backupSuffix;
        outcome.backupAt = removal.backupAt;
        outcome.reason = removal.backupReason;
        outcome.otherNames = removal.otherNames;
        if (named)
            observer_.setStatus(text::fileChangedText(text::shownPath(path), withoutBackup));
        ChangedBackup backup;
        if (withoutBackup) {
            backup.notMade = removal.backupAt.empty() ? path + removal.backupSuffix : removal.backupAt;
            backup.whyNotMade = removal.backupReason;
        } else {
            backup.at = removal.backupAt;
        }
        if (form)
            observer_.madeUtf8(path, named, outcome.convertedFrom, removal.otherNames, backup);
        else
            observer_.markRemoved(path, named, removal.otherNames, backup);
        if (removal.notWrittenOut != 0)
            notWrittenOut(outcome, path, removal.notWrittenOut);
        return outcome;
    }

    // The change of `path`, told as made, whose step after the rename failed
    // with `code` (its folder written out, the look at its name): changed
    // all the same (its name holds the whole old file or the whole new one
    // after a power cut), then told as failed with the reason, going on;
    // otherwise the run ends with it once the change is logged
    // (endIfNotWrittenOut).
    void notWrittenOut(Outcome& outcome, const std::string& path, int code)
    {
        outcome.unwritten = code;
        if (setup_.keepGoing)
            outcome.notWrittenOut = toldFailed(fsys::IoError("fsync", path, code), path).reason;
    }
    void endIfNotWrittenOut(const Outcome& outcome, const std::string& path) const
    {
        if (outcome.unwritten != 0 && !setup_.keepGoing)
            throw fsys::IoError("fsync", path, outcome.unwritten);
    }

    // A change waiting in a batch.
    struct Waiting {
        std::size_t index = 0;
        std::unique_ptr<MarkRemovalInSteps> change;
        std::exception_ptr error; // what renaming it over threw
    };
    using Batch = std::vector<Waiting>;
    using Ended = std::function<void(std::size_t index, const std::string& path, const Outcome& outcome)>;

    // The strip of the mark takes its tree's changes in batches.
    bool batches() const { return strip_ && !setup_.toUtf8; }

    // Whether the file, as read ahead, is one whose change goes in the batch:
    // found marked and its mark not asked for (the change takes it once
    // opened, MarkRemovalInSteps).
    bool staysInBatch(const fileops::HeadRead& read)
    {
        return read.head == fsys::Head::matches && !keepsMark(read.file);
    }

    // Stages the change of `file` (index `index`) in `batch`: the change,
    // or null when it ended at once (then the batch ended first, and it is
    // told); a failure is raised at the file's turn.
    std::unique_ptr<MarkRemovalInSteps> stage(fsys::ChangeBatch& batch, const fsys::FileRef& file,
                                              Batch& waiting, const Ended& ended, std::size_t index)
    {
        auto change = std::make_unique<MarkRemovalInSteps>(services_, file, backup_, batch, taken_);
        bool waits = false;
        try {
            if (change->stage(observer_))
                return change;
            waits = change->waits();
        } catch (const fsys::IoError& failure) {
            endBatch(batch, waiting, ended);
            ended(index, change->file().path, failed(failure, change->file().path));
            return nullptr;
        }
        endBatch(batch, waiting, ended);
        if (waits) {
            try {
                change->stage(observer_); // now whole
            } catch (const fsys::IoError& failure) {
                ended(index, change->file().path, failed(failure, change->file().path));
                return nullptr;
            }
        }
        const Outcome outcome = told(change->file().path, false, std::nullopt, change->finish(observer_));
        ended(index, change->file().path, outcome);
        endIfNotWrittenOut(outcome, change->file().path);
        return nullptr;
    }

    // Ends the changes waiting in `batch`: their data written out together,
    // each backup named in list order and the names written out, each file
    // renamed over in list order and the names written out; then each told
    // in list order. A failure to write the data out fails every change of
    // the batch, nothing of it named; without keep-going the first failure
    // ends the run, and the changes after it do not happen.
    void endBatch(fsys::ChangeBatch& batch, Batch& waiting, const Ended& ended)
    {
        if (waiting.empty())
            return;
        Batch taken;
        taken.swap(waiting);
        const int dataError = batch.writeOutData();
        if (dataError == 0) {
            for (Waiting& w : taken)
                w.change->change().nameCopy();
            if (const int error = batch.writeOutNames()) {
                for (Waiting& w : taken)
                    w.change->change().copyLost(error);
            }
        }
        bool stopped = false;
        for (Waiting& w : taken) {
            if (stopped) {
                w.change->change().abandon();
                continue;
            }
            try {
                if (dataError != 0)
                    w.change->change().fail(dataError);
                w.change->change().finish();
            } catch (...) {
                w.error = std::current_exception();
                stopped = !setup_.keepGoing;
            }
        }
        // A file renamed over whose folder could not be written out is told
        // as changed, then as failed (notWrittenOut). Without keep-going the
        // first failure ends the run only once every file renamed is told.
        const int namesError = batch.writeOutNames();
        std::exception_ptr ending;
        for (Waiting& w : taken) {
            const std::string& path = w.change->file().path;
            if (w.error && !setup_.keepGoing) {
                if (!ending)
                    ending = w.error;
                continue;
            }
            if (w.error) {
                try {
                    std::rethrow_exception(w.error);
                } catch (const fsys::IoError& failure) {
                    ended(w.index, path, toldFailed(failure, path));
                }
                continue;
            }
            Outcome outcome = told(path, false, std::nullopt, w.change->finish(observer_));
            if (namesError != 0 && outcome.kind == Outcome::Kind::changed && outcome.unwritten == 0)
                notWrittenOut(outcome, path, namesError);
            ended(w.index, path, outcome);
            if (!ending && outcome.unwritten != 0 && !setup_.keepGoing)
                ending = std::make_exception_ptr(fsys::IoError("fsync", path, outcome.unwritten));
        }
        if (ending)
            std::rethrow_exception(ending);
    }

    // What is read of each file before its step: the mark head to strip,
    // every mark to check, nothing where the backups are taken.
    fileops::HeadKind headKind() const
    {
        if (backupMode())
            return fileops::HeadKind::none;
        return strip_ && !setup_.toUtf8 ? fileops::HeadKind::mark : fileops::HeadKind::allMarks;
    }

    // The modes that take each file's backup rather than the file's mark.
    bool backupMode() const
    {
        return setup_.mode == RunMode::removeBackups || setup_.mode == RunMode::listBackups || restoreMode();
    }
    bool restoreMode() const
    {
        return setup_.mode == RunMode::restore || setup_.mode == RunMode::listRestore;
    }

    fsys::BackupStep backupStep() const
    {
        switch (setup_.mode) {
        case RunMode::removeBackups:
            return fsys::BackupStep::remove;
        case RunMode::restore:
            return fsys::BackupStep::restore;
        case RunMode::listRestore:
            return fsys::BackupStep::restorable;
        default:
            return fsys::BackupStep::look;
        }
    }

    // The file under the backup's name of `file`: removed, or given back to
    // `file`, when it is the run's backup of it, told either way.
    Outcome lookForBackup(const fsys::FileRef& file)
    {
        Outcome outcome;
        std::string backup;
        fsys::BackupMatch match = fsys::BackupMatch::none;
        try {
            match = fileops::takeBackup(services_, file, setup_.backupExt, backup_.dir, backupStep(), backup);
        } catch (const fsys::IoError& failure) {
            if (!setup_.keepGoing)
                throw;
            outcome.kind = Outcome::Kind::failed;
            outcome.reason = reasonOf(failure.code());
            observer_.fileFailed(RunError(text::kFileErrorPrefix, file.path, failure.path(), outcome.reason));
            return outcome;
        }
        if (match == fsys::BackupMatch::matches) {
            ++summary_.backups;
            if (restoreMode())
                observer_.restoreFound(file.path, backup, setup_.mode == RunMode::restore);
            else
                observer_.backupFound(file.path, backup, setup_.mode == RunMode::removeBackups);
        } else if (match == fsys::BackupMatch::outdated) {
            ++summary_.notBackups;
            ++summary_.outdated;
            observer_.backupOutdated(file.path, backup);
        } else if (match == fsys::BackupMatch::other) {
            ++summary_.notBackups;
            if (restoreMode())
                observer_.notRestored(file.path, backup);
            else
                observer_.notABackup(file.path, backup);
        }
        return outcome;
    }

    // Whether the file's .editorconfig settings ask for the mark (with
    // editorConfig only; the settings are read when first asked for).
    bool keepsMark(const fsys::FileRef& file)
    {
        if (!setup_.editorConfig)
            return false;
        if (!settings_)
            settings_ = fsys::makeCharsetSettings(services_);
        return settings_ && settings_->wantsMark(file);
    }

    void fileStep(const Item& item)
    {
        try {
            const Outcome outcome = look(item.file, true, nullptr);
            if (item.walk != kNone) {
                Walk& walk = walks_[item.walk];
                walk.done[item.index] = true;
                if (walk.keepOutcomes && outcome.kind != Outcome::Kind::none)
                    walk.outcomes[item.index] = outcome;
            }
            advance();
            endIfNotWrittenOut(outcome, item.file.path);
        } catch (...) {
            throw runErrorFromCurrent(text::kFileErrorPrefix, item.path);
        }
    }

    // The counts of one tree's report log.
    struct TreeCounts {
        std::uint32_t changed = 0;
        std::uint32_t withoutBackup = 0;
        std::uint32_t unreadable = 0;
        std::uint32_t unreadableDirs = 0;
        std::uint32_t tooLarge = 0;
        std::uint32_t notText = 0;
    };

    // The report log's lines for what became of the file `path`.
    static void logOutcome(ReportLog& log, const std::string& path, const Outcome& outcome,
                           TreeCounts& counts)
    {
        switch (outcome.kind) {
        case Outcome::Kind::none:
            break;
        case Outcome::Kind::changed:
            ++counts.changed;
            log.line(outcome.convertedFrom.empty()
                         ? text::kChangedLinePrefix + text::loggedPath(path)
                         : text::madeUtf8Text(text::loggedPath(path), outcome.convertedFrom,
                                              text::In::sourceLanguage));
            if (outcome.otherNames != 0)
                log.line(text::otherNamesText(text::loggedPath(path), outcome.otherNames,
                                              text::In::sourceLanguage));
            if (!outcome.reason.empty()) {
                ++counts.withoutBackup;
                log.line(text::backupSkippedText(text::loggedPath(outcome.backupAt.empty()
                                                                      ? path + outcome.backupSuffix
                                                                      : outcome.backupAt),
                                                 outcome.reason, text::In::sourceLanguage));
            } else if (!outcome.backupAt.empty()) {
                log.line(text::backupMadeText(text::loggedPath(outcome.backupAt), text::In::sourceLanguage));
            }
            if (!outcome.notWrittenOut.empty())
                log.line(
                    run::errorLogLine(RunError(text::kFileErrorPrefix, path, path, outcome.notWrittenOut)));
            break;
        case Outcome::Kind::unreadable:
            ++counts.unreadable;
            log.line(text::unreadableText(text::loggedPath(path), outcome.reason, text::In::sourceLanguage));
            break;
        case Outcome::Kind::tooLarge:
            ++counts.tooLarge;
            log.line(text::tooLargeText(text::loggedPath(path), text::In::sourceLanguage));
            break;
        case Outcome::Kind::notText:
            ++counts.notText;
            log.line(text::notTextText(text::loggedPath(path), outcome.convertedFrom, outcome.faultOffset,
                                       text::In::sourceLanguage));
            break;
        case Outcome::Kind::failed:
            log.line(run::errorLogLine(RunError(text::kFileErrorPrefix, path,
                                                outcome.failedPath.empty() ? path : outcome.failedPath,
                                                outcome.reason)));
            break;
        }
    }

    void treeStep(Item& item)
    {
        try {
            processTree(item);
        } catch (...) {
            throw runErrorFromCurrent(text::kDirErrorPrefix, item.path);
        }
    }

    void processTree(Item& item)
    {
        ReportLog& log = *item.log;
        if (item.walk == kNone) {
            log.line(text::foundText(0, 0, text::In::sourceLanguage));
            log.line(text::kReportSeparator);
            log.line(text::kReportSeparator);
            log.line(text::finalText(0, text::In::sourceLanguage));
            log.close();
            return;
        }
        Walk& walk = walks_[item.walk];
        const fileops::FileList& all = walk.tree.files;
        const std::size_t size = item.whole ? all.size() : item.files.size();
        const auto indexOf = [&item](std::size_t k) { return item.whole ? k : item.files[k]; };
        // The tree's files shown with its own named path.
        const auto shown = [&item](const std::string& path) {
            return item.base == item.path ? path : item.path + path.substr(item.base.size());
        };
        log.line(text::foundText(size, item.dirs, text::In::sourceLanguage));
        log.line(text::kReportSeparator);
        TreeCounts counts;
        // The tree's folders that could not be opened or read come first:
        // the files below them are missing from the lines that follow.
        for (const fileops::Tree::Unread& folder : walk.tree.unread) {
            if (!item.whole && folder.path != item.base && !below(folder.path, item.base))
                continue;
            ++counts.unreadableDirs;
            log.line(text::unreadableFolderText(text::loggedPath(shown(folder.path)),
                                                fsys::systemMessage(folder.error), text::In::sourceLanguage));
        }

        // The files no step has taken yet are read ahead by workers; every
        // step that shows or changes anything is taken here, in list order,
        // and the first error ends the run before any later file is touched.
        fileops::FileList left;
        const fileops::FileList* pending = &all;
        if (!item.whole || std::find(walk.done.begin(), walk.done.end(), true) != walk.done.end()) {
            std::map<const fsys::Folder*, std::size_t> folders;
            for (std::size_t k = 0; k < size; ++k) {
                if (walk.done[indexOf(k)])
                    continue;
                const fsys::FileRef file = all[indexOf(k)];
                auto at = folders.find(file.folder.get());
                if (at == folders.end())
                    at = folders.emplace(file.folder.get(), left.addFolder(file.folder)).first;
                left.add(at->second, file.name, all.knownHead(indexOf(k)));
            }
            pending = &left;
        }
        fileops::HeadsAhead heads(services_, *pending, setup_.jobs, headKind(), walk.tree.readers);
        // The progress counts the files taken in hand, those whose change
        // waits in a batch among them.
        const auto ended = [&](std::size_t i, const std::string& path, const Outcome& outcome) {
            walk.done[i] = true;
            if (walk.keepOutcomes && outcome.kind != Outcome::Kind::none)
                walk.outcomes[i] = outcome;
            logOutcome(log, path, outcome, counts);
        };
        // Where the services take changes in batches, the marked files'
        // changes wait in one; anything else to tell or log ends the batch
        // first, so that all is told in list order.
        const std::unique_ptr<fsys::ChangeBatch> batch = batches() ? services_.startBatch() : nullptr;
        Batch waiting;
        const auto endWaiting = [&] {
            if (batch)
                endBatch(*batch, waiting, ended);
        };
        std::size_t next = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const std::size_t i = indexOf(k);
            if (walk.done[i]) {
                endWaiting();
                const auto kept = walk.outcomes.find(i);
                if (kept != walk.outcomes.end())
                    logOutcome(log, shown(all.path(i)), kept->second, counts);
                continue;
            }
            fileops::HeadRead& read = heads.take(next++);
            // A file with nothing to do comes without its FileRef and is
            // passed over; a strip yields to the window first, as a change
            // does.
            if (fileops::leavesNothingToDo(read, headKind())) {
                if (strip_)
                    observer_.yieldToWindow();
                walk.done[i] = true;
                advance();
                continue;
            }
            if (item.base != item.path)
                read.file.path = shown(read.file.path);
            if (batch && staysInBatch(read)) {
                if (auto change = stage(*batch, read.file, waiting, ended, i)) {
                    waiting.push_back(Waiting{i, std::move(change), nullptr});
                    if (!batch->roomForOne())
                        endWaiting();
                }
                advance();
                continue;
            }
            endWaiting();
            const Outcome outcome = look(read.file, false, &read);
            ended(i, read.file.path, outcome);
            advance();
            endIfNotWrittenOut(outcome, read.file.path);
        }
        endWaiting();
        log.line(text::kReportSeparator);
        log.line(text::finalText(counts.changed, counts.withoutBackup, counts.unreadable,
                                 text::In::sourceLanguage) +
                 text::unreadableFoldersSuffix(counts.unreadableDirs, text::In::sourceLanguage) +
                 text::tooLargeSuffix(counts.tooLarge, text::In::sourceLanguage) +
                 text::notTextSuffix(counts.notText, text::In::sourceLanguage));
        log.close();
    }

    const fsys::FileServices& services_;
    const RunSetup& setup_;
    RunObserver& observer_;
    RunSummary& summary_;
    const bool strip_;
    BackupChoice backup_;
    std::vector<Item> items_;
    std::vector<Walk> walks_;
    fileops::FolderIdSet walked_;
    FilePlaces places_;
    TakenFiles taken_;
    std::size_t done_ = 0;
    std::unique_ptr<fsys::CharsetSettings> settings_;
};

} // namespace

void processPaths(const fsys::FileServices& services, const RunSetup& setup, RunObserver& observer,
                  RunSummary& summary)
{
    services.startRun();
    Engine(services, setup, observer, summary).run();
}

} // namespace sorvane::run

#include "fileops/walk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <utility>

#include "base/separator.h"
#include "fileops/backup_filter.h"
#include "fileops/held_count.h"
#include "fileops/read_ahead.h"

namespace sorvane::fileops {

namespace {

// Most folders and files read ahead of the walk and not yet taken by it,
// counted together, a folder as much as a few files (what is kept of it
// ahead: its listing, its task, its place among its parent's): readers go
// down the tree on their own below the folders they read, as far as this,
// which holds what is read ahead to a few megabytes on any shape of tree.
constexpr std::size_t kMostEntriesAhead = std::size_t{1} << 16;
constexpr std::size_t kFolderWeight = 4;
// The walk's own thread lets the window in after this many heads of a
// folder it lists: a folder of many files on a slow disk takes a while.
constexpr std::size_t kHeadsBetweenYields = 64;

struct Reached;

// The file services tell no error for a folder they do not give, or do not
// list to the end, because it was passed over on purpose or is gone, and
// the system's reason when it could not be opened or read.
fsys::FolderPtr openSubfolder(const fsys::FileServices& services, const fsys::FolderPtr& parent,
                              const std::string& name, int& error)
{
    fsys::FolderOpened opened = services.openSubfolder(parent, name);
    error = opened.folder ? 0 : opened.error;
    return std::move(opened.folder);
}

fsys::FolderListing listFolder(const fsys::FileServices& services, const fsys::Folder& folder,
                               const base::PatternList& patterns, bool hidden, int& error)
{
    fsys::FolderListing listing = services.list(folder, patterns, hidden);
    error = listing.error;
    return listing;
}

// What the readers share while they work ahead of the walk; it outlives
// their pool, so a task still running when the walk ends finds it.
struct Ahead {
    Ahead(const fsys::FileServices& s, const base::PatternList& p, const WalkFilter& f, HeadKind h)
        : services(s), patterns(p), filter(f), heads(h), tracksPaths(f.hasPathGlobs())
    {
    }

    const fsys::FileServices& services;
    const base::PatternList& patterns;
    const WalkFilter& filter;
    const HeadKind heads; // what is read of the files of a folder as it is listed
    // Whether a folder's path below the root matters to the filter: a path
    // made for each folder would cost as much as the depth, on every level.
    const bool tracksPaths;
    std::atomic<std::size_t> entries{0}; // folders and files read ahead and not taken yet
    ReadAhead* pool = nullptr;
    // The folders the readers went below: each once, so that a link back up
    // the tree does not lead them round and round.
    std::mutex belowMutex;
    FolderIdSet wentBelow;

    bool goesBelowFirstTime(const fsys::FileId& id)
    {
        std::lock_guard<std::mutex> lock(belowMutex);
        return wentBelow.insert(id);
    }

    // Submits the opening and reading of each subfolder of `self` (whose
    // path below the root is `where`, left empty where no glob needs it) that
    // the walk will go into.
    void giveSubfolders(Reached& self, const std::string& where);
    // `yieldToWindow`: on the walk's own thread, called between heads.
    void takeFiles(Reached& self, const std::string& where, const YieldFn* yieldToWindow = nullptr);
};

// A folder the walk reached, with its entries once they are read.
struct Reached {
    fsys::FolderPtr folder;
    // Why the folder could not be opened (no `folder`) or listed to the end.
    int error = 0;
    fsys::FolderListing listing;
    bool listed = false;
    std::size_t index = 0; // its place in the folder list
    // Its files taken from the listing (backup copies and excluded files
    // dropped), each with its head when a reader read it.
    bool filesTaken = false;
    std::vector<KnownHead> heads;
    // Its subfolders as opened and read ahead, by their place in
    // listing.subfolders (none where nothing was submitted for one).
    bool subfoldersGiven = false;
    std::vector<std::shared_ptr<Reached>> ahead;
    std::vector<ReadAhead::Ticket> tickets;
    // Counted among the entries read ahead (as itself and its files) until
    // the walk takes it.
    HeldCount counted;
};

void Ahead::giveSubfolders(Reached& self, const std::string& where)
{
    const std::vector<fsys::DirEntry>& subfolders = self.listing.subfolders;
    self.subfoldersGiven = true;
    self.ahead.assign(subfolders.size(), nullptr);
    self.tickets.assign(subfolders.size(), 0);
    for (std::size_t k = 0; k < subfolders.size(); ++k) {
        const fsys::DirEntry& entry = subfolders[k];
        if ((entry.attributes & (fsys::kRefusedLink | fsys::kNotLinkOwners)) ||
            filter.excludesEntry(where, entry.name, true))
            continue;
        auto reached = std::make_shared<Reached>();
        self.ahead[k] = reached;
        std::string below;
        if (tracksPaths)
            below = where.empty() ? entry.name : where + '/' + entry.name;
        self.tickets[k] =
            pool->submit([this, parent = self.folder, name = entry.name, below = std::move(below), reached] {
                reached->folder = openSubfolder(services, parent, name, reached->error);
                if (!reached->folder)
                    return;
                reached->listing =
                    listFolder(services, *reached->folder, patterns, filter.hidden, reached->error);
                reached->listed = true;
                takeFiles(*reached, below);
                // Kept until the walk comes: no room left over from the
                // listing's growth.
                reached->listing.files.shrink_to_fit();
                reached->listing.subfolders.shrink_to_fit();
                // Deeper while the walk is not too far behind, once below
                // each folder: the walk itself gives what is left. A folder
                // without subfolders leads nowhere, round a loop neither,
                // and takes no room among those gone below.
                const std::size_t weight = kFolderWeight + reached->listing.files.size();
                if (entries.fetch_add(weight, std::memory_order_relaxed) < kMostEntriesAhead &&
                    (reached->listing.subfolders.empty() || goesBelowFirstTime(reached->folder->id()))) {
                    reached->counted = HeldCount(entries, weight);
                    giveSubfolders(*reached, below);
                } else {
                    entries.fetch_sub(weight, std::memory_order_relaxed);
                }
            });
    }
}

// Takes the files of `self` (whose path below the root is `where`) from its
// listing, and reads their heads while the folder's descriptor is fresh: the
// run then finds them read and need not come back to the folder. A folder of
// more files than kMostHeadsWithListing is left to the run, which reads them
// on several threads.
void Ahead::takeFiles(Reached& self, const std::string& where, const YieldFn* yieldToWindow)
{
    std::vector<fsys::DirEntry>& files = self.listing.files;
    dropBackupCopies(files);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const fsys::DirEntry& entry) {
                                   return filter.excludesEntry(where, entry.name, false);
                               }),
                files.end());
    self.filesTaken = true;
    if (heads == HeadKind::none || files.size() > kMostHeadsWithListing) {
        self.heads.assign(files.size(), KnownHead());
        return;
    }
    self.heads.reserve(files.size());
    fsys::FileRef file;
    file.folder = self.folder;
    // The folder's part of the paths is joined once; each file's name takes
    // the place of the one before.
    self.folder->writePathOf({}, file.path);
    file.path += base::kSeparator;
    const std::size_t folderPart = file.path.size();
    for (const fsys::DirEntry& entry : files) {
        if (yieldToWindow && !self.heads.empty() && self.heads.size() % kHeadsBetweenYields == 0)
            (*yieldToWindow)();
        file.name = entry.name;
        file.path.resize(folderPart);
        file.path += entry.name;
        self.heads.push_back(readHeadIfAble(services, file, heads));
    }
}

struct Walker {
    const fsys::FileServices& services;
    const base::PatternList& patterns;
    ReadAhead& readAhead;
    Ahead& ahead;
    FolderList& list;
    FileList* files;
    const YieldFn& yieldToWindow;
    const PassedOverFn& passedOver;
    const WalkFilter& filter;
    FolderIdSet& walked; // every folder listed so far, the root included
    std::vector<Tree::Unread>& unread;
    // The path below the walk's root of the folder in hand, names joined by
    // "/": one string for the whole walk, cut back and grown as it goes.
    std::string where = {};

    // Walks below `start` without recursing: a folder's subfolders are
    // listed as one block, then the walk goes below each of them in turn,
    // the pending ones kept on a stack of its own, so no depth can exhaust
    // the thread's stack.
    void walk(Reached& start)
    {
        std::vector<Pending> stack;
        where.clear();
        stack.push_back(Pending{expand(start), 0, 0});
        while (!stack.empty()) {
            Pending& top = stack.back();
            if (top.next == top.children.size()) {
                stack.pop_back();
                continue;
            }
            Reached child = std::move(top.children[top.next++]);
            where.resize(top.whereSize);
            if (!where.empty())
                where += '/';
            where += child.folder->name();
            std::vector<Reached> below = expand(child);
            stack.push_back(Pending{std::move(below), 0, where.size()});
        }
    }

private:
    struct Pending {
        std::vector<Reached> children;
        std::size_t next = 0;
        std::size_t whereSize = 0; // how much of `where` is the path of their parent
    };

    bool excluded(const std::string& name, bool isFolder) const
    {
        return filter.excludesEntry(where, name, isFolder);
    }

    // Reads `self` (unless read ahead), takes its files, and opens and lists
    // its subfolders: the ones not walked yet come back, in order.
    std::vector<Reached> expand(Reached& self)
    {
        yieldToWindow();
        self.counted.release();
        if (!self.listed)
            self.listing = listFolder(services, *self.folder, patterns, filter.hidden, self.error);
        if (self.error != 0)
            unread.push_back(Tree::Unread{self.folder->path(), self.error});
        if (files) {
            if (!self.filesTaken)
                ahead.takeFiles(self, where, &yieldToWindow);
            for (std::size_t k = 0; k < self.listing.files.size(); ++k)
                files->add(self.index, self.listing.files[k].name, self.heads[k],
                           (self.listing.files[k].attributes & fsys::kLink) != 0);
        }
        const std::vector<fsys::DirEntry>& subfolders = self.listing.subfolders;

        // Workers open and read the subfolders (and, as far as they get,
        // what lies below them) while the walk takes them in order.
        if (!self.subfoldersGiven && readAhead.mayRunAhead())
            ahead.giveSubfolders(self, where);

        std::vector<Reached> children;
        for (std::size_t k = 0; k < subfolders.size(); ++k) {
            const fsys::DirEntry& entry = subfolders[k];
            if (excluded(entry.name, true))
                continue;
            if (entry.attributes & (fsys::kRefusedLink | fsys::kNotLinkOwners)) {
                if (passedOver)
                    passedOver(self.folder->pathOf(entry.name), (entry.attributes & fsys::kRefusedLink)
                                                                    ? PassedOver::refusedLink
                                                                    : PassedOver::notLinkOwners);
                continue;
            }
            Reached child;
            if (self.subfoldersGiven && self.ahead[k]) {
                readAhead.wait(self.tickets[k]);
                child = std::move(*self.ahead[k]);
                self.ahead[k].reset();
            } else {
                child.folder = openSubfolder(services, self.folder, entry.name, child.error);
            }
            if (!child.folder && child.error != 0)
                unread.push_back(Tree::Unread{self.folder->pathOf(entry.name), child.error});
            if (!child.folder || !walked.insert(child.folder->id()))
                continue;
            child.index = list.size();
            list.push_back(child.folder);
            children.push_back(std::move(child));
        }
        self.listing = fsys::FolderListing();
        self.heads.clear();
        self.ahead.clear();
        self.tickets.clear();
        return children;
    }
};

} // namespace

Tree walkTree(const fsys::FileServices& services, const fsys::FolderPtr& root,
              const base::PatternList& patterns, unsigned jobs, const YieldFn& yieldToWindow,
              const PassedOverFn& passedOver, const WalkFilter& filter)
{
    FolderIdSet walked;
    return walkTree(services, root, patterns, jobs, yieldToWindow, passedOver, filter, walked);
}

Tree walkTree(const fsys::FileServices& services, const fsys::FolderPtr& root,
              const base::PatternList& patterns, unsigned jobs, const YieldFn& yieldToWindow,
              const PassedOverFn& passedOver, const WalkFilter& filter, FolderIdSet& walked, HeadKind heads)
{
    Tree tree;
    Ahead ahead(services, patterns, filter, heads);
    ReadAhead readAhead(workersFor(jobs), choiceFor(jobs));
    ahead.pool = &readAhead;
    tree.files.addFolder(root);
    walked.insert(root->id());
    Walker walker{services,      patterns,   readAhead, ahead,  tree.files.folders(), &tree.files,
                  yieldToWindow, passedOver, filter,    walked, tree.unread};
    Reached start;
    start.folder = root;
    walker.walk(start);
    tree.readers = readAhead.workers();
    tree.files.sortByFolder();
    return tree;
}

} // namespace sorvane::fileops

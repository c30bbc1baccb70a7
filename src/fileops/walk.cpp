#include "fileops/walk.h"

#include <memory>

#include "fileops/backup_filter.h"
#include "fileops/read_ahead.h"

namespace sorvane::fileops {

namespace {

// A folder the walk reached, with its entries once they are read.
struct Reached {
    fsys::FolderPtr folder;
    fsys::FolderListing listing;
    bool listed = false;
    std::size_t index = 0; // its place in the folder list
};

struct Walker {
    const fsys::FileServices& services;
    const base::PatternList& patterns;
    ReadAhead& readAhead;
    FolderList& list;
    FileList* files;
    const YieldFn& yieldToWindow;
    const StatusFn& linkPassedOver;
    const WalkFilter& filter;
    FolderIdSet& walked; // every folder listed so far, the root included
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
        if (!self.listed)
            self.listing = services.list(*self.folder, patterns, filter.hidden);
        if (files) {
            dropBackupCopies(self.listing.files);
            for (const fsys::DirEntry& entry : self.listing.files) {
                if (!excluded(entry.name, false))
                    files->add(self.index, entry.name);
            }
        }
        const std::vector<fsys::DirEntry>& subfolders = self.listing.subfolders;

        // Workers open and read the subfolders while the walk takes them in order.
        std::vector<std::shared_ptr<Reached>> ahead(subfolders.size());
        std::vector<ReadAhead::Ticket> tickets(subfolders.size());
        if (readAhead.mayRunAhead()) {
            for (std::size_t k = 0; k < subfolders.size(); ++k) {
                if ((subfolders[k].attributes & fsys::kRefusedLink) || excluded(subfolders[k].name, true))
                    continue;
                ahead[k] = std::make_shared<Reached>();
                tickets[k] =
                    readAhead.submit([&services = services, &patterns = patterns, hidden = filter.hidden,
                                      parent = self.folder, name = subfolders[k].name, reached = ahead[k]] {
                        reached->folder = services.openSubfolder(parent, name);
                        if (reached->folder) {
                            reached->listing = services.list(*reached->folder, patterns, hidden);
                            reached->listed = true;
                        }
                    });
            }
        }

        std::vector<Reached> children;
        for (std::size_t k = 0; k < subfolders.size(); ++k) {
            const fsys::DirEntry& entry = subfolders[k];
            if (excluded(entry.name, true))
                continue;
            if (entry.attributes & fsys::kRefusedLink) {
                if (linkPassedOver)
                    linkPassedOver(joinPath(self.folder->path(), entry.name));
                continue;
            }
            Reached child;
            if (ahead[k]) {
                readAhead.wait(tickets[k]);
                child = std::move(*ahead[k]);
            } else {
                child.folder = services.openSubfolder(self.folder, entry.name);
            }
            if (!child.folder || !walked.insert(child.folder->id()))
                continue;
            child.index = list.size();
            list.push_back(child.folder);
            children.push_back(std::move(child));
        }
        self.listing = fsys::FolderListing();
        return children;
    }
};

} // namespace

std::string joinPath(std::string_view dir, std::string_view name)
{
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path += dir;
    path += base::kSeparator;
    path += name;
    return path;
}

Tree walkTree(const fsys::FileServices& services, const fsys::FolderPtr& root,
              const base::PatternList& patterns, unsigned jobs, const YieldFn& yieldToWindow,
              const StatusFn& linkPassedOver, const WalkFilter& filter)
{
    FolderIdSet walked;
    return walkTree(services, root, patterns, jobs, yieldToWindow, linkPassedOver, filter, walked);
}

Tree walkTree(const fsys::FileServices& services, const fsys::FolderPtr& root,
              const base::PatternList& patterns, unsigned jobs, const YieldFn& yieldToWindow,
              const StatusFn& linkPassedOver, const WalkFilter& filter, FolderIdSet& walked)
{
    Tree tree;
    ReadAhead readAhead(workersFor(jobs), choiceFor(jobs));
    tree.files.addFolder(root);
    walked.insert(root->id());
    Walker walker{services,       patterns, readAhead, tree.files.folders(), &tree.files, yieldToWindow,
                  linkPassedOver, filter,   walked};
    Reached start;
    start.folder = root;
    walker.walk(start);
    tree.readers = readAhead.workers();
    tree.files.sortByFolder();
    return tree;
}

} // namespace sorvane::fileops

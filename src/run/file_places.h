#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "fileops/walk.h"
#include "fsys/file_services.h"

namespace sorvane::run {

// Where the walks of a run list each file. A file is known by the entry that
// really holds it (fsys::EntryId): a link of a tree that leads to a file is
// that file, so a file listed under a link and under its own name, or under
// two links, keeps the first of its places in the order the walks list
// their files, and its other places are dropped: it is counted, listed and
// changed once. Two hard-linked names are two entries and stay two files: a
// change gives the name it changes a new file of its own, and the other
// name keeps the mark until its own change.
class FilePlaces {
public:
    // The links a walk keeps, by index in its file list (ascending), each
    // with the entry it leads to.
    using Links = std::vector<std::pair<std::size_t, fsys::EntryId>>;

    // Drops from `tree`, the run's next walk, each file that the run lists
    // at an earlier place: in `tree` itself, or in `earlier`, the run's
    // walks before it, in order.
    void dropLaterPlaces(const fsys::FileServices& services, fileops::Tree& tree,
                         const std::vector<const fileops::Tree*>& earlier);
    // The links kept by the walk made `walk`-th (from 0).
    const Links& links(std::size_t walk) const { return links_[walk]; }

private:
    bool earlierWalkLists(const std::vector<const fileops::Tree*>& earlier, const fsys::EntryId& entry);

    // The entries that earlier walks list under a link, and their folders.
    std::set<fsys::EntryId> ledTo_;
    std::set<fsys::FileId> ledToFolders_;
    // The folders of the earlier walks (the walk, the folder's index in
    // it), made when a link first asks, for the walks before `indexed_`.
    std::map<fsys::FileId, std::pair<std::size_t, std::size_t>> folders_;
    std::size_t indexed_ = 0;
    std::vector<Links> links_;
};

} // namespace sorvane::run

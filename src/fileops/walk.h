#pragma once

#include <string>
#include <vector>

#include "fileops/callbacks.h"
#include "fileops/file_list.h"
#include "fileops/folder_id_set.h"
#include "fileops/walk_filter.h"
#include "fsys/file_services.h"
#include "base/pattern.h"

namespace sorvane::fileops {

using PathList = std::vector<std::string>;

// A walked tree: its folders, the root first, then the walk's order; and
// its files that answer to the types, folder by folder in that order.
struct Tree {
    FileList files;
    const FolderList& dirs() const { return files.folders(); }
    // The worker threads reading ahead when the walk ended: where the run
    // chooses them, those the walk found useful, for the next reading to
    // start with.
    unsigned readers = 0;
    // The folders the walk found and could not open or read to the end, in
    // the walk's order, each with the system's error code: what lies below
    // them was not looked at. Folders passed over on purpose (refused links,
    // another user's entries, excluded ones, swapped ones) and folders that
    // went are not among them.
    struct Unread {
        std::string path;
        int error = 0;
    };
    std::vector<Unread> unread;
};

// Walks the tree below `root`. Order of `dirs`: all children of a folder as
// one block, in the order of its search, then the whole walk below each child
// in turn. Hidden and system subfolders are neither listed nor walked. Each
// folder is walked at most once (by its identity), at the first place the
// order reaches it, so a looping or fanning link cannot make the walk
// endless; a link is followed only where the file services allow, and each
// link they refuse, and each entry behind another user's link that is not
// that user's, is passed to `passedOver` with its path. Each folder
// is read once, for its subfolders and for its files answering to
// `patterns` (hidden and read-only ones included; a file named as the backup
// copy of another such file of the same folder left out, see
// dropBackupCopies). Calls `yieldToWindow`
// once for `root` and once for every subfolder walked. `filter` can leave
// out subfolders and files by name (a folder with everything below it) and
// let hidden folders in. With `jobs` above 1, that many worker threads open
// and read subfolders ahead of the walk, and go on below the ones they read
// (a bounded number of folders and files ahead); with kJobsChosenByTheRun,
// as many as the walk finds useful.
Tree walkTree(const fsys::FileServices& services, const fsys::FolderPtr& root,
              const base::PatternList& patterns, unsigned jobs, const YieldFn& yieldToWindow,
              const PassedOverFn& passedOver = {}, const WalkFilter& filter = WalkFilter());
// Most files of a folder whose heads the walk reads with its listing: the
// run reads those of a larger folder on several threads.
inline constexpr std::size_t kMostHeadsWithListing = 1024;

// The same, as one of several walks of a run: `walked` holds the folders
// the run has walked before (by identity); the walk adds `root` and every
// folder it walks, and leaves out every folder it finds there already, with
// everything below it. Whichever thread lists a folder (the walk's own or
// a worker's) reads what `heads` asks of its files too, while the folder is
// at hand, up to kMostHeadsWithListing files a folder; the file list keeps it
// (FileList::knownHead), and the run need not read it again.
Tree walkTree(const fsys::FileServices& services, const fsys::FolderPtr& root,
              const base::PatternList& patterns, unsigned jobs, const YieldFn& yieldToWindow,
              const PassedOverFn& passedOver, const WalkFilter& filter, FolderIdSet& walked,
              HeadKind heads = HeadKind::none);

} // namespace sorvane::fileops

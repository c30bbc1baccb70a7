#pragma once

#include "fileops/walk.h"
#include "run/run_observer.h"

namespace sorvane::run {

using TreeLists = fileops::Tree;

// Walks the tree below `root` as one walk of a run (see walkTree: `walked`
// holds the folders the run has walked before) and collects the files that
// answer to `patterns`, yielding to the window once per folder and telling
// each link passed over, then each folder that could not be opened or read
// (folderUnreadable). `filter` can leave out
// entries by name and let hidden folders in. Whichever thread lists a
// folder reads what `heads` asks of its files while the folder is at hand.
TreeLists collectTree(const fsys::FileServices& services, RunObserver& observer, const fsys::FolderPtr& root,
                      const base::PatternList& patterns, unsigned jobs, const fileops::WalkFilter& filter,
                      fileops::FolderIdSet& walked, fileops::HeadKind heads = fileops::HeadKind::none);
// Tells each file of `lists` as found, where the observer shows them.
void tellFilesFound(RunObserver& observer, const TreeLists& lists);

} // namespace sorvane::run

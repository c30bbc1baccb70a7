#pragma once

#include <string>
#include <vector>

#include "fileops/callbacks.h"
#include "fileops/walk_filter.h"
#include "fsys/file_services.h"
#include "fsys/pattern.h"

namespace sorvane::fileops {

using PathList = std::vector<std::string>;
using FolderList = std::vector<fsys::FolderPtr>;
using FileList = std::vector<fsys::FileRef>;

// Appends every subfolder below `root`, at any depth, to `list`; `root`
// itself is not appended. Order: all children of a folder as one block, in
// the order of its search, then the whole walk below each child in turn.
// Hidden and system subfolders are neither listed nor walked. Each folder is
// walked at most once (by its identity), at the first place the order reaches
// it, so a looping or fanning link cannot make the walk endless; a link is
// followed only where the file services allow, and each link they refuse is
// passed to `linkPassedOver` with its path. Calls `yieldToWindow` once for
// `root` and once for every subfolder walked. `filter` can leave out
// subfolders by name (with everything below them) and let hidden ones in.
void findSubDirs(const fsys::FileServices& services, const fsys::FolderPtr& root, FolderList& list,
                 const YieldFn& yieldToWindow, const StatusFn& linkPassedOver = {},
                 const WalkFilter& filter = WalkFilter());

// Searches every folder of `dirs`, in list order, for entries that are not
// folders and whose names answer to `patterns`, hidden and read-only ones
// included, and appends them to `files`. `setStatus` is called with each
// file's path before it is appended. A file whose name `filter` excludes is
// left out.
void collectFiles(const fsys::FileServices& services, const FolderList& dirs, FileList& files,
                  const fsys::PatternList& patterns, const StatusFn& setStatus,
                  const WalkFilter& filter = WalkFilter());

// Joins a directory path and an entry name as they stand.
std::string joinPath(const std::string& dir, const std::string& name);

} // namespace sorvane::fileops

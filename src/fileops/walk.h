#pragma once

#include <string>
#include <vector>

#include "fileops/callbacks.h"
#include "fileops/walk_filter.h"
#include "fsys/pattern.h"

namespace sorvane::fileops {

using PathList = std::vector<std::string>;

// Appends every subdirectory below `dir`, at any depth, to `list`; `dir`
// itself is not appended. Order: all children of a directory as one block,
// in the order of its search, then the whole walk below each child in turn.
// Hidden and system subdirectories are neither listed nor walked. Links to
// directories are followed, except to a directory that is `dir` itself or one
// of the ancestors on the way down, so a looping link cannot make the walk
// endless. Calls `yieldToWindow` once for `dir` and once for every
// subdirectory walked. At most one directory is open at any moment. `filter`
// can leave out subdirectories by name (with everything below them) and let
// hidden ones in.
void findSubDirs(const std::string& dir, PathList& list, const YieldFn& yieldToWindow,
                 const WalkFilter& filter = WalkFilter());

// Searches every directory of `dirs`, in list order, for entries that are not
// directories and whose names answer to `patterns`, hidden and read-only ones
// included, and appends their paths (directory + separator + name) to
// `files`. `setStatus` is called with each path before it is appended. A
// file whose name `filter` excludes is left out.
void collectFiles(const PathList& dirs, PathList& files, const fsys::PatternList& patterns,
                  const StatusFn& setStatus, const WalkFilter& filter = WalkFilter());

// Joins a directory path and an entry name as they stand.
std::string joinPath(const std::string& dir, const std::string& name);

} // namespace sorvane::fileops

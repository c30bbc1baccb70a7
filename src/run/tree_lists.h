#pragma once

#include <string>

#include "fileops/walk.h"
#include "run/run_window.h"

namespace sorvane::run {

struct TreeLists {
    fileops::PathList dirs;  // the root first, then the walk's order
    fileops::PathList files; // directory by directory, in the order of `dirs`
};

// Walks the tree below `root` and collects the files that answer to the
// window's current types text, yielding to the window once per directory and
// reporting each file found. `filter` can leave out entries by name and let
// hidden directories in.
TreeLists collectTree(RunWindow& window, const std::string& root,
                      const fileops::WalkFilter& filter = fileops::WalkFilter());

} // namespace sorvane::run

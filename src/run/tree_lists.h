#pragma once

#include <string>

#include "fileops/walk.h"
#include "run/run_window.h"

namespace sorvane::run {

using TreeLists = fileops::Tree;

// Walks the tree below `root` and collects the files that answer to the
// window's current types text, yielding to the window once per folder and
// reporting each link passed over, then each file found.
TreeLists collectTree(RunWindow& window, const fsys::FolderPtr& root);

} // namespace sorvane::run

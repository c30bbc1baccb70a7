#pragma once

#include <cstdio>
#include <string>

#include "cli/cli_options.h"
#include "fileops/walk_filter.h"

namespace sorvane::cli {

// --filter: copies standard input to standard output as it comes, without
// the mark at its start; with --path, only when a walk with `walkFilter`
// and the types of `options` would take a file of that name (the file is
// never opened). A reader of standard output that goes away ends the copy
// quietly, as it ends a run's output. A read or write error is told on `err`
// and gives kRunFailed; otherwise kDone.
int runFilter(const std::string& program, const Options& options, const fileops::WalkFilter& walkFilter,
              std::FILE* err);

} // namespace sorvane::cli

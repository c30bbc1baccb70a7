#pragma once

#include <string>
#include <vector>

#include "fsys/file_services.h"

namespace sorvane::cli {

// Whether an exclude glob begins with "!": in a .gitignore such a line takes
// an exclusion back, which Sorvane's excludes cannot do, so it is refused
// rather than read as a name (that would leave out the file it meant to keep).
bool isNegated(const std::string& glob);

// Reads the globs of every --exclude-from file: one a line, blank lines and
// lines that begin with "#" left out, a CR before the line end dropped.
// Appends them to `globs`; returns the usage error for a file that cannot be
// read or that holds a line beginning with "!" (isNegated), or an empty text.
// The files are read through `services`.
std::string readExcludeFiles(const fsys::FileServices& services, const std::vector<std::string>& fileNames,
                             std::vector<std::string>& globs);

} // namespace sorvane::cli

#pragma once

#include <string>
#include <vector>

#include "run/engine.h"

namespace sorvane::run {

// Throw NamedPathError unless `path` (asked through `services`) names an existing regular file (a link
// to one counts), or an existing directory: "Файл не найден: ...",
// "Каталог не найден: ...", or the texts for a name of the other kind.
void requireFile(const fsys::FileServices& services, const std::string& path);
void requireDir(const fsys::FileServices& services, const std::string& path);

// Throws RunError(prefix, path, path, reason) when `kind` tells a name that
// is not simply missing but could not be looked at (a link on the way that
// the link rules refuse, a folder on the way that may not be searched, a
// failing disk), as a folder that cannot be opened is told.
void requireNotRefused(const fsys::NameKind& kind, const char* prefix, const std::string& path);

// Checks the named paths before anything is changed, in order: a file must
// name a file, a tree a directory, either kind one of the two. The first that
// does not ends the run.
void requireNamedPaths(const fsys::FileServices& services, const std::vector<NamedPath>& paths);

} // namespace sorvane::run

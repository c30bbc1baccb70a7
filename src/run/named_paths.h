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

// Checks the named paths before anything is changed, in order: a file must
// name a file, a tree a directory, either kind one of the two. The first that
// does not ends the run.
void requireNamedPaths(const fsys::FileServices& services, const std::vector<NamedPath>& paths);

} // namespace sorvane::run

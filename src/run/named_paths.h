#pragma once

#include <string>

#include "run/run_window.h"

namespace sorvane::run {

// Throw NamedPathError unless `path` names an existing regular file (a link
// to one counts), or an existing directory: "Файл не найден: ...",
// "Каталог не найден: ...", or the texts for a name of the other kind.
void requireFile(const std::string& path);
void requireDir(const std::string& path);

// Checks the window's names before anything is changed: a file-name text
// that is not empty must name a file, a directory text that is not empty a
// directory. The first that does not ends the run.
void requireNamedPaths(RunWindow& window);

} // namespace sorvane::run

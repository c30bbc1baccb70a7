#include "run/named_paths.h"

#include "fsys/fsys.h"
#include "run/run_error.h"
#include "run/texts.h"

namespace sorvane::run {

void requireFile(const std::string& path)
{
    if (!fsys::isFile(path))
        throw NamedPathError(fsys::isDir(path) ? text::kDirNamedAsFile : text::kFileNotFound, path);
}

void requireDir(const std::string& path)
{
    if (!fsys::isDir(path))
        throw NamedPathError(fsys::isFile(path) ? text::kFileNamedAsDir : text::kDirNotFound, path);
}

void requireNamedPaths(RunWindow& window)
{
    const std::string file = window.fileNameText();
    if (!file.empty())
        requireFile(file);
    const std::string dir = window.dirNameText();
    if (!dir.empty())
        requireDir(dir);
}

} // namespace sorvane::run

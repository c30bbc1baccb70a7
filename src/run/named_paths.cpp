#include "run/named_paths.h"

#include "fsys/fsys.h"
#include "run/run_error.h"
#include "text/texts.h"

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

void requireNamedPaths(const std::vector<NamedPath>& paths)
{
    for (const NamedPath& p : paths) {
        if (p.kind == PathKind::tree)
            requireDir(p.path);
        else if (p.kind == PathKind::file || !fsys::isDir(p.path))
            requireFile(p.path);
    }
}

} // namespace sorvane::run

#include "run/named_paths.h"

#include "run/run_error.h"
#include "text/texts.h"

namespace sorvane::run {

void requireFile(const fsys::FileServices& services, const std::string& path)
{
    if (!services.isFile(path))
        throw NamedPathError(services.isDir(path) ? text::kDirNamedAsFile : text::kFileNotFound, path);
}

void requireDir(const fsys::FileServices& services, const std::string& path)
{
    if (!services.isDir(path))
        throw NamedPathError(services.isFile(path) ? text::kFileNamedAsDir : text::kDirNotFound, path);
}

void requireNamedPaths(const fsys::FileServices& services, const std::vector<NamedPath>& paths)
{
    for (const NamedPath& p : paths) {
        if (p.kind == PathKind::tree)
            requireDir(services, p.path);
        else if (p.kind == PathKind::file || !services.isDir(p.path))
            requireFile(services, p.path);
    }
}

} // namespace sorvane::run

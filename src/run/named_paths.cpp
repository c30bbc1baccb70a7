/*
 * Checks that the paths named for a run exist and are of the right kind, throwing at the first
 * that is not. Each path is looked up once through kindOf, and the answer goes first to
 * requireNotRefused, so that a failed lookup is not mistaken for a missing name.
 */
#include "run/named_paths.h"

#include <cerrno>

#include "fsys/io_error.h"
#include "run/run_error.h"
#include "text/texts.h"

namespace sorvane::run {

void requireNotRefused(const fsys::NameKind& kind, const char* prefix, const std::string& path)
{
    // ENOENT and ENOTDIR pass, leaving the caller to say "not found"; another code, such as
    // EACCES, throws with the system's reason.
    if (kind.kind == fsys::NameKind::none && kind.error != 0 && kind.error != ENOENT && kind.error != ENOTDIR)
        throw RunError(prefix, path, path, fsys::systemMessage(kind.error));
}

namespace {

void requireFile(const std::string& path, const fsys::NameKind& kind)
{
    requireNotRefused(kind, text::kFileErrorPrefix, path);
    if (kind.kind == fsys::NameKind::folder)
        throw NamedPathError(text::kDirNamedAsFile, path);
    // Only other and none get this far, as a folder has thrown above.
    if (kind.kind != fsys::NameKind::file)
        throw NamedPathError(
            kind.kind == fsys::NameKind::other ? text::kNotARegularFile : text::kFileNotFound, path);
}

} // namespace

void requireFile(const fsys::FileServices& services, const std::string& path)
{
    requireFile(path, services.kindOf(path));
}

void requireDir(const fsys::FileServices& services, const std::string& path)
{
    const fsys::NameKind kind = services.kindOf(path);
    requireNotRefused(kind, text::kDirErrorPrefix, path);
    if (kind.kind == fsys::NameKind::none)
        throw NamedPathError(text::kDirNotFound, path);
    if (kind.kind != fsys::NameKind::folder)
        throw NamedPathError(text::kFileNamedAsDir, path);
}

void requireNamedPaths(const fsys::FileServices& services, const std::vector<NamedPath>& paths)
{
    for (const NamedPath& p : paths) {
        if (p.kind == PathKind::tree) {
            requireDir(services, p.path);
            continue;
        }
        const fsys::NameKind kind = services.kindOf(p.path);
        if (p.kind == PathKind::file || kind.kind != fsys::NameKind::folder) {
            // A path of either kind that is refused gets the directory prefix here, before
            // requireFile could give it the file prefix. One that is merely missing passes and
            // ends as kFileNotFound.
            if (p.kind != PathKind::file)
                requireNotRefused(kind, text::kDirErrorPrefix, p.path);
            requireFile(p.path, kind);
        }
    }
}

} // namespace sorvane::run

#include "run/named_paths.h"

#include <cerrno>

#include "fsys/io_error.h"
#include "run/run_error.h"
#include "text/texts.h"

namespace sorvane::run {

namespace {

// After isFile and isDir both said no: whether the name names something all
// the same (a FIFO, a device). The services leave errno at 0 for such a
// name; it is set to ENOENT first, so services that never set it tell
// nothing but "not found".
bool somethingElse(int error)
{
    return error == 0;
}

// A link on the way that the link rules refuse (another user's link to what
// that user does not own): the name is there, but the run may not go
// through it. Told with the reason, as a folder that cannot be opened.
void requireNotRefused(int error, const char* prefix, const std::string& path)
{
    if (error == EPERM)
        throw RunError(prefix, path, path, fsys::systemMessage(error));
}

} // namespace

void requireFile(const fsys::FileServices& services, const std::string& path)
{
    errno = ENOENT;
    if (services.isFile(path))
        return;
    requireNotRefused(errno, text::kFileErrorPrefix, path);
    errno = ENOENT;
    if (services.isDir(path))
        throw NamedPathError(text::kDirNamedAsFile, path);
    throw NamedPathError(somethingElse(errno) ? text::kNotARegularFile : text::kFileNotFound, path);
}

void requireDir(const fsys::FileServices& services, const std::string& path)
{
    errno = ENOENT;
    if (services.isDir(path))
        return;
    requireNotRefused(errno, text::kDirErrorPrefix, path);
    errno = ENOENT;
    const bool file = services.isFile(path);
    throw NamedPathError(file || somethingElse(errno) ? text::kFileNamedAsDir : text::kDirNotFound, path);
}

namespace {

void requireDirOrFile(const fsys::FileServices& services, const std::string& path)
{
    errno = ENOENT;
    if (services.isDir(path))
        return;
    requireNotRefused(errno, text::kDirErrorPrefix, path);
    requireFile(services, path);
}

} // namespace

void requireNamedPaths(const fsys::FileServices& services, const std::vector<NamedPath>& paths)
{
    for (const NamedPath& p : paths) {
        if (p.kind == PathKind::tree)
            requireDir(services, p.path);
        else if (p.kind == PathKind::file)
            requireFile(services, p.path);
        else
            requireDirOrFile(services, p.path);
    }
}

} // namespace sorvane::run

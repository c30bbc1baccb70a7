// Queries of named paths on POSIX.

#include "fsys/posix/services.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace sorvane::fsys::posix {

namespace {

// errno ends as 0 when the name names something (of any kind), as the
// reason otherwise: the run tells a name that is there, but no regular file
// and no folder (a FIFO, a device), from one that is not. The name is
// resolved as the named folders are (openNamedFolder): EPERM for a link the
// rules refuse.
bool statName(const PosixServices& services, const std::string& name, struct stat& st)
{
    Way way = services.namedWay(name, 0);
    Location at;
    if (!services.resolvePath(AT_FDCWD, name, way, at))
        return false;
    if (services.calls().fstatAt(at.dir.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW, name) != 0)
        return false;
    errno = 0;
    return true;
}

} // namespace

bool PosixServices::isFile(const std::string& name) const
{
    struct stat st;
    return statName(*this, name, st) && S_ISREG(st.st_mode);
}

bool PosixServices::isDir(const std::string& name) const
{
    struct stat st;
    return statName(*this, name, st) && S_ISDIR(st.st_mode);
}

} // namespace sorvane::fsys::posix

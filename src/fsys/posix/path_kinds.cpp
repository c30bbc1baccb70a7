// Queries of named paths on POSIX.

#include "fsys/posix/services.h"

#include <cerrno>

#include <sys/stat.h>

namespace sorvane::fsys::posix {

namespace {

// errno ends as 0 when the name names something (of any kind), as the
// system's reason otherwise: the run tells a name that is there, but no
// regular file and no folder (a FIFO, a device), from one that is not.
bool statName(const std::string& name, struct stat& st)
{
    if (name.empty()) {
        errno = ENOENT;
        return false;
    }
    if (::stat(name.c_str(), &st) != 0)
        return false;
    errno = 0;
    return true;
}

} // namespace

bool PosixServices::isFile(const std::string& name) const
{
    struct stat st;
    return statName(name, st) && S_ISREG(st.st_mode);
}

bool PosixServices::isDir(const std::string& name) const
{
    struct stat st;
    return statName(name, st) && S_ISDIR(st.st_mode);
}

} // namespace sorvane::fsys::posix

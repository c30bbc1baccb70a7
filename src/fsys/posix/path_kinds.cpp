// Queries of named paths on POSIX.

#include "fsys/posix/services.h"

#include <sys/stat.h>

namespace sorvane::fsys::posix {

namespace {

bool statName(const std::string& name, struct stat& st)
{
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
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

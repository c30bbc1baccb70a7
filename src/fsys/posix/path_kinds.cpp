// Queries of named paths on POSIX.

#include "fsys/fsys.h"

#include <sys/stat.h>

namespace sorvane::fsys {

namespace {

bool statName(const std::string& name, struct stat& st)
{
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

} // namespace

bool isFile(const std::string& name)
{
    struct stat st;
    return statName(name, st) && S_ISREG(st.st_mode);
}

bool isDir(const std::string& name)
{
    struct stat st;
    return statName(name, st) && S_ISDIR(st.st_mode);
}

} // namespace sorvane::fsys

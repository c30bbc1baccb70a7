// Queries of named paths on POSIX.

#include "fsys/posix/services.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace sorvane::fsys::posix {

// The name is resolved as the named folders are (openNamedFolder), and what
// it leads to is looked at, never opened.
NameKind PosixServices::kindOf(const std::string& name) const
{
    NameKind kind;
    Way way = namedWay(name, 0);
    Location at;
    struct stat st;
    if (!resolvePath(AT_FDCWD, name, way, at) ||
        calls_.fstatAt(at.dir.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW, name) != 0) {
        kind.error = errno != 0 ? errno : ENOENT;
        return kind;
    }
    kind.kind = S_ISREG(st.st_mode)   ? NameKind::file
                : S_ISDIR(st.st_mode) ? NameKind::folder
                                      : NameKind::other;
    return kind;
}

} // namespace sorvane::fsys::posix

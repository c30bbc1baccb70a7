// A file given back the bytes of its backup, as a rewrite is made: a new file
// beside it under a temporary name, renamed over it through the folder's
// descriptor. Nothing of the new file is taken from the backup but its bytes
// and its modification time: owner, group, ACL, attributes and mode are the
// file's own, so a backup that another user made or may write hands nobody
// more than the file already gave them.

#include "fsys/io_error.h"
#include "fsys/posix/copy.h"
#include "fsys/posix/services.h"
#include "fsys/posix/atomic_file.h"

#include <cerrno>

#include <unistd.h>

namespace sorvane::fsys::posix {

namespace {

// Whether the open file `copy` holds `prefix` (`extra` bytes of it) and then
// exactly the bytes of the open file `original`, or is the UTF-16 or UTF-32
// text whose UTF-8 they are, both read from their starts.
bool prefixesThen(const TwoFiles& files, std::int64_t extra, const std::string& prefix)
{
    rewind(files);
    if (extra > 0 && prefixesThenRest(files, static_cast<std::uint64_t>(extra), prefix))
        return true;
    rewind(files);
    return convertsToRest(files);
}

} // namespace

bool PosixServices::putBack(const Holder& holder, int original, const struct stat& ost, int backup,
                            const struct stat& bst, const std::string& prefix, const std::string& name) const
{
    requireWritable(holder, ost, name);
    AtomicFile temporary(calls_, holder.fd, name);
    if (!temporary.created())
        throw IoError("create temporary file for", name, errno);
    if (int error = copySparse(calls_, backup, bst, 0, temporary.fd(), name))
        throw IoError("write", name, error);
    // The backup, or the file, may have been written to since they were
    // compared (a backup beside the file may be another user's): what was
    // copied is compared again, and put in place only when it is still the
    // marks and then the file's bytes.
    if (!prefixesThen({calls_, temporary.fd(), name, original, name},
                      static_cast<std::int64_t>(bst.st_size - ost.st_size), prefix))
        return false;
    return replaceWith(holder, temporary, original, ost, &bst, name);
}

} // namespace sorvane::fsys::posix

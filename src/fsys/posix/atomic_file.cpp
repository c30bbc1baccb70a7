#include "fsys/posix/atomic_file.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

namespace {

constexpr int kAttempts = 100;

// The errors that say the file system makes no nameless files.
bool noNamelessFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

} // namespace

AtomicFile::AtomicFile(const PosixCalls& calls, int dirFd, const std::string& subject, mode_t mode)
    : calls_(calls), dirFd_(dirFd), subject_(subject)
{
#ifdef O_TMPFILE
    fd_ = UniqueFd(calls_.openAt(dirFd_, ".", O_TMPFILE | O_RDWR | O_NOCTTY, mode, subject_));
    if (fd_.valid()) {
        anonymous_ = true;
    } else if (!noNamelessFiles(errno)) {
        return;
    }
#endif
    for (int attempt = 0; !fd_.valid() && attempt < kAttempts; ++attempt) {
        makeTemporaryName(name_);
        const InterruptsBlocked blocked;
        fd_ = UniqueFd(
            calls_.openAt(dirFd_, name_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode, subject_));
        if (fd_.valid()) {
            named_ = true;
            slot_ = claimTemporarySlot(dirFd_, name_);
        } else if (errno != EEXIST) {
            return;
        }
    }
    if (fd_.valid() && calls_.fstat(fd_.get(), &made_, subject_) != 0) {
        const int error = errno;
        // Without its identity the name cannot be checked before it goes:
        // made an instant ago and exclusively, it goes unchecked. Only
        // someone who may write the folder can have put a file of theirs
        // there since, and they may remove it as well.
        if (named_)
            calls_.unlinkAt(dirFd_, name_, 0, subject_);
        named_ = false;
        dropName();
        fd_ = UniqueFd();
        errno = error;
    }
}

AtomicFile::~AtomicFile()
{
    if (fd_.valid())
        calls_.close(fd_.release(), subject_);
    dropName();
}

void AtomicFile::dropName()
{
    // Only while the name still holds this file: one put there by someone
    // else is theirs.
    if (named_ && whatHolds(name_) == 0)
        calls_.unlinkAt(dirFd_, name_, 0, subject_);
    named_ = false;
    releaseTemporarySlot(slot_);
    slot_ = -1;
}

int AtomicFile::whatHolds(const char* name) const
{
    struct stat now;
    if (calls_.fstatAt(dirFd_, name, &now, AT_SYMLINK_NOFOLLOW, subject_) != 0)
        return errno == ENOENT ? ESTALE : errno;
    return now.st_dev == made_.st_dev && now.st_ino == made_.st_ino ? 0 : ESTALE;
}

int AtomicFile::nameIt()
{
    if (named_)
        return 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        makeTemporaryName(name_);
        // Entered in the table before it exists, so that an interrupt at any
        // moment removes it without the signals blocked around the link (two
        // calls a rewrite). An interrupt before the link finds nothing under
        // the name, or, in the instant after a link that found the random
        // name taken, removes what holds it: a file that only someone who may
        // write the folder can have put there.
        const int slot = claimTemporarySlot(dirFd_, name_);
        if (calls_.linkFd(fd_.get(), dirFd_, name_, subject_) == 0) {
            named_ = true;
            slot_ = slot;
            return 0;
        }
        const int error = errno;
        releaseTemporarySlot(slot);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

int AtomicFile::commitAsNew(const char* name, FolderOut folder)
{
    if (!fd_.valid())
        return EBADF;
    if (int error = syncData())
        return error;
    int error = 0;
    if (anonymous_) {
        // link() never replaces a name and never follows a link planted
        // there: the file appears complete or not at all.
        if (calls_.linkFd(fd_.get(), dirFd_, name, subject_) != 0)
            return errno;
    } else if (calls_.linkAt(dirFd_, name_, dirFd_, name, subject_) != 0) {
        if (errno != EPERM && errno != EOPNOTSUPP)
            return errno;
        // A file system without hard links: an exclusive rename instead.
        if (calls_.renameNoReplace(dirFd_, name_, dirFd_, name, subject_) != 0)
            return errno;
        named_ = false;
    }
    if (whatHolds(name) != 0) {
        // Another file was put under the temporary name before the link:
        // the name just made goes again, and the failure is told.
        if (!anonymous_)
            calls_.unlinkAt(dirFd_, name, 0, subject_);
        return ESTALE;
    }
    if (calls_.close(fd_.release(), subject_) != 0)
        error = errno; // a close that fails may have lost what was written
    else if (folder == FolderOut::now && calls_.fsync(dirFd_, subject_) != 0)
        error = errno; // the name may not outlast a power cut
    if (error != 0 && whatHolds(name) == 0)
        calls_.unlinkAt(dirFd_, name, 0, subject_); // the name goes
    dropName();
    return error;
}

int AtomicFile::commitOver(const char* name, bool keepOpen, FolderOut folder)
{
    if (!fd_.valid())
        return EBADF;
    if (int error = syncData())
        return error;
    if (anonymous_) {
        if (int error = nameIt())
            return error;
    }
    if (!keepOpen && calls_.close(fd_.release(), subject_) != 0)
        return errno;
    if (calls_.renameAt(dirFd_, name_, dirFd_, name, subject_) != 0)
        return errno;
    named_ = false;
    releaseTemporarySlot(slot_);
    slot_ = -1;
    // Someone who may write the folder could have put another file under
    // the temporary name just before the rename: then the file written is
    // not in place, and the run must say so. A look that fails leaves the
    // rename as made, told with its reason.
    const int held = whatHolds(name);
    if (held == ESTALE)
        return ESTALE;
    inPlace_ = true;
    if (held != 0)
        return held;
    // The rename is made, and told as not sure to outlast a power cut when
    // the folder cannot be written out: the file holds the old bytes or the
    // new ones after one either way.
    if (folder == FolderOut::byCaller)
        return 0;
    return calls_.fsync(dirFd_, subject_) == 0 ? 0 : errno;
}

int AtomicFile::writeOut()
{
    if (!fd_.valid())
        return EBADF;
    const int error = syncData();
    writtenOut_ = error == 0;
    return error;
}

int AtomicFile::syncData()
{
    if (writtenOut_)
        return 0;
    // A name given to a file whose data is still only in memory can, after a
    // power cut, name an empty or partly written file on file systems that
    // write the name first (XFS, btrfs, ext4 without its rename heuristic).
    return calls_.fdatasync(fd_.get(), subject_) == 0 ? 0 : errno;
}

} // namespace sorvane::fsys::posix

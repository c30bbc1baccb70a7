/*
 * Turns file operations into Linux system calls and hands back their results, leaving errno for
 * the caller to read at once. The path argument is unnamed in these definitions because only
 * overriding classes make use of it. Calls that loop go round solely on EINTR, so any other error
 * ends them at the first try. A few do more than forward: opening adds a flag, linking an open
 * file has a second way, and taking another identity checks that it took effect. The object holds
 * no data of its own, so one constant instance serves every caller.
 */
#include "fsys/posix/calls.h"

#include <cerrno>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

int PosixCalls::openAt(int dirFd, const char* name, int flags, mode_t mode, const std::string&) const
{
    int fd;
    do {
        // The flag goes in with the open itself, so a program started by another thread at that
        // moment cannot inherit the descriptor. An interrupted open yields no descriptor, so
        // repeating it leaks none.
        fd = ::openat(dirFd, name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t PosixCalls::read(int fd, char* buffer, size_t count, const std::string&) const
{
    return ::read(fd, buffer, count);
}

ssize_t PosixCalls::pread(int fd, char* buffer, size_t count, off_t at, const std::string&) const
{
    // Leaves the file offset alone, which beginsWith relies on to look at a file's start in the
    // middle of other reading.
    return ::pread(fd, buffer, count, at);
}

ssize_t PosixCalls::pwrite(int fd, const char* data, size_t count, off_t at, const std::string&) const
{
    // May write less than asked: if 1000 of 4096 bytes at offset 0 are taken, the caller goes on
    // with 3096 bytes at offset 1000.
    return ::pwrite(fd, data, count, at);
}

int PosixCalls::ftruncate(int fd, off_t size, const std::string&) const
{
    return ::ftruncate(fd, size);
}

int PosixCalls::fchown(int fd, uid_t owner, gid_t group, const std::string&) const
{
    // Changing the owner can clear the set-user-ID and set-group-ID bits, so a mode that has them
    // must be set afterwards.
    return ::fchown(fd, owner, group);
}

int PosixCalls::fchmod(int fd, mode_t mode, const std::string&) const
{
    int result;
    do {
        result = ::fchmod(fd, mode);
    } while (result != 0 && errno == EINTR);
    return result;
}

int PosixCalls::fsetxattr(int fd, const char* name, const void* value, size_t size, const std::string&) const
{
    int result;
    do {
        // Flags of 0 create the attribute or replace it. carryOverAcl needs both, as the new file
        // may or may not have inherited an ACL.
        result = ::fsetxattr(fd, name, value, size, 0);
    } while (result != 0 && errno == EINTR);
    return result;
}

int PosixCalls::fremovexattr(int fd, const char* name, const std::string&) const
{
    return ::fremovexattr(fd, name);
}

ssize_t PosixCalls::fgetxattr(int fd, const char* name, void* value, size_t size, const std::string&) const
{
    ssize_t result;
    do {
        // A size of 0 asks only for the length. A value of 300 bytes read into 256 fails with
        // ERANGE, which sends readAttribute on to ask for the length, 300, and read again.
        result = ::fgetxattr(fd, name, value, size);
    } while (result < 0 && errno == EINTR);
    return result;
}

ssize_t PosixCalls::flistxattr(int fd, char* list, size_t size, const std::string&) const
{
    ssize_t result;
    do {
        // The names come back to back, each ended by a zero byte that counts in the result: user.a
        // and user.b give 14.
        result = ::flistxattr(fd, list, size);
    } while (result < 0 && errno == EINTR);
    return result;
}

int PosixCalls::futimens(int fd, const struct timespec times[2], const std::string&) const
{
    return ::futimens(fd, times);
}

int PosixCalls::close(int fd, const std::string&) const
{
    // Never retried: on Linux the descriptor is released before close() can
    // be interrupted, so after EINTR it is gone, and another thread may
    // already have been given the same number; a second close could close
    // that one. EINTR is passed on as the failure it is (what a file system
    // such as NFS reports at close may not have been written out).
    return ::close(fd);
}

int PosixCalls::renameAt(int fromDir, const char* from, int toDir, const char* to, const std::string&) const
{
    int result;
    do {
        result = ::renameat(fromDir, from, toDir, to);
    } while (result != 0 && errno == EINTR);
    return result;
}

int PosixCalls::linkAt(int fromDir, const char* from, int toDir, const char* to, const std::string&) const
{
    // With flags 0 a symbolic link at the source is itself linked, not followed, and a name
    // already taken fails with EEXIST.
    return ::linkat(fromDir, from, toDir, to, 0);
}

int PosixCalls::renameNoReplace(int fromDir, const char* from, int toDir, const char* to,
                                const std::string&) const
{
    int result;
    do {
        result = ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
    } while (result != 0 && errno == EINTR);
    return result;
}

int PosixCalls::fstat(int fd, struct stat* st, const std::string&) const
{
    return ::fstat(fd, st);
}

int PosixCalls::fcntl(int fd, int command, int argument, const std::string&) const
{
    int result;
    do {
        // Failure is tested as below zero, not as nonzero, because a success may be a descriptor
        // or a set of flags.
        result = ::fcntl(fd, command, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

int PosixCalls::fstatfs(int fd, struct statfs* fs, const std::string&) const
{
    int result;
    do {
        result = ::fstatfs(fd, fs);
    } while (result != 0 && errno == EINTR);
    return result;
}

int PosixCalls::fstatAt(int dirFd, const char* name, struct stat* st, int flags, const std::string&) const
{
    return ::fstatat(dirFd, name, st, flags);
}

ssize_t PosixCalls::readlinkAt(int dirFd, const char* name, char* buffer, size_t size,
                               const std::string&) const
{
    // No zero byte is added and a long target is cut without an error, so a result equal to the
    // size may be incomplete.
    return ::readlinkat(dirFd, name, buffer, size);
}

int PosixCalls::mkdirAt(int dirFd, const char* name, mode_t mode, const std::string&) const
{
    int result;
    do {
        // The process's umask still takes bits away from the mode.
        result = ::mkdirat(dirFd, name, mode);
    } while (result != 0 && errno == EINTR);
    return result;
}

ssize_t PosixCalls::readEntries(int fd, char* buffer, size_t size, const std::string&) const
{
#ifdef __linux__
    ssize_t got;
    do {
        got = ::getdents64(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
#else
    (void)fd;
    (void)buffer;
    (void)size;
    errno = ENOSYS;
    return -1;
#endif
}

int PosixCalls::faccessAt(int dirFd, const char* name, int mode, int flags, const std::string&) const
{
    int result;
    do {
        // Judges by the real user and group unless the flags hold AT_EACCESS.
        result = ::faccessat(dirFd, name, mode, flags);
    } while (result != 0 && errno == EINTR);
    return result;
}

int PosixCalls::unlinkAt(int dirFd, const char* name, int flags, const std::string&) const
{
    int result;
    do {
        result = ::unlinkat(dirFd, name, flags);
    } while (result != 0 && errno == EINTR);
    return result;
}

off_t PosixCalls::lseek(int fd, off_t offset, int whence, const std::string&) const
{
    return ::lseek(fd, offset, whence);
}

int PosixCalls::setThreadIdentity(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                                  const std::string&) const
{
    // setgroups for this thread alone: the C library's setgroups changes
    // every thread of the process.
    if (::syscall(SYS_setgroups, groups.size(), groups.data()) != 0)
        return -1;
    // setfsuid and setfsgid answer with the old value whatever happens:
    // asking with an impossible value tells what is in effect.
    ::setfsgid(gid);
    ::setfsuid(uid);
    // No user or group has the id -1, so these calls change nothing and return the id in force. If
    // group 1000 was refused and 0 stayed, the answer 0 differs from 1000 and the call fails.
    // Nothing is rolled back then: the groups set above remain.
    if (static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) != gid ||
        static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != uid) {
        // The two calls report no error themselves, so errno is set here for the caller.
        errno = EPERM;
        return -1;
    }
    return 0;
}

int PosixCalls::linkFd(int fd, int toDir, const char* to, const std::string&) const
{
    // AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH; without it the descriptor's
    // entry in /proc does the same.
    if (::linkat(fd, "", toDir, to, AT_EMPTY_PATH) == 0)
        return 0;
    // Linux answers ENOENT when the capability is lacking. Other errors, such as EEXIST for a
    // taken name, would meet the second way too and are final.
    if (errno != ENOENT && errno != EPERM)
        return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The entry in /proc is a symbolic link, so it has to be followed to reach the open file;
    // otherwise the link itself would be the source.
    return ::linkat(AT_FDCWD, self.c_str(), toDir, to, AT_SYMLINK_FOLLOW);
}

int PosixCalls::fdatasync(int fd, const std::string&) const
{
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

int PosixCalls::fsync(int dirFd, const std::string&) const
{
    int result;
    do {
        // A new or renamed entry is sure to outlast a power failure only once its folder is
        // written out, apart from the file's own data.
        result = ::fsync(dirFd);
    } while (result != 0 && errno == EINTR);
    return result;
}

int PosixCalls::syncfs(int fd, const std::string&) const
{
    int result;
    do {
        result = ::syncfs(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

const PosixCalls& systemCalls()
{
    // Built at the first call, once even when threads race for it, and valid until the program
    // ends.
    static const PosixCalls calls;
    return calls;
}

} // namespace sorvane::fsys::posix

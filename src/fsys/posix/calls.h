#pragma once

// The system calls through which the POSIX file services change files. Each
// takes the path of the user's file (or report log) it works for, so that a
// test double can fail one named call for one file; the real calls ignore it.
// Every call returns what the system call returns, with errno set. A call
// interrupted by a signal (EINTR) is made again, but for close, which is
// never repeated (see close), and read, pwrite and pread, which return short
// or -1 to callers that loop.

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

namespace sorvane::fsys::posix {

class PosixCalls {
public:
    virtual ~PosixCalls() = default;

    // openat with O_CLOEXEC added, retried on EINTR.
    virtual int openAt(int dirFd, const char* name, int flags, mode_t mode, const std::string& subject) const;
    virtual ssize_t read(int fd, char* buffer, size_t count, const std::string& subject) const;
    virtual ssize_t pread(int fd, char* buffer, size_t count, off_t at, const std::string& subject) const;
    virtual ssize_t pwrite(int fd, const char* data, size_t count, off_t at,
                           const std::string& subject) const;
    virtual int ftruncate(int fd, off_t size, const std::string& subject) const;
    virtual int fchown(int fd, uid_t owner, gid_t group, const std::string& subject) const;
    virtual int fchmod(int fd, mode_t mode, const std::string& subject) const;
    // The extended attribute calls on a descriptor (ACLs live in
    // system.posix_acl_access).
    virtual int fsetxattr(int fd, const char* name, const void* value, size_t size,
                          const std::string& subject) const;
    virtual int fremovexattr(int fd, const char* name, const std::string& subject) const;
    virtual ssize_t fgetxattr(int fd, const char* name, void* value, size_t size,
                              const std::string& subject) const;
    virtual ssize_t flistxattr(int fd, char* list, size_t size, const std::string& subject) const;
    virtual int futimens(int fd, const struct timespec times[2], const std::string& subject) const;
    virtual int close(int fd, const std::string& subject) const;
    virtual int renameAt(int fromDir, const char* from, int toDir, const char* to,
                         const std::string& subject) const;
    virtual int linkAt(int fromDir, const char* from, int toDir, const char* to,
                       const std::string& subject) const;
    // A rename that never replaces what stands at `to` (RENAME_NOREPLACE).
    virtual int renameNoReplace(int fromDir, const char* from, int toDir, const char* to,
                                const std::string& subject) const;
    // The look-ups and the folder made on the way to a name (see
    // PosixServices::resolvePath), and the looks at what was opened.
    virtual int fstat(int fd, struct stat* st, const std::string& subject) const;
    // fcntl with an int argument (F_DUPFD_CLOEXEC, F_GETFL), retried on EINTR.
    virtual int fcntl(int fd, int command, int argument, const std::string& subject) const;
    // What file system the open file is in (its type).
    virtual int fstatfs(int fd, struct statfs* fs, const std::string& subject) const;
    virtual int fstatAt(int dirFd, const char* name, struct stat* st, int flags,
                        const std::string& subject) const;
    virtual ssize_t readlinkAt(int dirFd, const char* name, char* buffer, size_t size,
                               const std::string& subject) const;
    virtual int mkdirAt(int dirFd, const char* name, mode_t mode, const std::string& subject) const;
    // Reads the next entries of the open folder `fd` into `buffer` (Linux's
    // getdents64): the bytes filled, 0 at the end; retried on EINTR.
    virtual ssize_t readEntries(int fd, char* buffer, size_t size, const std::string& subject) const;
    // faccessat: whether this process may use `name` as `mode` asks.
    virtual int faccessAt(int dirFd, const char* name, int mode, int flags, const std::string& subject) const;
    // Removes the entry `name` (a file; a folder with AT_REMOVEDIR).
    virtual int unlinkAt(int dirFd, const char* name, int flags, const std::string& subject) const;
    // Moves the file offset, or asks where data or a hole begins (SEEK_DATA,
    // SEEK_HOLE).
    virtual off_t lseek(int fd, off_t offset, int whence, const std::string& subject) const;
    // Makes this thread look up names as the user `uid` of group `gid` with
    // the supplementary `groups` (file-system identity and groups, this
    // thread alone): 0, or -1 with errno set when it could not be taken.
    virtual int setThreadIdentity(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                                  const std::string& subject) const;
    // Gives the open file `fd` (one made without a name, O_TMPFILE) the
    // name `to`, which must be free.
    virtual int linkFd(int fd, int toDir, const char* to, const std::string& subject) const;
    // Writes the file's data out to the disk, with what is needed to read it
    // back (its size), and waits for it; retried on EINTR.
    virtual int fdatasync(int fd, const std::string& subject) const;
    // Writes the folder `dirFd` (its entries) out to the disk and waits for
    // it; retried on EINTR.
    virtual int fsync(int dirFd, const std::string& subject) const;
    // Writes out everything of the file system that holds `fd` (data and
    // names) and waits for it; an error in writing any of it since `fd` was
    // opened is told. Retried on EINTR.
    virtual int syncfs(int fd, const std::string& subject) const;
};

// The calls as the system makes them.
const PosixCalls& systemCalls();

} // namespace sorvane::fsys::posix

#pragma once

// A fault-injecting double of the POSIX file services' system calls, built on
// the real ones: a test names a call and the file it works for (or counts the
// calls) and the double makes that call fail with an error code, once. It
// also keeps, in order, the calls that write a file, write it out, name it
// or write a folder out, with the file they act on (device and inode), so a
// test can tell what was on the disk when a name was given.

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "fsys/posix/calls.h"

namespace sorvane::testing {

class FaultyCalls : public fsys::posix::PosixCalls {
public:
    // Fails `count` calls named `call` made for a file whose path ends with
    // `subjectEnd`, from the `nth` on, with `error`. Names: "open" (an open that creates nothing),
    // "create" (an open with O_CREAT), "read", "pwrite", "ftruncate",
    // "fchown", "fchmod", "setxattr", "removexattr", "getxattr", "listxattr",
    // "close", "rename", "rename-new" (a rename that replaces nothing),
    // "link", "unlink", "lseek",
    // "fdatasync" (a file's data written out), "fsync" (a folder's),
    // "syncfs" (a whole file system's; its subject is the first file of the
    // batch), "fstat", "fstatfs", "lstat" (fstatat), "readlink", "mkdir",
    // "getdents" (a folder's entries read), "fcntl", "access",
    // "identity" (taking another user's identity to follow that user's link;
    // its subject is empty).
    void fail(const std::string& call, const std::string& subjectEnd, int error, int nth = 1, int count = 1)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        faults_.push_back({call, subjectEnd, error, nth - 1, count});
    }
    // How many faults were injected so far.
    int injected() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return injected_;
    }

    // A call that succeeded: "pwrite", "ftruncate" and "fdatasync" on the
    // file `file`; "link" and "rename" giving the file `file` the name `name`
    // in the folder `folder`; "fsync" of the folder `file`; "syncfs" through
    // the file `file`.
    struct Made {
        std::string call;
        std::string subject;
        ino_t file = 0;
        ino_t folder = 0;
        std::string name;
    };
    std::vector<Made> made() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return made_;
    }

    int openAt(int dirFd, const char* name, int flags, mode_t mode, const std::string& subject) const override
    {
        const bool creates = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
        return failed(creates ? "create" : "open", subject)
                   ? -1
                   : PosixCalls::openAt(dirFd, name, flags, mode, subject);
    }
    ssize_t read(int fd, char* buffer, size_t count, const std::string& subject) const override
    {
        return failed("read", subject) ? -1 : PosixCalls::read(fd, buffer, count, subject);
    }
    // A positioned read counts as a "read" too.
    ssize_t pread(int fd, char* buffer, size_t count, off_t at, const std::string& subject) const override
    {
        return failed("read", subject) ? -1 : PosixCalls::pread(fd, buffer, count, at, subject);
    }
    ssize_t pwrite(int fd, const char* data, size_t count, off_t at,
                   const std::string& subject) const override
    {
        if (failed("pwrite", subject))
            return -1;
        const ssize_t put = PosixCalls::pwrite(fd, data, count, at, subject);
        if (put > 0)
            keep("pwrite", subject, inodeOf(fd));
        return put;
    }
    int ftruncate(int fd, off_t size, const std::string& subject) const override
    {
        if (failed("ftruncate", subject))
            return -1;
        const int result = PosixCalls::ftruncate(fd, size, subject);
        if (result == 0)
            keep("ftruncate", subject, inodeOf(fd));
        return result;
    }
    int fchown(int fd, uid_t owner, gid_t group, const std::string& subject) const override
    {
        return failed("fchown", subject) ? -1 : PosixCalls::fchown(fd, owner, group, subject);
    }
    int fchmod(int fd, mode_t mode, const std::string& subject) const override
    {
        return failed("fchmod", subject) ? -1 : PosixCalls::fchmod(fd, mode, subject);
    }
    int fsetxattr(int fd, const char* name, const void* value, size_t size,
                  const std::string& subject) const override
    {
        return failed("setxattr", subject) ? -1 : PosixCalls::fsetxattr(fd, name, value, size, subject);
    }
    int fremovexattr(int fd, const char* name, const std::string& subject) const override
    {
        return failed("removexattr", subject) ? -1 : PosixCalls::fremovexattr(fd, name, subject);
    }
    ssize_t fgetxattr(int fd, const char* name, void* value, size_t size,
                      const std::string& subject) const override
    {
        return failed("getxattr", subject) ? -1 : PosixCalls::fgetxattr(fd, name, value, size, subject);
    }
    ssize_t flistxattr(int fd, char* list, size_t size, const std::string& subject) const override
    {
        return failed("listxattr", subject) ? -1 : PosixCalls::flistxattr(fd, list, size, subject);
    }
    int close(int fd, const std::string& subject) const override
    {
        // The descriptor is gone either way, as on Linux.
        const int result = PosixCalls::close(fd, subject);
        return failed("close", subject) ? -1 : result;
    }
    int renameAt(int fromDir, const char* from, int toDir, const char* to,
                 const std::string& subject) const override
    {
        if (failed("rename", subject))
            return -1;
        const ino_t file = inodeAt(fromDir, from);
        const int result = PosixCalls::renameAt(fromDir, from, toDir, to, subject);
        if (result == 0)
            keep("rename", subject, file, inodeOf(toDir), to);
        return result;
    }
    int renameNoReplace(int fromDir, const char* from, int toDir, const char* to,
                        const std::string& subject) const override
    {
        return failed("rename-new", subject) ? -1
                                             : PosixCalls::renameNoReplace(fromDir, from, toDir, to, subject);
    }
    int linkAt(int fromDir, const char* from, int toDir, const char* to,
               const std::string& subject) const override
    {
        if (failed("link", subject))
            return -1;
        const int result = PosixCalls::linkAt(fromDir, from, toDir, to, subject);
        if (result == 0)
            keep("link", subject, inodeAt(fromDir, from), inodeOf(toDir), to);
        return result;
    }
    int linkFd(int fd, int toDir, const char* to, const std::string& subject) const override
    {
        if (failed("link", subject))
            return -1;
        const int result = PosixCalls::linkFd(fd, toDir, to, subject);
        if (result == 0)
            keep("link", subject, inodeOf(fd), inodeOf(toDir), to);
        return result;
    }
    int fdatasync(int fd, const std::string& subject) const override
    {
        if (failed("fdatasync", subject))
            return -1;
        const int result = PosixCalls::fdatasync(fd, subject);
        if (result == 0)
            keep("fdatasync", subject, inodeOf(fd));
        return result;
    }
    int fsync(int dirFd, const std::string& subject) const override
    {
        if (failed("fsync", subject))
            return -1;
        const int result = PosixCalls::fsync(dirFd, subject);
        if (result == 0)
            keep("fsync", subject, inodeOf(dirFd));
        return result;
    }
    int syncfs(int fd, const std::string& subject) const override
    {
        if (failed("syncfs", subject))
            return -1;
        const int result = PosixCalls::syncfs(fd, subject);
        if (result == 0)
            keep("syncfs", subject, inodeOf(fd));
        return result;
    }
    int fstat(int fd, struct stat* st, const std::string& subject) const override
    {
        return failed("fstat", subject) ? -1 : PosixCalls::fstat(fd, st, subject);
    }
    ssize_t readEntries(int fd, char* buffer, size_t size, const std::string& subject) const override
    {
        return failed("getdents", subject) ? -1 : PosixCalls::readEntries(fd, buffer, size, subject);
    }
    int fcntl(int fd, int command, int argument, const std::string& subject) const override
    {
        return failed("fcntl", subject) ? -1 : PosixCalls::fcntl(fd, command, argument, subject);
    }
    int fstatfs(int fd, struct statfs* fs, const std::string& subject) const override
    {
        return failed("fstatfs", subject) ? -1 : PosixCalls::fstatfs(fd, fs, subject);
    }
    int fstatAt(int dirFd, const char* name, struct stat* st, int flags,
                const std::string& subject) const override
    {
        return failed("lstat", subject) ? -1 : PosixCalls::fstatAt(dirFd, name, st, flags, subject);
    }
    ssize_t readlinkAt(int dirFd, const char* name, char* buffer, size_t size,
                       const std::string& subject) const override
    {
        return failed("readlink", subject) ? -1 : PosixCalls::readlinkAt(dirFd, name, buffer, size, subject);
    }
    int mkdirAt(int dirFd, const char* name, mode_t mode, const std::string& subject) const override
    {
        return failed("mkdir", subject) ? -1 : PosixCalls::mkdirAt(dirFd, name, mode, subject);
    }
    int faccessAt(int dirFd, const char* name, int mode, int flags, const std::string& subject) const override
    {
        return failed("access", subject) ? -1 : PosixCalls::faccessAt(dirFd, name, mode, flags, subject);
    }
    int unlinkAt(int dirFd, const char* name, int flags, const std::string& subject) const override
    {
        return failed("unlink", subject) ? -1 : PosixCalls::unlinkAt(dirFd, name, flags, subject);
    }
    off_t lseek(int fd, off_t offset, int whence, const std::string& subject) const override
    {
        return failed("lseek", subject) ? -1 : PosixCalls::lseek(fd, offset, whence, subject);
    }
    int setThreadIdentity(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                          const std::string& subject) const override
    {
        // Only the taking of another identity fails: the way back is never
        // refused (a run that cannot go back ends at once).
        if (uid != 0 && failed("identity", subject))
            return -1;
        return PosixCalls::setThreadIdentity(uid, gid, groups, subject);
    }

private:
    // Every file of a test lies on one file system: the inode tells it.
    static ino_t inodeOf(int fd)
    {
        struct stat st;
        return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
    }
    static ino_t inodeAt(int dirFd, const char* name)
    {
        struct stat st;
        return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_ino : 0;
    }
    void keep(const char* call, const std::string& subject, ino_t file, ino_t folder = 0,
              const char* name = "") const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        made_.push_back({call, subject, file, folder, name});
    }

    struct Fault {
        std::string call;
        std::string subjectEnd;
        int error;
        int skip;
        int count;
    };

    bool failed(const char* call, const std::string& subject) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Fault& fault : faults_) {
            if (fault.count <= 0 || fault.call != call || subject.size() < fault.subjectEnd.size() ||
                subject.compare(subject.size() - fault.subjectEnd.size(), std::string::npos,
                                fault.subjectEnd) != 0)
                continue;
            if (fault.skip > 0) {
                --fault.skip;
                continue;
            }
            --fault.count;
            ++injected_;
            errno = fault.error;
            return true;
        }
        return false;
    }

    mutable std::mutex mutex_;
    mutable std::vector<Fault> faults_;
    mutable int injected_ = 0;
    mutable std::vector<Made> made_;
};

} // namespace sorvane::testing

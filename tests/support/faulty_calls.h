#pragma once

// A fault-injecting double of the POSIX file services' system calls, built on
// the real ones: a test names a call and the file it works for (or counts the
// calls) and the double makes that call fail with an error code, once.

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>

#include "fsys/posix/calls.h"

namespace sorvane::testing {

class FaultyCalls : public fsys::posix::PosixCalls {
public:
    // Fails `count` calls named `call` made for a file whose path ends with
    // `subjectEnd`, from the `nth` on, with `error`. Names: "open" (an open that creates nothing),
    // "create" (an open with O_CREAT), "read", "pwrite", "ftruncate",
    // "fchown", "fchmod", "setxattr", "removexattr", "close", "rename", "link".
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
        return failed("pwrite", subject) ? -1 : PosixCalls::pwrite(fd, data, count, at, subject);
    }
    int ftruncate(int fd, off_t size, const std::string& subject) const override
    {
        return failed("ftruncate", subject) ? -1 : PosixCalls::ftruncate(fd, size, subject);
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
    int close(int fd, const std::string& subject) const override
    {
        // The descriptor is gone either way, as on Linux.
        const int result = PosixCalls::close(fd, subject);
        return failed("close", subject) ? -1 : result;
    }
    int renameAt(int fromDir, const char* from, int toDir, const char* to,
                 const std::string& subject) const override
    {
        return failed("rename", subject) ? -1 : PosixCalls::renameAt(fromDir, from, toDir, to, subject);
    }
    int linkAt(int fromDir, const char* from, int toDir, const char* to,
               const std::string& subject) const override
    {
        return failed("link", subject) ? -1 : PosixCalls::linkAt(fromDir, from, toDir, to, subject);
    }
    int linkFd(int fd, int toDir, const char* to, const std::string& subject) const override
    {
        return failed("link", subject) ? -1 : PosixCalls::linkFd(fd, toDir, to, subject);
    }

private:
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
};

} // namespace sorvane::testing

// The two operations that create files beside a user's file on POSIX: the
// backup copy and the rewrite without the leading bytes. Both write under a
// temporary name first, so no half-written file ever appears under a user's name.

#include "fsys/fsys.h"
#include "fsys/io_error.h"
#include "fsys/posix_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys {

namespace {

using posix::UniqueFd;

// Deletes the temporary file unless it was put in place.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    UniqueFd fd;
    std::string& path() { return path_; }
    void keep() { path_.clear(); }

private:
    std::string path_;
};

bool isReadOnly(const struct stat& st)
{
    return (st.st_mode & S_IWUSR) == 0;
}

// Gives the new file the old one's mode, owner and group where the process may
// set them. When the group cannot be kept, the group bits are dropped so that
// the new group gains no access that the old one lacked.
int carryOverAccess(int fd, const struct stat& old)
{
    mode_t mode = old.st_mode & 07777;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        struct stat now;
        if (::fstat(fd, &now) != 0)
            return errno;
        if (now.st_gid != old.st_gid)
            mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

// Gives the open file the modification time of `old` when asked; returns 0
// or an errno value.
int carryOverModTime(int fd, const struct stat& old, ModTime modTime)
{
    if (modTime == ModTime::fresh)
        return 0;
    const struct timespec times[2] = {{0, UTIME_OMIT}, old.st_mtim};
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

// Shifts the content of the file left by `skip` bytes and cuts off the tail.
// Used only where no temporary file can be created beside the file.
void shiftInPlace(const std::string& name, int source, const struct stat& st, std::size_t skip,
                  ModTime modTime)
{
    UniqueFd target(posix::openRetrying(name, O_WRONLY | O_NOCTTY | O_NONBLOCK));
    if (!target.valid())
        throw IoError("open", name, errno);
    std::vector<char> buffer(256 * 1024);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t readAt = skip;
    std::uint64_t writeAt = 0;
    while (readAt < size) {
        ssize_t got = ::pread(source, buffer.data(), buffer.size(), static_cast<off_t>(readAt));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw IoError("read", name, errno);
        if (got == 0)
            break;
        std::size_t left = static_cast<std::size_t>(got);
        const char* data = buffer.data();
        while (left > 0) {
            ssize_t put = ::pwrite(target.get(), data, left, static_cast<off_t>(writeAt));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                throw IoError("write", name, errno);
            data += put;
            left -= static_cast<std::size_t>(put);
            writeAt += static_cast<std::uint64_t>(put);
        }
        readAt += static_cast<std::uint64_t>(got);
    }
    if (::ftruncate(target.get(), static_cast<off_t>(writeAt)) != 0)
        throw IoError("truncate", name, errno);
    if (int error = carryOverModTime(target.get(), st, modTime))
        throw IoError("set the modification time of", name, error);
    if (int error = target.closeChecked())
        throw IoError("close", name, error);
}

// Opens `name` for reading and sets `target` to the path that a rename must
// replace: the name itself, or for a link its final target, so that the link
// itself stays a link. A plain file is opened at the first try (O_NOFOLLOW
// refuses only a link), which spares a separate test for a link.
UniqueFd openSource(const std::string& name, std::string& target)
{
    constexpr int kFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK;
    target = name;
    UniqueFd source(posix::openRetrying(name, kFlags | O_NOFOLLOW));
    if (source.valid() || errno != ELOOP)
        return source;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.c_str(), nullptr), &std::free);
    if (!real)
        throw IoError("realpath", name, errno);
    target = real.get();
    return UniqueFd(posix::openRetrying(target, kFlags));
}

} // namespace

bool copyIfAbsent(const std::string& source, const std::string& target, ModTime modTime)
{
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0)
        return false;
    UniqueFd in(posix::openRetrying(source, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;

    TemporaryFile temporary;
    temporary.fd = UniqueFd(posix::createTemporaryIn(posix::parentOf(target), temporary.path()));
    if (!temporary.fd.valid())
        return false;
    if (posix::copyRest(in.get(), temporary.fd.get()) != 0 ||
        ::fchmod(temporary.fd.get(), st.st_mode & 07777) != 0 ||
        carryOverModTime(temporary.fd.get(), st, modTime) != 0 || temporary.fd.closeChecked() != 0)
        return false;

    // link() never replaces an existing name and never follows a link planted
    // there, so the backup appears complete or not at all.
    if (::link(temporary.path().c_str(), target.c_str()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // A file system without hard links: fall back to an exclusive rename.
    if (::renameat2(AT_FDCWD, temporary.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        temporary.keep();
        return true;
    }
    return false;
}

bool dropPrefix(const std::string& name, const std::string& prefix, ModTime modTime)
{
    std::string target;
    UniqueFd source = openSource(name, target);
    if (!source.valid() && errno == ENOENT)
        return false; // deleted since it was looked at: nothing left to change
    if (!source.valid())
        throw IoError("open", name, errno);
    struct stat st;
    if (::fstat(source.get(), &st) != 0)
        throw IoError("stat", name, errno);
    if (!S_ISREG(st.st_mode))
        return false;
    if (isReadOnly(st))
        throw IoError("open for writing", name, EACCES);
    if (::geteuid() != 0 && ::access(target.c_str(), W_OK) != 0)
        throw IoError("open for writing", name, errno);

    std::string head(prefix.size(), '\0');
    ssize_t got = posix::readFully(source.get(), head.data(), head.size());
    if (got < 0)
        throw IoError("read", name, errno);
    if (static_cast<std::size_t>(got) != prefix.size() || head != prefix)
        return false; // changed since it was looked at

    TemporaryFile temporary;
    temporary.fd = UniqueFd(posix::createTemporaryIn(posix::parentOf(target), temporary.path()));
    if (!temporary.fd.valid()) {
        // ENAMETOOLONG: the file's path is at the length limit and the
        // longer temporary name beside it does not fit.
        if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ENAMETOOLONG)
            throw IoError("create temporary file for", name, errno);
        shiftInPlace(target, source.get(), st, prefix.size(), modTime);
        return true;
    }
    if (int error = posix::copyRest(source.get(), temporary.fd.get()))
        throw IoError("write", name, error);
    if (int error = carryOverAccess(temporary.fd.get(), st))
        throw IoError("set permissions of", name, error);
    if (int error = carryOverModTime(temporary.fd.get(), st, modTime))
        throw IoError("set the modification time of", name, error);
    if (int error = temporary.fd.closeChecked())
        throw IoError("close", name, error);
    if (::rename(temporary.path().c_str(), target.c_str()) != 0)
        throw IoError("rename", name, errno);
    temporary.keep();
    return true;
}

} // namespace sorvane::fsys

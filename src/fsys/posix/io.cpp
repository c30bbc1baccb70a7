#include "fsys/posix/io.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <cstdint>
#include <optional>

#include "fsys/backup_compare.h"
#include "fsys/io_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

void failWhenOutOfDescriptors(const std::string& path)
{
    if (errno == EMFILE || errno == ENFILE)
        throw IoError("open", path, errno);
}

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int UniqueFd::release()
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}

int UniqueFd::closeChecked()
{
    int fd = release();
    if (fd < 0)
        return 0;
    // On Linux the descriptor is gone even when close() fails, so it is never
    // retried; EINTR still means the data may not have been written out.
    return ::close(fd) == 0 ? 0 : errno;
}

bool noFileThere(int error)
{
    return error == EINVAL || error == ENOENT || error == ELOOP || error == EPERM || error == ENXIO ||
           error == ENOTDIR;
}

ssize_t readFully(const PosixCalls& calls, int fd, char* buffer, size_t count, const std::string& subject)
{
    size_t done = 0;
    while (done < count) {
        ssize_t got = calls.read(fd, buffer + done, count - done, subject);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

namespace {

// Reads from one of the two files, as readFully; a failure is thrown.
std::size_t readOf(const TwoFiles& files, bool first, char* buffer, std::size_t count)
{
    const std::string& path = first ? files.firstPath : files.secondPath;
    const ssize_t got = readFully(files.calls, first ? files.first : files.second, buffer, count, path);
    if (got < 0)
        throw IoError("read", path, errno);
    return static_cast<std::size_t>(got);
}

// Reads of one of the two files as the shared comparisons take them.
ReadFully readerOf(const TwoFiles& files, bool first)
{
    return [&files, first](char* buffer, std::size_t count) {
        return static_cast<std::int64_t>(readOf(files, first, buffer, count));
    };
}

} // namespace

void rewind(const TwoFiles& files)
{
    if (files.calls.lseek(files.first, 0, SEEK_SET, files.firstPath) != 0)
        throw IoError("read", files.firstPath, errno);
    if (files.calls.lseek(files.second, 0, SEEK_SET, files.secondPath) != 0)
        throw IoError("read", files.secondPath, errno);
}

bool prefixesThenRest(const TwoFiles& files, std::uint64_t extra, const std::string& prefix)
{
    return fsys::prefixesThenRest(readerOf(files, true), readerOf(files, false), extra, prefix);
}

bool convertsToRest(const TwoFiles& files)
{
    return fsys::convertsToRest(readerOf(files, true), readerOf(files, false));
}

bool restIsEqual(const TwoFiles& files)
{
    return fsys::restIsEqual(readerOf(files, true), readerOf(files, false));
}

std::optional<std::string> readSmallFileAt(const PosixCalls& calls, int dirFd, const char* name,
                                           std::size_t sizeLimit, const std::string& subject,
                                           struct stat* seen)
{
    // O_NONBLOCK: a pipe planted under the name opens at once, and fstat
    // then refuses it; O_NOFOLLOW: a link there is never followed.
    UniqueFd fd(calls.openAt(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, subject));
    if (!fd.valid()) {
        failWhenOutOfDescriptors(subject);
        return std::nullopt;
    }
    struct stat st;
    if (calls.fstat(fd.get(), &st, subject) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > sizeLimit)
        return std::nullopt;
    // Room for its size and one byte more, which tells a file that grew
    // since; only then is there room made up to one byte past the limit.
    // (Room for the limit itself would cost a run that reads a thousand
    // small files 64 MiB of clearing.)
    const auto size = static_cast<std::size_t>(st.st_size);
    std::string bytes(size + 1, '\0');
    ssize_t got = readFully(calls, fd.get(), bytes.data(), bytes.size(), subject);
    if (got >= 0 && static_cast<std::size_t>(got) == size + 1 && size < sizeLimit) {
        bytes.resize(sizeLimit + 1);
        const ssize_t more = readFully(calls, fd.get(), bytes.data() + size + 1, sizeLimit - size, subject);
        got = more < 0 ? more : got + more;
    }
    if (got < 0 || static_cast<std::size_t>(got) > sizeLimit)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    if (seen)
        *seen = st;
    return bytes;
}

} // namespace sorvane::fsys::posix

/*
 * Opens, reads, writes and copies through descriptors, starting an open, read or write again when
 * a signal interrupts it. The functions that open or read return -1 and leave the reason in errno;
 * closeChecked, writeAll and copyRest return the error code itself, or 0. copyRest passes each
 * block it reads to writeAll, both going on from the descriptors' current positions.
 */
#include "fsys/posix_io.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "fsys/temporary_name.h"

namespace sorvane::fsys::posix {

namespace {
constexpr size_t kCopyBufferSize = 256 * 1024;
}

UniqueFd::~UniqueFd()
{
    // A failure of close() is lost here. After closeChecked() the member is -1, so nothing is
    // closed twice.
    if (fd_ >= 0)
        ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // Without this test, a move onto itself would close the descriptor and then keep its number.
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

int openRetrying(const std::string& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openAtRetrying(int dirFd, const char* path, int flags)
{
    int fd;
    do {
        fd = ::openat(dirFd, path, flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t readFully(int fd, char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t got = ::read(fd, buffer + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // End of file: a result below `count` means the file ended early, not an error.
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

int writeAll(int fd, const char* data, size_t count)
{
    while (count > 0) {
        ssize_t put = ::write(fd, data, count);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take only part: if 4 of 10 bytes went out, the next try starts 4 further on
        // with 6 left.
        data += put;
        count -= static_cast<size_t>(put);
    }
    return 0;
}

int copyRest(int from, int to)
{
    // Not a vector: filling the buffer with zeros first would cost more than
    // copying a typical small file.
    std::unique_ptr<char[]> buffer(new char[kCopyBufferSize]);
    for (;;) {
        ssize_t got = ::read(from, buffer.get(), kCopyBufferSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        if (int error = writeAll(to, buffer.get(), static_cast<size_t>(got)))
            return error;
    }
}

std::string parentOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // The slash is itself the folder here: "/a" gives "/", while "a/b" gives "a".
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

int createTemporaryIn(const std::string& dir, std::string& path)
{
    std::string pattern =
        dir + "/" + std::string(kTemporaryPrefix) + std::string(kTemporarySuffixLength, 'X');
    // mkostemp() puts the chosen name over the X's in place, so it needs a writable copy ending in
    // a null. `path` changes only on success.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        path.assign(name.data());
    return fd;
}

} // namespace sorvane::fsys::posix

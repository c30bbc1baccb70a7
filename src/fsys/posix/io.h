#pragma once

// Small POSIX helpers shared by the POSIX implementation files of fsys.

#include <cstdint>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "fsys/fsys.h"

namespace sorvane::fsys::posix {

// Owns a file descriptor and closes it when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    // Closes the descriptor and reports close()'s own failure as an errno value
    // (0 when it succeeded): a write error may first show up here.
    int closeChecked();

private:
    int fd_ = -1;
};

int openRetrying(const std::string& path, int flags, mode_t mode = 0);
int openAtRetrying(int dirFd, const char* path, int flags);

// Throws IoError for `path` when the last call failed because the process
// or the system has no file descriptor left: a run that went on would pass
// over folders and files without a word.
void failWhenOutOfDescriptors(const std::string& path);

// Reads until `count` bytes or the end of the file; returns the number read,
// or -1 with errno set.
ssize_t readFully(int fd, char* buffer, size_t count);

// Whether the two files hold the same bytes from where each is read now to
// their ends; false when either cannot be read.
bool restIsEqual(int first, int second);

// Whether `longer`, read from where it is now, holds `prefix` once or more,
// `extra` bytes in all, and then exactly the rest of `shorter`.
bool prefixesThenRest(int longer, int shorter, std::uint64_t extra, const std::string& prefix);

// Whether `marked`, read from where it is now, holds the mark of UTF-16 or
// UTF-32 and then text in that form whose UTF-8 is exactly the rest of
// `plain`: the backup of a file that a run made UTF-8 (--to-utf8).
bool convertsToRest(int marked, int plain);

// The whole of the regular file `name` in `dirFd` when it has at most
// `sizeLimit` bytes; nothing when it is missing, a link (not followed),
// anything else but a regular file (a pipe opens without waiting and is
// refused), larger, or unreadable. `seen` (if given) gets what fstat said of
// the file read. Throws IoError when no descriptor is left.
std::optional<std::string> readSmallFileAt(int dirFd, const char* name, std::size_t sizeLimit,
                                           struct stat* seen = nullptr);

} // namespace sorvane::fsys::posix

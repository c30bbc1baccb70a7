/*
 * Mounts a tmpfs over a directory for the object's lifetime and sets its free space by writing a
 * filler file until writes fail, then cutting off its tail. A failed mount is recorded, not
 * thrown, so check mounted() before filling: otherwise the filler goes to whatever file system
 * holds the directory.
 */
#include "tmpfs_mount.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace sorvane::robustness {

namespace {
constexpr std::uint64_t kPage = 4096;
}

TmpfsMount::TmpfsMount(const std::string& dir, const std::string& options) : dir_(dir)
{
    if (::mount("sorvane-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
        return;
    }
    whyNot_ = "cannot mount a tmpfs to make a full disk (" + std::string(std::strerror(errno)) +
              "); this test needs root and mount rights, as in CI";
}

TmpfsMount::~TmpfsMount()
{
    // After a failed mount there is nothing of ours to detach. MNT_DETACH works even while files
    // there are still open.
    if (mounted_)
        ::umount2(dir_.c_str(), MNT_DETACH);
}

std::uint64_t TmpfsMount::freePages() const
{
    struct statvfs vfs;
    if (::statvfs(dir_.c_str(), &vfs) != 0)
        throw std::runtime_error("statvfs failed");
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize / kPage;
}

std::uint64_t TmpfsMount::leaveFreePages(const std::string& fillerName, std::uint64_t pages) const
{
    const std::string path = dir_ + "/" + fillerName;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    std::vector<char> block(kPage, 'F');
    std::uint64_t written = 0;
    for (;;) {
        ssize_t put = ::write(fd, block.data(), block.size());
        if (put <= 0)
            break; // ENOSPC: the disk is full
        written += static_cast<std::uint64_t>(put);
    }
    written -= written % kPage;
    // With 256 pages written and 3 wanted, 253 * 4096 = 1036288 bytes stay. Wanting as many as
    // were written, or more, empties the file instead of wrapping below zero.
    const std::uint64_t keep = written > pages * kPage ? written - pages * kPage : 0;
    if (::ftruncate(fd, static_cast<off_t>(keep)) != 0 || ::close(fd) != 0)
        throw std::runtime_error("cannot shrink " + path);
    return freePages();
}

} // namespace sorvane::robustness

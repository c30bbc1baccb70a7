/*
 * Mounts a size-limited tmpfs over a temporary directory and fills it on demand; the constructor
 * records either the mount or why it failed, and the destructor detaches only what was mounted.
 */
#include "support/small_disk.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace sorvane::testing {

SmallDisk::SmallDisk(std::size_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
        mounted_ = true;
    else
        whyNot_ = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
}

SmallDisk::~SmallDisk()
{
    // This runs before dir_ is destroyed, so the directory is no longer a mount point when TempDir
    // removes it.
    if (mounted_)
        ::umount2(dir_.path().c_str(), MNT_DETACH);
}

std::size_t SmallDisk::freeBytes() const
{
    struct statvfs st;
    if (::statvfs(dir_.path().c_str(), &st) != 0)
        return 0;
    return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
}

void SmallDisk::fillLeaving(std::size_t bytesLeft)
{
    int fd = ::open((dir_ / ".ballast").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<char> block(4096, 'x');
    while (fd >= 0 && freeBytes() > bytesLeft) {
        // The last block is cut to the surplus: 8192 bytes free with 5000 to leave gives 3192.
        std::size_t chunk = std::min(block.size(), freeBytes() - bytesLeft);
        if (::write(fd, block.data(), chunk) <= 0)
            break;
    }
    if (fd >= 0)
        ::close(fd);
}

} // namespace sorvane::testing

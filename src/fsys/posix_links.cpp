// Resolving names through descriptors on POSIX. No path is handed to the
// system to resolve: a link is read and its text walked one name at a time,
// each folder opened relative to the last with O_NOFOLLOW, so a link swapped
// in anywhere on the way is seen and judged. A link is followed only where
// its owner is the user running Sorvane or owns what it leads to; a folder in
// a pseudo file system is never entered.

#include "fsys/posix_services.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#endif

namespace sorvane::fsys::posix {

namespace {

constexpr int kLinkBudget = 40; // as the kernel's own limit
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// A folder that may be passed through but not read is still opened (for
// nothing but reaching names in it): it counts as a folder of the tree, and
// reading its entries gives none.
int openFolderRaw(int dirFd, const char* name)
{
    const int fd = openAtRetrying(dirFd, name, kFolderFlags);
#ifdef O_PATH
    if (fd < 0 && errno == EACCES)
        return openAtRetrying(dirFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
#endif
    return fd;
}

// The owner and text of the link `name` in `dirFd`, read from one descriptor
// of the link itself, so that both belong to the same link.
bool readLink(int dirFd, const std::string& name, uid_t& owner, std::string& text)
{
#ifdef O_PATH
    UniqueFd link(openAtRetrying(dirFd, name.c_str(), O_PATH | O_NOFOLLOW));
    struct stat st;
    if (!link.valid() || ::fstat(link.get(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    const int at = link.get();
    const char* const atName = "";
#else
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
        return false;
    const int at = dirFd;
    const char* const atName = name.c_str();
#endif
    char buffer[4096];
    const ssize_t got = ::readlinkat(at, atName, buffer, sizeof buffer);
    if (got <= 0 || static_cast<std::size_t>(got) >= sizeof buffer)
        return false;
    owner = st.st_uid;
    text.assign(buffer, static_cast<std::size_t>(got));
    return true;
}

} // namespace

bool PosixServices::isOrdinaryFolder(int fd) const
{
#ifdef __linux__
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case TRACEFS_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
        return false;
    default:
        break;
    }
#endif
    struct stat st;
    return ::fstat(fd, &st) == 0 && (devDevice_ == 0 || st.st_dev != devDevice_);
}

bool PosixServices::linksMayLeadTo(const std::vector<uid_t>& linkOwners, uid_t owner) const
{
    return std::all_of(linkOwners.begin(), linkOwners.end(),
                       [&](uid_t linkOwner) { return linkOwner == runner_ || linkOwner == owner; });
}

UniqueFd PosixServices::openFolderAt(int dirFd, const std::string& name, bool mayFollow, bool* followed) const
{
    int budget = kLinkBudget;
    UniqueFd fd(openFolderRaw(dirFd, name.c_str()));
    if (fd.valid())
        return isOrdinaryFolder(fd.get()) ? std::move(fd) : UniqueFd();
    if ((errno != ELOOP && errno != ENOTDIR) || !mayFollow)
        return UniqueFd();
    if (followed)
        *followed = true;
    return stepInto(dirFd, name, budget);
}

UniqueFd PosixServices::stepInto(int dirFd, const std::string& name, int& budget) const
{
    UniqueFd fd(openFolderRaw(dirFd, name.c_str()));
    if (!fd.valid()) {
        if (errno != ELOOP && errno != ENOTDIR)
            return UniqueFd();
        Location location;
        if (!resolveLinkCounted(dirFd, name, location, budget))
            return UniqueFd();
        fd = UniqueFd(openFolderRaw(location.dir.get(), location.name.c_str()));
        struct stat st;
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
            return UniqueFd();
        if (!linksMayLeadTo(location.linkOwners, st.st_uid)) {
            errno = EPERM;
            return UniqueFd();
        }
    }
    if (!isOrdinaryFolder(fd.get())) {
        errno = EPERM;
        return UniqueFd();
    }
    return fd;
}

bool PosixServices::resolveLink(int dirFd, const std::string& name, Location& out) const
{
    int budget = kLinkBudget;
    return resolveLinkCounted(dirFd, name, out, budget);
}

bool PosixServices::resolveLinkCounted(int dirFd, const std::string& name, Location& out, int& budget) const
{
    uid_t owner = 0;
    std::string text;
    if (!readLink(dirFd, name, owner, text))
        return false;
    if (!resolveText(dirFd, text, out, budget))
        return false;
    out.linkOwners.push_back(owner);
    return true;
}

bool PosixServices::resolveText(int startFd, const std::string& text, Location& out, int& budget) const
{
    if (text.empty() || --budget < 0) {
        errno = ELOOP;
        return false;
    }
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t slash = text.find('/', at);
        if (slash == std::string::npos)
            slash = text.size();
        if (slash > at)
            parts.push_back(text.substr(at, slash - at));
        at = slash + 1;
    }
    UniqueFd current(openFolderRaw(text[0] == '/' ? AT_FDCWD : startFd, text[0] == '/' ? "/" : "."));
    if (!current.valid())
        return false;
    if (parts.empty()) {
        out.dir = std::move(current);
        out.name = ".";
        return true;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == ".")
            continue;
        current = stepInto(current.get(), parts[i], budget);
        if (!current.valid())
            return false;
    }
    const std::string& last = parts.back();
    struct stat st;
    if (last != "." && last != ".." &&
        ::fstatat(current.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return resolveLinkCounted(current.get(), last, out, budget);
    }
    out.dir = std::move(current);
    out.name = last;
    return true;
}

} // namespace sorvane::fsys::posix

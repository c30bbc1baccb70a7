// Backups kept apart from the tree, in a folder only the runner may write:
// nobody else can put a link or a file of their own where a backup, or a
// folder for backups, is made. Every folder below the backup folder is
// reached from its descriptor one name at a time, never through a link.

#include "fsys/io_error.h"
#include "fsys/posix/attributes.h"
#include "fsys/posix/services.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

namespace {

constexpr int kBackupFolderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

FileId idOf(const struct stat& st)
{
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace

bool PosixServices::runnersAlone(int fd) const
{
    // A named entry of an ACL that may write shows in the group bits (the
    // ACL's mask), so the mode tells it too.
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == runner_ &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// The names of a path, in order ("" and "." left out).
void pushNames(const std::string& text, std::deque<std::string>& names)
{
    std::vector<std::string> parts;
    for (std::string::size_type at = 0; at <= text.size();) {
        std::string::size_type slash = text.find('/', at);
        if (slash == std::string::npos)
            slash = text.size();
        if (slash > at && text.compare(at, slash - at, ".") != 0)
            parts.push_back(text.substr(at, slash - at));
        at = slash + 1;
    }
    names.insert(names.begin(), parts.begin(), parts.end());
}

constexpr int kWayLinkBudget = 40; // as the kernel's own limit

// The name of the user `uid`, or its number where the user database has none.
std::string userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return entry.pw_name;
    return std::to_string(uid);
}

} // namespace

bool PosixServices::trustedOnTheWay(const struct stat& st) const
{
    const bool trustedOwner = st.st_uid == 0 || st.st_uid == runner_;
    return trustedOwner && ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX));
}

// The backup folder is reached from the root of the file system one name at
// a time, and every step is judged: each folder on the way is root's or the
// runner's and writable by nobody else, or sticky (as /tmp), where the entry
// taken in it must then be root's or the runner's; a link on the way is
// followed only when root or the runner made it (it is read, never handed
// to the system to resolve). So nobody who may write a folder on the way can
// put the backups somewhere of their choosing. The folder itself is the
// runner's alone; a missing one is made (0700) when the way to it passes.
UniqueFd PosixServices::openBackupWay(const std::string& path, BackupDirOpened& opened) const
{
    int& error = opened.whyNot;
    // What the rule refuses, and where: `at` is the path reached so far.
    std::string at;
    const auto refuse = [&](BackupDirRefusal refusal, const std::string& what, const struct stat& st) {
        error = EPERM;
        opened.refusal = refusal;
        opened.refused = what.empty() ? std::string("/") : what;
        opened.owner = userName(st.st_uid);
        opened.mode = st.st_mode & 07777;
        return UniqueFd();
    };
    std::deque<std::string> names;
    std::string absolute = path;
    if (path.empty() || path[0] != '/') {
        std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
        if (!here) {
            error = errno;
            return UniqueFd();
        }
        absolute = std::string(here.get()) + "/" + path;
    }
    pushNames(absolute, names);
    UniqueFd current(openRetrying("/", kBackupFolderFlags));
    struct stat st;
    if (!current.valid() || ::fstat(current.get(), &st) != 0) {
        error = errno;
        return UniqueFd();
    }
    int links = 0;
    // The folders entered and their paths, for "..".
    std::vector<std::pair<struct stat, std::string>> way{{st, std::string()}};
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        const struct stat here = way.back().first;
        at = way.back().second;
        if (!trustedOnTheWay(here)) {
            const bool trustedOwner = here.st_uid == 0 || here.st_uid == runner_;
            return refuse(trustedOwner ? BackupDirRefusal::wayWritable : BackupDirRefusal::wayOwner, at,
                          here);
        }
        const bool othersMayWrite = (here.st_mode & (S_IWGRP | S_IWOTH)) != 0; // sticky, then
        const bool last = names.empty();
        bool made = false;
        if (name == "..") {
            UniqueFd up(::openat(current.get(), "..", kBackupFolderFlags | O_NOFOLLOW));
            if (!up.valid() || ::fstat(up.get(), &st) != 0) {
                error = errno;
                return UniqueFd();
            }
            if (way.size() > 1)
                way.pop_back();
            else
                way.back().first = st;
            current = std::move(up);
            continue;
        }
        const std::string entry = at + "/" + name;
        if (::fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last) {
                error = errno;
                return UniqueFd();
            }
            // The backup folder itself may be made, as the runner's alone.
            made = ::mkdirat(current.get(), name.c_str(), 0700) == 0;
            if (!made && errno != EEXIST) {
                error = errno;
                return UniqueFd();
            }
            if (::fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                error = errno;
                return UniqueFd();
            }
        }
        // In a folder others may write (sticky), only an entry of root's or
        // the runner's; a link anywhere only when root or the runner made it.
        const bool trustedEntry = st.st_uid == 0 || st.st_uid == runner_;
        if (S_ISLNK(st.st_mode) && !trustedEntry)
            return refuse(BackupDirRefusal::linkOwner, entry, st);
        if (othersMayWrite && !trustedEntry)
            return refuse(BackupDirRefusal::sharedEntry, entry, st);
        if (S_ISLNK(st.st_mode)) {
            char text[4096];
            const ssize_t got = ::readlinkat(current.get(), name.c_str(), text, sizeof text);
            if (got <= 0 || static_cast<std::size_t>(got) >= sizeof text || ++links > kWayLinkBudget) {
                error = got < 0 ? errno : ELOOP;
                return UniqueFd();
            }
            const std::string target(text, static_cast<std::size_t>(got));
            pushNames(target, names);
            if (target[0] == '/') {
                current = UniqueFd(openRetrying("/", kBackupFolderFlags));
                if (!current.valid() || ::fstat(current.get(), &st) != 0) {
                    error = errno;
                    return UniqueFd();
                }
                way.assign(1, {st, std::string()});
            }
            continue;
        }
        UniqueFd next(::openat(current.get(), name.c_str(), kBackupFolderFlags | O_NOFOLLOW));
        if (!next.valid() || ::fstat(next.get(), &st) != 0) {
            error = errno;
            return UniqueFd();
        }
        // As the folders made below it: no default ACL of the folder above
        // reaches it.
        if (made) {
            error = dropInheritedAcl(calls_, next.get(), path);
            if (error == 0 && calls_.fchmod(next.get(), 0700, path) != 0)
                error = errno;
            if (error != 0)
                return UniqueFd();
        }
        current = std::move(next);
        way.emplace_back(st, entry);
    }
    if (!isOrdinaryFolder(current.get())) {
        error = EINVAL;
        return UniqueFd();
    }
    if (::fstat(current.get(), &st) != 0) {
        error = errno;
        return UniqueFd();
    }
    if (st.st_uid != runner_)
        return refuse(BackupDirRefusal::dirOwner, way.back().second, st);
    if (!runnersAlone(current.get()))
        return refuse(BackupDirRefusal::dirWritable, way.back().second, st);
    return current;
}

BackupDirOpened PosixServices::openBackupDir(const std::string& path) const
{
    BackupDirOpened opened;
    opened.whyNot = ENOENT;
    UniqueFd fd = path.empty() ? UniqueFd() : openBackupWay(path, opened);
    if (fd.valid()) {
        opened.dir = makeFolder(nullptr, path, std::move(fd), false, true);
        opened.whyNot = 0;
    }
    return opened;
}

std::optional<std::vector<std::string>> PosixServices::placeOf(const Folder& folder) const
{
    std::vector<const Folder*> chain;
    const Folder* root = &folder;
    for (; root->parent(); root = root->parent().get())
        chain.push_back(root);
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(placesMutex_);
        const auto known = places_.find(root->id());
        if (known != places_.end())
            names = known->second;
    }
    if (names.empty()) {
        // The named folder's place, as the system resolves its spelling now;
        // taken only when that is the very folder the run holds.
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(root->name().c_str(), nullptr),
                                                         &std::free);
        struct stat st;
        if (!real || ::stat(real.get(), &st) != 0 || !(idOf(st) == root->id()))
            return std::nullopt;
        const std::string text(real.get());
        for (std::string::size_type at = 0; at < text.size();) {
            const std::string::size_type slash = text.find('/', at);
            const std::string::size_type end = slash == std::string::npos ? text.size() : slash;
            if (end > at)
                names.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        std::lock_guard<std::mutex> lock(placesMutex_);
        places_[root->id()] = names;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        names.push_back((*it)->name());
    return names;
}

UniqueFd PosixServices::openPlace(const BackupPlace& place, bool make) const
{
    if (!place.dir) {
        errno = ENOENT;
        return UniqueFd();
    }
    const FolderFd dir = descriptorOf(*place.dir);
    if (!dir)
        return UniqueFd();
    UniqueFd here(::fcntl(dir->get(), F_DUPFD_CLOEXEC, 0));
    const std::string subject = place.path();
    for (const std::string& name : place.folders) {
        if (!here.valid())
            return here;
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
            errno = EINVAL;
            return UniqueFd();
        }
        const bool made = make && ::mkdirat(here.get(), name.c_str(), 0700) == 0;
        if (make && !made && errno != EEXIST)
            return UniqueFd();
        // O_NOFOLLOW: a link under the name fails here (ELOOP, or ENOTDIR).
        UniqueFd next(::openat(here.get(), name.c_str(), kBackupFolderFlags | O_NOFOLLOW));
        if (!next.valid())
            return next;
        // A folder made here is the owner's alone: no default ACL of the
        // folder above reaches it.
        if (made && (dropInheritedAcl(calls_, next.get(), subject) != 0 ||
                     calls_.fchmod(next.get(), 0700, subject) != 0))
            return UniqueFd();
        if (!runnersAlone(next.get())) {
            errno = EPERM;
            return UniqueFd();
        }
        here = std::move(next);
    }
    return here;
}

namespace {

// Whether the file open as `fd` begins with `prefix` (read at its start,
// wherever its offset stands).
bool beginsWith(int fd, const std::string& prefix)
{
    std::string head(prefix.size(), '\0');
    return ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) && head == prefix;
}

} // namespace

// The backup is compared and removed through descriptors: its folder's, held
// from the comparison to the removal, and its own. Between the last look at
// its name and the removal another file could be put under the name only by
// someone who may write that folder, who could remove that name themselves:
// the removal takes nothing from anyone. A restore (restore.cpp) comes
// between the comparison and the removal.
BackupMatch PosixServices::matchBackup(const FileRef& file, const BackupPlace& place,
                                       const std::string& prefix, BackupStep step) const
{
    if (!file.folder || place.name.empty() || place.name.find('/') != std::string::npos)
        return BackupMatch::none;
    const std::string path =
        place.dir ? place.path() : file.path.substr(0, file.path.size() - file.name.size()) + place.name;
    FolderFd beside;
    UniqueFd below;
    int dirFd = -1;
    if (place.dir) {
        below = openPlace(place, false);
        dirFd = below.get();
    } else if ((beside = descriptorOf(*file.folder))) {
        dirFd = beside->get();
    }
    if (dirFd < 0)
        return BackupMatch::none;
    UniqueFd backup(
        calls_.openAt(dirFd, place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, path));
    if (!backup.valid()) {
        failWhenOutOfDescriptors(path);
        return errno == ENOENT ? BackupMatch::none : BackupMatch::other;
    }
    const bool ownName = step == BackupStep::restorable || step == BackupStep::restore;
    Holder holder;
    UniqueFd original = openSource(file, holder);
    if (!original.valid()) // no file it could be the backup of, unless a link stands in its place
        return ownName && (errno == ELOOP || errno == EPERM) ? BackupMatch::other : BackupMatch::none;
    if (ownName && holder.owned.valid())
        return BackupMatch::other; // the backup was made of a file, not of a link
    struct stat st;
    struct stat ost;
    // A run takes every repetition of the mark at the start in one rewrite:
    // the backup may hold it more than once. A backup is trusted only when
    // the file's owner or the runner made it: a file another user planted
    // under its name hands that user nothing, neither bytes put in the file
    // nor a file removed.
    if (::fstat(backup.get(), &st) != 0 || ::fstat(original.get(), &ost) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_uid != ost.st_uid && st.st_uid != runner_))
        return BackupMatch::other;
    if (st.st_size <= ost.st_size ||
        !prefixesThenRest(backup.get(), original.get(), static_cast<std::uint64_t>(st.st_size - ost.st_size),
                          prefix))
        return beginsWith(backup.get(), prefix) ? BackupMatch::outdated : BackupMatch::other;
    if (step == BackupStep::look || step == BackupStep::restorable)
        return BackupMatch::matches;
    if (step == BackupStep::restore &&
        !putBack(holder, original.get(), ost, backup.get(), st, prefix, file.path))
        return BackupMatch::other; // the file or the backup changed since: both left as they are
    struct stat now;
    if (::fstatat(dirFd, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
        now.st_ino != st.st_ino) // swapped since it was compared: left as it is
        return step == BackupStep::restore ? BackupMatch::matches : BackupMatch::other;
    if (::unlinkat(dirFd, place.name.c_str(), 0) != 0)
        throw IoError("remove", path, errno);
    return BackupMatch::matches;
}

} // namespace sorvane::fsys::posix

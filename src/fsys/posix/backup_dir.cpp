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
#include <memory>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

bool PosixServices::runnersAlone(const struct stat& st) const
{
    // A named entry of an ACL that may write shows in the group bits (the
    // ACL's mask), so the mode tells it too.
    return S_ISDIR(st.st_mode) && st.st_uid == runner_ && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {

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

// The backup folder is reached from the root of the file system, every step
// judged (kTrustedWay): each folder on the way is root's or the runner's and
// writable by nobody else, or sticky (as /tmp), where the entry taken in it
// must then be root's or the runner's; a link on the way is followed only
// when root or the runner made it. So nobody who may write a folder on the
// way can put the backups somewhere of their choosing. The folder itself is
// the runner's alone; a missing one is made (0700) when the way to it passes.
BackupDirOpened PosixServices::openBackupDir(const std::string& path) const
{
    BackupDirOpened opened;
    opened.whyNot = ENOENT;
    if (path.empty())
        return opened;
    std::string absolute = path;
    if (path[0] != '/') {
        std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
        if (!here) {
            opened.whyNot = errno;
            return opened;
        }
        absolute = std::string(here.get()) + "/" + path;
    }
    Way way(kTrustedWay | kMakeLast | kOpenLast | kKeepPlace, path);
    way.place.emplace();
    Location at;
    const bool reached = resolvePath(AT_FDCWD, absolute, way, at);
    struct stat st;
    if (reached && calls_.fstat(at.dir.get(), &st, path) != 0)
        way.refusal = BackupDirRefusal::none;
    else if (reached && st.st_uid != runner_)
        refuseStep(way, BackupDirRefusal::dirOwner, shownPlace(way), st);
    else if (reached && !runnersAlone(st))
        refuseStep(way, BackupDirRefusal::dirWritable, shownPlace(way), st);
    else if (reached) {
        opened.dir = makeFolder(nullptr, path, std::move(at.dir), false, true, &st);
        opened.whyNot = 0;
        return opened;
    }
    opened.whyNot = way.pseudo ? EINVAL : errno;
    if (way.refusal != BackupDirRefusal::none) {
        opened.whyNot = EPERM;
        opened.refusal = way.refusal;
        opened.refused = way.refused;
        opened.owner = userName(way.refusedStat.st_uid);
        opened.mode = way.refusedStat.st_mode & 07777;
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
        // Learned when the named folder was opened: where its resolution led.
        std::lock_guard<std::mutex> lock(placesMutex_);
        const auto known = places_.find(root->id());
        if (known == places_.end())
            return std::nullopt;
        names = known->second;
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
    std::string text = ".";
    for (const std::string& name : place.folders) {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
            errno = EINVAL;
            return UniqueFd();
        }
        text += "/" + name;
    }
    // Below the backup folder, never through a link, every folder the
    // runner's alone, made where missing when asked.
    Way way(kNoLinks | kRunnersAlone | kOpenLast | (make ? kMakeEach : 0u), place.path());
    Location at;
    if (!resolvePath(dir->get(), text, way, at))
        return UniqueFd();
    return std::move(at.dir);
}

namespace {

// Whether the file open as `fd` begins with `prefix` (read at its start,
// wherever its offset stands); a read that fails is thrown.
bool beginsWith(const PosixCalls& calls, int fd, const std::string& prefix, const std::string& subject)
{
    std::string head(prefix.size(), '\0');
    const ssize_t got = calls.pread(fd, head.data(), head.size(), 0, subject);
    if (got < 0)
        throw IoError("read", subject, errno);
    return got == static_cast<ssize_t>(head.size()) && head == prefix;
}

} // namespace

// A name that another process is renaming a file over can, for a moment,
// still open the file it replaces, which then has no name left (the file
// system has dropped its link before the name shows the new file). Such a
// file is not what the name holds: the name is opened again.
UniqueFd PosixServices::openHeldFile(const FileRef& file, Holder& holder, struct stat& st) const
{
    constexpr int kAttempts = 1000;
    for (int attempt = 0;; ++attempt) {
        holder = Holder();
        UniqueFd fd = openSource(file, holder);
        if (!fd.valid())
            return fd;
        if (calls_.fstat(fd.get(), &st, file.path) != 0)
            return UniqueFd();
        if (st.st_nlink != 0 || attempt == kAttempts)
            return fd;
        ::sched_yield();
    }
}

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
        if (errno == ENOENT)
            return BackupMatch::none;
        if (noFileThere(errno))
            return BackupMatch::other; // a link, a pipe or a folder stands there
        throw IoError("open", path, errno);
    }
    const bool ownName = step == BackupStep::restorable || step == BackupStep::restore;
    Holder holder;
    struct stat ost;
    UniqueFd original = openHeldFile(file, holder, ost);
    if (!original.valid()) // no file it could be the backup of, unless a link stands in its place
        return ownName && (errno == ELOOP || errno == EPERM) ? BackupMatch::other : BackupMatch::none;
    if (ownName && holder.owned.valid())
        return BackupMatch::other; // the backup was made of a file, not of a link
    struct stat st;
    // A run takes every repetition of the mark at the start in one rewrite:
    // the backup may hold it more than once. A backup is trusted only when
    // the file's owner or the runner made it: a file another user planted
    // under its name hands that user nothing, neither bytes put in the file
    // nor a file removed.
    if (calls_.fstat(backup.get(), &st, path) != 0)
        throw IoError("read", path, errno);
    if (!S_ISREG(st.st_mode) || (st.st_uid != ost.st_uid && st.st_uid != runner_))
        return BackupMatch::other;
    // Or the backup of a file made UTF-8: its old bytes, in the form that
    // their mark names, hold exactly the file's text.
    const TwoFiles both{calls_, backup.get(), path, original.get(), file.path};
    bool backupOfIt = st.st_size > ost.st_size &&
                      prefixesThenRest(both, static_cast<std::uint64_t>(st.st_size - ost.st_size), prefix);
    if (!backupOfIt) {
        rewind(both);
        backupOfIt = convertsToRest(both);
    }
    if (!backupOfIt)
        return beginsWith(calls_, backup.get(), prefix, path) ? BackupMatch::outdated : BackupMatch::other;
    if (step == BackupStep::look || step == BackupStep::restorable)
        return BackupMatch::matches;
    if (step == BackupStep::restore &&
        !putBack(holder, original.get(), ost, backup.get(), st, prefix, file.path))
        return BackupMatch::other; // the file or the backup changed since: both left as they are
    struct stat now;
    if (calls_.fstatAt(dirFd, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW, path) != 0 ||
        now.st_dev != st.st_dev || now.st_ino != st.st_ino) // swapped since it was compared: left as it is
        return step == BackupStep::restore ? BackupMatch::matches : BackupMatch::other;
    if (calls_.unlinkAt(dirFd, place.name.c_str(), 0, path) != 0)
        throw IoError("remove", path, errno);
    return BackupMatch::matches;
}

} // namespace sorvane::fsys::posix

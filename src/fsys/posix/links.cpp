// Resolving names through descriptors on POSIX. No path is handed to the
// system to resolve: a link is read and its text walked one name at a time,
// each folder opened relative to the last with O_NOFOLLOW, so a link swapped
// in anywhere on the way is seen and judged. A link is followed only where
// its owner is the user running Sorvane or owns what it leads to, and only
// as far as that owner could follow it (its text is resolved with the
// owner's identity, see acting_as.h); a folder in a pseudo file system is
// never entered.

#include "fsys/posix/services.h"

#include "fsys/posix/acting_as.h"
#include "fsys/posix/attributes.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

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

// The link `name` in `dirFd`: its identity, owner and text, read from one
// descriptor of the link itself, so that all belong to the same link.
bool readLink(const PosixCalls& calls, int dirFd, const std::string& name, const std::string& subject,
              LinkSeen& seen)
{
#ifdef O_PATH
    UniqueFd link(calls.openAt(dirFd, name.c_str(), O_PATH | O_NOFOLLOW, 0, subject));
    struct stat st;
    if (!link.valid() || calls.fstat(link.get(), &st, subject) != 0)
        return false;
    if (!S_ISLNK(st.st_mode)) {
        errno = ENOENT; // the link is gone: something else took its name
        return false;
    }
    const int at = link.get();
    const char* const atName = "";
#else
    struct stat st;
    if (calls.fstatAt(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW, subject) != 0)
        return false;
    if (!S_ISLNK(st.st_mode)) {
        errno = ENOENT; // the link is gone: something else took its name
        return false;
    }
    const int at = dirFd;
    const char* const atName = name.c_str();
#endif
    char buffer[4096];
    const ssize_t got = calls.readlinkAt(at, atName, buffer, sizeof buffer, subject);
    if (got <= 0 || static_cast<std::size_t>(got) >= sizeof buffer) {
        if (got >= 0)
            errno = ENAMETOOLONG;
        return false;
    }
    seen.device = st.st_dev;
    seen.inode = st.st_ino;
    seen.changed = st.st_ctim;
    seen.owner = st.st_uid;
    seen.text.assign(buffer, static_cast<std::size_t>(got));
    return true;
}

// The folder's identity, for the key of a kept answer: a link's text is read
// relative to the folder it stands in, and a link may have names in several.
bool identifyFolder(const PosixCalls& calls, int dirFd, const std::string& subject, LinkSeen& link)
{
    struct stat st;
    if (dirFd < 0 || calls.fstat(dirFd, &st, subject) != 0)
        return false;
    link.folderDevice = st.st_dev;
    link.folderInode = st.st_ino;
    return true;
}

// The links whose resolution this thread is in the middle of, outermost
// first. Meeting one of them again is a loop, which no budget of links would
// see the end of: it fails at once rather than after 40 long walks.
thread_local std::vector<LinkCache::Key> linksInProgress;

class InProgress {
public:
    explicit InProgress(const LinkSeen& link)
    {
        linksInProgress.push_back({link.folderDevice, link.folderInode, link.device, link.inode});
    }
    ~InProgress() { linksInProgress.pop_back(); }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;
};

bool inProgress(const LinkSeen& link)
{
    const LinkCache::Key key{link.folderDevice, link.folderInode, link.device, link.inode};
    return std::find(linksInProgress.begin(), linksInProgress.end(), key) != linksInProgress.end();
}

// Gives what a kept answer says, as a resolution with `budget` links left
// would have ended: false with errno set when it fails.
bool answerKnown(const PosixCalls& calls, const LinkAnswer& known, Location& out, int& budget,
                 const std::string& subject)
{
    if (known.error != 0 && known.ranOut) {
        budget = -1;
        errno = ELOOP;
        return false;
    }
    if (budget < known.linksUsed) {
        budget = -1;
        errno = ELOOP;
        return false;
    }
    budget -= known.linksUsed;
    if (known.error != 0) {
        errno = known.error;
        return false;
    }
    UniqueFd dir(calls.fcntl(known.dir->get(), F_DUPFD_CLOEXEC, 0, subject));
    if (!dir.valid())
        return false;
    out.dir = std::move(dir);
    out.name = known.name;
    out.linkOwners = known.linkOwners;
    return true;
}

} // namespace

// A folder that may be passed through but not read is still opened (for
// nothing but reaching names in it): it counts as a folder of the tree, and
// reading its entries gives none.
int PosixServices::openFolderRaw(int dirFd, const char* name, const std::string& subject) const
{
    const int fd = calls_.openAt(dirFd, name, kFolderFlags, 0, subject);
#ifdef O_PATH
    if (fd < 0 && errno == EACCES)
        return calls_.openAt(dirFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, subject);
#endif
    return fd;
}

int PosixServices::ordinaryFolder(int fd, const struct stat& st, const std::string& subject) const
{
#ifdef __linux__
    struct statfs fs;
    if (calls_.fstatfs(fd, &fs, subject) != 0)
        return errno;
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
        return EXDEV;
    default:
        break;
    }
#else
    (void)fd;
    (void)subject;
#endif
    return devDevice_ == 0 || st.st_dev != devDevice_ ? 0 : EXDEV;
}

bool PosixServices::linksMayLeadTo(const std::vector<uid_t>& linkOwners, uid_t owner) const
{
    return std::all_of(linkOwners.begin(), linkOwners.end(), [&](uid_t linkOwner) {
        return linkOwner == runner_ || linkOwner == 0 || linkOwner == owner;
    });
}

UniqueFd PosixServices::openFolderAt(int dirFd, std::uint64_t dirDevice, const std::string& name,
                                     bool mayFollow, uid_t within, uid_t* bound, bool* followed,
                                     struct stat* st) const
{
    int budget = kLinkBudget;
    struct stat own;
    struct stat& seen = st ? *st : own;
    if (bound)
        *bound = within;
    UniqueFd fd(openFolderRaw(dirFd, name.c_str(), name));
    if (fd.valid()) {
        // A folder on its parent's device is in its parent's file system,
        // which was judged when the parent was opened.
        if (calls_.fstat(fd.get(), &seen, name) != 0)
            return UniqueFd();
        if (!mayHold(within, seen.st_uid)) {
            errno = EPERM;
            return UniqueFd();
        }
        if (static_cast<std::uint64_t>(seen.st_dev) == dirDevice)
            return fd;
        // EXDEV: a pseudo file system mounted in the tree, never entered.
        if (const int why = ordinaryFolder(fd.get(), seen, name)) {
            errno = why;
            return UniqueFd();
        }
        return fd;
    }
    if ((errno != ELOOP && errno != ENOTDIR) || !mayFollow)
        return UniqueFd();
    if (followed)
        *followed = true;
    const ActingAs acting(calls_, within, runner_);
    if (!acting.ok()) {
        errno = acting.error();
        return UniqueFd();
    }
    uid_t behind = kNoActor;
    Way way;
    fd = stepInto(dirFd, name, budget, seen, way, &behind);
    if (!fd.valid())
        return fd;
    if (behind == kNoActor)
        behind = within;
    if (!mayHold(behind, seen.st_uid) || !mayHold(within, seen.st_uid)) {
        errno = EPERM;
        return UniqueFd();
    }
    if (bound)
        *bound = behind;
    return fd;
}

namespace {

// Whether a folder whose file system was judged `why` (see ordinaryFolder)
// may be entered; a pseudo file system is refused, a look that failed is
// its own reason.
bool passesPseudo(Way& way, int why)
{
    if (why == 0)
        return true;
    way.pseudo = why == EXDEV;
    errno = why == EXDEV ? EPERM : why;
    return false;
}

} // namespace

namespace {

// The names of `text` in order, empty ones (from "//" or a final "/") left out.
std::vector<std::string> namesOf(const std::string& text)
{
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t slash = text.find('/', at);
        if (slash == std::string::npos)
            slash = text.size();
        if (slash > at)
            parts.push_back(text.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

// The place of a folder entered as `name` from the folder whose place `way`
// keeps.
void enter(Way& way, const std::string& name)
{
    if (!way.place || name == ".")
        return;
    if (name == "..") {
        if (!way.place->empty())
            way.place->pop_back();
    } else {
        way.place->push_back(name);
    }
}

bool writableByOthers(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

std::string shownPlace(const Way& way, const std::string& below)
{
    std::string shown;
    if (way.place)
        for (const std::string& name : *way.place)
            shown += "/" + name;
    if (!below.empty())
        shown += "/" + below;
    return shown.empty() ? std::string("/") : shown;
}

bool PosixServices::refuseStep(Way& way, BackupDirRefusal refusal, const std::string& what,
                               const struct stat& st) const
{
    way.refusal = refusal;
    way.refused = what;
    way.refusedStat = st;
    errno = EPERM;
    return false;
}

bool PosixServices::judgeStep(int dirFd, const struct stat& here, const std::string& name, bool last,
                              Way& way) const
{
    const bool make = (way.rules & kMakeEach) || (last && (way.rules & kMakeLast));
    if (!(way.rules & kTrustedWay) && !make)
        return true;
    if ((way.rules & kTrustedWay) && !trustedOnTheWay(here)) {
        const bool trustedOwner = here.st_uid == 0 || here.st_uid == runner_;
        return refuseStep(way, trustedOwner ? BackupDirRefusal::wayWritable : BackupDirRefusal::wayOwner,
                          shownPlace(way), here);
    }
    if (name == "." || name == "..")
        return true;
    struct stat st;
    if (calls_.fstatAt(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW, way.subject) != 0) {
        if (errno != ENOENT || !make)
            return errno == ENOENT; // missing: told where it is looked for
        // Made as the runner's alone: no default ACL of the folder above
        // reaches it.
        way.made = calls_.mkdirAt(dirFd, name.c_str(), 0700, way.subject) == 0;
        if (!way.made && errno != EEXIST)
            return false;
        if (way.made) {
            UniqueFd made(calls_.openAt(dirFd, name.c_str(), kFolderFlags, 0, way.subject));
            if (!made.valid())
                return false;
            const int error = dropInheritedAcl(calls_, made.get(), way.subject);
            if (error != 0 || calls_.fchmod(made.get(), 0700, way.subject) != 0) {
                errno = error != 0 ? error : errno;
                return false;
            }
        }
        if (calls_.fstatAt(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW, way.subject) != 0)
            return false;
    }
    if (!(way.rules & kTrustedWay))
        return true;
    // In a folder others may write (sticky), only an entry of root's or the
    // runner's; a link anywhere only when root or the runner made it.
    const bool trustedEntry = st.st_uid == 0 || st.st_uid == runner_;
    if (S_ISLNK(st.st_mode) && !trustedEntry)
        return refuseStep(way, BackupDirRefusal::linkOwner, shownPlace(way, name), st);
    if (writableByOthers(here) && !trustedEntry)
        return refuseStep(way, BackupDirRefusal::sharedEntry, shownPlace(way, name), st);
    return true;
}

// One fstat of the folder opened serves the link rule, the look at its kind
// and the caller.
UniqueFd PosixServices::stepInto(int dirFd, const std::string& name, int& budget, struct stat& st, Way& way,
                                 uid_t* behind) const
{
    UniqueFd fd(openFolderRaw(dirFd, name.c_str(), way.subject));
    if (fd.valid()) {
        if (calls_.fstat(fd.get(), &st, way.subject) != 0)
            return UniqueFd();
        enter(way, name);
    } else {
        if (errno != ELOOP && errno != ENOTDIR)
            return UniqueFd();
        if (way.rules & kNoLinks) {
            errno = ELOOP;
            return UniqueFd();
        }
        Location location;
        if (!resolveLinkCounted(dirFd, name, location, budget, way, false))
            return UniqueFd();
        fd = UniqueFd(openFolderRaw(location.dir.get(), location.name.c_str(), way.subject));
        if (!fd.valid() || calls_.fstat(fd.get(), &st, way.subject) != 0)
            return UniqueFd();
        if (!linksMayLeadTo(location.linkOwners, st.st_uid)) {
            errno = EPERM;
            return UniqueFd();
        }
        enter(way, location.name);
        const uid_t owner = ownerBehind(location.linkOwners, kNoActor);
        if (behind)
            *behind = owner;
        if (way.bound == kNoActor)
            way.bound = owner;
    }
    if (!(way.rules & kPassPseudo) && !passesPseudo(way, ordinaryFolder(fd.get(), st, way.subject)))
        return UniqueFd();
    if (!mayHold(way.bound, st.st_uid)) {
        errno = EPERM;
        return UniqueFd();
    }
    if ((way.rules & kRunnersAlone) && (st.st_uid != runner_ || writableByOthers(st))) {
        refuseStep(way, st.st_uid != runner_ ? BackupDirRefusal::dirOwner : BackupDirRefusal::dirWritable,
                   shownPlace(way), st);
        return UniqueFd();
    }
    return fd;
}

bool PosixServices::resolveLink(int dirFd, const std::string& name, Location& out, uid_t within) const
{
    int budget = kLinkBudget;
    const ActingAs acting(calls_, within, runner_);
    if (!acting.ok()) {
        errno = acting.error();
        return false;
    }
    Way way(0, name);
    return resolveLinkCounted(dirFd, name, out, budget, way, true);
}

bool PosixServices::resolvePath(int startFd, const std::string& text, Way& way, Location& out) const
{
    if (text.empty()) {
        errno = ENOENT;
        return false;
    }
    int budget = kLinkBudget + 1; // the text itself is no link
    if (!walkWay(startFd, text, out, budget, way, true))
        return false;
    // The links that named the last name may lead only to what their owners
    // own; the first of them that is not root's or the runner's bounds what
    // lies behind.
    const uid_t behind = ownerBehind(out.linkOwners, kNoActor);
    const auto judgeLast = [&](const struct stat& st) {
        if (!linksMayLeadTo(out.linkOwners, st.st_uid) || !mayHold(way.bound, st.st_uid)) {
            errno = EPERM;
            return false;
        }
        if (way.bound == kNoActor)
            way.bound = behind;
        return true;
    };
    if (!(way.rules & kOpenLast)) {
        struct stat st;
        if (out.linkOwners.empty() ||
            calls_.fstatAt(out.dir.get(), out.name.c_str(), &st, AT_SYMLINK_NOFOLLOW, way.subject) != 0)
            return true; // a dangling name is the caller's to tell
        return judgeLast(st);
    }
    // Past another user's link, the last step too is taken as that user.
    std::optional<ActingAs> acting;
    if (way.bound != kNoActor) {
        acting.emplace(calls_, way.bound, runner_);
        if (!acting->ok()) {
            errno = acting->error();
            return false;
        }
    }
    struct stat st;
    UniqueFd fd = stepInto(out.dir.get(), out.name, budget, st, way);
    if (!fd.valid() || !judgeLast(st))
        return false;
    if ((way.rules & kPassPseudo) && !passesPseudo(way, ordinaryFolder(fd.get(), st, way.subject)))
        return false;
#ifdef O_PATH
    // The folder is wanted for reading its entries or making files in it:
    // one that may only be passed through fails here with the reason.
    const int flags = calls_.fcntl(fd.get(), F_GETFL, 0, way.subject);
    if (flags < 0)
        return false;
    if ((flags & O_PATH) != 0) {
        UniqueFd readable(calls_.openAt(fd.get(), ".", kFolderFlags, 0, way.subject));
        if (!readable.valid())
            return false;
        fd = std::move(readable);
    }
#endif
    out.dir = std::move(fd);
    out.name = ".";
    return true;
}

uid_t PosixServices::ownerBehind(const std::vector<uid_t>& linkOwners, uid_t within) const
{
    for (const uid_t owner : linkOwners)
        if (owner != runner_ && owner != 0)
            return owner;
    return within;
}

bool PosixServices::mayHold(uid_t bound, uid_t owner) const
{
    return bound == kNoActor || bound == runner_ || owner == bound;
}

// A link already resolved in this run is not walked again: its kept answer
// is used where it was made for this very link (see LinkCache). An answer
// that failed for want of links is walked again only with more links left.
// A resolution under rules of its own neither uses nor keeps answers.
bool PosixServices::resolveLinkCounted(int dirFd, const std::string& name, Location& out, int& budget,
                                       Way& way, bool endsWay) const
{
    LinkSeen link;
    if (!readLink(calls_, dirFd, name, way.subject, link))
        return false;
    // The text is resolved as the link's owner would resolve it. Behind the
    // link of one user, another's leads nowhere: what lies behind both would
    // have to be owned by both. A link of root's or of the runner's is
    // resolved as the one resolving it.
    uid_t actor = currentActor();
    if (link.owner != runner_ && link.owner != 0 && actor != runner_) {
        if (actor != kNoActor && actor != link.owner) {
            errno = EPERM;
            return false;
        }
        actor = link.owner;
    }
    const bool keepable = identifyFolder(calls_, dirFd, way.subject, link);
    const bool kept = keepable && way.rules == 0;
    if (keepable) {
        const std::optional<LinkAnswer> known = kept ? links_.find(link) : std::nullopt;
        if (known && known->actor == actor &&
            (known->error == 0 || !known->ranOut || budget <= known->startBudget))
            return answerKnown(calls_, *known, out, budget, way.subject);
        if (inProgress(link)) {
            errno = ELOOP;
            return false;
        }
    }
    const int startBudget = budget;
    bool resolved = false;
    {
        const std::optional<InProgress> mark =
            keepable ? std::optional<InProgress>(std::in_place, link) : std::nullopt;
        const ActingAs acting(calls_, actor, runner_);
        resolved = acting.ok() && walkWay(dirFd, link.text, out, budget, way, endsWay);
        // A step the owner could not take refuses the link; an identity that
        // could not be taken is the failure it is.
        if (!acting.ok())
            errno = acting.error();
        else if (!resolved && actor != kNoActor && errno == EACCES)
            errno = EPERM;
    }
    const int error = errno;
    if (resolved)
        out.linkOwners.push_back(link.owner);
    if (kept) {
        LinkAnswer answer;
        answer.actor = actor;
        answer.startBudget = startBudget;
        answer.linksUsed = startBudget - std::max(budget, -1);
        answer.error = resolved ? 0 : error;
        answer.ranOut = !resolved && budget < 0;
        UniqueFd dir =
            resolved ? UniqueFd(calls_.fcntl(out.dir.get(), F_DUPFD_CLOEXEC, 0, way.subject)) : UniqueFd();
        if (dir.valid()) {
            answer.dir = std::make_shared<const UniqueFd>(std::move(dir));
            answer.name = out.name;
            answer.linkOwners = out.linkOwners;
        }
        if (!resolved || answer.dir)
            links_.keep(link, std::move(answer));
    }
    errno = error;
    return resolved;
}

bool PosixServices::walkWay(int startFd, const std::string& text, Location& out, int& budget, Way& way,
                            bool endsWay) const
{
    if (text.empty() || --budget < 0) {
        errno = ELOOP;
        return false;
    }
    const std::vector<std::string> parts = namesOf(text);
    const bool absolute = text[0] == '/';
    UniqueFd current(openFolderRaw(absolute ? AT_FDCWD : startFd, absolute ? "/" : ".", way.subject));
    if (!current.valid())
        return false;
    if (absolute && way.place)
        way.place->clear();
    struct stat here {};
    const bool judged = (way.rules & kTrustedWay) != 0;
    if (judged && calls_.fstat(current.get(), &here, way.subject) != 0)
        return false;
    if (parts.empty()) {
        out.dir = std::move(current);
        out.name = ".";
        return true;
    }
    // Past another user's link, names are looked up as that user.
    std::optional<ActingAs> acting;
    const auto actAsBound = [&] {
        if (way.bound == kNoActor || acting)
            return true;
        acting.emplace(calls_, way.bound, runner_);
        if (!acting->ok())
            errno = acting->error();
        return acting->ok();
    };
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == ".")
            continue;
        if (!actAsBound())
            return false;
        if (!judgeStep(current.get(), here, parts[i], false, way))
            return false;
        current = stepInto(current.get(), parts[i], budget, here, way);
        if (!current.valid())
            return false;
    }
    if (!actAsBound())
        return false;
    const std::string& last = parts.back();
    if (!judgeStep(current.get(), here, last, endsWay, way))
        return false;
    if (last != "." && last != "..") {
        // The last name is looked up too, as the one resolving may look it
        // up: a name it may not reach is refused, a missing one is dangling.
        struct stat st;
        if (calls_.fstatAt(current.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW, way.subject) == 0) {
            if (S_ISLNK(st.st_mode)) {
                if (way.rules & kNoLinks) {
                    errno = ELOOP;
                    return false;
                }
                return resolveLinkCounted(current.get(), last, out, budget, way, endsWay);
            }
        } else if (errno != ENOENT) {
            return false;
        }
    }
    out.dir = std::move(current);
    out.name = last;
    return true;
}

} // namespace sorvane::fsys::posix

// The POSIX file services' steps on a file of the tree: the head check, the
// backup copy, the rewrite without the leading bytes and the report log.
// Each is made relative to the descriptor of the folder that holds the file;
// a file is opened with O_NOFOLLOW | O_NONBLOCK | O_NOCTTY and nothing is
// copied, written or renamed for a descriptor that is not a regular file.

#include "fsys/io_error.h"
#include "fsys/posix/attributes.h"
#include "fsys/posix/copy.h"
#include "fsys/posix/services.h"
#include "fsys/posix/atomic_file.h"
#include "fsys/posix/change_batch.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

namespace {

constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
// The longest prefix a head check compares (headMatches reads it on the stack).
constexpr std::size_t kLongestPrefix = 16;
// The size limit of a head check that only looks.
constexpr std::uint64_t kNoSizeLimit = static_cast<std::uint64_t>(-1);

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open file `fd`, which fstat described as `then`, was changed
// since: written, cut short, grown, or given other access (every such change
// moves its change time, which nobody but the kernel can set), as fstat said
// `then` and says `now`. Where the file system keeps change times only to the
// clock's tick, a write that keeps the size, made within the tick of the
// open, can pass unseen.
bool changedFrom(const struct stat& now, const struct stat& then)
{
    return now.st_size != then.st_size || now.st_ctim.tv_sec != then.st_ctim.tv_sec ||
           now.st_ctim.tv_nsec != then.st_ctim.tv_nsec;
}

// The mode a file made in place of `old` is created with: the owner's bits,
// and for the group and for others only what the old file gave both. Until
// its group is set the new file's group may be any (the runner's, or the
// folder's), and a member of the old group counts among its others. No
// set-ID bit: setting the owner would drop it.
mode_t creationMode(mode_t old)
{
    const mode_t both = (old >> 3) & old & 07;
    return (old & S_IRWXU) | (both << 3) | both;
}

// Gives the new file `fd` the old one's (`oldFd`) owner and group where the
// process may set them, then its ACL and extended attributes, then its mode,
// which sets the ACL's mask last. When the group cannot be kept, the group
// bits are dropped so that the new group gains no access that the old one
// lacked (with an ACL, the mask then lets no named entry take effect).
// A new file is the runner's: where the old one is too, the new one as it
// was made (`made`: only its writes came since, which change neither its
// owner, its group nor a mode without set-ID bits) tells whether its group
// and its mode need setting at all.
int carryOverAccess(const PosixCalls& calls, uid_t runner, int oldFd, int fd, const struct stat& old,
                    const struct stat& made, const std::string& subject)
{
    mode_t mode = old.st_mode & 07777;
    struct stat now = made;
    const bool known = old.st_uid == runner;
    if (!known || now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        if (calls.fchown(fd, old.st_uid, old.st_gid, subject) != 0 &&
            calls.fchown(fd, static_cast<uid_t>(-1), old.st_gid, subject) != 0) {
            if (calls.fstat(fd, &now, subject) != 0)
                return errno;
            if (now.st_gid != old.st_gid)
                mode &= ~static_cast<mode_t>(S_IRWXG);
        }
    }
    bool acl = false;
    if (int error = carryOverExtendedAccess(calls, oldFd, fd, subject, &acl))
        return error;
    // Neither an owner set nor an inherited ACL removed changes the mode of a
    // file without set-ID bits; a carried ACL does.
    if (known && !acl && (now.st_mode & 07777) == mode)
        return 0;
    return calls.fchmod(fd, mode, subject) == 0 ? 0 : errno;
}

// Gives the open file the modification time of `old` when asked; returns 0
// or an errno value.
int carryOverModTime(const PosixCalls& calls, int fd, const struct stat& old, ModTime modTime,
                     const std::string& subject)
{
    if (modTime == ModTime::fresh)
        return 0;
    const struct timespec times[2] = {{0, UTIME_OMIT}, old.st_mtim};
    return calls.futimens(fd, times, subject) == 0 ? 0 : errno;
}

class PosixLogFile : public LogFile {
public:
    PosixLogFile(const PosixCalls& calls, UniqueFd fd, std::string path)
        : calls_(calls), fd_(std::move(fd)), path_(std::move(path))
    {
    }
    ~PosixLogFile() override { close(); }

    int write(const std::string& bytes) override
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put =
                calls_.pwrite(fd_.get(), bytes.data() + done, bytes.size() - done, offset_, path_);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            done += static_cast<std::size_t>(put);
            offset_ += put;
        }
        return 0;
    }
    // The log's name was written out when it was made: its lines are
    // written out before it is closed, so that a log the run finished is
    // whole after a power cut.
    int close() override
    {
        if (!fd_.valid())
            return 0;
        const int synced = calls_.fdatasync(fd_.get(), path_) == 0 ? 0 : errno;
        const int fd = fd_.release();
        if (calls_.close(fd, path_) != 0)
            return errno;
        return synced;
    }

private:
    const PosixCalls& calls_;
    UniqueFd fd_;
    std::string path_;
    off_t offset_ = 0;
};

} // namespace

UniqueFd PosixServices::openSource(const FileRef& file, Holder& holder) const
{
    holder.dir = descriptorOf(*file.folder);
    if (!holder.dir)
        return UniqueFd();
    const int dirFd = holder.dir->get();
    struct stat st;
    if (calls_.fstatAt(dirFd, file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW, file.path) != 0)
        return UniqueFd();
    holder.name = file.name;
    holder.fd = dirFd;
    Location location;
    if (S_ISLNK(st.st_mode)) {
        if (followLinks_ == FollowLinks::no && !file.named) {
            errno = ELOOP;
            return UniqueFd();
        }
        // A link is followed under the link rules, the one the user named
        // too: another user's link only to that user's own file.
        if (!resolveLink(dirFd, file.name, location, boundOf(file)) ||
            calls_.fstatAt(location.dir.get(), location.name.c_str(), &st, AT_SYMLINK_NOFOLLOW, file.path) !=
                0)
            return UniqueFd();
        holder.owned = std::move(location.dir);
        holder.fd = holder.owned.get();
        holder.name = location.name;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL; // a FIFO or a device is never opened
        return UniqueFd();
    }
    UniqueFd fd(calls_.openAt(holder.fd, holder.name.c_str(), kReadFlags, 0, file.path));
    if (fd.valid()) {
        const uid_t bound = ownerBehind(location.linkOwners, boundOf(file));
        if (!location.linkOwners.empty() || bound != kNoActor) {
            // A look that fails is that failure, never a refusal passed
            // over in silence.
            if (calls_.fstat(fd.get(), &st, file.path) != 0)
                return UniqueFd();
            if (!linksMayLeadTo(location.linkOwners, st.st_uid) || !mayHold(bound, st.st_uid)) {
                errno = EPERM;
                return UniqueFd();
            }
        }
    }
    return fd;
}

uid_t PosixServices::boundOf(const FileRef& file) const
{
    return file.folder ? static_cast<const PosixFolder&>(*file.folder).boundBy() : kNoActor;
}

UniqueFd PosixServices::openWhereItStands(const FileRef& file, Holder& holder) const
{
    const int dirFd = holder.dir->get();
    UniqueFd fd(calls_.openAt(dirFd, file.name.c_str(), kReadFlags, 0, file.path));
    if (fd.valid()) {
        holder.fd = dirFd;
        holder.name = file.name;
        // Behind another user's link, only that user's own file.
        const uid_t bound = boundOf(file);
        struct stat st;
        if (bound != kNoActor) {
            if (calls_.fstat(fd.get(), &st, file.path) != 0)
                return UniqueFd();
            if (!mayHold(bound, st.st_uid)) {
                errno = EPERM;
                return UniqueFd();
            }
        }
    } else if (errno == ELOOP) {
        fd = openSource(file, holder);
    }
    return fd;
}

namespace {

Head unreadable(int error, int* readError)
{
    if (readError)
        *readError = error;
    return Head::unreadable;
}

} // namespace

// The entry is opened where it stands (openWhereItStands). A FIFO, socket
// or device swapped in after the walk is opened without waiting and never
// read past the prefix; the type and the size are asked for only when
// the first bytes are the prefix, or fewer than asked for.
HeadSeen PosixServices::headMatches(const FileRef& file, const std::string& prefix,
                                    std::uint64_t sizeLimit) const
{
    HeadSeen seen;
    seen.head = headCheck(file, prefix, sizeLimit, &seen.error, &seen.readOnly);
    return seen;
}

Head PosixServices::headCheck(const FileRef& file, const std::string& prefix, std::uint64_t sizeLimit,
                              int* readError, bool* readOnly) const
{
    char head[kLongestPrefix];
    if (!file.folder)
        return Head::noFile;
    if (prefix.size() > sizeof head)
        return Head::differs;
    Holder holder;
    holder.dir = descriptorOf(*file.folder);
    if (!holder.dir)
        return Head::noFile; // the folder went or was swapped since the walk
    const UniqueFd fd = openWhereItStands(file, holder);
    if (!fd.valid())
        failWhenOutOfDescriptors(file.path);
    if (!fd.valid())
        return noFileThere(errno) ? Head::noFile : unreadable(errno, readError);
    const ssize_t got = readFully(calls_, fd.get(), head, prefix.size(), file.path);
    const int error = errno;
    const bool whole = got == static_cast<ssize_t>(prefix.size());
    if (whole && prefix.compare(0, prefix.size(), head, prefix.size()) != 0)
        return Head::differs;
    // Without a size limit the bytes decide: such a look is the hint ahead
    // of a change, which asks the type of the very file it opens.
    if (whole && sizeLimit == kNoSizeLimit)
        return Head::matches;
    struct stat st;
    if (calls_.fstat(fd.get(), &st, file.path) != 0)
        return unreadable(errno, readError);
    if (!S_ISREG(st.st_mode))
        return Head::noFile;
    if (got < 0)
        return unreadable(error, readError);
    if (readOnly)
        *readOnly = (st.st_mode & S_IWUSR) == 0;
    return whole && static_cast<std::uint64_t>(st.st_size) < sizeLimit ? Head::matches : Head::differs;
}

namespace {

// How many repetitions of the prefix one read of a file's head takes in.
constexpr std::size_t kHeadRepeats = 16;

// Up to `count` bytes of the open file from `at`, no further than the size
// it had when opened (the copy ends there too); -1 with errno set.
ssize_t readAt(const PosixCalls& calls, const PosixOpenFile& open, char* buffer, std::size_t count,
               std::uint64_t at)
{
    const auto size = static_cast<std::uint64_t>(open.st.st_size);
    count = at >= size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, size - at));
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = calls.pread(open.fd.get(), buffer + done, count - done,
                                        static_cast<off_t>(at + done), open.file().path);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// The first bytes of the open file (room for `prefix` a few times over),
// read once for the head check and the rewrite; null with errno set when
// they cannot be read. A file that readWhole takes is read whole in the same
// read, and its copies are made from these bytes.
const std::string* firstBytes(const PosixCalls& calls, const PosixOpenFile& open, const std::string& prefix)
{
    if (!open.head) {
        const bool whole = readWhole(open.st);
        const auto size = static_cast<std::size_t>(open.st.st_size);
        std::string head(whole ? size : prefix.size() * kHeadRepeats, '\0');
        const ssize_t got = readAt(calls, open, head.data(), head.size(), 0);
        if (got < 0)
            return nullptr;
        head.resize(static_cast<std::size_t>(got));
        open.whole = whole && head.size() == size; // one that shrank meanwhile is copied from the disk
        open.head = std::move(head);
    }
    return &*open.head;
}

// Copies the open file from `skip` on to the empty file `to`: from the bytes
// read already where they hold the whole file, otherwise from the disk.
// Returns 0 or an errno value; an error in reading the open file itself
// (not in writing the copy) is thrown as IoError: that file could not be
// read, which no copy or rewrite may pass over.
int copyOpened(const PosixCalls& calls, const PosixOpenFile& open, std::uint64_t skip, int to,
               const std::string& subject)
{
    if (open.head && open.whole)
        return copyBytes(calls, std::string_view(*open.head).substr(static_cast<std::size_t>(skip)), to,
                         subject);
    bool readFailed = false;
    const int error = copySparse(calls, open.fd.get(), open.st, skip, to, subject, &readFailed);
    if (error != 0 && readFailed)
        throw IoError("read", subject, error);
    return error;
}

} // namespace

// The entry is opened where it stands (openWhereItStands), as headMatches
// opens it.
std::unique_ptr<OpenFile> PosixServices::openForChange(const FileRef& file) const
{
    auto open = std::make_unique<PosixOpenFile>(file);
    if (!file.folder) {
        open->error = ENOENT;
        return open;
    }
    open->holder.dir = descriptorOf(*file.folder);
    if (!open->holder.dir) {
        open->error = errno;
        return open;
    }
    open->fd = openWhereItStands(file, open->holder);
    if (!open->fd.valid()) {
        open->error = errno == ENXIO ? EINVAL : errno; // ENXIO: a socket
        return open;
    }
    if (calls_.fstat(open->fd.get(), &open->st, file.path) != 0) {
        open->error = errno;
        open->fd = UniqueFd();
    } else if (!S_ISREG(open->st.st_mode)) {
        open->error = EINVAL; // a FIFO or a device is never read
        open->fd = UniqueFd();
    }
    return open;
}

// A file opened for a change that cannot be opened or read is not passed
// over: IoError, as dropOpenPrefix gives for the same file, so that a change
// with a backup fails as one without fails.
Head PosixServices::openHeadMatches(const OpenFile& openFile, const std::string& prefix,
                                    std::uint64_t sizeLimit) const
{
    const auto& open = static_cast<const PosixOpenFile&>(openFile);
    if (!open.fd.valid()) {
        errno = open.error;
        failWhenOutOfDescriptors(open.file().path);
        if (noFileThere(open.error))
            return Head::noFile;
        throw IoError("open", open.file().path, open.error);
    }
    if (prefix.empty() || prefix.size() > kLongestPrefix)
        return Head::differs;
    const std::string* head = firstBytes(calls_, open, prefix);
    if (!head)
        throw IoError("read", open.file().path, errno);
    if (head->compare(0, prefix.size(), prefix) != 0)
        return Head::differs;
    return static_cast<std::uint64_t>(open.st.st_size) < sizeLimit ? Head::matches : Head::differs;
}

BytesRead PosixServices::readPrefix(const FileRef& file, std::size_t count) const
{
    return peekPrefix(file, count, nullptr);
}

BytesRead PosixServices::peekPrefix(const FileRef& file, std::size_t count,
                                    bool (*matter)(std::string_view bytes)) const
{
    BytesRead read;
    read.bytes = peek(file, count, matter, nullptr, &read.error);
    return read;
}

BytesAndHead PosixServices::peekPrefixAndHead(const FileRef& file, std::size_t count,
                                              bool (*matter)(std::string_view bytes),
                                              const std::string& prefix, std::uint64_t sizeLimit) const
{
    PrefixJudged judged{prefix, sizeLimit, Head::differs};
    BytesAndHead read;
    read.bytes = peek(file, count, matter, &judged, &read.error);
    read.head = judged.head;
    read.readOnly = judged.readOnly;
    return read;
}

// Opened where it stands (openWhereItStands), as the head check does.
// Without `matter` the type is asked of the open descriptor before anything
// is read; with it, only when the bytes matter, begin with the prefix to
// judge, or the read fails, which spares a call a file. The prefix is judged
// as headMatches judges it: the bytes read from a regular file begin with
// it, so only the size the same fstat gave is left to look at.
std::optional<std::string> PosixServices::peek(const FileRef& file, std::size_t count,
                                               bool (*matter)(std::string_view bytes), PrefixJudged* judged,
                                               int* readError) const
{
    if (readError)
        *readError = 0;
    const auto failed = [readError](int error) -> std::optional<std::string> {
        if (readError && !noFileThere(error))
            *readError = error;
        return std::nullopt;
    };
    if (!file.folder)
        return std::nullopt;
    Holder holder;
    holder.dir = descriptorOf(*file.folder);
    if (!holder.dir)
        return std::nullopt;
    const UniqueFd fd = openWhereItStands(file, holder);
    if (!fd.valid())
        failWhenOutOfDescriptors(file.path);
    if (!fd.valid())
        return failed(errno);
    // Whether it is a regular file, as `st` describes it; errno set when
    // that cannot be told.
    struct stat st {};
    const auto regular = [this, &fd, &st, &file]() -> std::optional<bool> {
        if (calls_.fstat(fd.get(), &st, file.path) != 0)
            return std::nullopt;
        return S_ISREG(st.st_mode);
    };
    if (!matter) {
        const std::optional<bool> isRegular = regular();
        if (!isRegular)
            return failed(errno);
        if (!*isRegular)
            return std::nullopt; // a FIFO, device or folder put there since the walk
    }
    std::string head(count, '\0');
    const ssize_t got = readFully(calls_, fd.get(), head.data(), count, file.path);
    if (got < 0) {
        const int error = errno;
        const std::optional<bool> isRegular = matter ? regular() : std::optional<bool>(true);
        if (!isRegular)
            return failed(errno);
        return *isRegular ? failed(error) : std::nullopt;
    }
    head.resize(static_cast<std::size_t>(got));
    const bool judge = judged && judged->prefix.size() <= kLongestPrefix &&
                       head.compare(0, judged->prefix.size(), judged->prefix) == 0;
    if (matter && (matter(head) || judge)) {
        const std::optional<bool> isRegular = regular();
        if (!isRegular)
            return failed(errno);
        if (!*isRegular)
            return std::nullopt;
    }
    if (judge) {
        judged->head =
            static_cast<std::uint64_t>(st.st_size) < judged->sizeLimit ? Head::matches : Head::differs;
        judged->readOnly = judged->head == Head::matches && (st.st_mode & S_IWUSR) == 0;
    }
    return head;
}

std::optional<EntryId> PosixServices::realEntry(const FileRef& file) const
{
    if (!file.folder)
        return std::nullopt;
    const FolderFd dir = descriptorOf(*file.folder);
    if (!dir)
        return std::nullopt;
    const int dirFd = dir->get();
    struct stat st;
    if (calls_.fstatAt(dirFd, file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW, file.path) != 0)
        return std::nullopt;
    if (!S_ISLNK(st.st_mode))
        return EntryId{file.folder->id(), file.name};
    Location location;
    if (!resolveLink(dirFd, file.name, location, boundOf(file)) ||
        calls_.fstat(location.dir.get(), &st, file.path) != 0)
        return std::nullopt;
    return EntryId{FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                   location.name};
}

// Opened by its own name (O_NOFOLLOW) in the folder of the walk, the entry
// is that folder's and that name's; behind a link, the folder the link led
// to is asked what it is.
std::optional<EntryId> PosixServices::openedEntry(const OpenFile& openFile) const
{
    const auto& open = static_cast<const PosixOpenFile&>(openFile);
    if (!open.fd.valid() || !open.file().folder)
        return std::nullopt;
    if (!open.holder.owned.valid())
        return EntryId{open.file().folder->id(), open.holder.name};
    struct stat st;
    if (calls_.fstat(open.holder.owned.get(), &st, open.file().path) != 0)
        return std::nullopt;
    return EntryId{FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                   open.holder.name};
}

CopyMade PosixServices::copyOpen(const OpenFile& source, const BackupPlace& place, ModTime modTime) const
{
    CopyMade copy;
    if (!source.file().folder || place.name.empty() || place.name.find('/') != std::string::npos) {
        copy.whyNot = place.dir ? EINVAL : ENOENT; // the backup name would lie in a folder of its own
        return copy;
    }
    PlaceFolder folder = openPlaceFolder(source.file(), place, true);
    const int dirFd = folder.fd();
    if (dirFd < 0) {
        copy.whyNot = errno;
        return copy;
    }
    copy.made = copyInto(source, dirFd, place.name, modTime, &copy.whyNot, &copy.id);
    const auto& open = static_cast<const PosixOpenFile&>(source);
    if (copy.made)
        open.copyToWriteOut =
            PosixOpenFile::NamedCopy{std::move(folder.beside), std::move(folder.below), place.name, copy.id};
    if (open.stagedCopy) {
        copy.made = false;
        copy.staged = true;
    }
    return copy;
}

PosixChangeBatch& PosixServices::batchOf(const PosixOpenFile& open) const
{
    auto& batch = static_cast<PosixChangeBatch&>(*open.batch);
    if (!open.inBatch) {
        batch.changeStaged();
        open.inBatch = true;
    }
    return batch;
}

PosixOpenFile::~PosixOpenFile()
{
    if (!inBatch)
        return;
    auto& staging = static_cast<PosixChangeBatch&>(*batch);
    staging.forget(stagedCopy.get());
    staging.forget(stagedRewrite.get());
    staging.changeEnded();
}

std::unique_ptr<ChangeBatch> PosixServices::startBatch() const
{
    // A change holds five descriptors at the most while it waits (the file,
    // its two new files, a backup folder and a folder a link led to); a
    // batch takes no more than a quarter of what the process may open.
    constexpr std::size_t kMostChanges = 1024;
    constexpr std::size_t kDescriptorsAChange = 5;
    std::size_t room = kMostChanges;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        room =
            std::min<std::size_t>(room, static_cast<std::size_t>(limit.rlim_cur / 4 / kDescriptorsAChange));
    return std::make_unique<PosixChangeBatch>(calls_, std::max<std::size_t>(room, 1));
}

CopyMade PosixServices::nameCopy(const OpenFile& source) const
{
    const auto& open = static_cast<const PosixOpenFile&>(source);
    CopyMade copy;
    if (!open.stagedCopy || !open.copyToWriteOut) {
        copy.whyNot = EBADF;
        return copy;
    }
    PosixChangeBatch& batch = batchOf(open);
    const std::unique_ptr<AtomicFile> file = std::move(open.stagedCopy);
    batch.forget(file.get());
    const PosixOpenFile::NamedCopy& named = *open.copyToWriteOut;
    if (int error = file->commitAsNew(named.name.c_str(), AtomicFile::FolderOut::byCaller)) {
        open.copyToWriteOut.reset();
        copy.whyNot = error;
        return copy;
    }
    // The batch writes the folder out; the folder stays open until then.
    batch.named(named.dirFd(), open.file().path);
    copy.made = true;
    copy.id = named.made;
    return copy;
}

Rewritten PosixServices::nameRewrite(const OpenFile& openFile) const
{
    const auto& open = static_cast<const PosixOpenFile&>(openFile);
    if (!open.stagedRewrite)
        throw IoError("rename", open.file().path, EBADF);
    PosixChangeBatch& batch = batchOf(open);
    const std::unique_ptr<AtomicFile> temporary = std::move(open.stagedRewrite);
    batch.forget(temporary.get());
    Rewritten rewritten;
    const bool replaced =
        putInPlace(open.holder, *temporary, open.fd.get(), open.st, open.file().path, nullptr, nullptr,
                   AtomicFile::FolderOut::byCaller, &rewritten.notWrittenOut);
    if (replaced)
        batch.named(open.holder.fd, open.file().path);
    return afterReplace(open, replaced, rewritten);
}

int PosixServices::writeOutCopyFolder(const PosixOpenFile* open) const
{
    if (!open || !open->copyToWriteOut)
        return 0;
    const PosixOpenFile::NamedCopy copy = std::move(*open->copyToWriteOut);
    open->copyToWriteOut.reset();
    if (calls_.fsync(copy.dirFd(), open->file().path) == 0)
        return 0;
    const int error = errno;
    removeAt(copy.dirFd(), copy.name, copy.made, open->file().path);
    return error;
}

bool PosixServices::copyInto(const OpenFile& source, int dirFd, const std::string& backupName,
                             ModTime modTime, int* whyNot, FileId* made) const
{
    const auto fail = [whyNot](int error) {
        if (whyNot)
            *whyNot = error;
        return false;
    };
    const auto& open = static_cast<const PosixOpenFile&>(source);
    const std::string& path = open.file().path;
    struct stat copy;
    if (calls_.fstatAt(dirFd, backupName.c_str(), &copy, AT_SYMLINK_NOFOLLOW, path) == 0)
        return fail(EEXIST);
    if (errno != ENOENT)
        return fail(errno);
    if (!open.fd.valid())
        return fail(open.error);
    const struct stat& st = open.st;

    auto staged = std::make_unique<AtomicFile>(calls_, dirFd, path);
    AtomicFile& temporary = *staged;
    if (!temporary.created())
        return fail(errno);
    copy = temporary.made();
    // The copy belongs to the original's owner where the runner may say so,
    // and only its owner may read it: never a set-ID bit, never access for
    // the group or others.
    if (copy.st_uid != st.st_uid || copy.st_gid != st.st_gid)
        calls_.fchown(temporary.fd(), st.st_uid, st.st_gid, path);
    // Not even the folder's default ACL reaches it.
    int error = dropInheritedAcl(calls_, temporary.fd(), path);
    const mode_t mode = st.st_mode & (S_IRUSR | S_IWUSR);
    if (error == 0 && (copy.st_mode & 07777) != mode)
        error = calls_.fchmod(temporary.fd(), mode, path) != 0 ? errno : 0;
    if (error == 0)
        error = copyOpened(calls_, open, 0, temporary.fd(), path);
    if (error == 0)
        error = carryOverModTime(calls_, temporary.fd(), st, modTime, path);
    if (error == 0 && open.batch) {
        // Named by nameCopy, once the batch has written its data out.
        batchOf(open).stage(temporary);
        open.stagedCopy = std::move(staged);
    } else if (error == 0) {
        error = temporary.commitAsNew(backupName.c_str(), AtomicFile::FolderOut::byCaller);
    }
    if (error != 0)
        return fail(error);
    if (made)
        *made = FileId{static_cast<std::uint64_t>(copy.st_dev), static_cast<std::uint64_t>(copy.st_ino)};
    return true;
}

void PosixServices::removeCopy(const FileRef& source, const BackupPlace& place, const FileId& made) const
{
    if (!source.folder || place.name.find('/') != std::string::npos)
        return;
    if (place.dir) {
        const UniqueFd dir = openPlace(place, false);
        if (dir.valid())
            removeAt(dir.get(), place.name, made, source.path);
    } else if (const FolderFd dir = descriptorOf(*source.folder)) {
        removeAt(dir->get(), place.name, made, source.path);
    }
}

void PosixServices::removeAt(int dirFd, const std::string& copyName, const FileId& made,
                             const std::string& subject) const
{
    struct stat st;
    if (calls_.fstatAt(dirFd, copyName.c_str(), &st, AT_SYMLINK_NOFOLLOW, subject) == 0 &&
        S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_dev) == made.device &&
        static_cast<std::uint64_t>(st.st_ino) == made.inode)
        calls_.unlinkAt(dirFd, copyName.c_str(), 0, subject);
}

bool PosixServices::sameContent(const FileRef& file, const BackupPlace& place) const
{
    if (!file.folder || place.name.find('/') != std::string::npos)
        return false;
    if (place.dir) {
        const UniqueFd dir = openPlace(place, false);
        return dir.valid() && sameContentAt(file, dir.get(), place.name, place.path());
    }
    const FolderFd dir = descriptorOf(*file.folder);
    return dir && sameContentAt(file, dir->get(), place.name,
                                file.path.substr(0, file.path.size() - file.name.size()) + place.name);
}

PosixServices::PlaceFolder PosixServices::openPlaceFolder(const FileRef& file, const BackupPlace& place,
                                                          bool make) const
{
    PlaceFolder folder;
    if (place.dir)
        folder.below = openPlace(place, make);
    else
        folder.beside = descriptorOf(*file.folder);
    return folder;
}

int PosixServices::writeOutBackup(const FileRef& file, const BackupPlace& place) const
{
    if (!file.folder || place.name.find('/') != std::string::npos)
        return EINVAL;
    const PlaceFolder folder = openPlaceFolder(file, place, false);
    const int dirFd = folder.fd();
    if (dirFd < 0)
        return errno != 0 ? errno : ENOENT;
    // An earlier run may have ended between the backup's name and its
    // folder's write-out, and one before these runs wrote data out may
    // have made it: its bytes, then its name.
    const UniqueFd backup(calls_.openAt(dirFd, place.name.c_str(), kReadFlags, 0, file.path));
    struct stat st;
    if (!backup.valid() || calls_.fstat(backup.get(), &st, file.path) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EINVAL; // swapped since it was compared
    if (calls_.fdatasync(backup.get(), file.path) != 0 || calls_.fsync(dirFd, file.path) != 0)
        return errno;
    return 0;
}

bool PosixServices::sameContentAt(const FileRef& file, int dirFd, const std::string& otherName,
                                  const std::string& otherPath) const
{
    Holder holder;
    UniqueFd first = openSource(file, holder);
    UniqueFd second(calls_.openAt(dirFd, otherName.c_str(), kReadFlags, 0, otherPath));
    struct stat stFirst;
    struct stat stSecond;
    if (!first.valid() || !second.valid() || calls_.fstat(first.get(), &stFirst, file.path) != 0 ||
        calls_.fstat(second.get(), &stSecond, otherPath) != 0 || !S_ISREG(stSecond.st_mode) ||
        stFirst.st_size != stSecond.st_size)
        return false;
    return restIsEqual({calls_, first.get(), file.path, second.get(), otherPath});
}

// The first bytes of the file opened for a change, to rewrite it: null when
// it is gone, no longer a regular file, or a link that may not be followed
// (or the prefix is empty); IoError when it could not be opened otherwise,
// may not be written, or cannot be read.
const std::string* PosixServices::headForRewrite(const PosixOpenFile& open, const std::string& prefix) const
{
    if (!open.fd.valid()) {
        const int error = open.error;
        if (error == ENOENT || error == EINVAL || error == ELOOP || error == EPERM)
            return nullptr;
        throw IoError("open", open.file().path, error);
    }
    requireWritable(open.holder, open.st, open.file().path);
    if (prefix.empty())
        return nullptr;
    const std::string* head = firstBytes(calls_, open, prefix);
    if (!head)
        throw IoError("read", open.file().path, errno);
    return head;
}

Rewritten PosixServices::dropOpenPrefix(const OpenFile& openFile, const std::string& prefix,
                                        ModTime modTime) const
{
    Rewritten rewritten;
    const auto& open = static_cast<const PosixOpenFile&>(openFile);
    const std::string& name = open.file().path;
    const std::string* head = headForRewrite(open, prefix);
    if (!head)
        return rewritten;
    // Every repetition of the prefix at the start goes in the same rewrite.
    std::uint64_t skip = 0;
    std::string more;
    for (const std::string* chunk = head;;) {
        std::size_t at = 0;
        while (chunk->compare(at, prefix.size(), prefix) == 0)
            at += prefix.size();
        skip += at;
        if (at < chunk->size() || chunk->size() < prefix.size() * kHeadRepeats || open.whole)
            break;
        more.assign(prefix.size() * kHeadRepeats, '\0');
        const ssize_t got = readAt(calls_, open, more.data(), more.size(), skip);
        if (got < 0)
            throw IoError("read", name, errno);
        more.resize(static_cast<std::size_t>(got));
        chunk = &more;
    }
    if (skip == 0)
        return rewritten; // changed since it was looked at
    return replaceOpened(open, modTime, [&](int to) { return copyOpened(calls_, open, skip, to, name); });
}

Rewritten PosixServices::rewriteOpen(const OpenFile& openFile, const std::string& prefix,
                                     ByteTransform& transform, ModTime modTime) const
{
    Rewritten rewritten;
    const auto& open = static_cast<const PosixOpenFile&>(openFile);
    const std::string& name = open.file().path;
    const std::string* head = headForRewrite(open, prefix);
    if (!head)
        return rewritten;
    if (head->compare(0, prefix.size(), prefix) != 0)
        return rewritten; // changed since it was looked at
    // One pass by chunks: memory stays within a chunk and what it becomes.
    constexpr std::size_t kChunk = 1 << 20;
    rewritten = replaceOpened(open, modTime, [&](int to) {
        std::string in;
        std::string out;
        std::uint64_t from = prefix.size();
        std::uint64_t at = 0;
        std::uint64_t end = 0;
        for (;;) {
            in.resize(kChunk);
            const ssize_t got = readAt(calls_, open, in.data(), in.size(), from);
            if (got < 0)
                throw IoError("read", name, errno);
            in.resize(static_cast<std::size_t>(got));
            from += in.size();
            out.clear();
            if (!(in.empty() ? transform.finish(out) : transform.feed(in, out)))
                return kRefusedContent;
            if (int error = writePieceAt(calls_, out, to, at, end, name))
                return error;
            if (in.empty())
                return endAt(calls_, to, at, end, name);
        }
    });
    return rewritten;
}

Rewritten PosixServices::replaceOpened(const PosixOpenFile& open, ModTime modTime,
                                       const std::function<int(int to)>& write) const
{
    Rewritten rewritten;
    const std::string& name = open.file().path;
    const Holder& holder = open.holder;
    const UniqueFd& source = open.fd;
    const struct stat& st = open.st;
    // No temporary file, no change: a file is never rewritten in place, where
    // an interruption would leave it neither old nor new.
    auto staged = std::make_unique<AtomicFile>(calls_, holder.fd, name, creationMode(st.st_mode));
    AtomicFile& temporary = *staged;
    if (!temporary.created())
        throw IoError("create temporary file for", name, errno);
    const int written = write(temporary.fd());
    if (written == kRefusedContent) {
        rewritten.refused = true;
        return rewritten;
    }
    if (written != 0)
        throw IoError("write", name, written);
    const struct stat* modTimeOf = modTime == ModTime::kept ? &st : nullptr;
    if (open.batch) {
        // Renamed over by nameRewrite, once the batch has written its data out.
        carryOver(temporary, source.get(), st, modTimeOf, name);
        batchOf(open).stage(temporary);
        open.stagedRewrite = std::move(staged);
        open.head.reset(); // the bytes read are written: a batch holds no more than its files
        rewritten.staged = true;
        return rewritten;
    }
    const bool replaced = replaceWith(holder, temporary, source.get(), st, modTimeOf, name, &open,
                                      &rewritten.backupLost, &rewritten.notWrittenOut);
    return afterReplace(open, replaced, rewritten);
}

bool PosixServices::stillHolds(const Holder& holder, const struct stat& st, const std::string& name) const
{
    struct stat now;
    if (calls_.fstatAt(holder.fd, holder.name.c_str(), &now, AT_SYMLINK_NOFOLLOW, name) == 0)
        return sameFile(now, st);
    if (errno != ENOENT)
        throw IoError("rename", name, errno);
    return false;
}

Rewritten PosixServices::afterReplace(const PosixOpenFile& open, bool replaced, Rewritten rewritten) const
{
    const std::string& name = open.file().path;
    const Holder& holder = open.holder;
    const UniqueFd& source = open.fd;
    const struct stat& st = open.st;
    if (!replaced) {
        // Still under its name but written to by someone else while it was
        // copied: the rewrite, made of what was read, would undo that change.
        // It is left as it is now, and told, so that a later run can take it.
        // A file swapped or removed meanwhile (a rename over it may still
        // show it under the name, with a link fewer) is left without a word;
        // one that cannot be looked at is told with the reason.
        if (!stillHolds(holder, st, name))
            return rewritten;
        struct stat held;
        if (calls_.fstat(source.get(), &held, name) != 0)
            throw IoError("rename", name, errno);
        if (held.st_nlink == st.st_nlink && changedFrom(held, st))
            throw IoError("rename", name, EAGAIN);
        return rewritten;
    }
    rewritten.done = true;
    rewritten.otherNames = st.st_nlink > 1 ? static_cast<std::uint64_t>(st.st_nlink - 1) : 0;
    return rewritten;
}

void PosixServices::requireWritable(const Holder& holder, const struct stat& st,
                                    const std::string& name) const
{
    if ((st.st_mode & S_IWUSR) == 0)
        throw IoError("open for writing", name, kErrorReadOnly);
    if (runner_ != 0 && calls_.faccessAt(holder.fd, holder.name.c_str(), W_OK, AT_EACCESS, name) != 0)
        throw IoError("open for writing", name, errno);
}

bool PosixServices::replaceWith(const Holder& holder, AtomicFile& temporary, int oldFd,
                                const struct stat& old, const struct stat* modTimeOf, const std::string& name,
                                const PosixOpenFile* open, int* backupLost, int* notWrittenOut) const
{
    carryOver(temporary, oldFd, old, modTimeOf, name);
    return putInPlace(holder, temporary, oldFd, old, name, open, backupLost, AtomicFile::FolderOut::now,
                      notWrittenOut);
}

void PosixServices::carryOver(AtomicFile& temporary, int oldFd, const struct stat& old,
                              const struct stat* modTimeOf, const std::string& name) const
{
    if (int error = carryOverAccess(calls_, runner_, oldFd, temporary.fd(), old, temporary.made(), name))
        throw IoError("set permissions of", name, error);
    if (modTimeOf) {
        if (int error = carryOverModTime(calls_, temporary.fd(), *modTimeOf, ModTime::kept, name))
            throw IoError("set the modification time of", name, error);
    }
}

bool PosixServices::putInPlace(const Holder& holder, AtomicFile& temporary, int oldFd, const struct stat& old,
                               const std::string& name, const PosixOpenFile* open, int* backupLost,
                               AtomicFile::FolderOut folder, int* notWrittenOut) const
{
    // The new data, then the backup's name: one disk commit can carry both
    // (a journal's commits are shared by the whole file system), and the
    // backup is known to outlast a power cut before its file is renamed over.
    if (int error = temporary.writeOut())
        throw IoError("rename", name, error);
    const int lost = writeOutCopyFolder(open);
    if (backupLost)
        *backupLost = lost;
    // The name must still hold the file that was read, and that file what was
    // read: one swapped in meanwhile, or one written to since it was opened,
    // is left as it is. A look that fails is told with its reason.
    struct stat held;
    if (calls_.fstat(oldFd, &held, name) != 0)
        throw IoError("rename", name, errno);
    if (changedFrom(held, old))
        return false;
    if (!stillHolds(holder, old, name))
        return false;
    if (int error = temporary.commitOver(holder.name.c_str(), false, folder)) {
        if (!temporary.inPlace() || !notWrittenOut)
            throw IoError("rename", name, error);
        *notWrittenOut = error; // renamed over all the same
    }
    return true;
}

std::unique_ptr<LogFile> PosixServices::createLog(const Folder& folder, const std::string& name) const
{
    const std::string path = folder.path() + "/" + name;
    const FolderFd dir = descriptorOf(folder);
    if (!dir)
        throw IoError("open", path, errno);
    const int dirFd = dir->get();
    // What stands under the name is looked at, never opened: a link is
    // refused (not followed, not replaced), and so are anything but a regular
    // file, a file with other names and one that its owner may not write.
    struct stat st;
    if (calls_.fstatAt(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW, path) == 0) {
        if (S_ISLNK(st.st_mode))
            throw IoError("open", path, ELOOP);
        if (S_ISDIR(st.st_mode))
            throw IoError("open", path, EISDIR);
        if (!S_ISREG(st.st_mode))
            throw IoError("open", path, EINVAL);
        if (st.st_nlink != 1)
            throw IoError("open", path, EMLINK); // the report must not end up under another name
        if ((st.st_mode & S_IWUSR) == 0)
            throw IoError("open", path, EACCES);
        // Not root: only a log this user may write is replaced.
        if (runner_ != 0 && calls_.faccessAt(dirFd, name.c_str(), W_OK, AT_EACCESS, path) != 0)
            throw IoError("open", path, errno);
    } else if (errno != ENOENT) {
        throw IoError("stat", path, errno);
    }

    // The log is a new file, never one written through: made under a
    // temporary name and put in place at once, so that it holds only what
    // this run writes. Root's log lists names from folders that others may
    // not read: only its owner may read it, and no default ACL reaches it.
    const bool privileged = runner_ == 0;
    AtomicFile temporary(calls_, dirFd, path, privileged ? 0600 : 0666);
    if (!temporary.created())
        throw IoError("open", path, errno);
    if (privileged) {
        if (int error = dropInheritedAcl(calls_, temporary.fd(), path))
            throw IoError("set permissions of", path, error);
    }
    if (int error = temporary.commitOver(name.c_str(), true)) {
        // A log put in place whose folder could not be written out goes
        // again: the run ends before anything is changed, and leaves no
        // empty log that a later reader would take for one of a run.
        if (calls_.fstatAt(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW, path) == 0 &&
            sameFile(st, temporary.made()))
            calls_.unlinkAt(dirFd, name.c_str(), 0, path);
        throw IoError("rename", path, error);
    }
    return std::make_unique<PosixLogFile>(calls_, temporary.takeFd(), path);
}

// A settings file speaks for the files below its folder. It is taken only
// from root, the runner or the folder's owner, who may change those files'
// names anyway: one that another user put in a folder they may write (a
// shared upload folder) steers nothing.
SmallFile PosixServices::readSmallFile(const Folder& folder, const std::string& name,
                                       std::size_t sizeLimit) const
{
    SmallFile small;
    const FolderFd dir = descriptorOf(folder);
    struct stat st;
    struct stat dirSt;
    const std::string path = folder.pathOf(name);
    if (!dir || calls_.fstat(dir->get(), &dirSt, path) != 0)
        return small;
    small.bytes = readSmallFileAt(calls_, dir->get(), name.c_str(), sizeLimit, path, &st);
    if (!small.bytes)
        return small;
    if (st.st_uid != 0 && st.st_uid != runner_ && st.st_uid != dirSt.st_uid) {
        small.bytes.reset();
        return small;
    }
    small.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return small;
}

} // namespace sorvane::fsys::posix

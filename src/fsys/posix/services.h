#pragma once

// The file services on POSIX: folders are descriptors opened relative to
// their parent's descriptor with O_DIRECTORY | O_NOFOLLOW; a link is resolved
// one name at a time through descriptors, and followed only where its owner is
// the user running Sorvane or owns what it leads to.

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "fsys/file_services.h"
#include "fsys/posix/acting_as.h"
#include "fsys/posix/atomic_file.h"
#include "fsys/posix/calls.h"
#include "fsys/posix/io.h"
#include "fsys/posix/link_cache.h"
#include "fsys/posix/spin_lock.h"

namespace sorvane::fsys::posix {

class FolderCache;
class AtomicFile;

// A descriptor of a folder, shared by those using it: one the cache lets go
// stays open until its last user is done with it. Listing moves a
// descriptor's position: the first to list the folder may read the entries
// through this one, which nothing else moves; any later lister opens the
// folder again, so that listers never share a position.
class FolderDescriptor {
public:
    explicit FolderDescriptor(UniqueFd fd) : fd_(std::move(fd)) {}
    int get() const { return fd_.get(); }
    // True for the first caller only: the position is then its to move.
    bool takePosition() const { return !positionTaken_.exchange(true, std::memory_order_relaxed); }

private:
    UniqueFd fd_;
    mutable std::atomic<bool> positionTaken_{false};
};
using FolderFd = std::shared_ptr<const FolderDescriptor>;

class PosixFolder : public Folder {
public:
    PosixFolder(FolderPtr parent, std::string name, FileId id, bool throughLink, uid_t boundBy,
                std::shared_ptr<FolderCache> cache)
        : Folder(std::move(parent), std::move(name), id), cache_(std::move(cache)), boundBy_(boundBy),
          throughLink_(throughLink)
    {
    }
    ~PosixFolder() override;
    // Whether the walk reached it through a link under its name in the parent.
    bool throughLink() const { return throughLink_; }
    // The user (not the runner) through whose link the walk reached this
    // folder or one above it, or kNoActor. Behind user X's link the run
    // enters, reads and changes only what X owns, and follows links as X.
    uid_t boundBy() const { return boundBy_; }

private:
    // What the folder holds open is kept by the cache, not here: a run has
    // a folder object for every folder of the tree but descriptors for only
    // a few, so each object stays as small as its place in the tree allows.
    std::shared_ptr<FolderCache> cache_;
    uid_t boundBy_;
    bool throughLink_;
};

// The folders' descriptors that a run keeps open: at most `capacity` of
// them, whatever the size of the tree; the one let go is the least recently
// given or found, except that one found since the last letting go gets a
// second chance. A folder the user named is held for as long as it lives,
// outside the count. Several threads may use it at once; the lock is held
// for a lookup or a few list steps only (nothing is opened or closed under
// it), so readers of many files spin on it briefly rather than sleep.
class FolderCache {
public:
    explicit FolderCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}
    // What `folder` holds now (null if nothing), counted as a use.
    FolderFd held(const PosixFolder& folder);
    // Gives `folder` the descriptor `fd` (for its whole life with `pin`) and
    // answers what it holds afterwards: one another thread gave it meanwhile
    // is kept, and `fd` closed.
    FolderFd hold(const PosixFolder& folder, UniqueFd fd, bool pin);
    // A folder that goes away leaves the cache.
    void leave(const PosixFolder& folder);
    std::size_t capacity() const { return capacity_; }

private:
    struct Held {
        FolderFd fd;
        bool pinned = false;
        std::list<const PosixFolder*>::iterator slot; // in used_, unless pinned
        bool found = false;                           // since the last letting go
    };
    SpinLock lock_;
    std::unordered_map<const PosixFolder*, Held> held_;
    std::list<const PosixFolder*> used_; // the unpinned ones, most recently given first
    std::size_t capacity_;
};

// How many descriptors a run keeps open for its folders and the answers kept
// for links: a small fixed number, and never more than a quarter of the soft
// limit on descriptors. The variable
// SORVANE_FOLDER_CACHE (a count) sets the number instead, within the same
// quarter: tests walk with one, and compare with enough for every folder.
std::size_t folderCacheCapacity();

// Where a name really is: the folder that holds it and its name there (never a link).
struct Location {
    UniqueFd dir;
    std::string name;
    // Owners of the links that led to this name; each must be the runner or
    // own what the name holds.
    std::vector<uid_t> linkOwners;
};

// What one resolution of a name allows beyond the link rule that every
// resolution keeps (a link followed only where its owner is root, the runner
// or owns what it leads to, and only as far as its owner could follow it),
// one flag a rule. See PosixServices::resolvePath.
enum WayRule : unsigned {
    // Every folder passed is root's or the runner's and writable by nobody
    // else, or sticky, where the entry taken must then be root's or the
    // runner's; a link is followed only when root or the runner made it.
    kTrustedWay = 1u << 0,
    // No link is followed anywhere on the way.
    kNoLinks = 1u << 1,
    // Every folder entered, the last one too, is the runner's alone.
    kRunnersAlone = 1u << 2,
    // A missing last name is made a folder of the runner's alone (0700).
    kMakeLast = 1u << 3,
    // Every missing name is made so.
    kMakeEach = 1u << 4,
    // The last name is opened as a folder: the result is that folder, ".".
    kOpenLast = 1u << 5,
    // Way::place follows the folders entered, from the root of the file
    // system.
    kKeepPlace = 1u << 6,
    // Folders of pseudo file systems may be passed through on the way (a
    // name the user typed, such as /dev/null, is looked at where it is);
    // with kOpenLast the folder opened must still be an ordinary one.
    kPassPseudo = 1u << 7,
};

// One resolution: its rules, and what it learned on the way.
struct Way {
    explicit Way(unsigned rules_ = 0, std::string subject_ = std::string())
        : rules(rules_), subject(std::move(subject_))
    {
    }
    unsigned rules;
    // The path the resolution is for, as failures are told.
    std::string subject;
    // With kKeepPlace: the names from the root of the file system down to
    // the folder reached so far; none where the start's place is unknown.
    std::optional<std::vector<std::string>> place;
    // The owner of the first link followed who is not root or the runner,
    // or kNoActor: behind that link only that user's own is entered, and
    // names are looked up as that user.
    uid_t bound = kNoActor;
    // A step refused because it lay in a pseudo file system.
    bool pseudo = false;
    // A folder made by kMakeLast or kMakeEach.
    bool made = false;
    // What kTrustedWay or kRunnersAlone refused (EPERM), where (the way as
    // reached from the root of the file system) and what it was.
    BackupDirRefusal refusal = BackupDirRefusal::none;
    std::string refused;
    struct stat refusedStat {};
};

// The way `way` has reached, from the root of the file system, and `below`
// it, as failures name it.
std::string shownPlace(const Way& way, const std::string& below = std::string());

struct PosixOpenFile;
class PosixChangeBatch;

class PosixServices : public FileServices {
public:
    PosixServices(const PosixCalls& calls, FollowLinks followLinks);
    // With `descriptors` for the run's folders and link answers together.
    PosixServices(const PosixCalls& calls, FollowLinks followLinks, std::size_t descriptors);

    NameKind kindOf(const std::string& path) const override;
    FolderOpened openNamedFolder(const std::string& path) const override;
    FileRef openNamedFile(const std::string& path) const override;
    FolderListing list(const Folder& folder, const base::PatternList& patterns,
                       bool hiddenFolders) const override;
    FolderOpened openSubfolder(const FolderPtr& parent, const std::string& name) const override;
    std::vector<FileId> holders(const Folder& folder) const override;
    HeadSeen headMatches(const FileRef& file, const std::string& prefix,
                         std::uint64_t sizeLimit) const override;
    BytesRead readPrefix(const FileRef& file, std::size_t count) const override;
    BytesRead peekPrefix(const FileRef& file, std::size_t count,
                         bool (*matter)(std::string_view bytes)) const override;
    BytesAndHead peekPrefixAndHead(const FileRef& file, std::size_t count,
                                   bool (*matter)(std::string_view bytes), const std::string& prefix,
                                   std::uint64_t sizeLimit) const override;
    std::optional<EntryId> realEntry(const FileRef& file) const override;
    std::optional<EntryId> openedEntry(const OpenFile& open) const override;
    std::unique_ptr<OpenFile> openForChange(const FileRef& file) const override;
    Head openHeadMatches(const OpenFile& open, const std::string& prefix,
                         std::uint64_t sizeLimit) const override;
    CopyMade copyOpen(const OpenFile& open, const BackupPlace& place, ModTime modTime) const override;
    void removeCopy(const FileRef& source, const BackupPlace& place, const FileId& made) const override;
    int writeOutBackup(const FileRef& file, const BackupPlace& place) const override;
    bool sameContent(const FileRef& file, const BackupPlace& place) const override;
    Rewritten dropOpenPrefix(const OpenFile& open, const std::string& prefix, ModTime modTime) const override;
    Rewritten rewriteOpen(const OpenFile& open, const std::string& prefix, ByteTransform& transform,
                          ModTime modTime) const override;
    std::unique_ptr<LogFile> createLog(const Folder& folder, const std::string& name) const override;
    SmallFile readSmallFile(const Folder& folder, const std::string& name,
                            std::size_t sizeLimit) const override;
    void startRun() const override { links_.clear(); }

    // backup_dir.cpp: backups kept apart from the tree.
    BackupDirOpened openBackupDir(const std::string& path) const override;
    std::optional<std::vector<std::string>> placeOf(const Folder& folder) const override;
    BackupMatch matchBackup(const FileRef& file, const BackupPlace& place, const std::string& prefix,
                            BackupStep step) const override;
    bool restores() const override { return true; }
    std::unique_ptr<ChangeBatch> startBatch() const override;
    CopyMade nameCopy(const OpenFile& open) const override;
    Rewritten nameRewrite(const OpenFile& open) const override;
    // The folder of `place`, reached from its backup folder one name at a
    // time without following a link, each folder made where missing when
    // `make` is set; -1 with errno set (EPERM: a folder the rule refuses).
    UniqueFd openPlace(const BackupPlace& place, bool make) const;
    // The folder a backup of `file` at `place` lies in, open: below the
    // backup folder (openPlace), or the file's own.
    struct PlaceFolder {
        FolderFd beside;
        UniqueFd below;
        int fd() const { return below.valid() ? below.get() : beside ? beside->get() : -1; }
    };
    PlaceFolder openPlaceFolder(const FileRef& file, const BackupPlace& place, bool make) const;
    // Whether only the runner may write in the folder that fstat described
    // as `st`.
    bool runnersAlone(const struct stat& st) const;
    // Whether a folder on the way to the backup folder may be passed: root's
    // or the runner's, and writable by nobody else unless sticky.
    bool trustedOnTheWay(const struct stat& st) const;

    // changes.cpp: the steps of copyOpen, removeCopy and sameContent in the
    // folder `dirFd`, wherever that is.
    // The copy is named, its folder not yet written out: copyOpen leaves
    // that to the rewrite.
    bool copyInto(const OpenFile& source, int dirFd, const std::string& backupName, ModTime modTime,
                  int* whyNot, FileId* made) const;
    // Writes out the folder of the copy that copyOpen named for `open`, if
    // one waits: 0, or the errno value, the copy then removed (a backup
    // whose name may not outlast a power cut is none).
    int writeOutCopyFolder(const PosixOpenFile* open) const;
    void removeAt(int dirFd, const std::string& copyName, const FileId& made,
                  const std::string& subject) const;
    bool sameContentAt(const FileRef& file, int dirFd, const std::string& otherName,
                       const std::string& otherPath) const;

    // The folder that really holds a file, and its name there.
    struct Holder;
    // Throws IoError unless the file `st`, at `holder`, may be rewritten by
    // the runner: its owner may write it, and so may the runner when not root.
    void requireWritable(const Holder& holder, const struct stat& st, const std::string& name) const;
    // Puts the finished `temporary` (in holder's folder) in place of the file
    // `old` open as `oldFd`: its owner, group, ACL, attributes and mode go to
    // the new file, and the modification time of `modTimeOf` when given.
    // False, leaving the name as it is, when the name no longer holds `old`.
    // IoError when a step fails. The new file's data is written out first,
    // then the folder of the backup copy made for `open` (when given), then
    // the name is given: `backupLost` gets writeOutCopyFolder's answer. With
    // `notWrittenOut`, a step after the rename that fails (the folder written
    // out, the look at the name) is its error code there, the answer true.
    bool replaceWith(const Holder& holder, AtomicFile& temporary, int oldFd, const struct stat& old,
                     const struct stat* modTimeOf, const std::string& name,
                     const PosixOpenFile* open = nullptr, int* backupLost = nullptr,
                     int* notWrittenOut = nullptr) const;
    // replaceWith's steps: the old file's access and modification time
    // carried over to the new one (IoError when that fails), then the new
    // one put in place (its folder written out unless `folder` leaves that
    // to a batch).
    void carryOver(AtomicFile& temporary, int oldFd, const struct stat& old, const struct stat* modTimeOf,
                   const std::string& name) const;
    bool putInPlace(const Holder& holder, AtomicFile& temporary, int oldFd, const struct stat& old,
                    const std::string& name, const PosixOpenFile* open, int* backupLost,
                    AtomicFile::FolderOut folder, int* notWrittenOut) const;
    // What a rewrite of `open` that was put in place (`replaced`) or not
    // answers: not done, or IoError (EAGAIN) for a file written to meanwhile.
    // Whether the file's name (holder) still holds the file fstat described
    // as `st`: false when it holds another or none; a look that fails is
    // thrown as IoError("rename") for `name`.
    bool stillHolds(const Holder& holder, const struct stat& st, const std::string& name) const;
    Rewritten afterReplace(const PosixOpenFile& open, bool replaced, Rewritten rewritten) const;
    // The batch `open` stages its new files in, counting its change there.
    PosixChangeBatch& batchOf(const PosixOpenFile& open) const;
    // The rewrite of dropOpenPrefix and rewriteOpen once its content is
    // known: `write` fills the new file (0, an errno value, or kRefusedContent
    // to write nothing after all), which then takes the file's place.
    static constexpr int kRefusedContent = -1;
    const std::string* headForRewrite(const PosixOpenFile& open, const std::string& prefix) const;
    Rewritten replaceOpened(const PosixOpenFile& open, ModTime modTime,
                            const std::function<int(int to)>& write) const;

    // restore.cpp: the file `original` (`ost`, at `holder`) given back the
    // bytes of the open `backup` (`bst`): `prefix` and then exactly the
    // file's. False, leaving both as they are, when either changed meanwhile.
    bool putBack(const Holder& holder, int original, const struct stat& ost, int backup,
                 const struct stat& bst, const std::string& prefix, const std::string& name) const;

    // links.cpp: resolving names through descriptors.

    // The one way a name becomes a descriptor: `text` resolved from the
    // folder `startFd` (AT_FDCWD: the working folder; an absolute text from
    // the root of the file system) one name at a time through descriptors,
    // every link read and its text walked the same way (at most 40 links),
    // no folder of a pseudo file system entered, under the link rule and the
    // rules of `way`. `out` gets the folder that holds the last name and the
    // name there (never a link), or with kOpenLast the folder itself and
    // ".". False with errno set when it cannot be resolved (EPERM: a rule
    // refused it, told in `way`).
    bool resolvePath(int startFd, const std::string& text, Way& way, Location& out) const;
    // The way for the path `path` that the user named, with `rules`: its
    // place kept from the root of the file system (from the working folder's
    // for a relative path).
    Way namedWay(const std::string& path, unsigned rules) const;

    // Opens the folder `name` in `dirFd`, which may be a link (followed under
    // the rules, or not at all when `mayFollow` is false); -1 when refused.
    // `within`: the user whose link the folder `dirFd` lies behind (see
    // PosixFolder::boundBy), kNoActor for none; the folder opened must be
    // that user's, and a link there is followed as that user. `bound` (if
    // given) gets the user the opened folder lies behind.
    // `followed` (if given) is set when a link was followed to it. The folder
    // `dirFd` is on `dirDevice`: a folder reached on the same device is in
    // the same file system, which needs no look at its kind. `st` (if
    // given) gets what fstat says of the folder opened.
    UniqueFd openFolderAt(int dirFd, std::uint64_t dirDevice, const std::string& name, bool mayFollow,
                          uid_t within, uid_t* bound = nullptr, bool* followed = nullptr,
                          struct stat* st = nullptr) const;
    // Resolves the link `name` in `dirFd` to where it leads, judging every
    // link on the way, as the user `within` (see openFolderAt) would; the
    // links naming the final entry are listed in the result for the caller
    // to judge against what it opens there.
    bool resolveLink(int dirFd, const std::string& name, Location& out, uid_t within) const;
    // Whether every link that led to a file owned by `owner` may be followed.
    bool linksMayLeadTo(const std::vector<uid_t>& linkOwners, uid_t owner) const;
    // The user that a name reached through `linkOwners` lies behind: the
    // first owner that is not the runner, else `within`.
    uid_t ownerBehind(const std::vector<uid_t>& linkOwners, uid_t within) const;
    // Whether something owned by `owner` may be changed or entered behind
    // the link of `bound` (kNoActor: no link): only that user's own.
    bool mayHold(uid_t bound, uid_t owner) const;
    // Whether the folder `fd`, which fstat described as `st`, is in an
    // ordinary file system: 0; EXDEV for a pseudo file system (proc, sysfs,
    // devtmpfs, ...); or the errno of a look at it that failed.
    int ordinaryFolder(int fd, const struct stat& st, const std::string& subject) const;
    // Opens the folder `name` in `dirFd` as it stands, never through a link
    // (O_DIRECTORY | O_NOFOLLOW); one that may be passed through but not read
    // is opened for reaching names only. -1 with errno set when it cannot be.
    int openFolderRaw(int dirFd, const char* name, const std::string& subject) const;

    struct Holder {
        int fd = -1;
        FolderFd dir;   // the file's own folder, held while in use
        UniqueFd owned; // set where a link led to another folder
        std::string name;
    };

    // A descriptor of `folder`: the one the cache holds, or the folder
    // opened anew from its nearest held ancestor one name at a time, under
    // the link rules, checking at every step that each folder is still the
    // one the walk found. Null, with errno set, when that cannot be done: a
    // folder swapped or gone since is never entered. Throws IoError when the
    // process has no descriptor left.
    FolderFd descriptorOf(const Folder& folder) const;
    // Opens a regular file of the tree for reading: by its name, or where a
    // link under that name leads (followed under the rules, unless the user
    // named it). -1 with errno set when it cannot be opened or is refused
    // (EINVAL: not a regular file; ELOOP, EPERM: a link that is not followed).
    UniqueFd openSource(const FileRef& file, Holder& holder) const;
    // openSource, for a look at what the name holds now: a file that lost its
    // last name while it was opened (a rename over it under way) is passed
    // over for the one that took its place. `st` gets what fstat says of it.
    UniqueFd openHeldFile(const FileRef& file, Holder& holder, struct stat& st) const;
    // Opens `file` for reading where it stands in holder.dir, which the
    // caller has set to its folder's descriptor, with O_NOFOLLOW | O_NONBLOCK:
    // no look at the entry first, and a FIFO or device is opened without
    // waiting. A link fails there with ELOOP and is opened through the link
    // rules instead (openSource). Sets holder.fd and holder.name to where the
    // file really stands; -1 with errno set as openSource sets it.
    UniqueFd openWhereItStands(const FileRef& file, Holder& holder) const;
    // The user whose link the folder of `file` lies behind, or kNoActor.
    uid_t boundOf(const FileRef& file) const;

    const PosixCalls& calls() const { return calls_; }

private:
    // What peekPrefixAndHead judges besides the bytes.
    struct PrefixJudged {
        const std::string& prefix;
        std::uint64_t sizeLimit;
        Head head;
        bool readOnly = false; // where the head matches
    };
    // headMatches, with the system's reason in `readError` (if given).
    Head headCheck(const FileRef& file, const std::string& prefix, std::uint64_t sizeLimit, int* readError,
                   bool* readOnly = nullptr) const;
    // peekPrefix, and with `judged` the head check of peekPrefixAndHead.
    std::optional<std::string> peek(const FileRef& file, std::size_t count,
                                    bool (*matter)(std::string_view bytes), PrefixJudged* judged,
                                    int* readError) const;

    // Reads `folder` once: each entry for which `wanted(name, hidden)` holds
    // is classified and, where it is a folder, a regular file or a refused
    // link, handed to `found` (a DirEntry&&). Made for list alone, in
    // walk.cpp.
    template <class Wanted, class Found>
    int readEntries(const Folder& folder, const Wanted& wanted, const Found& found) const;
    bool classify(int dirFd, const char* name, unsigned char type, uid_t bound, unsigned& attributes,
                  int& failure) const;
    bool resolveLinkCounted(int dirFd, const std::string& name, Location& out, int& budget, Way& way,
                            bool endsWay) const;
    // The loop of resolvePath, for `text` as a whole or the text of a link;
    // `endsWay` when its last name is the last of the whole way.
    bool walkWay(int startFd, const std::string& text, Location& out, int& budget, Way& way,
                 bool endsWay) const;
    // Opens the folder `name` in `dirFd`, through a link there under the
    // rules, unless it lies in a pseudo file system; `st` gets what fstat
    // says of it. -1 with errno set otherwise (EPERM: refused).
    // `behind` (if given) gets the owner of a link followed there who is not
    // the runner.
    UniqueFd stepInto(int dirFd, const std::string& name, int& budget, struct stat& st, Way& way,
                      uid_t* behind = nullptr) const;
    // The rules of `way` for taking `name` in the folder `dirFd` (`here`):
    // the folder and the entry judged, a missing name made where asked.
    bool judgeStep(int dirFd, const struct stat& here, const std::string& name, bool last, Way& way) const;
    // Refuses the step (EPERM) for `refusal` of what `st` describes at `what`.
    bool refuseStep(Way& way, BackupDirRefusal refusal, const std::string& what, const struct stat& st) const;

    // `st`, when given, is what fstat said of `fd`.
    FolderPtr makeFolder(FolderPtr parent, std::string name, UniqueFd fd, bool throughLink, bool pin,
                         const struct stat* st = nullptr, uid_t boundBy = static_cast<uid_t>(-1)) const;

    const PosixCalls& calls_;
    std::shared_ptr<FolderCache> cache_;
    FollowLinks followLinks_;
    uid_t runner_;
    dev_t devDevice_;         // the device of /dev where it is a file system of its own
    mutable LinkCache links_; // the links resolved in this run
    // placeOf's answers for the named folders, by identity.
    mutable std::mutex placesMutex_;
    mutable std::map<FileId, std::vector<std::string>> places_;
};

// A file held open by PosixServices::openForChange: the folder that holds
// it and the descriptor, or why there is none (errno values: EINVAL for
// anything but a regular file, as openSource gives).
struct PosixOpenFile : OpenFile {
    using OpenFile::OpenFile;
    PosixServices::Holder holder;
    UniqueFd fd;
    int error = 0;
    struct stat st {};
    // The first bytes, once read (the head check reads them for the rewrite).
    mutable std::optional<std::string> head;
    // Whether `head` holds the whole file (see readWhole).
    mutable bool whole = false;
    // The backup copy named for this change while its folder is not written
    // out yet: the rewrite writes that folder out after its own data, before
    // its rename (see PosixServices::writeOutCopyFolder), so that a
    // journalling file system commits the copy's name with that data.
    struct NamedCopy {
        FolderFd beside; // the folder that holds the file's name, or
        UniqueFd below;  // the copy's folder below the backup folder
        std::string name;
        FileId made;
        int dirFd() const { return below.valid() ? below.get() : beside->get(); }
    };
    mutable std::optional<NamedCopy> copyToWriteOut;
    // In a batch: the backup copy (its name in copyToWriteOut) and the
    // rewrite, written but not named yet.
    mutable std::unique_ptr<AtomicFile> stagedCopy;
    mutable std::unique_ptr<AtomicFile> stagedRewrite;
    mutable bool inBatch = false; // counted among the batch's changes

    ~PosixOpenFile() override;
    PosixOpenFile(const PosixOpenFile&) = delete;
    PosixOpenFile& operator=(const PosixOpenFile&) = delete;
};

std::unique_ptr<FileServices> makePosixServices(const PosixCalls& calls, FollowLinks followLinks);

} // namespace sorvane::fsys::posix

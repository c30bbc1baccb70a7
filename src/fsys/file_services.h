#pragma once

// The file services: every access of a run to a tree goes through one of
// these objects. The front end creates one (makeFileServices) and hands it
// down. Every step on a file is made relative to the folder that holds it,
// opened along the way the walk took and checked to be the folder the walk
// found, so nobody can redirect the run by swapping a folder for a link while
// it goes on. Besides the few folders it keeps open, the only state the object
// keeps between calls is what it learned of the links it resolved (kept for
// the run, checked against the link each time it is met); several threads may
// read through it at once. Every call throws IoError when the process has no
// file descriptor (handle) left, rather than pass over what it could not open.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/backup_dir_refusal.h"
#include "base/pattern.h"
#include "fsys/fsys.h"

namespace sorvane::fsys {

// A folder reached by a run: where the walk found it (its parent folder and
// its name there; a folder the user named has no parent and its name is the
// path as named) and what it is (device and inode). Created only by
// FileServices, which reach it through a descriptor (a handle on Windows) of
// their own; they keep only a few of those open at a time and reopen the
// others from their nearest open ancestor, checking at each step that it is
// still the folder the walk found. Holding only a parent and a name, a folder
// costs the same at any depth.
class Folder {
public:
    virtual ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The path as the run shows it: the named root, then names joined on.
    // Built when asked for.
    std::string path() const;
    // The path of `name` in this folder, built in one go.
    std::string pathOf(std::string_view name) const;
    // The same, into `out` (whose room is used again).
    void writePathOf(std::string_view name, std::string& out) const;
    // The folder that holds this one; null for a folder the user named.
    const std::shared_ptr<const Folder>& parent() const { return parent_; }
    // Its name in the parent; for a named folder, the path as named.
    const std::string& name() const { return name_; }
    // Device and inode (volume and file index on Windows).
    const FileId& id() const { return id_; }

protected:
    Folder(std::shared_ptr<const Folder> parent, std::string name, FileId id)
        : parent_(std::move(parent)), name_(std::move(name)), id_(id)
    {
    }

private:
    // Mutable only so that the destructor can release a long chain of
    // parents one by one instead of recursing through it.
    mutable std::shared_ptr<const Folder> parent_;
    std::string name_;
    FileId id_;
};
using FolderPtr = std::shared_ptr<const Folder>;

// A file of a folder, by its entry name there.
struct FileRef {
    FolderPtr folder;
    std::string name; // the entry's name in `folder`: never holds a separator
    std::string path; // as the run shows it
    // The user named this file: a link under its name is followed without the
    // owner rule (as the shell would follow it).
    bool named = false;

    // Empties it, keeping its strings' room for the next file.
    void clear()
    {
        folder.reset();
        name.clear();
        path.clear();
        named = false;
    }
};

// What one reading of a folder gives the walk: its subfolders (links the
// rules refuse included, with kRefusedLink; hidden and system ones left out
// unless asked for), and its files that answer to the patterns (hidden and
// read-only ones included, no folders, no refused links).
struct FolderListing {
    std::vector<DirEntry> subfolders;
    std::vector<DirEntry> files;
    // 0 when every entry was read and looked at (or the folder is gone or
    // was swapped since the walk found it: no entries), otherwise the
    // system's reason why some could not be: the entries given are those
    // that could.
    int error = 0;
};

// A folder opened, or why not: `error` 0 when it was passed over on purpose
// (a link not followed or refused, a pseudo file system, a folder gone or
// swapped since it was found), the system's reason when it could not be
// opened.
struct FolderOpened {
    FolderPtr folder;
    int error = 0;
};

// What a name the user typed stands for. `error`: why nothing can be told
// (ENOENT for nothing there, EPERM for a link on its way that the link rules
// refuse, or the system's reason); 0 with `other` for a name that is there
// but neither a regular file nor a folder (a FIFO, a device).
struct NameKind {
    enum Kind { none, file, folder, other };
    Kind kind = none;
    int error = 0;
};

// What the head check found. `unreadable`: a regular file (or what a link
// leads to) that could not be opened or read, access refused among others;
// the system's reason goes with it.
enum class Head { noFile, differs, matches, unreadable };

// The entry that really holds a file: the folder it stands in (device and
// inode, volume and file index on Windows) and its name there. A file met
// under a link beside it and under its own name is one entry; two hard-linked
// names are two.
struct EntryId {
    FileId folder;
    std::string name;
    bool operator<(const EntryId& other) const
    {
        return folder == other.folder ? name < other.name : folder < other.folder;
    }
};

// Whether a file made from another takes over the other's modification time
// (deploys that compare times then see no change) or gets the time it is
// written at.
enum class ModTime { fresh, kept };

// Whether links found in a tree are followed.
enum class FollowLinks { yes, no };

// Where a backup goes under a backup folder (--backup-dir) instead of beside
// its file: `folders`, the names of the folders below `dir` (those from the
// root of the file system down to the file's own folder, see placeOf), and
// the backup's `name` there.
struct BackupPlace {
    FolderPtr dir;
    std::vector<std::string> folders;
    std::string name;
    // As the run shows it: the backup folder's path, then the names joined on.
    std::string path() const;
};

// What stands under a backup's name (see FileServices::matchBackup).
enum class BackupMatch {
    none,     // nothing, or there is no file it could be the backup of
    other,    // something that is not the backup of the file
    outdated, // a regular file that begins with the mark, but whose rest is not
              // the file's bytes: most likely its backup, and the file changed since
    matches,  // the file's own backup
};

// What matchBackup does with a backup that matches.
// restorable and restore take `file` only under its own name: one that is a
// link is not the file the backup was made of, and leaves it `other`.
enum class BackupStep {
    look,       // nothing
    remove,     // removes it
    restorable, // nothing
    restore,    // puts its bytes back in the file, then removes it
};

class ChangeBatch;

// A file of the tree held open for one change (FileServices::openForChange):
// the steps of the change read it through one opening. It refers to the
// FileRef it was opened for, which must outlive it.
class OpenFile {
public:
    explicit OpenFile(const FileRef& file) : file_(file) {}
    virtual ~OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const FileRef& file() const { return file_; }

    // Set before the copy and the rewrite where the change is one of a batch
    // (FileServices::startBatch): they then write their new files without
    // naming them, and nameCopy and nameRewrite name them later.
    ChangeBatch* batch = nullptr;

private:
    const FileRef& file_;
};

// Changes taken many at once, so that the data of all their new files is
// written out to the disk together and each folder once: the copy and the
// rewrite of each are written without names (staged), then writeOutData,
// then each backup named in list order (nameCopy), writeOutNames, each
// rewrite renamed over its file (nameRewrite), writeOutNames again; only
// then is any of them told as done. A batch holds descriptors and
// temporary names until its changes end.
class ChangeBatch {
public:
    virtual ~ChangeBatch() = default;
    // Whether one more change fits in it.
    virtual bool roomForOne() const = 0;
    // Whether the change of the file `open` may wait in it: not one that a
    // change waiting already could alter (a file with other names, which a
    // rename over one of them changes), which is made once the batch ends.
    virtual bool takes(const OpenFile& open) const = 0;
    // Writes out the data of every new file staged since the last call: 0,
    // or the system's error code, and then none of them may be named.
    virtual int writeOutData() = 0;
    // Writes out the folders of every name given since the last call: 0 or
    // the system's error code.
    virtual int writeOutNames() = 0;
};

// The report log, open for writing. Each call returns 0 or the system's error code.
class LogFile {
public:
    virtual ~LogFile() = default;
    virtual int write(const std::string& bytes) = 0;
    virtual int close() = 0;
};

// What a look at a file's first bytes found; `error` is the system's error
// code where the head is Head::unreadable, else 0.
struct HeadSeen {
    Head head = Head::noFile;
    int error = 0;
    // Where the head matches: the file is read-only (its owner may not
    // write it), so that a change would be refused.
    bool readOnly = false;
};

// A file's first bytes: none when it is no regular file, or could not be
// read (then `error` is the system's error code).
struct BytesRead {
    std::optional<std::string> bytes;
    int error = 0;
};

// The first bytes and, where they begin with the prefix asked about, what
// the head check says of the file (Head::differs otherwise).
struct BytesAndHead {
    std::optional<std::string> bytes;
    Head head = Head::differs;
    int error = 0;
    bool readOnly = false; // as HeadSeen::readOnly
};

// A backup copy: made (and what it is, for removeCopy), or the system's
// error code that kept it from being made (kErrorExists: something stands
// under its name already).
// `staged`: written in a batch, not named yet (see FileServices::nameCopy).
struct CopyMade {
    bool made = false;
    bool staged = false;
    int whyNot = 0;
    FileId id;
};

// A rewrite without the prefix: whether it was made, and how many other
// names (hard links) the old file had, which keep the old content.
// `refused`: a rewrite through a ByteTransform that refused the bytes.
// `backupLost`: the backup copy made for this change (copyOpen) could not be
// written out after all and is gone, the system's reason; 0 otherwise.
// `staged`: written in a batch, not renamed over yet (see nameRewrite).
struct Rewritten {
    bool done = false;
    bool staged = false;
    std::uint64_t otherNames = 0;
    bool refused = false;
    int backupLost = 0;
    // Done, but a step after the rename failed (its folder written out, the
    // look at the name): the system's error code. The file is changed, its
    // new name perhaps not one to outlast a power cut.
    int notWrittenOut = 0;
};

// What FileServices::rewriteOpen makes of a file's bytes: fed them in order,
// by chunks, and appending what they become to `out`; false refuses them
// (the transform keeps why), and the rewrite then writes nothing.
class ByteTransform {
public:
    virtual ~ByteTransform() = default;
    virtual bool feed(std::string_view bytes, std::string& out) = 0;
    // The bytes have ended.
    virtual bool finish(std::string& out) = 0;
};

// A small file read whole (FileServices::readSmallFile): its bytes, none
// when it could not be taken, and what it is (device and inode).
struct SmallFile {
    std::optional<std::string> bytes;
    FileId id;
};

using base::BackupDirRefusal;

// The backup folder, or why it cannot be used: the system's error code, and
// where the rule refused it, which folder, entry or link (as reached from
// the root of the file system), its owner (a user name where one is known)
// and its permission bits, or on Windows the access that others have there
// (`rights`, an entry of its DACL).
struct BackupDirOpened {
    FolderPtr dir;
    int whyNot = 0;
    BackupDirRefusal refusal = BackupDirRefusal::none;
    std::string refused;
    std::string owner;
    unsigned mode = 0;
    std::string rights;
};

// Every access of a run to the disk: one implementation a platform, and an
// in-memory one for the tests. Names are turned into descriptors by the
// walk and the few calls for the names a user typed; a file is changed only
// through a file opened for that change (openForChange). Results come back
// as values; every call throws IoError when the process has no file
// descriptor (handle) left.
class FileServices {
public:
    virtual ~FileServices() = default;

    // A run begins: what an earlier run learned of the tree is forgotten.
    virtual void startRun() const {}

    // What `path`, as the user named it, stands for: a regular file, a
    // folder, something else; a link is followed under the link rules. For
    // the names a user types or drops: never opens the name, never expands
    // wildcards.
    virtual NameKind kindOf(const std::string& path) const = 0;

    // The folder the user named, a link there followed under the link rules;
    // or why it cannot be opened (ENOTSUP for a folder in a pseudo file
    // system, which the run never walks; 0 where no reason is known).
    virtual FolderOpened openNamedFolder(const std::string& path) const = 0;

    // The file the user named, by the folder that holds its name. Null folder
    // when the name has no folder that can be opened or ends in a separator.
    virtual FileRef openNamedFile(const std::string& path) const = 0;

    // The subfolders and the files of `folder` that answer to `patterns`,
    // read from the system once where the platform allows it; hidden
    // subfolders too when `hiddenFolders` is set. An entry that is a link
    // counts as what it leads to, where the link rules let the run follow it.
    // Entries that are neither folders nor regular files, and Sorvane's own
    // temporary files, never come back. Sorted by name bytes (on Windows: in
    // the order the file system keeps). A folder that cannot be read gives
    // the entries read so far.
    virtual FolderListing list(const Folder& folder, const base::PatternList& patterns,
                               bool hiddenFolders) const = 0;

    // The folders that hold `folder`, nearest first, up to the root of the
    // file system, by identity and where the system places them (never by
    // the spelling of its path): so a run can tell that one named folder
    // lies inside another. Ends early at a folder that cannot be opened.
    virtual std::vector<FileId> holders(const Folder& folder) const = 0;

    // Opens the subfolder `name` of `parent`, following a link there only
    // where the link rules allow it; no folder when it cannot be opened, is
    // no folder (any longer), or lies in a pseudo file system.
    virtual FolderOpened openSubfolder(const FolderPtr& parent, const std::string& name) const = 0;

    // Whether `file` is a regular file of fewer than `sizeLimit` bytes whose
    // content begins with `prefix`: noFile when it is no regular file (or a
    // link that may not be followed), otherwise whether it matches. Reads
    // only the prefix; the size is looked at only when it matches. Without
    // a limit (the largest value: the look ahead of a change, which asks
    // again on the file it opens) the services may let the bytes alone
    // decide: a FIFO or device that gives the prefix may then match.
    // Head::unreadable, with the system's reason, when the file cannot be
    // opened or read.
    virtual HeadSeen headMatches(const FileRef& file, const std::string& prefix,
                                 std::uint64_t sizeLimit) const = 0;

    // The first `count` bytes of `file`, fewer when it is shorter; opened as
    // headMatches opens it. No bytes when it is no regular file (or a link
    // that may not be followed) or cannot be opened or read (with the reason).
    virtual BytesRead readPrefix(const FileRef& file, std::size_t count) const = 0;
    // As readPrefix, for a look at the first bytes that only some bytes make
    // worth a second one: the type of what stands there may be asked only
    // when `matter` says the bytes do, or when the read fails. Bytes that do
    // not matter may then come from a FIFO or device swapped in since the
    // walk, and must be taken as telling nothing.
    virtual BytesRead peekPrefix(const FileRef& file, std::size_t count,
                                 bool (*matter)(std::string_view bytes)) const = 0;
    // peekPrefix, and where the bytes it gives begin with `prefix`, what
    // headMatches(file, prefix, sizeLimit) says of the file: where the
    // platform can, one opening answers both.
    virtual BytesAndHead peekPrefixAndHead(const FileRef& file, std::size_t count,
                                           bool (*matter)(std::string_view bytes), const std::string& prefix,
                                           std::uint64_t sizeLimit) const = 0;

    // The entry that holds `file`: its own, or where a link under its name
    // leads (as the other calls follow it). Nothing when it cannot be reached.
    virtual std::optional<EntryId> realEntry(const FileRef& file) const = 0;
    // The entry that held the file `open` when openForChange opened it, as
    // realEntry tells it: from the opening itself where it can tell (no
    // second look by name, nothing swapped in between). Nothing when it was
    // not opened.
    virtual std::optional<EntryId> openedEntry(const OpenFile& open) const { return realEntry(open.file()); }

    // The only way to change a file: openForChange opens `file` for reading
    // (by its name, or where a link under that name leads, under the link
    // rules), and the calls below confirm its head, copy it and rewrite it
    // through that one opening. Pass them only what this object's
    // openForChange made. One that could not be opened gets the answer that
    // a missing file gets, or, for a rewrite, IoError with the reason.
    virtual std::unique_ptr<OpenFile> openForChange(const FileRef& file) const = 0;
    // headMatches, on the opened file.
    virtual Head openHeadMatches(const OpenFile& open, const std::string& prefix,
                                 std::uint64_t sizeLimit) const = 0;

    // Copies the opened file to `place` (beside the file, in the folder that
    // holds its name, when place.dir is null; else below the backup folder,
    // the folders on the way made where missing, the runner's for the owner
    // alone), unless that name exists (a link planted there counts as
    // existing and is not followed). The copy is complete or absent, has the
    // source's owner and group where they can be set and only its owner's
    // read and write bits, and keeps its holes; with ModTime::kept it also
    // gets the source's modification time. Below a backup folder: EPERM for
    // a folder on the way that breaks the backup folder's rule (see
    // openBackupDir), ELOOP for a link there.
    virtual CopyMade copyOpen(const OpenFile& open, const BackupPlace& place, ModTime modTime) const = 0;

    // Removes the copy at `place` (as copyOpen places it for `source`) only
    // while its name still holds the copy `made` (never a file that stands
    // there in its place). Best effort: whether it went is not reported.
    virtual void removeCopy(const FileRef& source, const BackupPlace& place, const FileId& made) const = 0;

    // Whether what stands at `place` (as copyOpen places it for `file`) is a
    // regular file (not followed when it is a link) with the same bytes as
    // `file`. False when either cannot be read.
    virtual bool sameContent(const FileRef& file, const BackupPlace& place) const = 0;
    // The backup at `place` of `file`, made before this change (an earlier
    // run's, taken again for its bytes), written out to the disk with its
    // name, as a new backup is before its file is renamed over: 0, or the
    // system's error code. Nothing to do where each change's calls leave
    // what they name on the disk.
    virtual int writeOutBackup(const FileRef& /*file*/, const BackupPlace& /*place*/) const { return 0; }

    // Rewrites the opened file without `prefix` at its start, and without
    // every further repetition of it that follows there, provided it still
    // begins with `prefix`, through a new file beside it that is put in its
    // place when complete; owner, group and permission bits are kept, holes
    // too, and with ModTime::kept the modification time. A link stays a link;
    // the file it leads to (where the link rules allow) is rewritten in its
    // own folder. The ACL and the extended attributes are kept too (not file
    // capabilities; on Windows the security descriptor, attributes and
    // alternate data streams). A read-only file, or one beside which no new
    // file can be made, is refused with IoError. Not done, changing nothing,
    // when the file no longer begins with `prefix`, is gone, or is no longer
    // a regular file. A rewrite gives the name a new file of its own: other
    // names (hard links) keep the old content.
    virtual Rewritten dropOpenPrefix(const OpenFile& open, const std::string& prefix,
                                     ModTime modTime) const = 0;
    // dropOpenPrefix, with the bytes after `prefix` made into what
    // `transform` makes of them, read and written by chunks in one pass: the
    // same new file, access and checks. Refused (`refused`, nothing written,
    // the file as it was) when the transform refuses them. Services that
    // cannot do it refuse it with IoError (kErrorNotSupported).
    virtual Rewritten rewriteOpen(const OpenFile& open, const std::string& prefix, ByteTransform& transform,
                                  ModTime modTime) const;

    // Changes in batches (see ChangeBatch); null where the services make
    // each change whole in its own calls.
    virtual std::unique_ptr<ChangeBatch> startBatch() const { return nullptr; }
    // The backup copy staged for `open`, its data written out, given its
    // name as copyOpen gives it; what became of it, as copyOpen tells.
    virtual CopyMade nameCopy(const OpenFile& open) const;
    // The rewrite staged for `open` put in the file's place, with the checks
    // and the answers of dropOpenPrefix; its folder is left to the batch.
    virtual Rewritten nameRewrite(const OpenFile& open) const;

    // The bytes of the small file `name` in `folder`: nothing when it is
    // missing, a link (never followed), anything but a regular file (a pipe
    // is never waited on), larger than `sizeLimit` bytes, or unreadable. For
    // the settings files a project keeps in its folders, which whoever can
    // write the tree may have planted. The file's identity comes with its
    // bytes, so that one file under many names is known as one.
    virtual SmallFile readSmallFile(const Folder& folder, const std::string& name,
                                    std::size_t sizeLimit) const = 0;

    // Makes the report log `name` in `folder` anew: a new file put in the
    // place of the old one at once (never written through); on POSIX its
    // owner's alone when root runs, on Windows with the hidden and system
    // attributes of the old one.
    // Refused (IoError) when the name is a link, anything but a regular file,
    // a file with more than one name, or a file without the owner-write bit;
    // the old log stays as it was then.
    virtual std::unique_ptr<LogFile> createLog(const Folder& folder, const std::string& name) const = 0;

    // Backups kept apart from the tree. Only the runner may write below a
    // backup folder, so nobody else can put a link, or a file of their own,
    // where a backup or a folder for backups is made: the folder the user
    // names is refused unless it belongs to the user running Sorvane and
    // neither its group nor others may write it, and every folder below it
    // is held to the same rule, opened without following a link, one name at
    // a time from the backup folder's descriptor.

    // The backup folder `path`, reached one name at a time with every folder
    // on the way judged (root's or the runner's, writable by nobody else, or
    // sticky with an entry of root's or the runner's; links only of root or
    // the runner); a missing one is made. No folder, with the reason (EPERM:
    // refused by the rule above), when it cannot be used.
    virtual BackupDirOpened openBackupDir(const std::string& path) const = 0;
    // The names of the folders from the root of the file system down to
    // `folder`, as the system places it (links on the way resolved): where
    // its files' backups go below a backup folder, so that trees named in
    // different runs, or spelt differently, share one place and two trees
    // never share one. Nothing when it cannot be told.
    virtual std::optional<std::vector<std::string>> placeOf(const Folder& folder) const = 0;
    // The names of the folders below a backup folder where the backups of
    // `folder`'s files go: those of placeOf, each made a name that a folder
    // can have (on Windows the volume "C:" is "C", "\\server\share" is
    // "UNC", "server", "share").
    virtual std::optional<std::vector<std::string>> backupFoldersOf(const Folder& folder) const
    {
        return placeOf(folder);
    }
    // Whether the backup at `place` (beside `file` when place.dir is null,
    // under the name place.name) is what the run made of `file`: a regular
    // file (a link there is not) owned by the file's owner or by the runner
    // (one that another user planted is not), holding `prefix`, once or
    // more, and then exactly the bytes of `file`, compared through
    // descriptors (`outdated` when only the first holds), or else the mark
    // of UTF-16 or UTF-32 and text in that form whose UTF-8 is exactly the
    // bytes of `file` (the backup of a file made UTF-8). BackupStep::remove
    // then removes the backup through its folder's descriptor, only while
    // its name still holds the file compared. BackupStep::restore first
    // writes the backup's bytes to a new file beside `file`, checked again
    // against `file` once written, gives it the file's owner, group, ACL,
    // attributes and mode and the backup's modification time, and puts it
    // under the file's name only while that still holds the file compared
    // (`other` otherwise, and both stay). IoError when a step fails.
    virtual BackupMatch matchBackup(const FileRef& file, const BackupPlace& place, const std::string& prefix,
                                    BackupStep step) const = 0;
    // Whether matchBackup can take BackupStep::restore here.
    virtual bool restores() const = 0;
};

// peekPrefixAndHead for services that have no one opening to answer both:
// peekPrefix, then headMatches where the bytes begin with `prefix`.
BytesAndHead peekThenHead(const FileServices& services, const FileRef& file, std::size_t count,
                          bool (*matter)(std::string_view bytes), const std::string& prefix,
                          std::uint64_t sizeLimit);

// The services of this platform.
std::unique_ptr<FileServices> makeFileServices(FollowLinks followLinks = FollowLinks::yes);

} // namespace sorvane::fsys

#pragma once

// The file services on Windows. A run keeps a fixed number of folders open,
// whatever the size of the tree: a small cache holds the ones used last (and
// the folders the user named, for as long as they live), and a folder that
// holds no handle is opened again from its nearest held ancestor, one name at
// a time, each step looked up in the folder opened before it and checked
// against the volume and file index the walk found there. A folder that no
// longer matches was swapped (or has gone): nothing in it is touched.
//
// A folder is opened without delete sharing. While it is open, nobody can
// rename, move or remove it, nor any folder that holds it (the system refuses
// to rename a folder with something open below it), so the path it was
// opened under keeps naming it: the calls on its files go by that path. The
// path is built when the folder is opened, from its parent's and its own
// name, or is the final path (no reparse point on the way) of a folder the
// user named or a link led to; it is kept only while the folder is held. A
// reparse point (symbolic link, junction) is followed only where its owner is
// the user running Sorvane or owns what it leads to.

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fsys/file_services.h"
#include "fsys/win32/calls.h"
#include "fsys/win32/io.h"

namespace sorvane::fsys::win32 {

class FolderCache;

// An open folder and the path that names it while it stays open. Shared by
// those using it: one the cache lets go stays open until its last user is done.
struct OpenFolder {
    UniqueHandle handle;
    std::wstring path;
};
using HeldFolder = std::shared_ptr<const OpenFolder>;

class Win32Folder : public Folder {
public:
    Win32Folder(FolderPtr parent, std::string name, FileId id, bool throughLink,
                std::shared_ptr<FolderCache> cache)
        : Folder(std::move(parent), std::move(name), id), cache_(std::move(cache)), throughLink_(throughLink)
    {
    }
    ~Win32Folder() override;
    // Whether the walk reached it through a reparse point under its name in the parent.
    bool throughLink() const { return throughLink_; }

private:
    friend class FolderCache;
    std::shared_ptr<FolderCache> cache_;
    bool throughLink_;
    // The cache's, under its lock.
    mutable HeldFolder held_;
    mutable bool pinned_ = false;
    mutable bool listed_ = false;
    mutable std::list<const Win32Folder*>::iterator slot_;
};

// The folders that a run keeps open: at most `capacity` of them, the least
// recently used let go first. A folder the user named is held for as long as
// it lives, outside the count. Several threads may use it at once.
class FolderCache {
public:
    explicit FolderCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}
    // What `folder` holds now (null if nothing), counted as a use.
    HeldFolder held(const Win32Folder& folder);
    // Gives `folder` the open folder `open` (for its whole life with `pin`)
    // and answers what it holds afterwards: one another thread gave it
    // meanwhile is kept, and `open` closed.
    HeldFolder hold(const Win32Folder& folder, OpenFolder open, bool pin);
    // A folder that goes away leaves the cache.
    void leave(const Win32Folder& folder);

private:
    std::mutex mutex_;
    std::list<const Win32Folder*> used_; // most recently used first
    std::size_t capacity_;
};

// How many folders a run keeps open: a small fixed number, or the count the
// variable SORVANE_FOLDER_CACHE gives (tests walk with one, and compare with
// enough for every folder).
std::size_t folderCacheCapacity();

class Win32Services : public FileServices {
public:
    explicit Win32Services(FollowLinks followLinks);
    // `calls`: the system calls that a test may stand in for.
    Win32Services(FollowLinks followLinks, std::size_t folderHandles, Win32Calls calls = Win32Calls());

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
    // A file is opened anew by its path for each step of a change.
    std::unique_ptr<OpenFile> openForChange(const FileRef& file) const override;
    Head openHeadMatches(const OpenFile& open, const std::string& prefix,
                         std::uint64_t sizeLimit) const override;
    CopyMade copyOpen(const OpenFile& open, const BackupPlace& place, ModTime modTime) const override;
    void removeCopy(const FileRef& source, const BackupPlace& place, const FileId& made) const override;
    bool sameContent(const FileRef& file, const BackupPlace& place) const override;
    Rewritten dropOpenPrefix(const OpenFile& open, const std::string& prefix, ModTime modTime) const override;
    Rewritten rewriteOpen(const OpenFile& open, const std::string& prefix, ByteTransform& transform,
                          ModTime modTime) const override;
    SmallFile readSmallFile(const Folder& folder, const std::string& name,
                            std::size_t sizeLimit) const override;
    std::unique_ptr<LogFile> createLog(const Folder& folder, const std::string& name) const override;
    // backup_dir.cpp: the way from the volume's root judged by owners and DACLs.
    BackupDirOpened openBackupDir(const std::string& path) const override;
    std::optional<std::vector<std::string>> placeOf(const Folder& folder) const override;
    std::optional<std::vector<std::string>> backupFoldersOf(const Folder& folder) const override;
    // backups.cpp.
    BackupMatch matchBackup(const FileRef& file, const BackupPlace& place, const std::string& prefix,
                            BackupStep step) const override;
    bool restores() const override { return true; }

    // Whether the reparse point `path` may be followed: its owner is the
    // runner or owns what it leads to.
    bool mayFollow(const std::wstring& path) const;
    // `folder` open, with its path: the one the cache holds, or the folder
    // opened anew from its nearest held ancestor one name at a time, checking
    // at every step that each folder is still the one the walk found, where
    // the walk found it. Keep it while its path is in use. Null, with the
    // error set, when that cannot be done: a folder swapped or gone since is
    // never entered.
    HeldFolder held(const Folder& folder) const;
    // The path of a file of the tree to open: its own, or (for a reparse
    // point that may be followed) its final target's. Empty when refused or
    // when its folder is gone; otherwise `folder` gets the file's folder,
    // which keeps the path valid while it is held.
    std::wstring pathToOpen(const FileRef& file, HeldFolder& folder) const;

private:
    // backup_dir.cpp.
    // Whether `owner` may own a folder or link on the way to the backup
    // folder: the system's owners and the runner.
    bool trustedOwner(const std::vector<unsigned char>& owner) const;
    // Whether the open folder is the runner's and nobody else may write it;
    // `refusal` and `rights` (the DACL's entry that lets others) say why not.
    bool runnersAlone(HANDLE folder, BackupDirRefusal& refusal, std::string& rights) const;
    // The folder below the backup folder where `place`'s backup goes, each
    // folder opened in the one above (never a reparse point), made where
    // missing with `make`, and each the runner's alone. Null, with the error
    // set (ERROR_ACCESS_DENIED for a folder that breaks the rule,
    // ERROR_CANT_RESOLVE_FILENAME for a reparse point), when it cannot be used.
    HeldFolder openPlace(const BackupPlace& place, bool make) const;
    // The folder that holds `file`'s backup at `place`: its own folder, or
    // the one below the backup folder (openPlace).
    HeldFolder backupFolder(const FileRef& file, const BackupPlace& place, bool make) const;

    // changes.cpp: the steps of a change, each opening the file by its path.
    Head headCheck(const FileRef& file, const std::string& prefix, std::uint64_t sizeLimit,
                   int* readError) const;
    std::optional<std::string> readBytes(const FileRef& file, std::size_t count, int* readError) const;
    // The copy of `source` made, removed or compared as `name` in `into`.
    bool copyInto(const FileRef& source, const OpenFolder& into, const std::string& name, int* whyNot,
                  FileId* made) const;
    void removeFrom(const OpenFolder& from, const std::string& name, const FileId& made) const;
    bool sameAs(const FileRef& file, const OpenFolder& in, const std::string& name) const;
    bool putBack(HANDLE backup, const BY_HANDLE_FILE_INFORMATION& backupInfo, UniqueHandle& source,
                 const BY_HANDLE_FILE_INFORMATION& sourceInfo, const std::wstring& target,
                 const std::string& name) const;
    // What fills the new file of a rewrite: `from`, the old file, read from
    // just after the prefix, and `to`, the new one. Returns 0, the system's
    // error code, or kRefusedBytes (nothing is changed then).
    using ContentWriter = std::function<DWORD(HANDLE from, HANDLE to)>;
    static constexpr DWORD kRefusedBytes = 0xFFFFFFFF;
    // `file`, where it still begins with `prefix`, made anew from what
    // `write` puts in a new file beside it, which then takes its place.
    Rewritten rewrite(const FileRef& file, const std::string& prefix, ModTime modTime,
                      const ContentWriter& write) const;

    // The entries of `folder` whose names answer to `patterns` and that pass
    // `mask` (an entry is skipped when it carries any of hidden, system,
    // volume label and directory that the mask lacks), in the order the file
    // system keeps. A link the rules refuse comes back with kRefusedLink only
    // when the mask asks for it.
    std::vector<DirEntry> scan(const Folder& folder, const base::PatternList& patterns, unsigned mask) const;

    // A folder of the run for the open folder `open`; null when `open` is
    // not a folder (or is a reparse point).
    FolderPtr makeFolder(FolderPtr parent, std::string name, OpenFolder open, bool throughLink,
                         bool pin) const;

    std::shared_ptr<FolderCache> cache_;
    FollowLinks followLinks_;
    Win32Calls calls_;
    std::vector<unsigned char> runner_;      // the runner's SID
    std::vector<unsigned char> runnerOwner_; // the owner the runner's new files get
    // Whose rights on a folder do not count as others' (trustedWith).
    std::vector<std::vector<unsigned char>> trusted_;
};

} // namespace sorvane::fsys::win32

#pragma once

// The file services on Windows. A folder is held open for the whole run
// without delete sharing, so nobody can rename, move or remove it (nor swap it
// for a link) while the run goes on, and its path keeps naming it; the path is
// the folder's final one (no reparse point on the way). A reparse point
// (symbolic link, junction) is followed only where its owner is the user
// running Sorvane or owns what it leads to.

#include <string>
#include <vector>

#include "fsys/file_services.h"
#include "fsys/win32/io.h"

namespace sorvane::fsys::win32 {

class Win32Folder : public Folder {
public:
    Win32Folder(FolderPtr parent, std::string name, FileId id, UniqueHandle handle, std::wstring wide)
        : Folder(std::move(parent), std::move(name), id), handle_(std::move(handle)), wide_(std::move(wide))
    {
    }
    const std::wstring& wide() const { return wide_; }

private:
    UniqueHandle handle_;
    std::wstring wide_;
};

class Win32Services : public FileServices {
public:
    explicit Win32Services(FollowLinks followLinks);

    bool isFile(const std::string& path) const override;
    bool isDir(const std::string& path) const override;
    FolderPtr openNamedFolder(const std::string& path) const override;
    FileRef openNamedFile(const std::string& path) const override;
    FolderListing list(const Folder& folder, const base::PatternList& patterns,
                       bool hiddenFolders) const override;
    FolderPtr openSubfolder(const FolderPtr& parent, const std::string& name) const override;
    std::vector<FileId> holders(const Folder& folder) const override;
    Head headMatches(const FileRef& file, const std::string& prefix, std::uint64_t sizeLimit,
                     int* readError) const override;
    std::optional<std::string> readPrefix(const FileRef& file, std::size_t count,
                                          int* readError) const override;
    std::optional<EntryId> realEntry(const FileRef& file) const override;
    bool copyIfAbsent(const FileRef& source, const std::string& backupName, ModTime modTime, int* whyNot,
                      FileId* made) const override;
    void removeCopy(const FileRef& source, const std::string& copyName, const FileId& made) const override;
    bool sameContent(const FileRef& file, const std::string& otherName) const override;
    bool dropPrefix(const FileRef& file, const std::string& prefix, ModTime modTime,
                    std::uint64_t* otherNames) const override;
    std::unique_ptr<LogFile> createLog(const Folder& folder, const std::string& name) const override;

    // Whether the reparse point `path` may be followed: its owner is the
    // runner or owns what it leads to.
    bool mayFollow(const std::wstring& path) const;
    // The path of a file of the tree to open: its own, or (for a reparse
    // point that may be followed) its final target's. Empty when refused.
    std::wstring pathToOpen(const FileRef& file) const;

private:
    // The entries of `folder` whose names answer to `patterns` and that pass
    // `mask` (an entry is skipped when it carries any of hidden, system,
    // volume label and directory that the mask lacks), in the order the file
    // system keeps. A link the rules refuse comes back with kRefusedLink only
    // when the mask asks for it.
    std::vector<DirEntry> scan(const Folder& folder, const base::PatternList& patterns, unsigned mask) const;

    FollowLinks followLinks_;
    std::vector<unsigned char> runner_; // the runner's SID
};

} // namespace sorvane::fsys::win32

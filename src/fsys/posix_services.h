#pragma once

// The file services on POSIX: folders are descriptors opened relative to
// their parent's descriptor with O_DIRECTORY | O_NOFOLLOW; a link is resolved
// one name at a time through descriptors, and followed only where its owner is
// the user running Sorvane or owns what it leads to.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "fsys/file_services.h"
#include "fsys/posix_calls.h"
#include "fsys/posix_io.h"
#include "fsys/posix_link_cache.h"

namespace sorvane::fsys::posix {

class PosixFolder : public Folder {
public:
    PosixFolder(std::string path, FileId id, UniqueFd fd) : Folder(std::move(path), id), fd_(std::move(fd)) {}
    int fd() const { return fd_.get(); }

private:
    UniqueFd fd_;
};

// Where a name really is: the folder that holds it and its name there (never a link).
struct Location {
    UniqueFd dir;
    std::string name;
    // Owners of the links that led to this name; each must be the runner or
    // own what the name holds.
    std::vector<uid_t> linkOwners;
};

class PosixServices : public FileServices {
public:
    PosixServices(const PosixCalls& calls, FollowLinks followLinks);

    FolderPtr openNamedFolder(const std::string& path) const override;
    FileRef openNamedFile(const std::string& path) const override;
    std::vector<DirEntry> scan(const Folder& folder, const PatternList& patterns,
                               unsigned mask) const override;
    FolderListing list(const Folder& folder, const PatternList& patterns, bool hiddenFolders) const override;
    FolderPtr openSubfolder(const FolderPtr& parent, const std::string& name) const override;
    Head readHead(const FileRef& file, const std::string& prefix, std::uint64_t sizeLimit,
                  int* readError) const override;
    std::optional<std::string> readHead(const FileRef& file, std::size_t count,
                                        int* readError) const override;
    std::optional<EntryId> realEntry(const FileRef& file) const override;
    bool copyIfAbsent(const FileRef& source, const std::string& backupName, ModTime modTime, int* whyNot,
                      FileId* made) const override;
    void removeCopy(const FileRef& source, const std::string& copyName, const FileId& made) const override;
    bool sameContent(const FileRef& file, const std::string& otherName) const override;
    bool dropPrefix(const FileRef& file, const std::string& prefix, ModTime modTime,
                    std::uint64_t* otherNames) const override;
    std::unique_ptr<LogFile> createLog(const Folder& folder, const std::string& name) const override;
    void startRun() const override { links_.clear(); }

    // posix_links.cpp: resolving names through descriptors.

    // Opens the folder `name` in `dirFd`, which may be a link (followed under
    // the rules, or not at all when `mayFollow` is false); -1 when refused.
    UniqueFd openFolderAt(int dirFd, const std::string& name, bool mayFollow) const;
    // Resolves the link `name` in `dirFd` to where it leads, judging every
    // link on the way; the links naming the final entry are listed in the
    // result for the caller to judge against what it opens there.
    bool resolveLink(int dirFd, const std::string& name, Location& out) const;
    // Whether every link that led to a file owned by `owner` may be followed.
    bool linksMayLeadTo(const std::vector<uid_t>& linkOwners, uid_t owner) const;
    // False for a folder in a pseudo file system (proc, sysfs, devtmpfs, ...).
    bool isOrdinaryFolder(int fd) const;

    // The folder that really holds a file, and its name there.
    struct Holder {
        int fd = -1;
        UniqueFd owned; // set where a link led to another folder
        std::string name;
    };
    // Opens a regular file of the tree for reading: by its name, or where a
    // link under that name leads (followed under the rules, unless the user
    // named it). -1 with errno set when it cannot be opened or is refused
    // (EINVAL: not a regular file; ELOOP, EPERM: a link that is not followed).
    UniqueFd openSource(const FileRef& file, Holder& holder) const;

    const PosixCalls& calls() const { return calls_; }

private:
    // Reads `folder` once: each entry for which `wanted(name, hidden)` holds
    // is classified and, where it is a folder, a regular file or a refused
    // link, handed to `found`.
    void readEntries(const Folder& folder, const std::function<bool(std::string_view, bool)>& wanted,
                     const std::function<void(DirEntry&&)>& found) const;
    bool classify(int dirFd, const char* name, unsigned char type, unsigned& attributes) const;
    bool resolveLinkCounted(int dirFd, const std::string& name, Location& out, int& budget) const;
    bool resolveText(int startFd, const std::string& text, Location& out, int& budget) const;
    UniqueFd stepInto(int dirFd, const std::string& name, int& budget) const;

    const PosixCalls& calls_;
    FollowLinks followLinks_;
    uid_t runner_;
    dev_t devDevice_;         // the device of /dev where it is a file system of its own
    mutable LinkCache links_; // the links resolved in this run
};

std::unique_ptr<FileServices> makePosixServices(const PosixCalls& calls, FollowLinks followLinks);

} // namespace sorvane::fsys::posix

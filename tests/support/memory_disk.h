#pragma once

// An in-memory disk behind the file services, for tests of the run where the
// real disk adds nothing: a tree is a few lines of data, and a fault the real
// disk cannot be made to give on demand is a field of the file it hits.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fsys/file_services.h"

namespace sorvane::testing {

// Folders and files are known by their paths as the run shows them, joined
// with the platform's separator ("/site/lib/a.php" on POSIX); a folder is
// there when a file below it is, or when addFolder made it. No links, no
// hidden or read-only attributes: a name that begins with "." is hidden, as
// on POSIX.
class MemoryDisk : public fsys::FileServices {
public:
    struct File {
        std::string content;
        int readError = 0;    // reading its head fails with this system error code
        int rewriteError = 0; // the rewrite without the mark throws IoError with it
        int copyError = 0;    // no backup copy of it can be made, for this reason
        // The rewrite finds another run's rename over the file under way (it
        // no longer holds what was opened), and leaves the file as it is.
        bool overtaken = false;
    };

    // Adds (or replaces) a file, and every folder above it.
    File& addFile(const std::string& path, const std::string& content);
    void addFolder(const std::string& path);
    // The content of the file at `path`; nothing when there is none.
    std::optional<std::string> content(const std::string& path) const;
    // The names in the folder at `path`, files and folders, in byte order.
    std::vector<std::string> names(const std::string& path) const;
    // The lines of the report log at `path` (see reportLines of temp_dir.h).
    std::vector<std::string> reportLines(const std::string& path) const;
    // Creating a report log fails with this code.
    int logError = 0;

    fsys::NameKind kindOf(const std::string& path) const override;
    fsys::FolderOpened openNamedFolder(const std::string& path) const override;
    fsys::FileRef openNamedFile(const std::string& path) const override;
    fsys::FolderListing list(const fsys::Folder& folder, const base::PatternList& patterns,
                             bool hiddenFolders) const override;
    std::vector<fsys::FileId> holders(const fsys::Folder& folder) const override;
    fsys::FolderOpened openSubfolder(const fsys::FolderPtr& parent, const std::string& name) const override;
    fsys::HeadSeen headMatches(const fsys::FileRef& file, const std::string& prefix,
                               std::uint64_t sizeLimit) const override;
    fsys::BytesRead readPrefix(const fsys::FileRef& file, std::size_t count) const override;
    fsys::BytesRead peekPrefix(const fsys::FileRef& file, std::size_t count,
                               bool (*matter)(std::string_view bytes)) const override;
    fsys::BytesAndHead peekPrefixAndHead(const fsys::FileRef& file, std::size_t count,
                                         bool (*matter)(std::string_view bytes), const std::string& prefix,
                                         std::uint64_t sizeLimit) const override;
    std::optional<fsys::EntryId> realEntry(const fsys::FileRef& file) const override;
    // A file is opened anew by its path for each step of a change.
    std::unique_ptr<fsys::OpenFile> openForChange(const fsys::FileRef& file) const override;
    fsys::Head openHeadMatches(const fsys::OpenFile& open, const std::string& prefix,
                               std::uint64_t sizeLimit) const override;
    // Beside the file only: no backup folders.
    fsys::CopyMade copyOpen(const fsys::OpenFile& open, const fsys::BackupPlace& place,
                            fsys::ModTime modTime) const override;
    void removeCopy(const fsys::FileRef& source, const fsys::BackupPlace& place,
                    const fsys::FileId& made) const override;
    bool sameContent(const fsys::FileRef& file, const fsys::BackupPlace& place) const override;
    fsys::Rewritten dropOpenPrefix(const fsys::OpenFile& open, const std::string& prefix,
                                   fsys::ModTime modTime) const override;
    fsys::SmallFile readSmallFile(const fsys::Folder& folder, const std::string& name,
                                  std::size_t sizeLimit) const override;
    std::unique_ptr<fsys::LogFile> createLog(const fsys::Folder& folder,
                                             const std::string& name) const override;
    fsys::BackupDirOpened openBackupDir(const std::string& path) const override;
    std::optional<std::vector<std::string>> placeOf(const fsys::Folder& folder) const override;
    fsys::BackupMatch matchBackup(const fsys::FileRef& file, const fsys::BackupPlace& place,
                                  const std::string& prefix, fsys::BackupStep step) const override;
    bool restores() const override { return false; }

private:
    class Log;
    struct Entry {
        bool folder = false;
        File file;
        std::uint64_t inode = 0;
    };

    // The entry at `path`; null when there is none. Call with mutex_ held.
    Entry* find(const std::string& path) const;
    Entry& make(const std::string& path, bool folder) const;
    fsys::FolderPtr folderAt(fsys::FolderPtr parent, const std::string& name, const std::string& path) const;

    // The services are const and may be read by several threads at once.
    mutable std::mutex mutex_;
    mutable std::map<std::string, Entry> entries_;
    mutable std::uint64_t nextInode_ = 1;
};

} // namespace sorvane::testing

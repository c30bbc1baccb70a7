/*
 * Keeps a whole disk as one sorted map from path to entry and answers the file services from it. A
 * service joins the folder's path and the name into a key, then looks it up with find or creates
 * it with make. Those two helpers do not lock: the calling method takes the mutex first, and since
 * that mutex is not recursive, a method holding it must not call another that locks. Handles carry
 * paths, not entries, so each step of a change sees the map as it is at that moment.
 */
#include "support/memory_disk.h"

#include <cerrno>

#include "base/separator.h"
#include "fsys/io_error.h"
#include "support/report_lines.h"

namespace sorvane::testing {

namespace {

// Adds no state to Folder: what the folder holds is looked up in the map by its path at each call,
// so a handle can outlive its entry.
class MemoryFolder : public fsys::Folder {
public:
    MemoryFolder(fsys::FolderPtr parent, std::string name, fsys::FileId id)
        : Folder(std::move(parent), std::move(name), id)
    {
    }
};

std::string childPath(const std::string& folder, const std::string& name)
{
    return folder + base::kSeparator + name;
}

// Reads file.folder without a test, so the folder must not be null. The key comes from the folder
// and the name; file.path is not used.
std::string pathOf(const fsys::FileRef& file)
{
    return childPath(file.folder->path(), file.name);
}

} // namespace

// Holds a reference to the disk, so the disk must outlive the log. It keeps the path rather than a
// pointer to the entry, and looks it up anew at each write.
class MemoryDisk::Log : public fsys::LogFile {
public:
    Log(const MemoryDisk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
    int write(const std::string& bytes) override
    {
        std::lock_guard<std::mutex> lock(disk_.mutex_);
        // make returns the present entry with its content, so the bytes go at the end; had the
        // entry been erased meanwhile, it would be created again.
        disk_.make(path_, false).file.content += bytes;
        return 0;
    }
    int close() override { return 0; }

private:
    const MemoryDisk& disk_;
    std::string path_;
};

MemoryDisk::File& MemoryDisk::addFile(const std::string& path, const std::string& content)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A std::map does not move its elements when others are added, so the returned reference stays
    // good and a test can set the fault fields through it afterwards. Such writes happen outside
    // the mutex.
    Entry& entry = make(path, false);
    // A whole new File also clears faults set earlier on this path; the inode belongs to the entry
    // and stays the same.
    entry.file = File{content};
    return entry.file;
}

void MemoryDisk::addFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    make(path, true);
}

std::optional<std::string> MemoryDisk::content(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* entry = find(path);
    // A folder's entry has an empty File too, so without the second test a folder would read as an
    // empty file.
    if (!entry || entry->folder)
        return std::nullopt;
    return entry->file.content;
}

std::vector<std::string> MemoryDisk::names(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    // The separator at the end keeps siblings out: for "/site" the prefix is "/site/", which
    // "/site2" and "/site.bak" do not begin with. Keys sharing a prefix lie together in the sorted
    // map, so the loop can stop at the first that lacks it.
    const std::string prefix = path + base::kSeparator;
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.rfind(prefix, 0) == 0;
         ++it) {
        const std::string name = it->first.substr(prefix.size());
        // Deeper paths are passed over: "/site/lib/a.php" leaves "lib/a.php", while "lib" is found
        // through its own entry, which make added.
        if (name.find(base::kSeparator) == std::string::npos)
            out.push_back(name);
    }
    return out;
}

std::vector<std::string> MemoryDisk::reportLines(const std::string& path) const
{
    // content takes the mutex itself, so it must not be held here.
    const std::optional<std::string> bytes = content(path);
    if (!bytes)
        throw std::runtime_error("no report log " + path);
    return splitReportLines(*bytes, path);
}

MemoryDisk::Entry* MemoryDisk::find(const std::string& path) const
{
    const auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : &it->second;
}

// Finds or creates the entry and the folders above it; call with mutex_ held. An entry already
// there keeps its inode and content but takes the kind asked for.
MemoryDisk::Entry& MemoryDisk::make(const std::string& path, bool folder) const
{
    const std::size_t last = path.rfind(base::kSeparator);
    // For "/site/lib/a.php" this makes "/site/lib", which in turn makes "/site"; there the
    // separator is at 0, so the recursion ends and the root gets no entry.
    if (last != std::string::npos && last > 0)
        make(path.substr(0, last), true);
    Entry& entry = entries_[path];
    // Zero marks an entry just created, as numbering starts at 1.
    if (entry.inode == 0)
        entry.inode = nextInode_++;
    entry.folder = folder;
    return entry;
}

// Call with mutex_ held. `path` is the key to look up, `name` only what the handle is called: the
// two are equal for a folder opened by its full path. Null when nothing is there or it is a file.
fsys::FolderPtr MemoryDisk::folderAt(fsys::FolderPtr parent, const std::string& name,
                                     const std::string& path) const
{
    const Entry* entry = find(path);
    if (!entry || !entry->folder)
        return nullptr;
    return std::make_shared<MemoryFolder>(std::move(parent), name, fsys::FileId{1, entry->inode});
}

fsys::NameKind MemoryDisk::kindOf(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* entry = find(path);
    fsys::NameKind kind;
    if (!entry)
        kind.error = ENOENT;
    else
        kind.kind = entry->folder ? fsys::NameKind::folder : fsys::NameKind::file;
    return kind;
}

fsys::FolderOpened MemoryDisk::openNamedFolder(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fsys::FolderOpened{folderAt(nullptr, path, path), 0};
}

fsys::FileRef MemoryDisk::openNamedFile(const std::string& path) const
{
    const std::size_t last = path.rfind(base::kSeparator);
    // With no separator, or with one at the very end, there is no folder and name to split, so the
    // reference gets a null folder.
    if (last == std::string::npos || last + 1 == path.size())
        return fsys::FileRef{nullptr, path, path, true};
    // "/site/a.php" opens "/site" and keeps "a.php". Whether the file exists is not asked here;
    // the later steps find that out. openNamedFolder locks, so this method does not.
    return fsys::FileRef{openNamedFolder(path.substr(0, last)).folder, path.substr(last + 1), path, true};
}

fsys::FolderListing MemoryDisk::list(const fsys::Folder& folder, const base::PatternList& patterns,
                                     bool hiddenFolders) const
{
    fsys::FolderListing listing;
    // names locks and returns copies before the loop body takes the mutex, so the two locks never
    // overlap.
    for (const std::string& name : names(folder.path())) {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool hidden = name[0] == '.';
        // A hidden folder is left out unless asked for, whereas a hidden file is listed with a
        // flag. The patterns are put to files only, so a folder shows whatever its name.
        if (find(childPath(folder.path(), name))->folder) {
            if (!hidden || hiddenFolders)
                listing.subfolders.push_back(fsys::DirEntry{name, fsys::kDirectory});
        } else if (patterns.matches(name)) {
            listing.files.push_back(fsys::DirEntry{name, hidden ? unsigned{fsys::kHidden} : 0u});
        }
    }
    return listing;
}

std::vector<fsys::FileId> MemoryDisk::holders(const fsys::Folder& folder) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<fsys::FileId> out;
    std::string path = folder.path();
    // Goes from the nearest folder upwards, leaving out the folder itself: "/site/lib/deep" gives
    // the ids of "/site/lib" and "/site", then stops at the separator at 0.
    for (std::size_t last = path.rfind(base::kSeparator); last != std::string::npos && last > 0;
         last = path.rfind(base::kSeparator)) {
        path.resize(last);
        if (const Entry* entry = find(path))
            out.push_back(fsys::FileId{1, entry->inode});
    }
    return out;
}

fsys::FolderOpened MemoryDisk::openSubfolder(const fsys::FolderPtr& parent, const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fsys::FolderOpened{folderAt(parent, name, childPath(parent->path(), name)), 0};
}

fsys::HeadSeen MemoryDisk::headMatches(const fsys::FileRef& file, const std::string& prefix,
                                       std::uint64_t sizeLimit) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* entry = file.folder ? find(pathOf(file)) : nullptr;
    if (!entry || entry->folder)
        return {fsys::Head::noFile, 0};
    if (entry->file.readError != 0)
        return {fsys::Head::unreadable, entry->file.readError};
    const std::string& content = entry->file.content;
    // rfind from position 0 compares only the beginning. The limit is exclusive: with a limit of
    // 10, a file of 9 bytes can match and one of 10 differs.
    return {content.rfind(prefix, 0) == 0 && content.size() < sizeLimit ? fsys::Head::matches
                                                                        : fsys::Head::differs,
            0};
}

fsys::BytesRead MemoryDisk::readPrefix(const fsys::FileRef& file, std::size_t count) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* entry = file.folder ? find(pathOf(file)) : nullptr;
    if (!entry || entry->folder)
        return {};
    if (entry->file.readError != 0)
        return {std::nullopt, entry->file.readError};
    // substr cuts the count to what is there, so a short file comes back whole.
    return {entry->file.content.substr(0, count), 0};
}

fsys::BytesRead MemoryDisk::peekPrefix(const fsys::FileRef& file, std::size_t count,
                                       bool (* /*matter*/)(std::string_view bytes)) const
{
    // The predicate is not called: the bytes are returned whatever they are.
    return readPrefix(file, count);
}

fsys::BytesAndHead MemoryDisk::peekPrefixAndHead(const fsys::FileRef& file, std::size_t count,
                                                 bool (*matter)(std::string_view bytes),
                                                 const std::string& prefix, std::uint64_t sizeLimit) const
{
    // Called without the mutex, since peekThenHead is given this disk and its methods lock for
    // themselves.
    return fsys::peekThenHead(*this, file, count, matter, prefix, sizeLimit);
}

std::optional<fsys::EntryId> MemoryDisk::realEntry(const fsys::FileRef& file) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file.folder || !find(pathOf(file)))
        return std::nullopt;
    // The id is that of the folder, paired with the name, not the inode of the file.
    return fsys::EntryId{file.folder->id(), file.name};
}

std::unique_ptr<fsys::OpenFile> MemoryDisk::openForChange(const fsys::FileRef& file) const
{
    return std::make_unique<fsys::OpenFile>(file);
}

fsys::Head MemoryDisk::openHeadMatches(const fsys::OpenFile& open, const std::string& prefix,
                                       std::uint64_t sizeLimit) const
{
    return headMatches(open.file(), prefix, sizeLimit).head;
}

fsys::CopyMade MemoryDisk::copyOpen(const fsys::OpenFile& open, const fsys::BackupPlace& place,
                                    fsys::ModTime /*modTime*/) const
{
    fsys::CopyMade copy;
    if (place.dir) {
        copy.whyNot = fsys::kErrorNotSupported;
        return copy;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const fsys::FileRef& source = open.file();
    const Entry* original = find(pathOf(source));
    const std::string path = childPath(source.folder->path(), place.name);
    // The order decides which reason is given: a taken name comes first, so an existing file is
    // never overwritten, then a missing source, then the fault set by the test, which is 0 when
    // there is none.
    if (find(path))
        copy.whyNot = fsys::kErrorExists;
    else if (!original || original->folder)
        copy.whyNot = ENOENT;
    else
        copy.whyNot = original->file.copyError;
    if (copy.whyNot != 0)
        return copy;
    const std::string content = original->file.content;
    Entry& made = make(path, false);
    // Only the bytes go into the copy; the fault fields of the original do not.
    made.file = File{content};
    copy.made = true;
    copy.id = fsys::FileId{1, made.inode};
    return copy;
}

void MemoryDisk::removeCopy(const fsys::FileRef& source, const fsys::BackupPlace& place,
                            const fsys::FileId& made) const
{
    if (place.dir)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string path = childPath(source.folder->path(), place.name);
    const Entry* copy = find(path);
    // The path alone is not enough: if the copy was erased and another file made under its name,
    // that one has a new inode and stays.
    if (copy && copy->inode == made.inode)
        entries_.erase(path);
}

bool MemoryDisk::sameContent(const fsys::FileRef& file, const fsys::BackupPlace& place) const
{
    if (place.dir)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* one = find(pathOf(file));
    const Entry* other = find(childPath(file.folder->path(), place.name));
    return one && other && !one->folder && !other->folder && one->file.content == other->file.content;
}

fsys::Rewritten MemoryDisk::dropOpenPrefix(const fsys::OpenFile& open, const std::string& prefix,
                                           fsys::ModTime /*modTime*/) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const fsys::FileRef& file = open.file();
    Entry* entry = file.folder ? find(pathOf(file)) : nullptr;
    // Tested before the faults, so rewriteError and overtaken have no effect on a file that is
    // missing or lacks the prefix.
    if (!entry || entry->folder || entry->file.content.rfind(prefix, 0) != 0)
        return {};
    if (entry->file.rewriteError != 0)
        throw fsys::IoError("rewrite", file.path, entry->file.rewriteError);
    if (entry->file.overtaken)
        return {};
    std::string& content = entry->file.content;
    std::size_t start = 0;
    // Drops repeated prefixes too: with a 3-byte prefix standing twice, start goes 0, 3, 6 and six
    // bytes are erased. An empty prefix would match forever without moving start, hence the first
    // test.
    while (!prefix.empty() && content.compare(start, prefix.size(), prefix) == 0)
        start += prefix.size();
    content.erase(0, start);
    return {true, 0};
}

fsys::SmallFile MemoryDisk::readSmallFile(const fsys::Folder& /*folder*/, const std::string& /*name*/,
                                          std::size_t /*sizeLimit*/) const
{
    return {};
}

fsys::BackupDirOpened MemoryDisk::openBackupDir(const std::string& /*path*/) const
{
    fsys::BackupDirOpened opened;
    // No backup folder can be opened here, which agrees with copyOpen refusing a place that has
    // one.
    opened.whyNot = fsys::kErrorNotSupported;
    return opened;
}

std::optional<std::vector<std::string>> MemoryDisk::placeOf(const fsys::Folder& /*folder*/) const
{
    return std::nullopt;
}

fsys::BackupMatch MemoryDisk::matchBackup(const fsys::FileRef& /*file*/, const fsys::BackupPlace& /*place*/,
                                          const std::string& /*prefix*/, fsys::BackupStep /*step*/) const
{
    return fsys::BackupMatch::none;
}

std::unique_ptr<fsys::LogFile> MemoryDisk::createLog(const fsys::Folder& folder,
                                                     const std::string& name) const
{
    const std::string path = childPath(folder.path(), name);
    // Thrown before the map is touched, so a log already at this path keeps its content.
    if (logError != 0)
        throw fsys::IoError("create", path, logError);
    std::lock_guard<std::mutex> lock(mutex_);
    // An older log at this path is emptied but keeps its inode.
    make(path, false).file = File{};
    return std::make_unique<Log>(*this, path);
}

} // namespace sorvane::testing

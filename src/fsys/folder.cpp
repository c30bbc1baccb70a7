#include "fsys/file_services.h"

#include <vector>

#include "fsys/fsys.h"
#include "fsys/io_error.h"

namespace sorvane::fsys {

Folder::~Folder()
{
    // Letting go of the last folder of a deep chain would release its parent
    // from within this destructor, that one its own, and so on: one stack
    // frame a level. Each parent that nobody else holds is let go here, one
    // after the other, with its own parent taken out first.
    std::shared_ptr<const Folder> next = std::move(parent_);
    while (next && next.use_count() == 1) {
        std::shared_ptr<const Folder> above = std::move(next->parent_);
        next.reset();
        next = std::move(above);
    }
}

std::string Folder::path() const
{
    return pathOf({});
}

std::string Folder::pathOf(std::string_view name) const
{
    std::string out;
    writePathOf(name, out);
    return out;
}

void Folder::writePathOf(std::string_view name, std::string& out) const
{
    // Sized first, then filled from the end: no list of the chain is kept.
    std::size_t size = name.empty() ? 0 : 1 + name.size();
    for (const Folder* f = this; f; f = f->parent_.get())
        size += f->name_.size() + (f->parent_ ? 1 : 0);
    out.assign(size, base::kSeparator);
    std::size_t end = size;
    if (!name.empty()) {
        end -= name.size();
        name.copy(&out[end], name.size());
        --end; // the separator already there
    }
    for (const Folder* f = this; f; f = f->parent_.get()) {
        end -= f->name_.size();
        f->name_.copy(&out[end], f->name_.size());
        if (f->parent_)
            --end; // the separator already there
    }
}

std::string BackupPlace::path() const
{
    std::string out = dir ? dir->path() : std::string();
    for (const std::string& folder : folders)
        out += base::kSeparator + folder;
    return out + base::kSeparator + name;
}

// Platforms without backup folders refuse them.
FolderPtr FileServices::openBackupDir(const std::string& /*path*/, int* whyNot) const
{
    if (whyNot)
        *whyNot = kErrorNotSupported;
    return nullptr;
}

std::optional<std::vector<std::string>> FileServices::placeOf(const Folder& /*folder*/) const
{
    return std::nullopt;
}

std::optional<std::string> FileServices::peekPrefixAndHead(const FileRef& file, std::size_t count,
                                                           bool (*matter)(std::string_view bytes),
                                                           const std::string& prefix, std::uint64_t sizeLimit,
                                                           Head& head, int* readError) const
{
    head = Head::differs;
    std::optional<std::string> bytes = peekPrefix(file, count, matter, readError);
    if (bytes && bytes->compare(0, prefix.size(), prefix) == 0)
        head = headMatches(file, prefix, sizeLimit, readError);
    return bytes;
}

std::unique_ptr<OpenFile> FileServices::openForChange(const FileRef& file) const
{
    return std::make_unique<OpenFile>(file);
}

Head FileServices::openHeadMatches(const OpenFile& open, const std::string& prefix,
                                   std::uint64_t sizeLimit) const
{
    return headMatches(open.file(), prefix, sizeLimit);
}

bool FileServices::copyOpenIfAbsent(const OpenFile& open, const std::string& backupName, ModTime modTime,
                                    int* whyNot, FileId* made) const
{
    return copyIfAbsent(open.file(), backupName, modTime, whyNot, made);
}

bool FileServices::copyOpenToBackupDir(const OpenFile& open, const BackupPlace& place, ModTime modTime,
                                       int* whyNot, FileId* made) const
{
    return copyToBackupDir(open.file(), place, modTime, whyNot, made);
}

bool FileServices::dropOpenPrefix(const OpenFile& open, const std::string& prefix, ModTime modTime,
                                  std::uint64_t* otherNames) const
{
    return dropPrefix(open.file(), prefix, modTime, otherNames);
}

bool FileServices::copyToBackupDir(const FileRef& /*source*/, const BackupPlace& /*place*/,
                                   ModTime /*modTime*/, int* whyNot, FileId* /*made*/) const
{
    if (whyNot)
        *whyNot = kErrorNotSupported;
    return false;
}

BackupMatch FileServices::matchBackup(const FileRef& /*file*/, const BackupPlace& /*place*/,
                                      const std::string& /*prefix*/, BackupStep /*step*/) const
{
    return BackupMatch::none;
}

void FileServices::removeFromBackupDir(const BackupPlace& /*place*/, const FileId& /*made*/) const {}

bool FileServices::sameContentInBackupDir(const FileRef& /*file*/, const BackupPlace& /*place*/) const
{
    return false;
}

} // namespace sorvane::fsys

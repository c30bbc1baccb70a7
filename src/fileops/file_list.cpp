#include "fileops/file_list.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "fileops/walk.h"

namespace sorvane::fileops {

std::size_t FileList::addFolder(fsys::FolderPtr folder)
{
    folders_.push_back(std::move(folder));
    return folders_.size() - 1;
}

void FileList::add(std::size_t folder, std::string_view name)
{
    if (folder > std::numeric_limits<std::uint32_t>::max() || name.size() > kBlockSize)
        throw std::length_error("too many folders for the file list");
    // A name never spans two blocks: one that does not fit in what is left
    // of the last block starts the next. A block is not written before it
    // is used, so its unused end costs no memory.
    std::size_t offset = namesEnd_ % kBlockSize;
    if (namesEnd_ / kBlockSize >= blocks_.size() || offset + name.size() > kBlockSize) {
        namesEnd_ = blocks_.size() * std::uint64_t{kBlockSize};
        blocks_.push_back(std::unique_ptr<char[]>(new char[kBlockSize]));
        offset = 0;
    }
    std::copy(name.begin(), name.end(), blocks_.back().get() + offset);
    entries_->push_back(
        Entry{namesEnd_, static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(folder)});
    namesEnd_ += name.size();
}

std::string_view FileList::nameOf(const Entry& entry) const
{
    return std::string_view(blocks_[entry.nameStart / kBlockSize].get() + entry.nameStart % kBlockSize,
                            entry.nameSize);
}

void FileList::sortByFolder()
{
    // A file's name goes into the block after those added before it, so the
    // name's place keeps the order of adding: sorting by folder, then by it,
    // keeps the order within a folder without the buffer of a stable sort
    // (as large as the list).
    std::sort(entries_->begin(), entries_->end(), [](const Entry& a, const Entry& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.nameStart < b.nameStart;
    });
}

fsys::FileRef FileList::operator[](std::size_t index) const
{
    const Entry& entry = (*entries_)[index];
    fsys::FileRef file;
    file.folder = folders_[entry.folder];
    file.name.assign(nameOf(entry));
    file.path = joinPath(file.folder->path(), file.name);
    return file;
}

std::string FileList::path(std::size_t index) const
{
    const Entry& entry = (*entries_)[index];
    return joinPath(folders_[entry.folder]->path(), nameOf(entry));
}

} // namespace sorvane::fileops

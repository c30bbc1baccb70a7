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
    if (folder > std::numeric_limits<std::uint32_t>::max() ||
        name.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many folders for the file list");
    entries_.push_back(
        Entry{names_.size(), static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(folder)});
    names_.append(name);
}

void FileList::sortByFolder()
{
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.folder < b.folder; });
}

fsys::FileRef FileList::operator[](std::size_t index) const
{
    const Entry& entry = entries_[index];
    fsys::FileRef file;
    file.folder = folders_[entry.folder];
    file.name.assign(names_, entry.nameStart, entry.nameSize);
    file.path = joinPath(file.folder->path(), file.name);
    return file;
}

std::string FileList::path(std::size_t index) const
{
    const Entry& entry = entries_[index];
    return joinPath(folders_[entry.folder]->path(),
                    std::string_view(names_).substr(entry.nameStart, entry.nameSize));
}

} // namespace sorvane::fileops

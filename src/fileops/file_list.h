#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/known_head.h"
#include "fsys/file_services.h"

namespace sorvane::fileops {

using FolderList = std::vector<fsys::FolderPtr>;

// The files a run found, compact: each is the index of its folder and its
// name, kept end to end in blocks as one record (the folder index and the
// name's size as variable-length numbers, then the name), the list itself
// only where each record starts. A tree of a million files costs some eight
// bytes a file beyond its names, rather than a path and a folder pointer each.
// A file comes back as a FileRef, its path joined when asked for. Each record
// also keeps, in a byte, what was read of the file's head while the tree was
// walked, if anything.
class FileList {
public:
    // Appends a folder the files may refer to; returns its index.
    std::size_t addFolder(fsys::FolderPtr folder);
    // The folders the files refer to, by index.
    const FolderList& folders() const { return folders_; }
    FolderList& folders() { return folders_; }
    // Appends the file `name` of the folder with index `folder`, with its
    // head as read so far; `link`: the name is a link to the file.
    void add(std::size_t folder, std::string_view name, const KnownHead& head = KnownHead(),
             bool link = false);
    // Orders the files by folder index, keeping the order within a folder.
    // A list of files only added, each folder's together (as a walk adds
    // them), is ordered by its runs of one folder, in place, without a sort
    // of its files.
    void sortByFolder();
    // The indexes of the files added as links, in ascending order.
    std::vector<std::size_t> linkIndexes() const;
    // Removes the files at `indexes` (ascending), keeping the others' order.
    void remove(const std::vector<std::size_t>& indexes);
    // The index of the folder of the file at `index`.
    std::size_t folderIndex(std::size_t index) const;

    std::size_t size() const { return starts_->size(); }
    bool empty() const { return starts_->empty(); }
    fsys::FileRef operator[](std::size_t index) const;
    // The same, into `file` (whose strings' room is used again).
    void fileInto(std::size_t index, fsys::FileRef& file) const;
    std::string path(std::size_t index) const;
    // The name alone of the file at `index`, valid while the list lives.
    std::string_view name(std::size_t index) const;
    // The same, into `out` (whose room is used again).
    void writePath(std::size_t index, std::string& out) const;
    // The head of the file at `index` as read when it was added, if it was.
    KnownHead knownHead(std::size_t index) const;

    class Iterator {
    public:
        Iterator(const FileList& list, std::size_t index) : list_(&list), index_(index) {}
        fsys::FileRef operator*() const { return (*list_)[index_]; }
        Iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        const FileList* list_;
        std::size_t index_;
    };
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, size()); }

private:
    struct Record {
        std::size_t folder;
        std::string_view name;
        const char* after; // the packed head, then its read error when it has one
    };
    Record recordAt(std::uint64_t start) const;
    // Where the record added after the one at `start` starts (end_ after
    // the last); `folder`: the folder index of the one at `start`.
    std::uint64_t nextRecord(std::uint64_t start, std::size_t& folder) const;
    // sortByFolder of a list that holds every record in the order added, in
    // `runs` runs of one folder each.
    void sortRunsByFolder(std::size_t runs);

    // The records end to end in blocks that never move: a list that grows
    // never holds its old and its new copy at once, as one string or vector
    // would while it grows.
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
    FolderList folders_;
    // A deque grows in blocks too; held through a pointer so that the list
    // moves without a copy (a vector of lists moves its lists when it grows).
    std::unique_ptr<std::deque<std::uint64_t>> starts_ = std::make_unique<std::deque<std::uint64_t>>();
    std::vector<std::unique_ptr<char[]>> blocks_;
    // Where the records of each block but the last end.
    std::vector<std::uint64_t> blockEnds_;
    std::uint64_t end_ = 0; // where the next record goes
    // Where the records of the files added as links start, in the order
    // added (which is ascending): few in any tree, so kept apart.
    std::vector<std::uint64_t> linkStarts_;
};

} // namespace sorvane::fileops

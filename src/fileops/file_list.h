#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fsys/file_services.h"

namespace sorvane::fileops {

using FolderList = std::vector<fsys::FolderPtr>;

// The files a run found, compact: each is the index of its folder and its
// name, the names kept end to end in one block, so a tree of a million files
// costs some twenty bytes a file rather than a path and a folder pointer each.
// A file comes back as a FileRef, its path joined when asked for.
class FileList {
public:
    // Appends a folder the files may refer to; returns its index.
    std::size_t addFolder(fsys::FolderPtr folder);
    // Appends the file `name` of the folder with index `folder`.
    void add(std::size_t folder, std::string_view name);
    // Keeps the files for whose index `keep` holds, in their order.
    template <class Keep> void keepIf(Keep keep)
    {
        std::size_t kept = 0;
        std::deque<Entry>& entries = *entries_;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (keep(i))
                entries[kept++] = entries[i];
        }
        entries.resize(kept);
    }
    // Orders the files by folder index, keeping the order within a folder.
    void sortByFolder();

    std::size_t size() const { return entries_->size(); }
    bool empty() const { return entries_->empty(); }
    fsys::FileRef operator[](std::size_t index) const;
    std::string path(std::size_t index) const;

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
    struct Entry {
        std::uint64_t nameStart; // in names_: grows with the order of adding
        std::uint32_t nameSize;
        std::uint32_t folder;
    };
    std::string_view nameOf(const Entry& entry) const;

    // The names end to end in blocks that never move: a list that grows
    // never holds its old and its new copy at once, as one string or vector
    // would while it grows.
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
    FolderList folders_;
    // A deque grows in blocks too; held through a pointer so that the list
    // moves without a copy (a vector of lists moves its lists when it grows).
    std::unique_ptr<std::deque<Entry>> entries_ = std::make_unique<std::deque<Entry>>();
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::uint64_t namesEnd_ = 0; // where the next name goes
};

} // namespace sorvane::fileops

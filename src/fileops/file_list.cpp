#include "fileops/file_list.h"

#include <algorithm>
#include <stdexcept>

#include "fileops/walk.h"

namespace sorvane::fileops {

std::size_t FileList::addFolder(fsys::FolderPtr folder)
{
    folders_.push_back(std::move(folder));
    return folders_.size() - 1;
}

namespace {

// Seven bits a byte, low bits first, the top bit set on every byte but the last.
constexpr std::size_t kMostNumberBytes = 10;

char* putNumber(char* at, std::uint64_t value)
{
    while (value >= 0x80) {
        *at++ = static_cast<char>(0x80 | (value & 0x7f));
        value >>= 7;
    }
    *at++ = static_cast<char>(value);
    return at;
}

const char* getNumber(const char* at, std::uint64_t& value)
{
    value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= std::uint64_t{byte & 0x7fu} << shift;
        if ((byte & 0x80) == 0)
            return at;
    }
}

} // namespace

void FileList::add(std::size_t folder, std::string_view name, const KnownHead& head, bool link)
{
    const std::size_t most = 3 * kMostNumberBytes + 1 + name.size();
    if (most > kBlockSize)
        throw std::length_error("a name too long for the file list");
    // A record never spans two blocks: one that may not fit in what is left
    // of the last block starts the next. A block is not written before it
    // is used, so its unused end costs no memory.
    std::size_t offset = end_ % kBlockSize;
    if (end_ / kBlockSize >= blocks_.size() || offset + most > kBlockSize) {
        end_ = blocks_.size() * std::uint64_t{kBlockSize};
        blocks_.push_back(std::unique_ptr<char[]>(new char[kBlockSize]));
        offset = 0;
    }
    char* const start = blocks_.back().get() + offset;
    char* at = putNumber(start, folder);
    at = putNumber(at, name.size());
    at = std::copy(name.begin(), name.end(), at);
    const std::uint8_t packed = packHead(head);
    *at++ = static_cast<char>(packed);
    if (packedHasError(packed))
        at = putNumber(at, static_cast<std::uint32_t>(head.readError));
    starts_->push_back(end_);
    if (link)
        linkStarts_.push_back(end_);
    end_ += static_cast<std::uint64_t>(at - start);
}

std::vector<std::size_t> FileList::linkIndexes() const
{
    std::vector<std::size_t> indexes;
    if (linkStarts_.empty())
        return indexes;
    for (std::size_t i = 0; i < starts_->size(); ++i) {
        if (std::binary_search(linkStarts_.begin(), linkStarts_.end(), (*starts_)[i]))
            indexes.push_back(i);
    }
    return indexes;
}

void FileList::remove(const std::vector<std::size_t>& indexes)
{
    std::size_t to = 0;
    std::size_t next = 0;
    for (std::size_t from = 0; from < starts_->size(); ++from) {
        if (next < indexes.size() && indexes[next] == from) {
            ++next;
            continue;
        }
        (*starts_)[to++] = (*starts_)[from];
    }
    starts_->resize(to);
}

std::size_t FileList::folderIndex(std::size_t index) const
{
    return recordAt((*starts_)[index]).folder;
}

FileList::Record FileList::recordAt(std::uint64_t start) const
{
    const char* at = blocks_[start / kBlockSize].get() + start % kBlockSize;
    std::uint64_t folder = 0;
    std::uint64_t size = 0;
    at = getNumber(at, folder);
    at = getNumber(at, size);
    return Record{static_cast<std::size_t>(folder), std::string_view(at, static_cast<std::size_t>(size)),
                  at + size};
}

void FileList::sortByFolder()
{
    // A record goes after those added before it, so where it starts keeps
    // the order of adding: sorting by folder, then by that, keeps the order
    // within a folder without the buffer of a stable sort (as large as the
    // list).
    // Only the folder index, the record's first number, is read.
    const auto folderAt = [this](std::uint64_t start) {
        std::uint64_t folder = 0;
        getNumber(blocks_[start / kBlockSize].get() + start % kBlockSize, folder);
        return folder;
    };
    std::sort(starts_->begin(), starts_->end(), [&folderAt](std::uint64_t a, std::uint64_t b) {
        const std::uint64_t folderA = folderAt(a);
        const std::uint64_t folderB = folderAt(b);
        return folderA != folderB ? folderA < folderB : a < b;
    });
}

std::string_view FileList::name(std::size_t index) const
{
    return recordAt((*starts_)[index]).name;
}

fsys::FileRef FileList::operator[](std::size_t index) const
{
    fsys::FileRef file;
    fileInto(index, file);
    return file;
}

void FileList::fileInto(std::size_t index, fsys::FileRef& file) const
{
    const Record record = recordAt((*starts_)[index]);
    file.folder = folders_[record.folder];
    file.name.assign(record.name);
    file.folder->writePathOf(file.name, file.path);
    file.named = false;
}

KnownHead FileList::knownHead(std::size_t index) const
{
    const Record record = recordAt((*starts_)[index]);
    const auto packed = static_cast<std::uint8_t>(*record.after);
    std::uint64_t error = 0;
    if (packedHasError(packed))
        getNumber(record.after + 1, error);
    return unpackHead(packed, static_cast<int>(error));
}

std::string FileList::path(std::size_t index) const
{
    std::string out;
    writePath(index, out);
    return out;
}

void FileList::writePath(std::size_t index, std::string& out) const
{
    const Record record = recordAt((*starts_)[index]);
    folders_[record.folder]->writePathOf(record.name, out);
}

} // namespace sorvane::fileops

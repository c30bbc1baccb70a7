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
        if (!blocks_.empty())
            blockEnds_.push_back(end_);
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

std::uint64_t FileList::nextRecord(std::uint64_t start, std::size_t& folder) const
{
    const Record record = recordAt(start);
    folder = record.folder;
    const char* at = record.after;
    const auto packed = static_cast<std::uint8_t>(*at++);
    if (packedHasError(packed)) {
        std::uint64_t error = 0;
        at = getNumber(at, error);
    }
    const std::uint64_t block = start / kBlockSize;
    const std::uint64_t next = block * kBlockSize + static_cast<std::uint64_t>(at - blocks_[block].get());
    // A record that did not fit in what was left of its block started the next.
    return block < blockEnds_.size() && next == blockEnds_[block] ? (block + 1) * kBlockSize : next;
}

void FileList::sortByFolder()
{
    // Whether the list holds every record in the order added, how many runs
    // of one folder each it makes, and whether they are in order already.
    bool asAdded = true;
    std::uint64_t expected = 0;
    std::size_t runs = 0;
    bool ordered = true;
    std::size_t last = 0;
    for (const std::uint64_t start : *starts_) {
        asAdded = start == expected;
        if (!asAdded)
            break;
        std::size_t folder = 0;
        expected = nextRecord(start, folder);
        if (runs != 0 && folder == last)
            continue;
        ordered = ordered && (runs == 0 || folder > last);
        ++runs;
        last = folder;
    }
    if (asAdded && expected == end_) {
        if (!ordered)
            sortRunsByFolder(runs);
        return;
    }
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

void FileList::sortRunsByFolder(std::size_t runs)
{
    // Every start follows from the records, which lie in the order added:
    // the list's room holds the first start of each run at its end, with its
    // folder above it in the same number, those are sorted (by folder, then
    // by the order added), and each run is written out again from its first
    // record on. A run fills at least the place of its first start, so no
    // first start is written over before it is read, and no room beyond the
    // list's is needed.
    unsigned shift = 0;
    while (shift < 64 && (end_ >> shift) != 0)
        ++shift;
    if (shift == 64 || (folders_.size() >> (64 - shift)) != 0)
        throw std::length_error("a file list too large to sort");
    std::deque<std::uint64_t>& starts = *starts_;
    const std::size_t firsts = starts.size() - runs;
    std::size_t k = firsts;
    std::size_t last = 0;
    for (std::uint64_t start = 0; start != end_;) {
        std::size_t folder = 0;
        const std::uint64_t next = nextRecord(start, folder);
        if (k == firsts || folder != last)
            starts[k++] = std::uint64_t{folder} << shift | start;
        last = folder;
        start = next;
    }
    std::sort(starts.begin() + static_cast<std::ptrdiff_t>(firsts), starts.end());
    const std::uint64_t startBits = (std::uint64_t{1} << shift) - 1;
    std::size_t at = 0;
    for (k = firsts; k < starts.size(); ++k) {
        const std::size_t folder = static_cast<std::size_t>(starts[k] >> shift);
        std::uint64_t start = starts[k] & startBits;
        std::size_t next = folder;
        do {
            starts[at++] = start;
            start = nextRecord(start, next);
        } while (start != end_ && recordAt(start).folder == folder);
    }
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

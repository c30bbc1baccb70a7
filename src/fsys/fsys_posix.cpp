// Queries and directory search on POSIX. Windows attributes are mapped as
// follows: a name that begins with "." is hidden; system and volume label are
// never set; a link is followed, so a link to a directory is a directory.

#include "fsys/fsys.h"
#include "fsys/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys {

namespace {

constexpr char kTemporaryPrefix[] = ".sorvane-tmp-";
constexpr std::size_t kTemporaryPrefixLength = sizeof(kTemporaryPrefix) - 1;
constexpr std::size_t kTemporarySuffixLength = 6; // mkostemp's XXXXXX

bool statName(const std::string& name, struct stat& st)
{
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

FileId idOf(const struct stat& st)
{
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

class DirHandle {
public:
    explicit DirHandle(const std::string& path) : dir_(::opendir(path.c_str())) {}
    ~DirHandle()
    {
        if (dir_)
            ::closedir(dir_);
    }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

// Marks a directory entry as such; returns false for anything but a directory
// or a regular file, which the search never hands out.
bool classify(int dirFd, const dirent& entry, DirEntry& out)
{
    switch (entry.d_type) {
    case DT_REG:
        return true;
    case DT_DIR:
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(dirFd, entry.d_name, &st, 0) != 0)
            return false; // vanished, or a dangling link
        if (S_ISDIR(st.st_mode)) {
            out.attributes |= kDirectory;
            out.id = idOf(st);
            return true;
        }
        return S_ISREG(st.st_mode);
    }
    default:
        return false; // FIFO, socket, device: never opened
    }
}

} // namespace

bool isFile(const std::string& name)
{
    struct stat st;
    return statName(name, st) && S_ISREG(st.st_mode);
}

bool isDir(const std::string& name)
{
    struct stat st;
    return statName(name, st) && S_ISDIR(st.st_mode);
}

bool dirIdentity(const std::string& name, FileId& id)
{
    struct stat st;
    if (!statName(name, st) || !S_ISDIR(st.st_mode))
        return false;
    id = idOf(st);
    return true;
}

bool stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

bool isTemporaryName(const std::string& entryName)
{
    return entryName.size() == kTemporaryPrefixLength + kTemporarySuffixLength &&
           entryName.compare(0, kTemporaryPrefixLength, kTemporaryPrefix) == 0;
}

std::vector<DirEntry> scanDir(const std::string& dir, const PatternList& patterns, unsigned mask)
{
    std::vector<DirEntry> entries;
    DirHandle handle(dir);
    if (!handle.get())
        return entries;
    const int dirFd = ::dirfd(handle.get());
    const unsigned refused = (kHidden | kSystem | kVolumeLabel | kDirectory) & ~mask;

    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(handle.get());
        if (!entry)
            break; // the end, or a read failure: both end the entries
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        DirEntry out;
        out.name = name;
        if (name[0] == '.')
            out.attributes |= kHidden;
        if ((out.attributes & refused) || isTemporaryName(out.name) || !patterns.matches(out.name))
            continue;
        if (!classify(dirFd, *entry, out) || (out.attributes & refused))
            continue;
        entries.push_back(std::move(out));
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

FileHead readHead(const std::string& name, std::size_t count)
{
    FileHead head;
    // O_NONBLOCK: should the name have become a FIFO since it was tested, the
    // open returns at once instead of waiting for a writer.
    posix::UniqueFd fd(posix::openRetrying(name, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return head;
    head.size = static_cast<std::uint64_t>(st.st_size);
    head.bytes.resize(count);
    ssize_t got = posix::readFully(fd.get(), head.bytes.data(), count);
    if (got < 0)
        return FileHead{};
    head.bytes.resize(static_cast<std::size_t>(got));
    head.opened = true;
    return head;
}

} // namespace sorvane::fsys

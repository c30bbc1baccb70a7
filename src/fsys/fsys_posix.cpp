// Queries and directory search on POSIX. Windows attributes are mapped as
// follows: a name that begins with "." is hidden; system and volume label are
// never set; a link is followed, so a link to a directory is a directory.

#include "fsys/fsys.h"
#include "fsys/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys {

namespace {

bool statName(const std::string& name, struct stat& st)
{
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

FileId idOf(const struct stat& st)
{
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Reads the entries of one directory. On Linux it reads them straight with
// getdents64 into one buffer, which spares the extra query that opendir()
// makes for every directory it opens; elsewhere it goes through readdir().
class DirReader {
public:
    explicit DirReader(const std::string& path)
#ifdef __linux__
        : fd_(posix::openRetrying(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK))
#else
        : dir_(::opendir(path.c_str()))
#endif
    {
    }
    ~DirReader()
    {
#ifndef __linux__
        if (dir_)
            ::closedir(dir_);
#endif
    }
    DirReader(const DirReader&) = delete;
    DirReader& operator=(const DirReader&) = delete;

#ifdef __linux__
    bool isOpen() const
    {
        return fd_.valid();
    }
    int fd() const
    {
        return fd_.get();
    }
    // The next entry, or null at the end of the directory or on a read failure.
    const dirent64* next()
    {
        if (offset_ >= filled_) {
            ssize_t got;
            do {
                got = ::getdents64(fd_.get(), buffer_, sizeof buffer_);
            } while (got < 0 && errno == EINTR);
            if (got <= 0)
                return nullptr;
            filled_ = static_cast<std::size_t>(got);
            offset_ = 0;
        }
        const auto* entry = reinterpret_cast<const dirent64*>(buffer_ + offset_);
        offset_ += entry->d_reclen;
        return entry;
    }

private:
    posix::UniqueFd fd_;
    alignas(dirent64) char buffer_[32 * 1024];
    std::size_t filled_ = 0;
    std::size_t offset_ = 0;
#else
    bool isOpen() const
    {
        return dir_ != nullptr;
    }
    int fd() const
    {
        return ::dirfd(dir_);
    }
    const dirent* next()
    {
        return ::readdir(dir_);
    }

private:
    DIR* dir_;
#endif
};

// Marks a directory entry as such; returns false for anything but a directory
// or a regular file, which the search never hands out.
template <typename Dirent> bool classify(int dirFd, const Dirent& entry, DirEntry& out)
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

namespace {

DirectoryShortcut* activeShortcut = nullptr;

#ifdef O_PATH
constexpr int kSearchOnly = O_PATH;
#else
constexpr int kSearchOnly = O_RDONLY;
#endif

// The descriptor and the name to hand to an *at call for `name`: through the
// active shortcut, or `name` itself against the current directory.
int atName(const std::string& name, const char*& rest)
{
    if (activeShortcut)
        return activeShortcut->resolve(name, rest);
    rest = name.c_str();
    return AT_FDCWD;
}

} // namespace

DirectoryShortcut::DirectoryShortcut() : active_(activeShortcut == nullptr)
{
    if (active_)
        activeShortcut = this;
}

DirectoryShortcut::~DirectoryShortcut()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (active_)
        activeShortcut = nullptr;
}

int DirectoryShortcut::resolve(const std::string& name, const char*& rest)
{
    rest = name.c_str();
    const std::string::size_type slash = name.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return AT_FDCWD;
    if (name.compare(0, slash, dir_) != 0) {
        if (fd_ >= 0)
            ::close(fd_);
        dir_.assign(name, 0, slash);
        // O_PATH asks for no more access to the directory than walking the
        // file's whole path would.
        fd_ = posix::openRetrying(dir_, kSearchOnly | O_DIRECTORY);
    }
    if (fd_ < 0)
        return AT_FDCWD;
    rest = name.c_str() + slash + 1;
    return fd_;
}

bool isFile(const std::string& name)
{
    if (name.empty())
        return false;
    const char* rest = nullptr;
    const int dirFd = atName(name, rest);
    struct stat st;
    return ::fstatat(dirFd, rest, &st, 0) == 0 && S_ISREG(st.st_mode);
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

std::vector<DirEntry> scanDir(const std::string& dir, const PatternList& patterns, unsigned mask)
{
    std::vector<DirEntry> entries;
    DirReader reader(dir);
    if (!reader.isOpen())
        return entries;
    const int dirFd = reader.fd();
    const unsigned refused = (kHidden | kSystem | kVolumeLabel | kDirectory) & ~mask;

    for (;;) {
        const auto* entry = reader.next();
        if (!entry)
            break; // the end, or a read failure: both end the entries
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::string_view nameView(name);
        DirEntry out;
        if (name[0] == '.')
            out.attributes |= kHidden;
        if ((out.attributes & refused) || isTemporaryName(nameView) || !patterns.matches(nameView))
            continue;
        out.name.assign(nameView);
        if (!classify(dirFd, *entry, out) || (out.attributes & refused))
            continue;
        entries.push_back(std::move(out));
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

std::optional<std::string> readHead(const std::string& name, std::size_t count)
{
    const char* rest = nullptr;
    const int dirFd = atName(name, rest);
    posix::UniqueFd fd(posix::openAtRetrying(dirFd, rest, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::string head(count, '\0');
    const ssize_t got = posix::readFully(fd.get(), head.data(), count);
    if (got < 0)
        return std::nullopt;
    head.resize(static_cast<std::size_t>(got));
    return head;
}

bool headMatches(const std::string& name, const std::string& prefix, std::uint64_t sizeLimit)
{
    const char* rest = nullptr;
    const int dirFd = atName(name, rest);
    posix::UniqueFd fd(posix::openAtRetrying(dirFd, rest, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid())
        return false;
    char head[16];
    if (prefix.size() > sizeof head)
        return false;
    if (posix::readFully(fd.get(), head, prefix.size()) != static_cast<ssize_t>(prefix.size()) ||
        prefix.compare(0, prefix.size(), head, prefix.size()) != 0)
        return false;
    struct stat st;
    return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_size) < sizeLimit;
}

} // namespace sorvane::fsys

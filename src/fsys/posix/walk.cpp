// The walk's side of the POSIX file services: opening the named folder and
// file, reading a folder's entries, opening subfolders.

#include "fsys/posix/services.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY;

// The device of /dev where it is a file system of its own (devtmpfs), else 0.
dev_t deviceFilesDevice()
{
    struct stat dev;
    struct stat root;
    if (::stat("/dev", &dev) != 0 || ::stat("/", &root) != 0 || dev.st_dev == root.st_dev)
        return 0;
    return dev.st_dev;
}

// Reads the entries of one directory. On Linux it reads them straight with
// getdents64 into one buffer, which spares the extra query that opendir()
// makes for every directory it opens; elsewhere it goes through readdir().
class DirReader {
public:
    // Reads the folder `dir` through an open file description of its own, so
    // that readers never share a position; or, with `ownPositionAllowed`,
    // through `dir` itself when its position is free to move (the folder's
    // first listing), which spares an open and a close.
    // `subject` names the folder for the calls (see PosixCalls).
    DirReader(const PosixCalls& calls, const FolderDescriptor& dir, [[maybe_unused]] bool ownPositionAllowed,
              const std::string& subject)
#ifdef __linux__
        : calls_(calls), subject_(subject),
          borrowed_(ownPositionAllowed && dir.takePosition() ? dir.get() : -1)
    {
        if (borrowed_ < 0)
            fd_ = UniqueFd(calls.openAt(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK, 0, subject));
    }
#else
        : dir_(::fdopendir(calls.openAt(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK, 0, subject)))
    {
    }
#endif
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
        return fd() >= 0;
    }
    int fd() const
    {
        return borrowed_ >= 0 ? borrowed_ : fd_.get();
    }
    // The next entry, or null at the end of the directory or on a read
    // failure (then error() tells why).
    const dirent64* next()
    {
        if (offset_ >= filled_) {
            const ssize_t got = calls_.readEntries(fd(), buffer_, sizeof buffer_, subject_);
            if (got < 0)
                error_ = errno;
            if (got <= 0)
                return nullptr;
            filled_ = static_cast<std::size_t>(got);
            offset_ = 0;
        }
        const auto* entry = reinterpret_cast<const dirent64*>(buffer_ + offset_);
        offset_ += entry->d_reclen;
        return entry;
    }

    // 0, or the system's error code for the read that ended the entries.
    int error() const
    {
        return error_;
    }

private:
    const PosixCalls& calls_;
    const std::string& subject_;
    UniqueFd fd_;
    int borrowed_; // the folder's own descriptor, or -1 when fd_ is used
    int error_ = 0;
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
        errno = 0;
        const dirent* entry = ::readdir(dir_);
        if (!entry)
            error_ = errno;
        return entry;
    }
    int error() const
    {
        return error_;
    }

private:
    DIR* dir_;
    int error_ = 0;
#endif
};

// Whether a folder that could not be opened or read was passed over for a
// reason of the run's own rather than a failure: gone or swapped since it
// was found (the identity check says ENOENT), no folder any more, a link
// that is not followed or that the rules refuse, a pseudo file system.
bool passedOverOnPurpose(int error)
{
    return error == 0 || error == ENOENT || error == ENOTDIR || error == ELOOP || error == EPERM ||
           error == EXDEV;
}

} // namespace

PosixServices::PosixServices(const PosixCalls& calls, FollowLinks followLinks)
    : PosixServices(calls, followLinks, folderCacheCapacity())
{
}

// The run's descriptors: three quarters for folders, one for the answers
// kept for links.
PosixServices::PosixServices(const PosixCalls& calls, FollowLinks followLinks, std::size_t descriptors)
    : calls_(calls), cache_(std::make_shared<FolderCache>(descriptors - descriptors / 4)),
      followLinks_(followLinks), runner_(::geteuid()), devDevice_(deviceFilesDevice()),
      links_(descriptors / 4)
{
}

std::unique_ptr<FileServices> makePosixServices(const PosixCalls& calls, FollowLinks followLinks)
{
    return std::make_unique<PosixServices>(calls, followLinks);
}

// The named folder is reached by the one resolver, from the working folder
// or the root of the file system, under the link rules: a link on its way
// that another user made is followed only to what that user owns, and that
// user then bounds the whole tree. Its place (the folders from the root of
// the file system down to it) is kept for backups kept apart (placeOf).
// No folder when it cannot be opened: the system's reason, EPERM for a link
// the rules refuse, or ENOTSUP for a folder in a pseudo file system, which
// the run never walks.
FolderOpened PosixServices::openNamedFolder(const std::string& path) const
{
    FolderOpened opened;
    Way way = namedWay(path, kOpenLast);
    Location at;
    struct stat st;
    if (!resolvePath(AT_FDCWD, path, way, at) || calls_.fstat(at.dir.get(), &st, path) != 0) {
        opened.error = way.pseudo ? ENOTSUP : errno;
        return opened;
    }
    opened.folder = makeFolder(nullptr, path, std::move(at.dir), false, true, &st, way.bound);
    if (!opened.folder) {
        opened.error = ENOTDIR;
        return opened;
    }
    if (way.place) {
        std::lock_guard<std::mutex> lock(placesMutex_);
        places_.emplace(opened.folder->id(), *way.place);
    }
    return opened;
}

FileRef PosixServices::openNamedFile(const std::string& path) const
{
    FileRef file;
    file.path = path;
    file.named = true;
    const std::string::size_type slash = path.rfind('/');
    file.name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!file.name.empty() && file.name != "." && file.name != "..")
        file.folder = openNamedFolder(dir).folder;
    return file;
}

Way PosixServices::namedWay(const std::string& path, unsigned rules) const
{
    Way way(rules | kKeepPlace | kPassPseudo, path);
    if (!path.empty() && path[0] == '/') {
        way.place.emplace();
    } else {
        // A relative name starts where the run was started; the system
        // knows that folder's place.
        std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
        if (here && here.get()[0] == '/') {
            way.place.emplace();
            const std::string text(here.get());
            for (std::string::size_type at = 1; at < text.size();) {
                std::string::size_type end = text.find('/', at);
                if (end == std::string::npos)
                    end = text.size();
                if (end > at)
                    way.place->push_back(text.substr(at, end - at));
                at = end + 1;
            }
        }
    }
    return way;
}

// A subfolder passed over on purpose or gone since tells no error; one that
// could not be opened tells the system's reason.
FolderOpened PosixServices::openSubfolder(const FolderPtr& parent, const std::string& name) const
{
    FolderOpened opened;
    const FolderFd dir = descriptorOf(*parent);
    if (!dir) {
        opened.error = passedOverOnPurpose(errno) ? 0 : errno;
        return opened;
    }
    bool followed = false;
    struct stat st;
    uid_t bound = kNoActor;
    UniqueFd fd = openFolderAt(dir->get(), parent->id().device, name, followLinks_ == FollowLinks::yes,
                               static_cast<const PosixFolder&>(*parent).boundBy(), &bound, &followed, &st);
    if (!fd.valid()) {
        failWhenOutOfDescriptors(parent->path() + '/' + name);
        opened.error = passedOverOnPurpose(errno) ? 0 : errno;
        return opened;
    }
    opened.folder =
        makeFolder(parent, name, std::move(fd), followed, false, &st, bound); // or no folder any more
    return opened;
}

std::vector<FileId> PosixServices::holders(const Folder& folder) const
{
    std::vector<FileId> ids;
    FileId last = folder.id();
    const FolderFd dir = descriptorOf(folder);
    if (!dir)
        return ids;
    UniqueFd fd(calls_.openAt(dir->get(), "..", kFolderFlags, 0, folder.name()));
    struct stat st;
    const auto idOf = [](const struct stat& s) {
        return FileId{static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino)};
    };
    while (fd.valid() && calls_.fstat(fd.get(), &st, folder.name()) == 0 && !(idOf(st) == last)) {
        last = idOf(st);
        ids.push_back(last);
        fd = UniqueFd(calls_.openAt(fd.get(), "..", kFolderFlags, 0, folder.name()));
    }
    return ids;
}

// What an entry of a folder is: a folder, a regular file, a link that may not
// be followed, something behind the link of `bound` that is not theirs, or
// something the run never hands out (false). An entry that cannot be looked
// at is false too, with `failure` set to the system's reason.
bool PosixServices::classify(int dirFd, const char* name, unsigned char type, uid_t bound,
                             unsigned& attributes, int& failure) const
{
    // Gone since the listing, dangling, a loop or a way the runner may not
    // take: nothing to take. Anything else is a failure to look.
    const auto lookFailed = [&failure](int error) {
        if (!passedOverOnPurpose(error) && error != EACCES && error != ENAMETOOLONG)
            failure = error;
        return false;
    };
    const bool bounded = bound != kNoActor;
    if (type == DT_REG && !bounded)
        return true;
    if (type == DT_DIR && !bounded) {
        attributes |= kDirectory;
        return true;
    }
    if (type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
        return false; // FIFO, socket, device: never opened
    struct stat st;
    if (calls_.fstatAt(dirFd, name, &st, AT_SYMLINK_NOFOLLOW, name) != 0)
        return lookFailed(errno);
    if (!S_ISLNK(st.st_mode) && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) && !mayHold(bound, st.st_uid)) {
        attributes |= kNotLinkOwners | (S_ISDIR(st.st_mode) ? kDirectory : 0u);
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        Location location;
        if (followLinks_ == FollowLinks::no || !resolveLink(dirFd, name, location, bound)) {
            const bool refused = followLinks_ == FollowLinks::no || errno == EPERM;
            if (!refused)
                return lookFailed(errno);
            attributes |= kRefusedLink;
            return true;
        }
        if (calls_.fstatAt(location.dir.get(), location.name.c_str(), &st, AT_SYMLINK_NOFOLLOW, name) != 0)
            return lookFailed(errno); // dangling, unless the look failed
        if (!linksMayLeadTo(location.linkOwners, st.st_uid) || !mayHold(bound, st.st_uid)) {
            attributes |= kRefusedLink;
            return true;
        }
        if (S_ISREG(st.st_mode))
            attributes |= kLink;
    }
    if (S_ISDIR(st.st_mode))
        attributes |= kDirectory;
    return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);
}

// 0 when every entry was read and looked at (or the folder is gone or was
// swapped since the walk found it: no entries), otherwise the system's
// reason why some could not be.
template <class Wanted, class Found>
int PosixServices::readEntries(const Folder& folder, const Wanted& wanted, const Found& found) const
{
    const FolderFd dir = descriptorOf(folder);
    if (!dir)
        return passedOverOnPurpose(errno) ? 0 : errno;
    // A fresh open of the folder also asks for leave to enter it: a folder
    // that may be read but not entered then gives no entries, as one that
    // may not be read. Root may enter every folder it may read, so its own
    // descriptor gives the same entries.
    DirReader reader(calls_, *dir, runner_ == 0, folder.name());
    if (!reader.isOpen()) {
        failWhenOutOfDescriptors(folder.path());
        return errno == ENOENT ? 0 : errno; // removed since it was opened
    }
    int failure = 0;
    const int dirFd = reader.fd();
    const uid_t bound = static_cast<const PosixFolder&>(folder).boundBy();
    for (;;) {
        const auto* entry = reader.next();
        if (!entry)
            break; // the end, or a read failure: both end the entries
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::string_view nameView(name);
        const bool hidden = name[0] == '.';
        if (isTemporaryName(nameView) || !wanted(nameView, hidden))
            continue;
        DirEntry out;
        if (hidden)
            out.attributes |= kHidden;
        if (!classify(dirFd, name, entry->d_type, bound, out.attributes, failure))
            continue;
        out.name.assign(nameView);
        found(std::move(out));
    }
    if (reader.error() != 0)
        return reader.error() == ENOENT ? 0 : reader.error();
    return failure;
}

namespace {

// Sorts by name bytes: the places of the entries, each with its name's first
// eight bytes as one number (big-endian, so that numbers compare as the
// bytes), which settles most comparisons without reading the names; then
// each entry is moved once, to its place.
void sortByName(std::vector<DirEntry>& entries)
{
    if (entries.size() < 2)
        return;
    struct Place {
        std::uint64_t head;
        std::size_t index;
    };
    std::vector<Place> places(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        std::uint64_t head = 0;
        for (std::size_t k = 0; k < sizeof head; ++k)
            head = head << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
        places[i] = Place{head, i};
    }
    std::sort(places.begin(), places.end(), [&entries](const Place& a, const Place& b) {
        if (a.head != b.head)
            return a.head < b.head;
        return entries[a.index].name < entries[b.index].name;
    });
    // Each cycle of the order once round: the entry at i takes the one
    // from places[i], whose place is marked done by pointing at itself.
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].index == i)
            continue;
        DirEntry first = std::move(entries[i]);
        std::size_t at = i;
        while (places[at].index != i) {
            const std::size_t from = places[at].index;
            entries[at] = std::move(entries[from]);
            places[at].index = at;
            at = from;
        }
        entries[at] = std::move(first);
        places[at].index = at;
    }
}

} // namespace

FolderListing PosixServices::list(const Folder& folder, const base::PatternList& patterns,
                                  bool hiddenFolders) const
{
    // A hidden entry is a subfolder of the walk only when asked for; every
    // other entry is looked at, a subfolder by any name, a file only by a
    // matching one.
    FolderListing listing;
    listing.error = readEntries(
        folder,
        [&](std::string_view name, bool hidden) {
            return hiddenFolders || !hidden || patterns.matches(name);
        },
        [&](DirEntry&& entry) {
            // Passed over and told, as a refused link is: a folder the walk
            // would have entered, a file it would have taken.
            if (entry.attributes & kNotLinkOwners) {
                const bool isFolder = (entry.attributes & kDirectory) != 0;
                if (isFolder ? hiddenFolders || !(entry.attributes & kHidden) : patterns.matches(entry.name))
                    listing.subfolders.push_back(std::move(entry));
            } else if (entry.attributes & (kDirectory | kRefusedLink)) {
                if (hiddenFolders || !(entry.attributes & kHidden))
                    listing.subfolders.push_back(std::move(entry));
            } else if (patterns.matches(entry.name)) {
                listing.files.push_back(std::move(entry));
            }
        });
    sortByName(listing.subfolders);
    sortByName(listing.files);
    return listing;
}

} // namespace sorvane::fsys::posix

namespace sorvane::fsys {

std::unique_ptr<FileServices> makeFileServices(FollowLinks followLinks)
{
    return posix::makePosixServices(posix::systemCalls(), followLinks);
}

} // namespace sorvane::fsys

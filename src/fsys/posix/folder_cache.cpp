// Keeping a run's folders reachable with a fixed number of descriptors: a
// few stay open, and a folder that holds none is opened again from its
// nearest open ancestor, one name at a time, each step checked against the
// device and inode the walk found there.

#include "fsys/posix/services.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace sorvane::fsys::posix {

namespace {

// Enough for the folders a run works in at once (the folder of the file in
// hand, its ancestors, those the readers work ahead in) on the deepest tree,
// and for the answers kept for links.
constexpr std::size_t kMostDescriptors = 128;

FileId idOf(const struct stat& st)
{
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace

std::size_t folderCacheCapacity()
{
    std::size_t capacity = kMostDescriptors;
    if (const char* knob = std::getenv("SORVANE_FOLDER_CACHE")) {
        char* end = nullptr;
        const unsigned long asked = std::strtoul(knob, &end, 10);
        if (end != knob && *end == '\0')
            capacity = asked;
    }
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        capacity = std::min<std::size_t>(capacity, static_cast<std::size_t>(limit.rlim_cur / 4));
    return std::max<std::size_t>(capacity, 1);
}

PosixFolder::~PosixFolder()
{
    if (cache_)
        cache_->leave(*this);
}

FolderFd FolderCache::held(const PosixFolder& folder)
{
    // Many readers ask at once for the folders of their files: they only
    // mark the folder as found, and the order is mended when one is let go.
    std::lock_guard<SpinLock> lock(lock_);
    const auto found = held_.find(&folder);
    if (found == held_.end())
        return nullptr;
    found->second.found = true;
    return found->second.fd;
}

FolderFd FolderCache::hold(const PosixFolder& folder, UniqueFd fd, bool pin)
{
    // Made, and let go, outside the lock: closing a descriptor is a system
    // call, and the readers of other folders must not queue behind it.
    auto given = std::make_shared<const FolderDescriptor>(std::move(fd));
    std::vector<FolderFd> letGo;
    std::lock_guard<SpinLock> lock(lock_);
    const auto [place, made] = held_.try_emplace(&folder);
    Held& held = place->second;
    if (!made) {
        if (!held.pinned)
            used_.splice(used_.begin(), used_, held.slot);
        letGo.push_back(std::move(given));
        return held.fd;
    }
    held.fd = std::move(given);
    held.pinned = pin;
    held.found = true; // not the next to go
    const FolderFd answer = held.fd;
    if (pin)
        return answer;
    used_.push_front(&folder);
    held.slot = used_.begin();
    while (used_.size() > capacity_) {
        // One found since the last letting go goes to the front once; the
        // loop ends, as each is passed over at most once.
        Held& last = held_.at(used_.back());
        if (std::exchange(last.found, false) && used_.size() > 1) {
            used_.splice(used_.begin(), used_, last.slot);
            continue;
        }
        // The descriptor closes once its last user is done with it.
        letGo.push_back(std::move(last.fd));
        held_.erase(used_.back());
        used_.pop_back();
    }
    return answer;
}

void FolderCache::leave(const PosixFolder& folder)
{
    FolderFd letGo; // closed outside the lock
    std::lock_guard<SpinLock> lock(lock_);
    const auto found = held_.find(&folder);
    if (found == held_.end())
        return;
    if (!found->second.pinned)
        used_.erase(found->second.slot);
    letGo = std::move(found->second.fd);
    held_.erase(found);
}

FolderPtr PosixServices::makeFolder(FolderPtr parent, std::string name, UniqueFd fd, bool throughLink,
                                    bool pin, const struct stat* known, uid_t boundBy) const
{
    struct stat own;
    if (!fd.valid() || (!known && calls_.fstat(fd.get(), &own, name) != 0))
        return nullptr;
    const struct stat& st = known ? *known : own;
    if (!S_ISDIR(st.st_mode))
        return nullptr;
    auto folder = std::make_shared<PosixFolder>(std::move(parent), std::move(name), idOf(st), throughLink,
                                                boundBy, cache_);
    cache_->hold(*folder, std::move(fd), pin);
    return folder;
}

FolderFd PosixServices::descriptorOf(const Folder& folder) const
{
    const auto& wanted = static_cast<const PosixFolder&>(folder);
    FolderFd at = cache_->held(wanted);
    if (at)
        return at;
    // The folders from the nearest one that holds a descriptor down to the
    // one wanted; a folder the user named always holds one.
    std::vector<const PosixFolder*> way{&wanted};
    for (;;) {
        const Folder* up = way.back()->parent().get();
        if (!up) {
            errno = ENOENT;
            return nullptr;
        }
        const auto& parent = static_cast<const PosixFolder&>(*up);
        if ((at = cache_->held(parent)))
            break;
        way.push_back(&parent);
    }
    for (auto step = way.rbegin(); step != way.rend(); ++step) {
        const PosixFolder& next = **step;
        // A link is followed only where the walk followed one, and under the
        // same rules; whatever is found must be the folder found then.
        struct stat st;
        const auto& parent = static_cast<const PosixFolder&>(*next.parent());
        UniqueFd fd = openFolderAt(at->get(), parent.id().device, next.name(),
                                   next.throughLink() && followLinks_ == FollowLinks::yes, parent.boundBy(),
                                   nullptr, nullptr, &st);
        if (!fd.valid())
            failWhenOutOfDescriptors(next.path());
        if (!fd.valid())
            return nullptr;
        if (!(idOf(st) == next.id())) {
            errno = ENOENT; // swapped since the walk: as if it had gone
            return nullptr;
        }
        at = cache_->hold(next, std::move(fd), false);
    }
    return at;
}

} // namespace sorvane::fsys::posix

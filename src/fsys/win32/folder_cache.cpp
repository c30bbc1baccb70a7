// Keeping a run's folders reachable with a fixed number of handles: a few
// stay open, and a folder that holds none is opened again from its nearest
// open ancestor, one name at a time, each step looked up in the folder
// before it and checked against the volume and file index the walk found.

#include "fsys/win32/services.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/win32_api.h"
#include "fsys/win32/path.h"

namespace sorvane::fsys::win32 {

namespace {

// Enough for the folders a run works in at once (the folder of the file in
// hand, its ancestors, those the readers work ahead in) on the deepest tree.
constexpr std::size_t kMostHandles = 128;

// A folder as the run takes it: a directory, and no reparse point (where one
// was followed, the handle is what it led to).
bool isPlainFolder(const BY_HANDLE_FILE_INFORMATION& info)
{
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

std::size_t folderCacheCapacity()
{
    std::size_t capacity = kMostHandles;
    if (const char* knob = std::getenv("SORVANE_FOLDER_CACHE")) {
        char* end = nullptr;
        const unsigned long asked = std::strtoul(knob, &end, 10);
        if (end != knob && *end == '\0')
            capacity = asked;
    }
    return std::max<std::size_t>(capacity, 1);
}

Win32Folder::~Win32Folder()
{
    if (cache_)
        cache_->leave(*this);
}

HeldFolder FolderCache::held(const Win32Folder& folder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder.listed_)
        used_.splice(used_.begin(), used_, folder.slot_);
    return folder.held_;
}

HeldFolder FolderCache::hold(const Win32Folder& folder, OpenFolder open, bool pin)
{
    // Made, and let go, outside the lock: closing a handle is a system call,
    // and the threads that want other folders must not queue behind it.
    auto given = std::make_shared<const OpenFolder>(std::move(open));
    std::vector<HeldFolder> letGo;
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder.held_) {
        if (folder.listed_)
            used_.splice(used_.begin(), used_, folder.slot_);
        letGo.push_back(std::move(given));
        return folder.held_;
    }
    folder.held_ = std::move(given);
    if (pin) {
        folder.pinned_ = true;
        return folder.held_;
    }
    used_.push_front(&folder);
    folder.slot_ = used_.begin();
    folder.listed_ = true;
    while (used_.size() > capacity_) {
        const Win32Folder* last = used_.back();
        used_.pop_back();
        last->listed_ = false;
        letGo.push_back(std::move(last->held_)); // closed once its last user is done with it
    }
    return folder.held_;
}

void FolderCache::leave(const Win32Folder& folder)
{
    HeldFolder letGo; // closed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder.listed_)
        used_.erase(folder.slot_);
    folder.listed_ = false;
    letGo = std::move(folder.held_);
}

FolderPtr Win32Services::makeFolder(FolderPtr parent, std::string name, OpenFolder open, bool throughLink,
                                    bool pin) const
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!open.handle.valid() || open.path.empty() || !fileInformation(open.handle.get(), info) ||
        !isPlainFolder(info))
        return nullptr;
    auto folder =
        std::make_shared<Win32Folder>(std::move(parent), std::move(name), idOf(info), throughLink, cache_);
    cache_->hold(*folder, std::move(open), pin);
    return folder;
}

HeldFolder Win32Services::held(const Folder& folder) const
{
    const auto& wanted = static_cast<const Win32Folder&>(folder);
    HeldFolder at = cache_->held(wanted);
    if (at)
        return at;
    // The folders from the nearest one that is held down to the one wanted;
    // a folder the user named is always held.
    std::vector<const Win32Folder*> way{&wanted};
    for (;;) {
        const Folder* up = way.back()->parent().get();
        if (!up) {
            ::SetLastError(ERROR_PATH_NOT_FOUND);
            return nullptr;
        }
        const auto& parent = static_cast<const Win32Folder&>(*up);
        if ((at = cache_->held(parent)))
            break;
        way.push_back(&parent);
    }
    for (auto step = way.rbegin(); step != way.rend(); ++step) {
        const Win32Folder& next = **step;
        const std::wstring name = widen(next.name());
        // A reparse point is followed only where the walk followed one, and
        // under the same rules; whatever is found must be the folder found then.
        const bool follow = next.throughLink() && followLinks_ == FollowLinks::yes;
        OpenFolder open{openFolderIn(at->handle.get(), name, follow), childOf(at->path, name)};
        BY_HANDLE_FILE_INFORMATION info;
        if (!open.handle.valid() || !fileInformation(open.handle.get(), info))
            return nullptr;
        if (!isPlainFolder(info) || !(idOf(info) == next.id()) || (follow && !mayFollow(open.path))) {
            ::SetLastError(ERROR_PATH_NOT_FOUND); // swapped since the walk: as if it had gone
            return nullptr;
        }
        if (follow) {
            open.path = finalPath(open.handle.get());
            if (open.path.empty())
                return nullptr;
        }
        at = cache_->hold(next, std::move(open), false);
    }
    return at;
}

} // namespace sorvane::fsys::win32

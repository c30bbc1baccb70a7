#include "fsys/posix/link_cache.h"

#include <cerrno>

namespace sorvane::fsys::posix {

namespace {

LinkCache::Key keyOf(const LinkSeen& link)
{
    return {link.folderDevice, link.folderInode, link.device, link.inode};
}

// A link's inode number may be used again for a new link once the old one is
// gone: the answer belongs to this link only when everything read matches.
bool sameLink(const LinkSeen& a, const LinkSeen& b)
{
    return a.owner == b.owner && a.changed.tv_sec == b.changed.tv_sec &&
           a.changed.tv_nsec == b.changed.tv_nsec && a.text == b.text;
}

// Failures that the tree itself gives, whenever it is asked.
bool lasting(int error)
{
    return error == ELOOP || error == ENOENT || error == ENOTDIR || error == EPERM || error == EACCES ||
           error == ENAMETOOLONG;
}

} // namespace

std::optional<LinkAnswer> LinkCache::find(const LinkSeen& link) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(keyOf(link));
    if (it == entries_.end() || !sameLink(it->second.link, link))
        return std::nullopt;
    return it->second.answer;
}

void LinkCache::keep(const LinkSeen& link, LinkAnswer answer)
{
    if (answer.error != 0 && !lasting(answer.error))
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    const bool holdsFd = answer.error == 0;
    const auto it = entries_.find(keyOf(link));
    if (it != entries_.end() && it->second.answer.error == 0)
        --open_;
    if (holdsFd && open_ >= maxOpen_) {
        if (it != entries_.end())
            entries_.erase(it);
        return;
    }
    if (holdsFd)
        ++open_;
    entries_[keyOf(link)] = Entry{link, std::move(answer)};
}

void LinkCache::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    open_ = 0;
}

} // namespace sorvane::fsys::posix

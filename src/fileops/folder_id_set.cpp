#include "fileops/folder_id_set.h"

namespace sorvane::fileops {

namespace {

// Inodes often come in runs: mixing the bits spreads them over the table.
std::uint64_t mix(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
}

} // namespace

// The slot that holds `inode`, or the empty one where it would go. The table
// is never full (see grow), so the search ends.
std::size_t FolderIdSet::slotOf(const Device& device, std::uint64_t inode)
{
    const std::size_t mask = device.slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(mix(inode)) & mask;
    while (device.slots[at] != 0 && device.slots[at] != inode)
        at = (at + 1) & mask;
    return at;
}

// Doubles the table once it is four-fifths full: linear probing stays short
// well below that, and the table costs at most twice its inodes' bytes.
void FolderIdSet::grow(Device& device)
{
    if (!device.slots.empty() && (device.count + 1) * 5 <= device.slots.size() * 4)
        return;
    std::vector<std::uint64_t> old = std::move(device.slots);
    device.slots.assign(old.empty() ? 64 : old.size() * 2, 0);
    for (std::uint64_t inode : old) {
        if (inode != 0)
            device.slots[slotOf(device, inode)] = inode;
    }
}

std::size_t FolderIdSet::find(std::uint64_t device) const
{
    std::size_t at = 0;
    while (at < devices_.size() && devices_[at].device != device)
        ++at;
    return at;
}

bool FolderIdSet::insert(const fsys::FileId& id)
{
    const std::size_t index = find(id.device);
    if (index == devices_.size()) {
        devices_.emplace_back();
        devices_.back().device = id.device;
    }
    Device* device = &devices_[index];
    if (id.inode == 0) {
        const bool added = !device->hasZero;
        device->hasZero = true;
        return added;
    }
    grow(*device);
    const std::size_t at = slotOf(*device, id.inode);
    if (device->slots[at] == id.inode)
        return false;
    device->slots[at] = id.inode;
    ++device->count;
    return true;
}

bool FolderIdSet::contains(const fsys::FileId& id) const
{
    const std::size_t index = find(id.device);
    if (index == devices_.size())
        return false;
    const Device* device = &devices_[index];
    if (id.inode == 0)
        return device->hasZero;
    return !device->slots.empty() && device->slots[slotOf(*device, id.inode)] == id.inode;
}

std::size_t FolderIdSet::size() const
{
    std::size_t total = 0;
    for (const Device& d : devices_)
        total += d.count + (d.hasZero ? 1 : 0);
    return total;
}

} // namespace sorvane::fileops

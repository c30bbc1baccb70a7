#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fsys/fsys.h"

namespace sorvane::fileops {

// The identities (device and inode) of the folders a run has walked, in a
// few bytes each: one open-addressed table of inodes per device, so a tree
// of hundreds of thousands of folders costs a few megabytes here rather than
// a tree node of some sixty bytes a folder.
class FolderIdSet {
public:
    // Adds `id`; false when it was there already.
    bool insert(const fsys::FileId& id);
    bool contains(const fsys::FileId& id) const;
    std::size_t size() const;

private:
    // The inodes of one device. Slot value 0 marks an empty slot, so inode 0
    // is kept apart.
    struct Device {
        std::uint64_t device = 0;
        std::vector<std::uint64_t> slots;
        std::size_t count = 0;
        bool hasZero = false;
    };
    static std::size_t slotOf(const Device& device, std::uint64_t inode);
    static void grow(Device& device);
    // The index of `device` in devices_; their count when it is not there.
    std::size_t find(std::uint64_t device) const;

    std::vector<Device> devices_;
};

} // namespace sorvane::fileops

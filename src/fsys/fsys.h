#pragma once

// What every layer knows of a file system's entries: their attributes and
// their identity. The services that reach and change them are in
// file_services.h, implemented once per platform (posix/, win32/).

#include <cstdint>
#include <string>
#include <vector>

#include "base/separator.h"
#include "fsys/temporary_name.h"

namespace sorvane::fsys {

// Attribute bits of a directory entry, with their Windows values.
enum Attribute : unsigned {
    kReadOnly = 1,
    kHidden = 2,
    kSystem = 4,
    kVolumeLabel = 8,
    kDirectory = 16,
    kArchive = 32,
    // Not a Windows bit: a link that the run may not follow (see FolderListing).
    kRefusedLink = 0x10000,
    // Not a Windows bit: a file or folder reached through another user's
    // link that is not that user's own: passed over like a refused link.
    kNotLinkOwners = 0x20000,
    // Not a Windows bit: a file's entry that is a link followed to it (a
    // reparse point on Windows); the file it leads to may have another name
    // in the run, under which it is the same file.
    kLink = 0x40000,
};

// Identity of a file or directory on disk: each directory is walked once per run.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
    bool operator<(const FileId& other) const
    {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

struct DirEntry {
    std::string name;
    unsigned attributes = 0;
};

} // namespace sorvane::fsys

#pragma once

// Names and queries of the file system shared by every layer. The services
// that walk and change a tree are in file_services.h. One implementation per
// platform (fsys_posix.cpp, ...); nothing outside src/fsys/ branches on the
// platform.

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
    // Not a Windows bit: a link that the run may not follow (see FileServices::scan).
    kRefusedLink = 0x10000,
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

// True for an existing regular file (a link is followed): for the names a
// user types or drops. Never opens the name, never expands wildcards.
bool isFile(const std::string& name);

// True for an existing directory (a link is followed).
bool isDir(const std::string& name);

} // namespace sorvane::fsys

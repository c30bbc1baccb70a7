#pragma once

// The file system services: every access of Sorvane to the disk goes through
// these functions. One implementation per platform (fsys_posix.cpp, ...);
// nothing outside src/fsys/ branches on the platform.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fsys/pattern.h"
#include "fsys/temporary_name.h"

namespace sorvane::fsys {

// The separator placed between a directory path and an entry name.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// Attribute bits of a directory entry, with their Windows values.
enum Attribute : unsigned {
    kReadOnly = 1,
    kHidden = 2,
    kSystem = 4,
    kVolumeLabel = 8,
    kDirectory = 16,
    kArchive = 32,
};

// Identity of a directory on disk, used to recognise a link back to an ancestor.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
};

struct DirEntry {
    std::string name;
    unsigned attributes = 0;
    FileId id; // filled for directories only
};

// True for an existing regular file (a link is followed). Never opens the name,
// never expands wildcards; the file's date does not matter.
bool isFile(const std::string& name);

// While one of these lives, isFile and headMatches reach a file through a
// descriptor of its directory that stays open from one call to the next as
// long as the calls name files of the same directory, in place of walking the
// file's whole path each time. A run holds one while it works through its file
// list, which comes directory by directory. The directory is looked up again
// whenever the calls move to another one; only the outermost of nested ones
// takes effect. Where the platform has no use for it, it does nothing.
#ifdef _WIN32
class DirectoryShortcut {
public:
    DirectoryShortcut() {} // user-provided: a held shortcut is not an unused variable
    ~DirectoryShortcut() {}
    DirectoryShortcut(const DirectoryShortcut&) = delete;
    DirectoryShortcut& operator=(const DirectoryShortcut&) = delete;
};
#else
class DirectoryShortcut {
public:
    DirectoryShortcut();
    ~DirectoryShortcut();
    DirectoryShortcut(const DirectoryShortcut&) = delete;
    DirectoryShortcut& operator=(const DirectoryShortcut&) = delete;

    // The descriptor to resolve `name` against and the part of it to resolve:
    // `name` itself against the current directory when it has no directory
    // part or the directory cannot be opened.
    int resolve(const std::string& name, const char*& rest);

private:
    bool active_;
    std::string dir_;
    int fd_ = -1;
};
#endif

// True for an existing directory (a link is followed).
bool isDir(const std::string& name);

// Identity of a directory, or false when it cannot be read.
bool dirIdentity(const std::string& name, FileId& id);

// The entries of one directory whose names answer to `patterns` and that pass
// `mask`: an entry is skipped when it carries any of hidden, system, volume
// label and directory that the mask lacks. Entries that are neither a
// directory nor a regular file (FIFOs, sockets, devices, dangling links) are
// never returned, nor are Sorvane's own temporary files. The order is the
// platform's: on POSIX sorted by name bytes; on Windows the order in which the
// file system keeps the names (NTFS: by their upper-case form).
// A directory that cannot be read gives the entries read so far, no error.
std::vector<DirEntry> scanDir(const std::string& dir, const PatternList& patterns, unsigned mask);

// Whether `name` is a regular file of fewer than `sizeLimit` bytes whose
// content begins with `prefix`. Opens the file (never waiting, should it have
// turned into a FIFO since it was tested), reads prefix.size() bytes and
// closes it again; the file's size and type are only looked at when those
// bytes match, which spares a query for every file that does not begin so.
// False, without an error, when the file cannot be opened or read.
bool headMatches(const std::string& name, const std::string& prefix, std::uint64_t sizeLimit);

// The first `count` bytes of the regular file `name`, fewer when it is
// shorter. Opens the file for reading only (never waiting, should it be a
// FIFO) and closes it again. Nothing when it cannot be opened or read, or is
// not a regular file.
std::optional<std::string> readHead(const std::string& name, std::size_t count);

// Whether a file made from another takes over the other's modification time
// (deploys that compare times then see no change) or gets the time it is
// written at.
enum class ModTime { fresh, kept };

// Copies `source` to `target` unless `target` exists (a link planted there
// counts as existing and is not followed). The copy is complete or absent:
// it is written under a temporary name and put in place only when whole. It
// gets the source's permission bits, and with ModTime::kept its modification
// time (on Windows the copy keeps it in any case). Returns whether a copy was
// made.
bool copyIfAbsent(const std::string& source, const std::string& target, ModTime modTime = ModTime::fresh);

// Rewrites `name` without its first `prefix.size()` bytes, provided it still
// begins with `prefix`. The new content is written to a temporary file beside
// the file and renamed over it, so the file is at every moment either its old
// or its new self; permission bits, owner and group are kept; a link stays a
// link and its target is rewritten; with ModTime::kept the file keeps its
// modification time. A read-only file (no owner-write bit) is
// refused. Returns false, changing nothing, when the file no longer begins with
// `prefix` or no longer exists. Throws IoError on any failure, after which the
// file is unchanged.
bool dropPrefix(const std::string& name, const std::string& prefix, ModTime modTime = ModTime::fresh);

} // namespace sorvane::fsys

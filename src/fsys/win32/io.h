#pragma once

// Small Win32 helpers shared by the Windows implementation files of fsys.

#include <cstdint>
#include <string>

#include "base/win32_api.h"
#include "fsys/backup_compare.h"
#include "fsys/fsys.h"

namespace sorvane::fsys::win32 {

// Owns a file handle and closes it when it goes out of scope.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle();
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept;
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release();
    // Closes the handle; returns 0 or the system's error code.
    DWORD closeChecked();

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The error code of the last failed call, as IoError carries it.
int lastError();

// Opens `path` (a result of toWidePath) for nothing but its attributes,
// following links; directories too. Never blocks and takes no sharing away.
UniqueHandle openForAttributes(const std::wstring& path);

// Opens the folder `name` of the open folder `dir` for the run, looked up in
// that very folder (not through a path), without delete sharing: so it stays
// where it is while open. A reparse point under the name is opened as itself
// unless `follow` is set. `name` is one entry name, never a path. Returns an
// invalid handle with the error set when it cannot be opened or is no folder.
UniqueHandle openFolderIn(HANDLE dir, const std::wstring& name, bool follow);

// Makes the folder `name` in the open folder `dir`, looked up in that very
// folder, with the security descriptor `security` (null: the one it
// inherits), and opens it as openFolderIn does. Fails (ERROR_ALREADY_EXISTS)
// when anything stands under the name.
UniqueHandle makeFolderIn(HANDLE dir, const std::wstring& name, PSECURITY_DESCRIPTOR security);

// Gives the open file `file` (opened with DELETE access) the name `name` in
// the open folder `dir`, looked up in that very folder, replacing what stands
// there (never a folder) when `replace` is set. Through the file's own handle,
// so the file that takes the name is the one opened, whatever happens to its
// old name meanwhile. Returns 0 or the system's error code.
DWORD renameInto(HANDLE file, HANDLE dir, const std::wstring& name, bool replace);

// The attributes and identity of an open file.
bool fileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION& info);

// A file's identity: its volume's serial number and its file index.
FileId idOf(const BY_HANDLE_FILE_INFORMATION& info);

// Whether something stands under `path` (or might: anything but "not found").
bool existsAsEntry(const std::wstring& path);

// The final path of an open file or folder (no reparse point on the way, with
// the "\\?\" prefix); empty when the system cannot tell it.
std::wstring finalPath(HANDLE handle);

// Whether an open handle is a file on a disk (not a console, pipe or device).
bool isDiskFile(HANDLE file);

// Reads until `count` bytes or the end of the file; returns false on failure.
bool readFully(HANDLE file, char* buffer, std::size_t count, std::size_t& got);

// Reads of an open file as the comparisons of backups take them.
ReadFully readerOf(HANDLE file);

// Puts the file pointers of both open files at their starts.
bool rewind(HANDLE first, HANDLE second);

// Removes the open file (opened with DELETE, and FILE_WRITE_ATTRIBUTES where
// `attributes`, its own, hold the read-only one, which it clears first and
// puts back when the removal fails). Returns 0 or the system's error code.
DWORD deleteByHandle(HANDLE file, DWORD attributes);

// Writes all of `count` bytes; returns 0 or the system's error code.
DWORD writeAll(HANDLE file, const char* data, std::size_t count);

// Copies from the current position of `from` to its end into `to`; returns 0
// or the system's error code.
DWORD copyRest(HANDLE from, HANDLE to);

// Creates a new, hidden file in `dir` (a result of toWidePath) under a name
// that isTemporaryName recognises, open for writing and deleting without
// sharing; sets `path`. Returns an invalid handle with the error set when no
// such file can be created.
UniqueHandle createTemporaryIn(const std::wstring& dir, std::wstring& path);

// A fresh name that isTemporaryName recognises.
std::wstring temporaryName();

// Enters a temporary file in the list of those that an interruption removes,
// for as long as the guard lives.
class TemporaryGuard {
public:
    explicit TemporaryGuard(const std::wstring& path);
    ~TemporaryGuard();
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;

private:
    std::wstring path_;
};

// Deletes a file of Sorvane's own, clearing its read-only attribute first.
void deleteOwnFile(const std::wstring& path);

} // namespace sorvane::fsys::win32

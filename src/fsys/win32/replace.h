#pragma once

// Putting a new file in the place of an old one on Windows, with what the
// old one carries besides its content.

#include <string>

#include "fsys/fsys.h"
#include "fsys/win32/calls.h"
#include "fsys/win32/io.h"

namespace sorvane::fsys::win32 {

// A new file made under a temporary name: deleted unless it was put in place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();
    void keep() { path.clear(); }

    UniqueHandle handle;
    std::wstring path;
};

// The attributes that a file made anew takes over from the old one.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Puts the finished temporary file (closed; `made` is its identity) in the
// place of `target` in one step, where `target` still holds the file `old`
// that was read: false, nothing changed, when it no longer does. ReplaceFileW
// keeps what the old file carried besides its content (access rights,
// streams, creation time). Where the file system does not offer it, a
// replacing rename does the job, once the old file's security descriptor and
// alternate data streams are on the new one; where they cannot be carried
// over, the old file stays as it was. IoError (`name` as the run shows it)
// when it cannot be done.
bool putInPlace(const Win32Calls& calls, TemporaryFile& temporary, const FileId& made,
                const std::wstring& target, const FileId& old, const std::string& name);

// The end of a change: gives the temporary file, still open and written in
// full, the modification time `modTime` (where given), closes it and the old
// file `source` (described by `old`), gives it the attributes the old one
// carries, and puts it in the place of `target` (putInPlace, which answers).
bool commitInPlace(const Win32Calls& calls, TemporaryFile& temporary, const FILETIME* modTime,
                   UniqueHandle& source, const BY_HANDLE_FILE_INFORMATION& old, const std::wstring& target,
                   const std::string& name);

} // namespace sorvane::fsys::win32

// Telling a run's backup beside its file on Windows, putting its bytes back
// and removing it. The backup is compared, copied and removed through one
// handle, opened as itself for reading and deleting while nobody else may
// write, rename or remove it, and the file is compared while nobody else may
// write it: the file removed is the very file compared, and a restore puts
// back the bytes compared. A backup is trusted only where the file's owner or
// the runner made it, so a file that another user put under its name is
// neither taken for the backup, nor put in the file, nor removed.

#include "fsys/io_error.h"
#include "fsys/win32/owners.h"
#include "fsys/win32/path.h"
#include "fsys/win32/replace.h"
#include "fsys/win32/services.h"

namespace sorvane::fsys::win32 {

namespace {

// Whether the open file `handle` is a file on a disk and neither a folder
// nor a reparse point; `info` gets what the system tells of it.
bool isPlainFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return isDiskFile(handle) && fileInformation(handle, info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

std::uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

bool beginsWith(HANDLE file, const std::string& prefix)
{
    LARGE_INTEGER start{};
    std::string head(prefix.size(), '\0');
    std::size_t got = 0;
    return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
           readFully(file, head.data(), head.size(), got) && got == head.size() && head == prefix;
}

bool isReparsePoint(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

// Gives the file `target` (open as `source`, described by `sourceInfo`) the
// bytes of the open `backup` through a new file beside it, with the file's
// attributes and access rights and the backup's modification time. False,
// both left as they are, when the file was swapped or removed meanwhile.
bool Win32Services::putBack(HANDLE backup, const BY_HANDLE_FILE_INFORMATION& backupInfo, UniqueHandle& source,
                            const BY_HANDLE_FILE_INFORMATION& sourceInfo, const std::wstring& target,
                            const std::string& name) const
{
    if (sourceInfo.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        throw IoError("open for writing", name, ERROR_ACCESS_DENIED);
    TemporaryFile temporary;
    temporary.handle = createTemporaryIn(parentOf(target), temporary.path);
    if (!temporary.handle.valid())
        throw IoError("create temporary file for", name, lastError());
    const TemporaryGuard guard(temporary.path);
    // Nobody could write the backup since it was compared: what is copied is
    // what was compared.
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(backup, start, nullptr, FILE_BEGIN))
        throw IoError("read", name, lastError());
    if (DWORD error = copyRest(backup, temporary.handle.get()))
        throw IoError("write", name, static_cast<int>(error));
    return commitInPlace(calls_, temporary, &backupInfo.ftLastWriteTime, source, sourceInfo, target, name);
}

// The backup beside its file, or below the backup folder (never through a
// reparse point there).
BackupMatch Win32Services::matchBackup(const FileRef& file, const BackupPlace& place,
                                       const std::string& prefix, BackupStep step) const
{
    if (!file.folder || place.name.empty() || place.name.find_first_of("\\/") != std::string::npos)
        return BackupMatch::none;
    // Held until the backup is removed: its path names it.
    const HeldFolder folder = backupFolder(file, place, false);
    if (!folder)
        return BackupMatch::none;
    const std::string shown =
        place.dir ? place.path() : file.path.substr(0, file.path.size() - file.name.size()) + place.name;
    const DWORD removing =
        step == BackupStep::remove || step == BackupStep::restore ? DELETE | FILE_WRITE_ATTRIBUTES : 0;
    UniqueHandle backup(::CreateFileW(childOf(folder->path, widen(place.name)).c_str(),
                                      GENERIC_READ | removing, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!backup.valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? BackupMatch::none
                                                                              : BackupMatch::other;
    }
    // A restore takes the file under its own name: one that is a link now is
    // not the file the backup was made of.
    const bool ownName = step == BackupStep::restorable || step == BackupStep::restore;
    HeldFolder fileFolder;
    const std::wstring original = pathToOpen(file, fileFolder);
    if (original.empty())
        return BackupMatch::none;
    if (ownName && isReparsePoint(childOf(fileFolder->path, widen(file.name))))
        return BackupMatch::other;
    // Nobody may write the file either while the two are compared.
    UniqueHandle source(::CreateFileW(original.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION sourceInfo;
    if (!source.valid() || !isPlainFile(source.get(), sourceInfo))
        return BackupMatch::none; // no file it could be the backup of
    BY_HANDLE_FILE_INFORMATION info;
    if (!isPlainFile(backup.get(), info))
        return BackupMatch::other;
    const std::vector<unsigned char> owner = ownerOf(backup.get());
    if (owner.empty() || (owner != runner_ && owner != runnerOwner_ && owner != ownerOf(source.get())))
        return BackupMatch::other;
    // A run takes every repetition of the mark at the start in one rewrite:
    // the backup may hold it more than once. Or it is the backup of a file
    // made UTF-8: its old bytes, in the form their mark names, hold exactly
    // the file's text.
    const std::uint64_t size = sizeOf(info);
    const std::uint64_t sourceSize = sizeOf(sourceInfo);
    const bool marked = size > sourceSize && prefixesThenRest(readerOf(backup.get()), readerOf(source.get()),
                                                              size - sourceSize, prefix);
    if (!marked && !(rewind(backup.get(), source.get()) &&
                     convertsToRest(readerOf(backup.get()), readerOf(source.get()))))
        return beginsWith(backup.get(), prefix) ? BackupMatch::outdated : BackupMatch::other;
    if (step == BackupStep::look || step == BackupStep::restorable)
        return BackupMatch::matches;
    if (step == BackupStep::restore && !putBack(backup.get(), info, source, sourceInfo, original, file.path))
        return BackupMatch::other; // the file was swapped or removed since: both left as they are
    if (DWORD error = deleteByHandle(backup.get(), info.dwFileAttributes))
        throw IoError("remove", shown, static_cast<int>(error));
    return BackupMatch::matches;
}

} // namespace sorvane::fsys::win32

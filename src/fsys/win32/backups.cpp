// Telling a run's backup beside its file on Windows, and removing it. The
// backup is compared and removed through one handle, opened as itself for
// reading and deleting while nobody else may write, rename or remove it: the
// file removed is the very file compared. A backup is trusted only where the
// file's owner or the runner made it, so a file that another user put under
// its name is neither taken for the backup nor removed.

#include "fsys/io_error.h"
#include "fsys/win32/owners.h"
#include "fsys/win32/path.h"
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

} // namespace

// Backups below a backup folder, and restoring, are not taken here
// (backupDirBuilt, restoreBuilt): none of those match.
BackupMatch Win32Services::matchBackup(const FileRef& file, const BackupPlace& place,
                                       const std::string& prefix, BackupStep step) const
{
    if (place.dir || (step != BackupStep::look && step != BackupStep::remove) || !file.folder ||
        place.name.empty() || place.name.find_first_of("\\/") != std::string::npos)
        return BackupMatch::none;
    HeldFolder folder; // held until the backup is removed: its path keeps naming it
    const std::wstring original = pathToOpen(file, folder);
    if (original.empty())
        return BackupMatch::none;
    const std::string shown = file.path.substr(0, file.path.size() - file.name.size()) + place.name;
    const DWORD removing = step == BackupStep::remove ? DELETE | FILE_WRITE_ATTRIBUTES : 0;
    UniqueHandle backup(::CreateFileW(childOf(folder->path, widen(place.name)).c_str(),
                                      GENERIC_READ | removing, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!backup.valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? BackupMatch::none
                                                                              : BackupMatch::other;
    }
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
    if (step == BackupStep::remove) {
        if (DWORD error = deleteByHandle(backup.get(), info.dwFileAttributes))
            throw IoError("remove", shown, static_cast<int>(error));
    }
    return BackupMatch::matches;
}

} // namespace sorvane::fsys::win32

// Backups kept apart from the tree on Windows, in a folder only the runner
// may write: nobody else can put a reparse point or a file of their own
// where a backup, or a folder for backups, is made. The way to the backup
// folder is walked from the root of its volume, one name at a time through
// handles, each folder judged by its owner and DACL; every folder below the
// backup folder is opened (made where missing) in its parent's handle, never
// through a reparse point.

#include "fsys/win32/folder_rights.h"
#include "fsys/win32/path.h"
#include "fsys/win32/reparse_target.h"
#include "fsys/win32/services.h"

#include <deque>
#include <memory>

#include <winioctl.h>

namespace sorvane::fsys::win32 {

namespace {

// A way with more links than this is taken for a loop.
constexpr int kMostLinks = 40;

// The folder `name` in `dir`, made there (for the runner alone) where
// missing and `make` asks it; a reparse point under the name is opened as
// itself.
UniqueHandle openOrMake(HANDLE dir, const std::wstring& name, bool make, const Sid& runner)
{
    UniqueHandle folder = openFolderIn(dir, name, false);
    if (folder.valid() || !make || ::GetLastError() != ERROR_FILE_NOT_FOUND)
        return folder;
    const DescriptorFromText security(ownFolderSecurity(runner));
    if (!security.get())
        return folder;
    folder = makeFolderIn(dir, name, security.get());
    if (!folder.valid() && ::GetLastError() == ERROR_ALREADY_EXISTS)
        folder = openFolderIn(dir, name, false); // made meanwhile: judged as any other
    return folder;
}

// Where the reparse point open as `link`, in the folder `folder`, leads.
std::wstring targetOf(HANDLE link, const std::wstring& folder)
{
    std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                           static_cast<DWORD>(data.size()), &got, nullptr))
        return std::wstring();
    return reparseTarget(data.data(), got, folder);
}

UniqueHandle openRoot(const std::wstring& root)
{
    return UniqueHandle(::CreateFileW(root.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

} // namespace

bool Win32Services::trustedOwner(const Sid& owner) const
{
    return !owner.empty() && (isSystemOwner(owner) || owner == runner_ || owner == runnerOwner_);
}

bool Win32Services::runnersAlone(HANDLE folder, BackupDirRefusal& refusal, std::string& rights) const
{
    const Security security(folder);
    const Sid sid = security.owner();
    if (sid.empty() || (sid != runner_ && sid != runnerOwner_)) {
        refusal = BackupDirRefusal::dirOwner;
        return false;
    }
    const WritersSeen seen = writersOf(security.descriptor(), trusted_);
    if (seen.writers != Writers::nobody) {
        refusal = BackupDirRefusal::dirWritable;
        rights = seen.entry;
        return false;
    }
    return true;
}

// Every step is judged as the POSIX services judge theirs: each folder on
// the way is owned by LocalSystem, the Administrators (or TrustedInstaller)
// or the runner, and its DACL lets nobody else rename or remove its entries
// or change its rights; one that lets others only add entries (as a
// volume's root lets every user make folders) is taken as a shared folder,
// where the entry taken must then be a trusted owner's. A reparse point on
// the way is followed only when a trusted owner made it and nobody else may
// change it, and the way goes on from its target's volume root, every step
// judged again. The backup folder itself is the runner's, and nobody else
// may write it; a missing one is made, for the runner alone.
BackupDirOpened Win32Services::openBackupDir(const std::string& path) const
{
    BackupDirOpened opened;
    std::wstring root;
    std::vector<std::wstring> parts;
    if (!splitAtVolume(toWidePath(path), root, parts)) {
        opened.whyNot = ERROR_INVALID_NAME;
        return opened;
    }
    const auto refuse = [&opened](BackupDirRefusal refusal, const std::wstring& where, const Sid& owner,
                                  const std::string& rights) {
        opened.whyNot = ERROR_ACCESS_DENIED;
        opened.refusal = refusal;
        opened.refused = shownPath(where);
        opened.owner = owner.empty() ? std::string() : shownSid(owner);
        opened.rights = rights;
    };
    // The folder reached at the end of the way, the runner's alone.
    const auto take = [&](UniqueHandle folder, const std::wstring& where) {
        BackupDirRefusal refusal = BackupDirRefusal::none;
        std::string rights;
        if (!runnersAlone(folder.get(), refusal, rights)) {
            refuse(refusal, where, Security(folder.get()).owner(), rights);
            return;
        }
        std::wstring real = finalPath(folder.get());
        opened.dir = makeFolder(nullptr, path, OpenFolder{std::move(folder), real.empty() ? where : real},
                                false, true);
        opened.whyNot = opened.dir ? 0 : ERROR_DIRECTORY;
    };
    std::deque<std::wstring> names(parts.begin(), parts.end());
    int links = 0;
    for (;;) {
        // From the root of a volume: the one named, or the one a link leads to.
        UniqueHandle dir = openRoot(root);
        if (!dir.valid()) {
            opened.whyNot = lastError();
            return opened;
        }
        if (names.empty()) {
            take(std::move(dir), root);
            return opened;
        }
        std::wstring at = root;
        Writers writers = Writers::nobody;
        // A folder on the way: false, refused, when it may not be passed.
        const auto pass = [&](HANDLE folder, const std::wstring& where) {
            const Security security(folder);
            const Sid owner = security.owner();
            if (!trustedOwner(owner)) {
                refuse(BackupDirRefusal::wayOwner, where, owner, std::string());
                return false;
            }
            const WritersSeen seen = writersOf(security.descriptor(), trusted_);
            if (seen.writers == Writers::others) {
                refuse(BackupDirRefusal::wayWritable, where, Sid(), seen.entry);
                return false;
            }
            writers = seen.writers;
            return true;
        };
        if (!pass(dir.get(), root))
            return opened;
        bool followed = false;
        while (!names.empty() && !followed) {
            const std::wstring name = names.front();
            names.pop_front();
            const bool last = names.empty();
            const std::wstring where = childOf(at, name);
            UniqueHandle entry = openOrMake(dir.get(), name, last, runner_);
            BY_HANDLE_FILE_INFORMATION info;
            if (!entry.valid() || !fileInformation(entry.get(), info)) {
                opened.whyNot = lastError();
                return opened;
            }
            const Security security(entry.get());
            const Sid owner = security.owner();
            if (writers == Writers::adders && !trustedOwner(owner)) {
                refuse(BackupDirRefusal::sharedEntry, where, owner, std::string());
                return opened;
            }
            if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                if (!trustedOwner(owner)) {
                    refuse(BackupDirRefusal::linkOwner, where, owner, std::string());
                    return opened;
                }
                // Nobody else may change where it leads.
                const WritersSeen seen = writersOf(security.descriptor(), trusted_);
                if (seen.writers != Writers::nobody) {
                    refuse(BackupDirRefusal::wayWritable, where, Sid(), seen.entry);
                    return opened;
                }
                const std::wstring target = targetOf(entry.get(), at);
                if (++links > kMostLinks || target.empty() || !splitAtVolume(target, root, parts)) {
                    opened.whyNot = ERROR_CANT_RESOLVE_FILENAME;
                    return opened;
                }
                names.insert(names.begin(), parts.begin(), parts.end());
                followed = true;
            } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                opened.whyNot = ERROR_DIRECTORY;
                return opened;
            } else if (last) {
                take(std::move(entry), where);
                return opened;
            } else if (!pass(entry.get(), where)) {
                return opened;
            } else {
                dir = std::move(entry);
                at = where;
            }
        }
    }
}

// "C:" as "C", "\\server\share" as "UNC", "server", "share": names that a
// folder can have.
std::optional<std::vector<std::string>> Win32Services::backupFoldersOf(const Folder& folder) const
{
    std::optional<std::vector<std::string>> names = placeOf(folder);
    if (!names || names->empty())
        return names;
    std::vector<std::string> out;
    const std::string volume = names->front();
    if (volume.size() == 2 && volume[1] == ':') {
        out.push_back(volume.substr(0, 1));
    } else if (volume.rfind("\\\\", 0) == 0) {
        const std::size_t share = volume.find('\\', 2);
        if (share == std::string::npos)
            return std::nullopt;
        out = {"UNC", volume.substr(2, share - 2), volume.substr(share + 1)};
    } else {
        return std::nullopt;
    }
    out.insert(out.end(), names->begin() + 1, names->end());
    return out;
}

HeldFolder Win32Services::openPlace(const BackupPlace& place, bool make) const
{
    const HeldFolder top = place.dir ? held(*place.dir) : nullptr;
    if (!top)
        return nullptr;
    HeldFolder at = top;
    for (const std::string& name : place.folders) {
        // One entry name: a separator would make it a path, a colon a stream.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos) {
            ::SetLastError(ERROR_INVALID_NAME);
            return nullptr;
        }
        const std::wstring wide = widen(name);
        UniqueHandle folder = openOrMake(at->handle.get(), wide, make, runner_);
        BY_HANDLE_FILE_INFORMATION info;
        if (!folder.valid() || !fileInformation(folder.get(), info))
            return nullptr;
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            ::SetLastError(ERROR_CANT_RESOLVE_FILENAME); // never followed below the backup folder
            return nullptr;
        }
        BackupDirRefusal refusal;
        std::string rights;
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !runnersAlone(folder.get(), refusal, rights)) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        at = std::make_shared<const OpenFolder>(OpenFolder{std::move(folder), childOf(at->path, wide)});
    }
    return at;
}

HeldFolder Win32Services::backupFolder(const FileRef& file, const BackupPlace& place, bool make) const
{
    if (place.dir)
        return openPlace(place, make);
    if (!file.folder) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return held(*file.folder);
}

} // namespace sorvane::fsys::win32

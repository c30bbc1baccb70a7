// The walk's side of the Windows file services and the link rules.

#include "fsys/win32/services.h"

#include "base/win32_api.h"
#include "fsys/win32/folder_rights.h"
#include "fsys/win32/owners.h"
#include "fsys/win32/path.h"

#include <aclapi.h>
#include <algorithm>
#include <set>

namespace sorvane::fsys::win32 {

namespace {

// scan masks raw Win32 attributes with these bits and stores them unchanged, so the constants have
// to use the system's values. kRefusedLink is left out because scan sets it itself.
constexpr unsigned kAttributeBits = kReadOnly | kHidden | kSystem | kVolumeLabel | kDirectory | kArchive;
constexpr DWORD kShareAllButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Search handles must be closed with FindClose, not CloseHandle, so UniqueHandle cannot own them.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Calls `take` for every entry of one search, "." and ".." left out.
template <typename Take> void search(const std::wstring& pattern, Take take)
{
    WIN32_FIND_DATAW data;
    // The basic level leaves out the short 8.3 names, which are not used here, and the large fetch
    // asks for more entries per round trip.
    FindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH));
    // A search that fails and one that matches nothing look the same to the caller: `take` is not
    // called.
    if (!find.valid())
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            take(name, data.dwFileAttributes);
    } while (::FindNextFileW(find.get(), &data));
}

// A pattern item that could only ever match a part of a path, not a name.
bool reachesOutside(const std::string& item)
{
    // Items are joined to the folder's path by plain text, so a separator or colon would send the
    // search somewhere else.
    return item.find_first_of("\\/:") != std::string::npos;
}

// Opens a folder for the run: without delete sharing, so that it stays where
// it is; `follow` opens what a reparse point leads to, otherwise the entry
// itself.
UniqueHandle openFolderHandle(const std::wstring& path, bool follow)
{
    // A plain file can be opened here as well, since FILE_LIST_DIRECTORY is the same bit as
    // FILE_READ_DATA; makeFolder then turns it away by its attributes.
    return UniqueHandle(::CreateFileW(
        path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAllButDelete, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
}

} // namespace

Win32Services::Win32Services(FollowLinks followLinks) : Win32Services(followLinks, folderCacheCapacity()) {}

Win32Services::Win32Services(FollowLinks followLinks, std::size_t folderHandles, Win32Calls calls)
    : cache_(std::make_shared<FolderCache>(folderHandles)), followLinks_(followLinks), calls_(calls),
      runner_(runnerSid()), runnerOwner_(runnerDefaultOwner()), trusted_(trustedWith(runner_, runnerOwner_))
{
}

// A link is followed when the runner owns it or when it has the same owner as its target. So the
// runner's link to another user's folder passes, while another user's link to the runner's folder
// does not.
bool Win32Services::mayFollow(const std::wstring& path) const
{
    if (followLinks_ == FollowLinks::no)
        return false;
    UniqueHandle link(::CreateFileW(
        path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    UniqueHandle target(::CreateFileW(path.c_str(), READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // A dangling link has no target to open and is therefore not followed.
    if (!link.valid() || !target.valid())
        return false;
    const std::vector<unsigned char> linkOwner = ownerOf(link.get());
    // An unreadable link owner refuses the link; without the first test, two unreadable owners
    // would compare equal and let it through.
    return !linkOwner.empty() && (linkOwner == runner_ || linkOwner == ownerOf(target.get()));
}

FolderOpened Win32Services::openNamedFolder(const std::string& path) const
{
    FolderOpened opened;
    UniqueHandle handle = openFolderHandle(toWidePath(path), true);
    if (!handle.valid())
        return opened;
    std::wstring wide = finalPath(handle.get());
    opened.folder = makeFolder(
        nullptr, path, OpenFolder{std::move(handle), wide.empty() ? toWidePath(path) : wide}, false, true);
    return opened;
}

FileRef Win32Services::openNamedFile(const std::string& path) const
{
    FileRef file;
    file.path = path;
    file.named = true;
    const std::wstring wide = toWidePath(path);
    if (wide.empty())
        return file;
    const std::wstring parent = win32::parentOf(wide);
    // A root keeps its backslash and other parents do not: in `\\?\C:\a.txt` the name starts at 7,
    // right after the parent, and in `\\?\C:\d\a.txt` at 9, one past it.
    file.name = narrow(wide.substr(parent.size() + (parent.back() == L'\\' ? 0 : 1)));
    UniqueHandle handle = openFolderHandle(parent, true);
    // The name is empty when the path is a drive's root. Then, or when the parent cannot be
    // opened, `folder` stays null and the caller gets a reference without one.
    if (!file.name.empty() && handle.valid()) {
        std::wstring real = finalPath(handle.get());
        file.folder = makeFolder(nullptr, narrow(parent),
                                 OpenFolder{std::move(handle), real.empty() ? parent : real}, false, true);
    }
    return file;
}

// No reason is told yet for a subfolder that cannot be opened.
FolderOpened Win32Services::openSubfolder(const FolderPtr& parent, const std::string& name) const
{
    FolderOpened opened;
    // Held while its child is opened: its path keeps naming it meanwhile.
    const HeldFolder folder = held(*parent);
    if (!folder)
        return opened;
    const std::wstring path = childOf(folder->path, widen(name));
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return opened;
    const bool isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (isLink && !mayFollow(path))
        return opened;
    UniqueHandle handle = openFolderHandle(path, isLink);
    if (!handle.valid())
        return opened;
    std::wstring wide = isLink ? finalPath(handle.get()) : path;
    opened.folder = makeFolder(parent, name, OpenFolder{std::move(handle), std::move(wide)}, isLink, false);
    return opened;
}

// The ids run from the nearest ancestor outwards, without the folder itself: for `\\?\C:\a\b`,
// those of `\\?\C:\a` and `\\?\C:\`. The climb ends early at the first ancestor that cannot be
// opened, so the list may be short.
std::vector<FileId> Win32Services::holders(const Folder& folder) const
{
    std::vector<FileId> ids;
    const HeldFolder open = held(folder);
    if (!open)
        return ids;
    std::wstring path = open->path;
    for (std::wstring parent = parentOf(path); parent != path; parent = parentOf(path)) {
        path = parent;
        UniqueHandle handle = openFolderHandle(path, true);
        BY_HANDLE_FILE_INFORMATION info;
        if (!handle.valid() || !fileInformation(handle.get(), info))
            break;
        ids.push_back(idOf(info));
    }
    return ids;
}

// The system's search applies the patterns here, so the subfolders and the
// files are two searches.
FolderListing Win32Services::list(const Folder& folder, const base::PatternList& patterns,
                                  bool hiddenFolders) const
{
    static const base::PatternList everything("*");
    FolderListing listing;
    // The mask says what may appear, not what must. kSystem is missing from it, so system folders
    // are left out whatever `hiddenFolders` says.
    listing.subfolders = scan(
        folder, everything, hiddenFolders ? kDirectory | kRefusedLink | kHidden : kDirectory | kRefusedLink);
    // Ordinary files pass that mask too and are removed here; refused links stay, for the caller
    // to see.
    listing.subfolders.erase(std::remove_if(listing.subfolders.begin(), listing.subfolders.end(),
                                            [](const DirEntry& entry) {
                                                return !(entry.attributes & (kDirectory | kRefusedLink));
                                            }),
                             listing.subfolders.end());
    // Without kDirectory and kRefusedLink in the mask, folders and refused links are dropped from
    // the files.
    listing.files = scan(folder, patterns, kReadOnly | kHidden | kSystem | kVolumeLabel | kArchive);
    return listing;
}

std::vector<DirEntry> Win32Services::scan(const Folder& folder, const base::PatternList& patterns,
                                          unsigned mask) const
{
    std::vector<DirEntry> entries;
    const HeldFolder open = held(folder);
    if (!open)
        return entries;
    const std::wstring& dir = open->path;
    std::vector<std::wstring> items;
    for (const std::string& item : patterns.items()) {
        if (!reachesOutside(item))
            items.push_back(widen(item));
    }
    if (items.empty())
        return entries;

    // With one pattern the system's search is the whole answer. With several,
    // each is searched on its own and a search for everything then gives the
    // directory's order, so an entry matching several patterns is taken once.
    std::set<std::wstring> matching;
    const bool single = items.size() == 1;
    if (!single) {
        for (const std::wstring& item : items)
            search(childOf(dir, item),
                   [&matching](const std::wstring& name, DWORD) { matching.insert(name); });
    }
    const unsigned refused = (kHidden | kSystem | kVolumeLabel | kDirectory | kRefusedLink) & ~mask;
    search(childOf(dir, single ? items.front() : L"*"), [&](const std::wstring& name, DWORD found) {
        if ((found & refused & kAttributeBits) || (!single && matching.count(name) == 0))
            return;
        DirEntry out;
        out.name = narrow(name);
        if (isTemporaryName(out.name))
            return;
        out.attributes = found & kAttributeBits;
        if (found & FILE_ATTRIBUTE_REPARSE_POINT) {
            const std::wstring path = childOf(dir, name);
            if (!mayFollow(path)) {
                out.attributes = kRefusedLink;
            } else {
                UniqueHandle target = openForAttributes(path);
                BY_HANDLE_FILE_INFORMATION info;
                if (!target.valid() || !fileInformation(target.get(), info))
                    return; // dangling, or its target is out of reach
                out.attributes &= ~static_cast<unsigned>(kDirectory);
                out.attributes |= info.dwFileAttributes & kDirectory;
                if (!(out.attributes & kDirectory))
                    out.attributes |= kLink;
            }
        }
        if (out.attributes & refused)
            return;
        entries.push_back(std::move(out));
    });
    return entries;
}

} // namespace sorvane::fsys::win32

namespace sorvane::fsys {

std::unique_ptr<FileServices> makeFileServices(FollowLinks followLinks)
{
    // This constructor takes the number of folder handles from folderCacheCapacity.
    return std::make_unique<win32::Win32Services>(followLinks);
}

} // namespace sorvane::fsys

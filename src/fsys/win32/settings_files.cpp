// What the settings of a tree need of the Windows file services: a small file
// of a folder, read as itself, and where the system places a folder, from the
// root of its volume down.

#include "fsys/win32/folder_rights.h"
#include "fsys/win32/owners.h"
#include "fsys/win32/path.h"
#include "fsys/win32/services.h"

namespace sorvane::fsys::win32 {

// A settings file speaks for the files below its folder. It is taken only
// from LocalSystem, the Administrators, the runner or the folder's owner, who
// may change those files' names anyway: one that another user put in a
// folder they may write (a shared upload folder) steers nothing.
SmallFile Win32Services::readSmallFile(const Folder& folder, const std::string& name,
                                       std::size_t sizeLimit) const
{
    SmallFile small;
    const HeldFolder open = held(folder);
    if (!open || name.find_first_of("\\/") != std::string::npos)
        return small;
    // Opened as itself (a reparse point is not followed), while nobody writes it.
    UniqueHandle file(::CreateFileW(childOf(open->path, widen(name)).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid() || !isDiskFile(file.get()) || !fileInformation(file.get(), info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        info.nFileSizeHigh != 0 || info.nFileSizeLow > sizeLimit)
        return small;
    const std::vector<unsigned char> owner = ownerOf(file.get());
    if (owner.empty() || (!isSystemOwner(owner) && owner != runner_ && owner != runnerOwner_ &&
                          owner != ownerOf(open->handle.get())))
        return small;
    std::string bytes(static_cast<std::size_t>(info.nFileSizeLow) + 1, '\0'); // one more: grown since?
    std::size_t got = 0;
    if (!readFully(file.get(), bytes.data(), bytes.size(), got) || got > sizeLimit)
        return small;
    bytes.resize(got);
    small.bytes = std::move(bytes);
    small.id = idOf(info);
    return small;
}

// From the folder's path, which names no reparse point on the way: "C:" (or
// "\\server\share") for its volume, then the names of the folders below.
std::optional<std::vector<std::string>> Win32Services::placeOf(const Folder& folder) const
{
    const HeldFolder open = held(folder);
    if (!open)
        return std::nullopt;
    std::wstring path = open->path;
    const std::wstring longPrefix = L"\\\\?\\";
    const std::wstring uncPrefix = L"\\\\?\\UNC\\";
    std::vector<std::string> names;
    std::size_t at = 0;
    if (path.compare(0, uncPrefix.size(), uncPrefix) == 0) {
        const std::size_t server = path.find(L'\\', uncPrefix.size());
        const std::size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        names.push_back("\\\\" + narrow(path.substr(uncPrefix.size(), share - uncPrefix.size())));
        at = share;
    } else if (path.compare(0, longPrefix.size(), longPrefix) == 0 && path.size() >= longPrefix.size() + 2 &&
               path[longPrefix.size() + 1] == L':') {
        names.push_back(narrow(path.substr(longPrefix.size(), 2)));
        at = longPrefix.size() + 2;
    } else {
        return std::nullopt;
    }
    while (at != std::wstring::npos && at < path.size()) {
        const std::size_t next = path.find(L'\\', at + 1);
        const std::wstring part = path.substr(at + 1, next == std::wstring::npos ? next : next - at - 1);
        if (!part.empty())
            names.push_back(narrow(part));
        at = next;
    }
    return names;
}

} // namespace sorvane::fsys::win32

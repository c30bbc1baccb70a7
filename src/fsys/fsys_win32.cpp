// Queries and directory search on Windows, over the wide Win32 functions.
// Attributes are the system's own; the search is the system's own, so names
// are matched without regard to case and come back in the order the file
// system keeps them. A link (symbolic link, junction) is followed.

#include "fsys/fsys.h"
#include "fsys/win32_api.h"
#include "fsys/win32_io.h"
#include "fsys/win32_path.h"

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <set>

namespace sorvane::fsys {

namespace {

using win32::UniqueHandle;

constexpr unsigned kAttributeBits = kReadOnly | kHidden | kSystem | kVolumeLabel | kDirectory | kArchive;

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

// Calls `take` for every entry of one search, "." and ".." left out. A search
// that cannot be opened and a failure while reading both just end it.
template <typename Take> void search(const std::wstring& pattern, Take take)
{
    if (pattern.empty())
        return;
    WIN32_FIND_DATAW data;
    FindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.valid())
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            take(name, data.dwFileAttributes);
    } while (::FindNextFileW(find.get(), &data));
}

FileId idOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The information of what `path` leads to, links followed.
bool targetInformation(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info)
{
    UniqueHandle handle = win32::openForAttributes(path);
    return handle.valid() && win32::fileInformation(handle.get(), info);
}

// Fills in what the walk needs of an entry found by a search: links are
// followed (a link to a directory is a directory, a dangling link is dropped),
// and a directory gets its identity. Returns false for an entry to pass over.
bool classify(const std::wstring& dir, const std::wstring& name, DWORD found, DirEntry& out)
{
    out.attributes = found & kAttributeBits;
    const bool isLink = (found & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!isLink && !(found & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    BY_HANDLE_FILE_INFORMATION info;
    if (!targetInformation(win32::childOf(dir, name), info)) {
        if (isLink)
            return false; // dangling, or its target is out of reach
        // A directory whose identity cannot be read cannot lead back to an
        // ancestor (only a link can); it gets an identity of its own.
        static std::atomic<std::uint64_t> unreadable{0};
        out.id = FileId{~std::uint64_t{0}, unreadable.fetch_add(1)};
        return true;
    }
    if (isLink) {
        out.attributes &= ~static_cast<unsigned>(kDirectory);
        out.attributes |= info.dwFileAttributes & kDirectory;
    }
    if (out.attributes & kDirectory)
        out.id = idOf(info);
    return true;
}

// A pattern item that could only ever match a part of a path, not a name.
bool reachesOutside(const std::string& item)
{
    return item.find_first_of("\\/:") != std::string::npos;
}

// What a path names, links followed: 1 a file, 2 a directory, 0 nothing.
int kindOf(const std::string& name)
{
    const std::wstring path = win32::toWidePath(name);
    if (path.empty())
        return 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    DWORD attributes = data.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!targetInformation(path, info))
            return 0;
        attributes = info.dwFileAttributes;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 2 : 1;
}

} // namespace

bool isFile(const std::string& name)
{
    return kindOf(name) == 1;
}

bool isDir(const std::string& name)
{
    return kindOf(name) == 2;
}

bool dirIdentity(const std::string& name, FileId& id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!targetInformation(win32::toWidePath(name), info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    id = idOf(info);
    return true;
}

std::vector<DirEntry> scanDir(const std::string& dir, const PatternList& patterns, unsigned mask)
{
    std::vector<DirEntry> entries;
    const std::wstring wideDir = win32::toWidePath(dir);
    if (wideDir.empty())
        return entries;
    std::vector<std::wstring> items;
    for (const std::string& item : patterns.items()) {
        if (!reachesOutside(item))
            items.push_back(win32::widen(item));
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
            search(win32::childOf(wideDir, item),
                   [&matching](const std::wstring& name, DWORD) { matching.insert(name); });
    }
    const unsigned refused = (kHidden | kSystem | kVolumeLabel | kDirectory) & ~mask;
    search(win32::childOf(wideDir, single ? items.front() : L"*"), [&](const std::wstring& name,
                                                                       DWORD found) {
        if ((found & refused) || (!single && matching.count(name) == 0))
            return;
        DirEntry out;
        out.name = win32::narrow(name);
        if (isTemporaryName(out.name) || !classify(wideDir, name, found, out) || (out.attributes & refused))
            return;
        entries.push_back(std::move(out));
    });
    return entries;
}

std::optional<std::string> readHead(const std::string& name, std::size_t count)
{
    const std::wstring path = win32::toWidePath(name);
    if (path.empty())
        return std::nullopt;
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid() || !win32::isDiskFile(file.get()) || !win32::fileInformation(file.get(), info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    std::string head(count, '\0');
    std::size_t got = 0;
    if (!win32::readFully(file.get(), head.data(), head.size(), got))
        return std::nullopt;
    head.resize(got);
    return head;
}

bool headMatches(const std::string& name, const std::string& prefix, std::uint64_t sizeLimit)
{
    const std::wstring path = win32::toWidePath(name);
    if (path.empty())
        return false;
    // No sharing: while another process has the file open, for whatever
    // access, the open fails and the file is left alone.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid() || !win32::isDiskFile(file.get()) || !win32::fileInformation(file.get(), info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size >= sizeLimit)
        return false;
    std::string head(prefix.size(), '\0');
    std::size_t got = 0;
    return win32::readFully(file.get(), head.data(), head.size(), got) && got == head.size() &&
           head == prefix;
}

} // namespace sorvane::fsys

/*
 * Turns a file name as given into an absolute wide path with the "\\?\" prefix, and takes such
 * paths apart again. Windows does not tidy separators and dots behind that prefix, so joinParts
 * does it here. toWidePath builds drive and share names directly and brings the other forms back
 * to these by calling itself with a full path; an empty result means that the name cannot be
 * converted. The functions after it look for backslashes alone, so they expect its results and not
 * raw names.
 */
#include "fsys/win32/path.h"

#include <algorithm>
#include <vector>

#include "base/win32_api.h"

namespace sorvane::fsys::win32 {

namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kDevicePrefix[] = L"\\\\.\\";

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool isDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool startsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

std::wstring fullPathName(const std::wstring& path)
{
    DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::wstring();
    std::vector<wchar_t> buffer(needed + 1);
    DWORD got = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // The second call returns the length without the terminator, or a larger size if the path grew
    // in between, which is treated as failure.
    return got > 0 && got < buffer.size() ? std::wstring(buffer.data(), got) : std::wstring();
}

// Appends the parts of `rest` to `root`, dropping empty and "." parts and
// letting ".." take back the part before it (never the root).
std::wstring joinParts(const std::wstring& root, const std::wstring& rest)
{
    // `root` must end in a separator, since none is put before the first part. With the root
    // "\\?\C:\", the rest "a//b/../c" leaves "a" and "c" and gives "\\?\C:\a\c".
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        std::wstring part = rest.substr(start, end - start);
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::wstring path = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            path += L'\\';
        path += parts[i];
    }
    return path;
}

} // namespace

std::wstring currentDirectory()
{
    DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    // If the size could not be read, this holds one character, which no directory fits into, and
    // the result is empty.
    std::vector<wchar_t> buffer(needed + 1);
    DWORD got = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    return got > 0 && got < buffer.size() ? std::wstring(buffer.data(), got) : std::wstring();
}

std::wstring toWidePath(const std::string& name)
{
    // A NUL inside the name would cut the path short in system calls that take a terminated
    // string.
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::wstring();
    std::wstring path = widen(name);
    // Names with either prefix pass unchanged; dots and forward slashes in them are not tidied.
    if (startsWith(path, kLongPrefix) || startsWith(path, kDevicePrefix))
        return path;

    // "c:/a/./b" becomes "\\?\c:\a\b".
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == L':' && isSeparator(path[2]))
        return joinParts(std::wstring(kLongPrefix) + path.substr(0, 2) + L'\\', path.substr(3));
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // \\server\share\rest: the server and the share form the root.
        std::size_t server = path.find_first_of(L"\\/", 2);
        // For "\\srv\data\x" the root becomes "\\?\UNC\srv\data\" and "x" goes to joinParts, so
        // ".." cannot climb out of the share.
        std::size_t share = server == std::wstring::npos ? server : path.find_first_of(L"\\/", server + 1);
        std::wstring root = std::wstring(kLongPrefix) + L"UNC\\" + path.substr(2, server - 2);
        if (server == std::wstring::npos)
            return root;
        root += L'\\';
        root += path.substr(server + 1, share == std::wstring::npos ? share : share - server - 1);
        if (share == std::wstring::npos)
            return root;
        return joinParts(root + L'\\', path.substr(share + 1));
    }
    if (!isSeparator(path[0]) && !(path.size() >= 2 && path[1] == L':')) {
        // Relative to the current directory.
        const std::wstring current = currentDirectory();
        // The joined name is absolute, so the second pass takes a branch above and resolves the
        // dots: "..\b" in "C:\work\a" gives "\\?\C:\work\b".
        return current.empty() ? std::wstring() : toWidePath(narrow(current + L'\\' + path));
    }
    // "\dir" (on the current drive) and "C:dir" (relative to that drive's
    // current directory): rare forms that the system resolves.
    const std::wstring full = fullPathName(path);
    // A result such as "C:x", still without a separator after the colon, would come back to this
    // point and recurse without end.
    if (full.empty() || (full.size() >= 2 && full[1] == L':' && !(full.size() >= 3 && isSeparator(full[2]))))
        return std::wstring();
    return toWidePath(narrow(full));
}

std::wstring parentOf(const std::wstring& path)
{
    std::size_t last = path.find_last_of(L'\\');
    if (last == std::wstring::npos)
        return path;
    std::wstring parent = path.substr(0, last);
    // "\\?\C:\a" gives "\\?\C:\", and that root gives itself, so a loop climbing upwards must stop
    // when the path no longer changes.
    if (!parent.empty() && parent.back() == L':')
        parent += L'\\'; // the root of a drive keeps its separator
    return parent;
}

std::wstring childOf(const std::wstring& dir, const std::wstring& name)
{
    // The root of a drive already ends in a separator, and a doubled one would not be tidied
    // behind the prefix.
    if (!dir.empty() && dir.back() == L'\\')
        return dir + name;
    return dir + L'\\' + name;
}

bool splitAtVolume(const std::wstring& path, std::wstring& root, std::vector<std::wstring>& names)
{
    const std::wstring unc = std::wstring(kLongPrefix) + L"UNC\\";
    std::size_t at = 0;
    if (startsWith(path, unc.c_str())) {
        const std::size_t server = path.find(L'\\', unc.size());
        const std::size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        // Refuses a path with no separator after the server, an empty server name, or an empty
        // share name before a further separator. `root` and `names` are untouched when false is
        // returned.
        if (server == std::wstring::npos || server == unc.size() || share == server + 1)
            return false;
        at = share == std::wstring::npos ? path.size() : share;
    } else if (startsWith(path, kLongPrefix) && path.size() >= 6 && isDriveLetter(path[4]) &&
               path[5] == L':' && (path.size() == 6 || path[6] == L'\\')) {
        at = 6;
    } else {
        return false;
    }
    // `at` stands on the separator after the volume or at the end of the path, so the root gets
    // exactly one. "\\?\C:\a\b" splits into "\\?\C:\" and the names "a" and "b".
    root = path.substr(0, at) + L'\\';
    names.clear();
    while (at < path.size()) {
        // min turns "not found" into the end of the path, which finishes the loop. Doubled and
        // trailing separators give empty names, which are skipped.
        const std::size_t next = std::min(path.find(L'\\', at + 1), path.size());
        if (next > at + 1)
            names.push_back(path.substr(at + 1, next - at - 1));
        at = next;
    }
    return true;
}

std::string shownPath(const std::wstring& path)
{
    const std::wstring unc = std::wstring(kLongPrefix) + L"UNC\\";
    // Tested first, because a share's path starts with the plain long prefix too:
    // "\\?\UNC\srv\data" is shown as "\\srv\data", not as "UNC\srv\data".
    if (startsWith(path, unc.c_str()))
        return "\\\\" + narrow(path.substr(unc.size()));
    if (startsWith(path, kLongPrefix))
        return narrow(path.substr(std::char_traits<wchar_t>::length(kLongPrefix)));
    return narrow(path);
}

} // namespace sorvane::fsys::win32

#include "fsys/win32/path.h"

#include <vector>

#include "base/utf8.h"
#include "base/win32_api.h"

namespace sorvane::fsys::win32 {

namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kDevicePrefix[] = L"\\\\.\\";
constexpr wchar_t kReplacement = 0xFFFD;

bool isHighSurrogate(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(unsigned unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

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

void appendUtf8(std::string& out, unsigned codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

void appendUtf16(std::wstring& out, unsigned codePoint)
{
    if (codePoint < 0x10000) {
        out += static_cast<wchar_t>(codePoint);
    } else {
        codePoint -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (codePoint >> 10));
        out += static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
    }
}

std::wstring fullPathName(const std::wstring& path)
{
    DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::wstring();
    std::vector<wchar_t> buffer(needed + 1);
    DWORD got = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    return got > 0 && got < buffer.size() ? std::wstring(buffer.data(), got) : std::wstring();
}

// Appends the parts of `rest` to `root`, dropping empty and "." parts and
// letting ".." take back the part before it (never the root).
std::wstring joinParts(const std::wstring& root, const std::wstring& rest)
{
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
    std::vector<wchar_t> buffer(needed + 1);
    DWORD got = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    return got > 0 && got < buffer.size() ? std::wstring(buffer.data(), got) : std::wstring();
}

std::string narrow(const wchar_t* text, std::size_t length)
{
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        unsigned unit = static_cast<unsigned>(text[i]) & 0xFFFF;
        if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(static_cast<unsigned>(text[i + 1]))) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<unsigned>(text[i + 1]) - 0xDC00);
            ++i;
        }
        appendUtf8(out, unit);
    }
    return out;
}

std::string narrow(const std::wstring& text)
{
    return narrow(text.data(), text.size());
}

std::wstring widen(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t codePoint = 0;
        std::size_t length = base::decodeUtf8(text, i, codePoint);
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        appendUtf16(out, codePoint);
        i += length;
    }
    return out;
}

std::wstring toWidePath(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::wstring();
    std::wstring path = widen(name);
    if (startsWith(path, kLongPrefix) || startsWith(path, kDevicePrefix))
        return path;

    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == L':' && isSeparator(path[2]))
        return joinParts(std::wstring(kLongPrefix) + path.substr(0, 2) + L'\\', path.substr(3));
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // \\server\share\rest: the server and the share form the root.
        std::size_t server = path.find_first_of(L"\\/", 2);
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
        return current.empty() ? std::wstring() : toWidePath(narrow(current + L'\\' + path));
    }
    // "\dir" (on the current drive) and "C:dir" (relative to that drive's
    // current directory): rare forms that the system resolves.
    const std::wstring full = fullPathName(path);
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
    if (!parent.empty() && parent.back() == L':')
        parent += L'\\'; // the root of a drive keeps its separator
    return parent;
}

std::wstring childOf(const std::wstring& dir, const std::wstring& name)
{
    if (!dir.empty() && dir.back() == L'\\')
        return dir + name;
    return dir + L'\\' + name;
}

} // namespace sorvane::fsys::win32

#include "fsys/win32/reparse_target.h"

#include <cstdint>
#include <cstring>

#include "base/win32_api.h"
#include "fsys/win32/path.h"

namespace sorvane::fsys::win32 {

namespace {

std::uint16_t word(const unsigned char* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint32_t dword(const unsigned char* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool startsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::wstring reparseTarget(const unsigned char* data, std::size_t size, const std::wstring& folder)
{
    // The header (tag, length, reserved), then the offsets and lengths of the
    // substitute and print names, for a link a flag word, then the names.
    constexpr std::size_t kHeader = 8;
    constexpr std::uint32_t kRelative = 1; // SYMLINK_FLAG_RELATIVE
    if (!data || size < kHeader + 8)
        return std::wstring();
    const std::uint32_t tag = dword(data);
    std::size_t names = kHeader + 8;
    bool relative = false;
    if (tag == IO_REPARSE_TAG_SYMLINK) {
        if (size < names + 4)
            return std::wstring();
        relative = (dword(data + names) & kRelative) != 0;
        names += 4;
    } else if (tag != IO_REPARSE_TAG_MOUNT_POINT) {
        return std::wstring();
    }
    const std::size_t offset = word(data + kHeader);
    const std::size_t length = word(data + kHeader + 2);
    if (length == 0 || length % sizeof(wchar_t) != 0 || names + offset + length > size)
        return std::wstring();
    std::wstring target(length / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), data + names + offset, length);
    if (target.find(L'\0') != std::wstring::npos)
        return std::wstring();
    if (relative) {
        // Relative to the folder that holds the link; ".." taken back by
        // its text, as the system does.
        if (target[0] == L'\\')
            return std::wstring();
        return toWidePath(shownPath(folder) + "\\" + narrow(target));
    }
    const std::wstring object = L"\\??\\";
    if (!startsWith(target, object))
        return std::wstring();
    std::wstring path = L"\\\\?\\" + target.substr(object.size());
    std::wstring root;
    std::vector<std::wstring> parts;
    if (!splitAtVolume(path, root, parts))
        return std::wstring();
    for (const std::wstring& part : parts) {
        if (part == L"." || part == L"..")
            return std::wstring();
    }
    return path;
}

} // namespace sorvane::fsys::win32

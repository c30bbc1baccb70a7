// The two operations that create files beside a user's file on Windows: the
// backup copy and the rewrite without the leading bytes. Both write under a
// temporary name first, so no half-written file ever appears under a user's name.

#include "fsys/fsys.h"
#include "fsys/io_error.h"
#include "fsys/win32_api.h"
#include "fsys/win32_io.h"
#include "fsys/win32_path.h"

#include <vector>

namespace sorvane::fsys {

namespace {

using win32::UniqueHandle;

// The attributes that the rewritten file takes over from the old one.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Deletes the temporary file unless it was put in place.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        handle = UniqueHandle();
        if (!path.empty())
            win32::deleteOwnFile(path);
    }
    void keep() { path.clear(); }

    UniqueHandle handle;
    std::wstring path;
};

bool existsAsEntry(const std::wstring& path)
{
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// The path that the replace must address: a link's final target, so that the
// link itself stays a link.
std::wstring resolveTarget(const std::wstring& path, const std::string& name)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw IoError("open", name, win32::lastError());
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    UniqueHandle link = win32::openForAttributes(path);
    if (!link.valid())
        throw IoError("open", name, win32::lastError());
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD got = ::GetFinalPathNameByHandleW(link.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0)
            throw IoError("resolve link", name, win32::lastError());
        if (got < buffer.size())
            return std::wstring(buffer.data(), got);
        buffer.resize(got + 1);
    }
}

// Shifts the content of the file left by `skip` bytes and cuts off the tail.
// Used only where no temporary file can be created beside the file. Returns
// false, changing nothing, when the file no longer begins with `prefix`.
bool shiftInPlace(const std::wstring& path, const std::string& name, const std::string& prefix,
                  const FILETIME* keptModTime)
{
    UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid())
        throw IoError("open", name, win32::lastError());
    std::string head(prefix.size(), '\0');
    std::size_t got = 0;
    if (!win32::readFully(file.get(), head.data(), head.size(), got))
        throw IoError("read", name, win32::lastError());
    if (got != prefix.size() || head != prefix)
        return false;

    std::vector<char> buffer(256 * 1024);
    std::uint64_t readAt = prefix.size();
    std::uint64_t writeAt = 0;
    const auto seek = [&](std::uint64_t to) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(to);
        if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN))
            throw IoError("seek", name, win32::lastError());
    };
    for (;;) {
        seek(readAt);
        if (!win32::readFully(file.get(), buffer.data(), buffer.size(), got))
            throw IoError("read", name, win32::lastError());
        if (got == 0)
            break;
        seek(writeAt);
        if (DWORD error = win32::writeAll(file.get(), buffer.data(), got))
            throw IoError("write", name, static_cast<int>(error));
        readAt += got;
        writeAt += got;
    }
    seek(writeAt);
    if (!::SetEndOfFile(file.get()))
        throw IoError("truncate", name, win32::lastError());
    if (keptModTime && !::SetFileTime(file.get(), nullptr, nullptr, keptModTime))
        throw IoError("set the modification time of", name, win32::lastError());
    if (DWORD error = file.closeChecked())
        throw IoError("close", name, static_cast<int>(error));
    return true;
}

// Puts the finished temporary file in the place of `target` in one step.
// ReplaceFileW keeps what the old file carried besides its content (access
// rights, creation time); where the file system does not offer it, a
// replacing rename does the same job.
void putInPlace(TemporaryFile& temporary, const std::wstring& target, const std::string& name)
{
    if (::ReplaceFileW(target.c_str(), temporary.path.c_str(), nullptr, 0, nullptr, nullptr)) {
        temporary.keep();
        return;
    }
    const DWORD error = ::GetLastError();
    switch (error) {
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        // The old file may already be gone: the new content must not go too.
        if (::MoveFileExW(temporary.path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            temporary.keep();
            return;
        }
        if (!existsAsEntry(target))
            temporary.keep();
        throw IoError("replace", name, static_cast<int>(error));
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        throw IoError("replace", name, static_cast<int>(error)); // the old file is untouched
    default:
        if (::MoveFileExW(temporary.path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            temporary.keep();
            return;
        }
        throw IoError("replace", name, win32::lastError());
    }
}

} // namespace

bool copyIfAbsent(const std::string& source, const std::string& target, ModTime /*modTime*/)
{
    const std::wstring from = win32::toWidePath(source);
    const std::wstring to = win32::toWidePath(target);
    if (from.empty() || to.empty() || existsAsEntry(to))
        return false;

    // CopyFileW (which keeps the modification time) with fail-if-exists onto a
    // fresh name beside the target, then a rename that never replaces: the
    // backup appears complete or not at all, and whatever stands under its
    // name (a link too) stays as it is.
    const std::wstring dir = win32::parentOf(to);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring temporary = win32::childOf(dir, win32::temporaryName());
        if (!::CopyFileW(from.c_str(), temporary.c_str(), TRUE)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            win32::deleteOwnFile(temporary); // a copy cut short
            return false;
        }
        if (::MoveFileExW(temporary.c_str(), to.c_str(), 0))
            return true;
        win32::deleteOwnFile(temporary);
        return false;
    }
    return false;
}

bool dropPrefix(const std::string& name, const std::string& prefix, ModTime modTime)
{
    const std::wstring path = win32::toWidePath(name);
    if (path.empty())
        throw IoError("open", name, ERROR_INVALID_NAME);
    const std::wstring target = resolveTarget(path, name);

    // Others may read while the new content is made, but not write.
    UniqueHandle source(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.valid())
        throw IoError("open", name, win32::lastError());
    BY_HANDLE_FILE_INFORMATION info;
    if (!win32::fileInformation(source.get(), info))
        throw IoError("stat", name, win32::lastError());
    if (!win32::isDiskFile(source.get()) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        throw IoError("open for writing", name, ERROR_ACCESS_DENIED);

    std::string head(prefix.size(), '\0');
    std::size_t got = 0;
    if (!win32::readFully(source.get(), head.data(), head.size(), got))
        throw IoError("read", name, win32::lastError());
    if (got != prefix.size() || head != prefix)
        return false; // changed since it was looked at

    const FILETIME* keptModTime = modTime == ModTime::kept ? &info.ftLastWriteTime : nullptr;
    TemporaryFile temporary;
    temporary.handle = win32::createTemporaryIn(win32::parentOf(target), temporary.path);
    if (!temporary.handle.valid()) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT)
            throw IoError("create temporary file for", name, static_cast<int>(error));
        source = UniqueHandle();
        return shiftInPlace(target, name, prefix, keptModTime);
    }
    if (DWORD error = win32::copyRest(source.get(), temporary.handle.get()))
        throw IoError("write", name, static_cast<int>(error));
    if (keptModTime && !::SetFileTime(temporary.handle.get(), nullptr, nullptr, keptModTime))
        throw IoError("set the modification time of", name, win32::lastError());
    if (DWORD error = temporary.handle.closeChecked())
        throw IoError("close", name, static_cast<int>(error));
    source = UniqueHandle(); // the replace needs the old file closed

    DWORD carried = info.dwFileAttributes & kCarriedAttributes;
    if (!::SetFileAttributesW(temporary.path.c_str(), carried ? carried : FILE_ATTRIBUTE_NORMAL))
        throw IoError("set attributes of", name, win32::lastError());
    putInPlace(temporary, target, name);
    return true;
}

} // namespace sorvane::fsys

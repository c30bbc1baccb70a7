#include "fsys/win32/replace.h"

#include "fsys/io_error.h"

namespace sorvane::fsys::win32 {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// `path` opened as itself for `access`, where it is still the file `id`; an
// invalid handle otherwise (with `*gone` set when something else, or
// nothing, stands there).
UniqueHandle openIfStill(const std::wstring& path, DWORD access, const FileId& id, bool* gone)
{
    *gone = false;
    UniqueHandle file(::CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        *gone = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return file;
    }
    if (!fileInformation(file.get(), info))
        return UniqueHandle();
    if (!(idOf(info) == id)) {
        *gone = true;
        return UniqueHandle();
    }
    return file;
}

// What the volume of an open file keeps: FILE_PERSISTENT_ACLS,
// FILE_NAMED_STREAMS and the like.
DWORD volumeFlags(HANDLE file)
{
    DWORD flags = 0;
    return ::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ? flags
                                                                                                   : 0;
}

// Gives `to` the access rights of `from`: its DACL, protected from the
// folder's inheritable entries where it was (and taking them again where it
// took them), then its owner and group where the process may set them (an
// administrator's may), as a rewrite does on POSIX. Returns 0 or the system's
// error code.
DWORD carrySecurity(const Win32Calls& calls, HANDLE from, HANDLE to)
{
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (DWORD error = ::GetSecurityInfo(from, SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                            DACL_SECURITY_INFORMATION,
                                        &owner, &group, &dacl, nullptr, &descriptor))
        return error;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    DWORD error = ::GetSecurityDescriptorControl(descriptor, &control, &revision) ? 0 : ::GetLastError();
    if (error == 0) {
        const SECURITY_INFORMATION inheritance = (control & SE_DACL_PROTECTED)
                                                     ? PROTECTED_DACL_SECURITY_INFORMATION
                                                     : UNPROTECTED_DACL_SECURITY_INFORMATION;
        error = calls.setSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance, nullptr,
                                      nullptr, dacl, nullptr);
    }
    if (error == 0)
        calls.setSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                              owner, group, nullptr, nullptr);
    ::LocalFree(descriptor);
    return error;
}

// Copies the alternate data streams of `from` onto `to` (both paths of
// files); returns 0 or the system's error code.
DWORD carryStreams(const std::wstring& from, const std::wstring& to)
{
    WIN32_FIND_STREAM_DATA stream;
    HANDLE find = ::FindFirstStreamW(from.c_str(), FindStreamInfoStandard, &stream, 0);
    if (find == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : ::GetLastError();
    DWORD error = 0;
    do {
        const std::wstring name = stream.cStreamName; // ":name:$DATA"; "::$DATA" is the content
        if (name == L"::$DATA")
            continue;
        UniqueHandle in(::CreateFileW((from + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        UniqueHandle out(in.valid() ? ::CreateFileW((to + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)
                                    : INVALID_HANDLE_VALUE);
        error = !in.valid() || !out.valid() ? ::GetLastError() : copyRest(in.get(), out.get());
        if (error == 0)
            error = out.closeChecked();
    } while (error == 0 && ::FindNextStreamW(find, &stream));
    if (error == 0 && ::GetLastError() != ERROR_HANDLE_EOF)
        error = ::GetLastError();
    ::FindClose(find);
    return error;
}

// The replacing rename where ReplaceFileW does not work, with what it would
// have kept carried over first; false when `target` no longer holds `old`.
bool moveInPlace(const Win32Calls& calls, TemporaryFile& temporary, const FileId& made,
                 const std::wstring& target, const FileId& old, const std::string& name)
{
    bool gone = false;
    UniqueHandle from = openIfStill(target, READ_CONTROL, old, &gone);
    if (!from.valid()) {
        if (gone)
            return false;
        throw IoError("replace", name, lastError());
    }
    UniqueHandle to = openIfStill(temporary.path, READ_CONTROL | WRITE_DAC | WRITE_OWNER, made, &gone);
    if (!to.valid())
        throw IoError("replace", name, gone ? ERROR_FILE_NOT_FOUND : lastError());
    const DWORD keeps = volumeFlags(from.get());
    if (keeps & FILE_PERSISTENT_ACLS) {
        if (DWORD error = carrySecurity(calls, from.get(), to.get()))
            throw IoError("set permissions of", name, static_cast<int>(error));
    }
    if (keeps & FILE_NAMED_STREAMS) {
        if (DWORD error = carryStreams(target, temporary.path))
            throw IoError("copy the streams of", name, static_cast<int>(error));
    }
    from = UniqueHandle();
    to = UniqueHandle();
    if (!::MoveFileExW(temporary.path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        throw IoError("replace", name, lastError());
    temporary.keep();
    return true;
}

} // namespace

TemporaryFile::~TemporaryFile()
{
    handle = UniqueHandle();
    if (!path.empty())
        deleteOwnFile(path);
}

bool putInPlace(const Win32Calls& calls, TemporaryFile& temporary, const FileId& made,
                const std::wstring& target, const FileId& old, const std::string& name)
{
    {
        bool gone = false;
        if (!openIfStill(target, 0, old, &gone).valid()) {
            if (gone)
                return false; // swapped or removed since it was read
            throw IoError("replace", name, lastError());
        }
    }
    if (calls.replaceFile(target.c_str(), temporary.path.c_str(), nullptr, 0, nullptr, nullptr)) {
        temporary.keep();
        return true;
    }
    const DWORD error = ::GetLastError();
    switch (error) {
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        // The old file may already be gone, its rights and streams on the new
        // one: the new content must not go too.
        if (::MoveFileExW(temporary.path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            temporary.keep();
            return true;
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
        return moveInPlace(calls, temporary, made, target, old, name);
    }
}

bool commitInPlace(const Win32Calls& calls, TemporaryFile& temporary, const FILETIME* modTime,
                   UniqueHandle& source, const BY_HANDLE_FILE_INFORMATION& old, const std::wstring& target,
                   const std::string& name)
{
    BY_HANDLE_FILE_INFORMATION made;
    if (!fileInformation(temporary.handle.get(), made))
        throw IoError("stat", name, lastError());
    if (modTime && !::SetFileTime(temporary.handle.get(), nullptr, nullptr, modTime))
        throw IoError("set the modification time of", name, lastError());
    if (DWORD error = temporary.handle.closeChecked())
        throw IoError("close", name, static_cast<int>(error));
    source = UniqueHandle(); // the replace needs the old file closed
    const DWORD carried = old.dwFileAttributes & kCarriedAttributes;
    if (!::SetFileAttributesW(temporary.path.c_str(), carried ? carried : FILE_ATTRIBUTE_NORMAL))
        throw IoError("set attributes of", name, lastError());
    return putInPlace(calls, temporary, idOf(made), target, idOf(old), name);
}

} // namespace sorvane::fsys::win32

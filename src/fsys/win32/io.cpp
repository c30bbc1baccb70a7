/*
 * Wraps the Win32 and native NT calls that open, make, rename, read, copy and delete files and
 * folders. Folders are opened and made through createIn, which looks one name up relative to an
 * open folder handle instead of resolving a path again; renameInto finds its target the same way.
 * createIn and createTemporaryIn leave the reason of a failure in the thread's last error, to be
 * read before another system call replaces it, while the functions returning DWORD hand the code
 * back, with 0 for success. Reads and writes move the file pointer of the handle, so a second pass
 * needs rewind first.
 */
#include "fsys/win32/io.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "fsys/temporary_name.h"
#include "fsys/win32/path.h"

#include <winternl.h>

namespace sorvane::fsys::win32 {

namespace {

constexpr int kTemporaryAttempts = 100;
// Bounds each transfer, so that a size_t count can be cast to the DWORD that ReadFile and
// WriteFile take.
constexpr DWORD kChunk = 256 * 1024;

// Whether `name` is one entry name that a counted string can hold: a
// separator would make it a path.
bool isEntryName(const std::wstring& name)
{
    // UNICODE_STRING keeps its length in bytes in a USHORT: 32767 characters make 65534 bytes,
    // which fits, while 32768 would wrap to 0.
    constexpr std::size_t kLongestName = 32767;
    return !name.empty() && name.size() <= kLongestName && name.find_first_of(L"\\/") == std::wstring::npos;
}

} // namespace

UniqueHandle::~UniqueHandle()
{
    if (valid())
        ::CloseHandle(handle_);
}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept
{
    // Without this check, moving a handle onto itself would close it and then keep the closed
    // value.
    if (this != &other) {
        if (valid())
            ::CloseHandle(handle_);
        handle_ = other.release();
    }
    return *this;
}

HANDLE UniqueHandle::release()
{
    HANDLE handle = handle_;
    // Ownership passes to the caller here; the destructor then finds nothing to close.
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
}

DWORD UniqueHandle::closeChecked()
{
    if (!valid())
        return 0;
    // release() runs before CloseHandle, so the destructor does not close the handle a second
    // time, even when this close reports an error.
    return ::CloseHandle(release()) ? 0 : ::GetLastError();
}

int lastError()
{
    return static_cast<int>(::GetLastError());
}

UniqueHandle openForAttributes(const std::wstring& path)
{
    // toWidePath returns an empty string for a name it cannot convert; that ends here without a
    // system call.
    if (path.empty())
        return UniqueHandle();
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    return UniqueHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

namespace {

// NtCreateFile of the one entry `name` looked up in the open folder `dir`.
UniqueHandle createIn(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                      ULONG options, PSECURITY_DESCRIPTOR security)
{
    // Must come before the cast to USHORT below, and keeps NtCreateFile from walking down through
    // several folders.
    if (!isEntryName(name)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return UniqueHandle();
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    // Counted in bytes and without the terminator: "data" gives 8.
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    // With `dir` as the root directory the name is resolved from that handle, so renaming a folder
    // above it changes nothing. The descriptor matters only when the call creates something.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, dir, security);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    // Leaving out FILE_SHARE_DELETE is what holds the folder in place for as long as the handle is
    // open.
    const NTSTATUS result =
        ::NtCreateFile(&handle, access, &attributes, &status, nullptr, 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       disposition, options, nullptr, 0);
    // The native call reports failure by a negative status and not through the last error, so the
    // status is translated and stored where callers look for it.
    if (result < 0) {
        ::SetLastError(::RtlNtStatusToDosError(result));
        return UniqueHandle();
    }
    return UniqueHandle(handle);
}

// What CreateFileW asks for a folder of the run, backup semantics included.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
// FILE_DIRECTORY_FILE makes the call fail on anything but a folder. FILE_SYNCHRONOUS_IO_NONALERT
// requires the SYNCHRONIZE right, so the two constants must change together.
constexpr ULONG kFolderOptions =
    FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;

} // namespace

UniqueHandle openFolderIn(HANDLE dir, const std::wstring& name, bool follow)
{
    return createIn(dir, name, kFolderAccess, FILE_OPEN,
                    kFolderOptions | (follow ? 0 : FILE_OPEN_REPARSE_POINT), nullptr);
}

UniqueHandle makeFolderIn(HANDLE dir, const std::wstring& name, PSECURITY_DESCRIPTOR security)
{
    // FILE_CREATE never opens what exists, so a valid handle means that this call made the folder.
    return createIn(dir, name, kFolderAccess, FILE_CREATE, kFolderOptions, security);
}

DWORD renameInto(HANDLE file, HANDLE dir, const std::wstring& name, bool replace)
{
    if (!isEntryName(name))
        return ERROR_INVALID_NAME;
    // The layout of the system's FILE_RENAME_INFORMATION, whose first member
    // is a flag word in its extended form.
    struct RenameInformation {
        // The older form has a one-byte boolean here. On little-endian Windows a flag word of 1
        // puts 1 into that byte, so one layout serves both forms.
        ULONG flags;
        HANDLE rootDirectory;
        ULONG fileNameLength;
        WCHAR fileName[1];
    };
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    // The name runs on past the one-element array, so the size is computed from its offset. In a
    // 64-bit build the offset is 20, and a name of 4 characters takes 20 + 8 + 2 = 30 bytes. The
    // vector starts zeroed, which supplies the terminator.
    std::vector<unsigned char> buffer(offsetof(RenameInformation, fileName) + bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
    info->rootDirectory = dir;
    info->fileNameLength = static_cast<ULONG>(bytes);
    std::copy(name.begin(), name.end(), info->fileName);
    const auto rename = [&](int infoClass, ULONG flags) {
        info->flags = flags;
        IO_STATUS_BLOCK status{};
        return ::NtSetInformationFile(file, &status, info, static_cast<ULONG>(buffer.size()),
                                      static_cast<FILE_INFORMATION_CLASS>(infoClass));
    };
    constexpr int kFileRenameInformation = 10;
    constexpr int kFileRenameInformationEx = 65;
    constexpr ULONG kReplaceIfExists = 0x1;
    constexpr ULONG kPosixSemantics = 0x2;
    constexpr NTSTATUS kNotImplemented = static_cast<NTSTATUS>(0xC0000002);
    constexpr NTSTATUS kInvalidInfoClass = static_cast<NTSTATUS>(0xC0000003);
    constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
    constexpr NTSTATUS kNotSupported = static_cast<NTSTATUS>(0xC00000BB);
    NTSTATUS result = 0;
    if (replace) {
        // Where the system can (Windows 10 and later, NTFS), the name is
        // taken from a file that others hold open with delete sharing, as a
        // rename does on POSIX: they keep reading the old one.
        result = rename(kFileRenameInformationEx, kReplaceIfExists | kPosixSemantics);
        if (result >= 0)
            return 0;
        // Only a status saying that the extended form is not supported leads on to the older one.
        // Any other, such as a denied access, is the final answer.
        if (result != kNotImplemented && result != kInvalidInfoClass && result != kInvalidParameter &&
            result != kNotSupported)
            return ::RtlNtStatusToDosError(result);
    }
    // Reached directly when nothing may be replaced: with flag 0 the system refuses a name that is
    // taken.
    result = rename(kFileRenameInformation, replace ? 1 : 0);
    return result < 0 ? ::RtlNtStatusToDosError(result) : 0;
}

bool fileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION& info)
{
    return ::GetFileInformationByHandle(file, &info) != 0;
}

FileId idOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. High 0x2
    // and low 0x10 give 0x200000010.
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool existsAsEntry(const std::wstring& path)
{
    // Reports on a link itself and not on its target, so a link that leads nowhere still counts as
    // an entry.
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool isDiskFile(HANDLE file)
{
    return ::GetFileType(file) == FILE_TYPE_DISK;
}

bool readFully(HANDLE file, char* buffer, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        // A count of 600000 is asked for as 262144, 262144 and 75712 bytes. A shorter read just
        // makes the loop ask again for the rest.
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - got, kChunk));
        DWORD read = 0;
        if (!::ReadFile(file, buffer + got, want, &read, nullptr))
            return false;
        // A successful read of nothing is the end of the file, so true with `got` below `count`
        // means that the file ended early.
        if (read == 0)
            break;
        got += read;
    }
    return true;
}

ReadFully readerOf(HANDLE file)
{
    // The function holds a copy of the handle value without owning it, so the file must stay open
    // as long as the reader is used. Failure is -1, which keeps it apart from 0 at the end of the
    // file.
    return [file](char* buffer, std::size_t count) -> std::int64_t {
        std::size_t got = 0;
        return readFully(file, buffer, count, got) ? static_cast<std::int64_t>(got) : -1;
    };
}

bool rewind(HANDLE first, HANDLE second)
{
    LARGE_INTEGER start{};
    return ::SetFilePointerEx(first, start, nullptr, FILE_BEGIN) &&
           ::SetFilePointerEx(second, start, nullptr, FILE_BEGIN);
}

DWORD deleteByHandle(HANDLE file, DWORD attributes)
{
    const auto setAttributes = [file](DWORD bits) {
        FILE_BASIC_INFO basic{}; // times of zero stay as they are
        // Zero would mean "leave the attributes alone". A file whose sole attribute is read-only
        // comes to 0 once that bit is cleared, so FILE_ATTRIBUTE_NORMAL is sent in its place.
        basic.FileAttributes = bits != 0 ? bits : FILE_ATTRIBUTE_NORMAL;
        return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
    };
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Windows refuses to mark a read-only file for deletion, so the bit has to go first.
    if (readOnly && !setAttributes(attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}))
        return ::GetLastError();
    FILE_DISPOSITION_INFO disposition{};
    // This only marks the file; it disappears once its last handle is closed.
    disposition.DeleteFile = TRUE;
    if (::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition))
        return 0;
    // Saved before the attributes are put back, since that call may overwrite the last error.
    const DWORD error = ::GetLastError();
    if (readOnly)
        setAttributes(attributes);
    return error;
}

DWORD writeAll(HANDLE file, const char* data, std::size_t count)
{
    while (count > 0) {
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, kChunk));
        DWORD written = 0;
        if (!::WriteFile(file, data, want, &written, nullptr))
            return ::GetLastError();
        // A write that succeeds with 0 bytes would otherwise keep this loop running forever.
        if (written == 0)
            return ERROR_WRITE_FAULT;
        data += written;
        count -= written;
    }
    return 0;
}

DWORD copyRest(HANDLE from, HANDLE to)
{
    std::vector<char> buffer(kChunk);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(from, buffer.data(), kChunk, &read, nullptr))
            return ::GetLastError();
        if (read == 0)
            return 0;
        // The returned code does not tell whether reading or writing failed, and what was written
        // before stays in `to`.
        if (DWORD error = writeAll(to, buffer.data(), read))
            return error;
    }
}

std::wstring finalPath(HANDLE handle)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD got = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0)
            return std::wstring();
        // On success the length leaves out the terminator and is below the buffer size; otherwise
        // it is the size needed. The loop asks again, as the path may have grown meanwhile.
        if (got < buffer.size())
            return std::wstring(buffer.data(), got);
        buffer.resize(got + 1);
    }
}

std::wstring temporaryName()
{
    // Uniqueness comes from the exclusive creation; the name only needs to
    // differ between attempts and between processes most of the time.
    static std::atomic<std::uint64_t> counter{0};
    // The counter, spread by an odd multiplier, separates names made within the same clock tick;
    // the process id separates processes.
    std::uint64_t seed = (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64() ^
                         (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    static constexpr wchar_t kDigits[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring name(kTemporaryPrefix.begin(), kTemporaryPrefix.end()); // ASCII
    for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat quickly, so the upper ones are used. A remainder
        // of 0 picks "a", 27 picks "1".
        name += kDigits[(seed >> 33) % 36];
    }
    return name;
}

UniqueHandle createTemporaryIn(const std::wstring& dir, std::wstring& path)
{
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::wstring candidate = childOf(dir, temporaryName());
        // CREATE_NEW fails on an existing name, so two processes can never share one file.
        UniqueHandle handle(::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (handle.valid()) {
            path = std::move(candidate);
            return handle;
        }
        DWORD error = ::GetLastError();
        // Only a taken name is worth another attempt; a missing folder or a denied access would
        // fail the same way each time.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return UniqueHandle();
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return UniqueHandle();
}

// Neither result is checked, so removeTemporaryFilesInProgress goes on to its next path when one
// file cannot be removed.
void deleteOwnFile(const std::wstring& path)
{
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
}

} // namespace sorvane::fsys::win32

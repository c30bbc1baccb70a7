// The Windows file services' steps on a file of the tree: the head check, the
// backup copy, the rewrite without the leading bytes and the report log. The
// backup and the rewrite write under a temporary name first, so no
// half-written file ever appears under a user's name. A file is opened as
// itself (a reparse point is not followed) unless the link rules let the run
// follow it; nothing is written for a handle that is not a file on a disk.

#include "fsys/win32/services.h"
#include "fsys/io_error.h"
#include "base/win32_api.h"
#include "fsys/win32/io.h"
#include "fsys/win32/path.h"
#include "fsys/win32/replace.h"

#include <algorithm>
#include <vector>

namespace sorvane::fsys {

namespace {

using win32::HeldFolder;
using win32::TemporaryFile;
using win32::UniqueHandle;

// The final path of what `path` leads to.
std::wstring finalTarget(const std::wstring& path)
{
    UniqueHandle link = win32::openForAttributes(path);
    return link.valid() ? win32::finalPath(link.get()) : std::wstring();
}

class Win32LogFile : public LogFile {
public:
    explicit Win32LogFile(UniqueHandle file) : file_(std::move(file)) {}
    int write(const std::string& bytes) override
    {
        return static_cast<int>(win32::writeAll(file_.get(), bytes.data(), bytes.size()));
    }
    // Its lines are written out before it is closed, so that a log the run
    // finished is whole after a power cut.
    int close() override
    {
        if (!file_.valid())
            return 0;
        const DWORD flushed = ::FlushFileBuffers(file_.get()) ? 0 : ::GetLastError();
        const DWORD closed = file_.closeChecked();
        return static_cast<int>(flushed != 0 ? flushed : closed);
    }

private:
    UniqueHandle file_;
};

} // namespace

namespace win32 {

std::wstring Win32Services::pathToOpen(const FileRef& file, HeldFolder& folder) const
{
    if (!file.folder || file.name.empty() || !(folder = held(*file.folder)))
        return std::wstring();
    const std::wstring path = childOf(folder->path, widen(file.name));
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    if (!file.named && !mayFollow(path))
        return std::wstring();
    return finalTarget(path);
}

namespace {

// Whether a failed open means there is no file to read rather than one that
// could not be read (access refused, held open by another process, ...).
bool noFileThere(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

Head unreadable(DWORD error, int* readError)
{
    if (readError)
        *readError = static_cast<int>(error);
    return Head::unreadable;
}

} // namespace

Head Win32Services::headCheck(const FileRef& fileRef, const std::string& prefix, std::uint64_t sizeLimit,
                              int* readError) const
{
    HeldFolder folder;
    const std::wstring path = pathToOpen(fileRef, folder);
    if (path.empty())
        return Head::noFile;
    // No sharing: while another process has the file open, for whatever
    // access, the open fails and the file is left alone.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        return noFileThere(error) ? Head::noFile : unreadable(error, readError);
    }
    if (!win32::isDiskFile(file.get()) || !win32::fileInformation(file.get(), info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return Head::noFile;
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size >= sizeLimit)
        return Head::differs;
    std::string head(prefix.size(), '\0');
    std::size_t got = 0;
    if (!win32::readFully(file.get(), head.data(), head.size(), got))
        return unreadable(::GetLastError(), readError);
    return got == head.size() && head == prefix ? Head::matches : Head::differs;
}

std::optional<std::string> Win32Services::readBytes(const FileRef& fileRef, std::size_t count,
                                                    int* readError) const
{
    if (readError)
        *readError = 0;
    HeldFolder folder;
    const std::wstring path = pathToOpen(fileRef, folder);
    if (path.empty())
        return std::nullopt;
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        if (readError && !noFileThere(error))
            *readError = static_cast<int>(error);
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!win32::isDiskFile(file.get()) || !win32::fileInformation(file.get(), info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return std::nullopt;
    std::string head(count, '\0');
    std::size_t got = 0;
    if (!win32::readFully(file.get(), head.data(), head.size(), got)) {
        if (readError)
            *readError = static_cast<int>(::GetLastError());
        return std::nullopt;
    }
    head.resize(got);
    return head;
}

std::optional<EntryId> Win32Services::realEntry(const FileRef& file) const
{
    HeldFolder folder;
    const std::wstring path = pathToOpen(file, folder);
    if (path.empty())
        return std::nullopt;
    const std::wstring ownPath = childOf(folder->path, widen(file.name));
    if (path == ownPath)
        return EntryId{file.folder->id(), file.name};
    // A reparse point: the folder that holds its final target, and the
    // target's name there.
    const std::wstring parent = win32::parentOf(path);
    UniqueHandle targetFolder = win32::openForAttributes(parent);
    BY_HANDLE_FILE_INFORMATION info;
    if (!targetFolder.valid() || !win32::fileInformation(targetFolder.get(), info))
        return std::nullopt;
    return EntryId{win32::idOf(info), narrow(path.substr(parent.size() + (parent.back() == L'\\' ? 0 : 1)))};
}

bool Win32Services::copyInto(const FileRef& source, const OpenFolder& into, const std::string& name,
                             int* whyNot, FileId* made) const
{
    const auto fail = [whyNot](DWORD error) {
        if (whyNot)
            *whyNot = static_cast<int>(error);
        return false;
    };
    if (name.find_first_of("\\/") != std::string::npos)
        return fail(ERROR_PATH_NOT_FOUND); // the backup name would lie in a folder of its own
    HeldFolder folder;
    const std::wstring from = pathToOpen(source, folder);
    if (from.empty())
        return fail(ERROR_FILE_NOT_FOUND);
    const std::wstring to = childOf(into.path, widen(name));
    if (win32::existsAsEntry(to))
        return fail(ERROR_FILE_EXISTS);

    // CopyFileW (which keeps the modification time) with fail-if-exists onto a
    // fresh name beside the target, then a rename that never replaces: the
    // backup appears complete or not at all, and whatever stands under its
    // name (a link too) stays as it is.
    const std::wstring& dir = into.path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring temporary = win32::childOf(dir, win32::temporaryName());
        const win32::TemporaryGuard guard(temporary);
        if (!::CopyFileW(from.c_str(), temporary.c_str(), TRUE)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            win32::deleteOwnFile(temporary); // a copy cut short
            return fail(error);
        }
        if (::MoveFileExW(temporary.c_str(), to.c_str(), 0)) {
            UniqueHandle copy(::CreateFileW(to.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            BY_HANDLE_FILE_INFORMATION info;
            if (made && copy.valid() && win32::fileInformation(copy.get(), info))
                *made = win32::idOf(info);
            return true;
        }
        const DWORD error = ::GetLastError();
        win32::deleteOwnFile(temporary);
        return fail(error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error);
    }
    return fail(ERROR_FILE_EXISTS);
}

void Win32Services::removeFrom(const OpenFolder& from, const std::string& name, const FileId& made) const
{
    if (name.find_first_of("\\/") != std::string::npos)
        return;
    const std::wstring path = childOf(from.path, widen(name));
    // Opened as itself, for deleting: the name is removed only while it
    // holds the copy this run made.
    UniqueHandle copy(::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!copy.valid() || !win32::fileInformation(copy.get(), info) || !(win32::idOf(info) == made))
        return;
    // The copy took over a read-only attribute, which would keep it from going.
    win32::deleteByHandle(copy.get(), info.dwFileAttributes);
}

bool Win32Services::sameAs(const FileRef& file, const OpenFolder& in, const std::string& name) const
{
    if (name.find_first_of("\\/") != std::string::npos)
        return false;
    HeldFolder folder;
    const std::wstring first = pathToOpen(file, folder);
    if (first.empty())
        return false;
    const std::wstring second = childOf(in.path, widen(name));
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    UniqueHandle a(::CreateFileW(first.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    UniqueHandle b(::CreateFileW(second.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION infoA;
    BY_HANDLE_FILE_INFORMATION infoB;
    if (!a.valid() || !b.valid() || !win32::isDiskFile(b.get()) || !win32::fileInformation(a.get(), infoA) ||
        !win32::fileInformation(b.get(), infoB) ||
        (infoB.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        infoA.nFileSizeHigh != infoB.nFileSizeHigh || infoA.nFileSizeLow != infoB.nFileSizeLow)
        return false;
    return restIsEqual(win32::readerOf(a.get()), win32::readerOf(b.get()));
}

Rewritten Win32Services::rewrite(const FileRef& file, const std::string& prefix, ModTime modTime,
                                 const ContentWriter& write) const
{
    Rewritten rewritten;
    const std::string& name = file.path;
    HeldFolder folder; // held until the new content is in place
    const std::wstring target = pathToOpen(file, folder);
    if (target.empty())
        return rewritten; // no such name, a link that may not be followed, or its folder is gone

    // Others may read while the new content is made, but not write.
    UniqueHandle source(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!source.valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return rewritten;
        throw IoError("open", name, static_cast<int>(error));
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!win32::fileInformation(source.get(), info))
        throw IoError("stat", name, win32::lastError());
    if (!win32::isDiskFile(source.get()) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return rewritten;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        throw IoError("open for writing", name, ERROR_ACCESS_DENIED);

    std::string head(prefix.size(), '\0');
    std::size_t got = 0;
    if (!win32::readFully(source.get(), head.data(), head.size(), got))
        throw IoError("read", name, win32::lastError());
    if (got != prefix.size() || head != prefix)
        return rewritten; // changed since it was looked at

    TemporaryFile temporary;
    // No temporary file, no change: a file is never rewritten in place.
    temporary.handle = win32::createTemporaryIn(win32::parentOf(target), temporary.path);
    if (!temporary.handle.valid())
        throw IoError("create temporary file for", name, win32::lastError());
    const win32::TemporaryGuard guard(temporary.path);
    const DWORD written = write(source.get(), temporary.handle.get());
    if (written == kRefusedBytes) {
        rewritten.refused = true;
        return rewritten;
    }
    if (written != 0)
        throw IoError("write", name, static_cast<int>(written));
    if (!win32::commitInPlace(calls_, temporary, modTime == ModTime::kept ? &info.ftLastWriteTime : nullptr,
                              source, info, target, name))
        return rewritten; // swapped or removed since it was read
    rewritten.done = true;
    rewritten.otherNames = info.nNumberOfLinks > 1 ? info.nNumberOfLinks - 1 : 0;
    return rewritten;
}

HeadSeen Win32Services::headMatches(const FileRef& file, const std::string& prefix,
                                    std::uint64_t sizeLimit) const
{
    HeadSeen seen;
    seen.head = headCheck(file, prefix, sizeLimit, &seen.error);
    return seen;
}

BytesRead Win32Services::readPrefix(const FileRef& file, std::size_t count) const
{
    BytesRead read;
    read.bytes = readBytes(file, count, &read.error);
    return read;
}

BytesRead Win32Services::peekPrefix(const FileRef& file, std::size_t count,
                                    bool (* /*matter*/)(std::string_view bytes)) const
{
    return readPrefix(file, count);
}

BytesAndHead Win32Services::peekPrefixAndHead(const FileRef& file, std::size_t count,
                                              bool (*matter)(std::string_view bytes),
                                              const std::string& prefix, std::uint64_t sizeLimit) const
{
    return peekThenHead(*this, file, count, matter, prefix, sizeLimit);
}

std::unique_ptr<OpenFile> Win32Services::openForChange(const FileRef& file) const
{
    return std::make_unique<OpenFile>(file);
}

Head Win32Services::openHeadMatches(const OpenFile& open, const std::string& prefix,
                                    std::uint64_t sizeLimit) const
{
    return headCheck(open.file(), prefix, sizeLimit, nullptr);
}

CopyMade Win32Services::copyOpen(const OpenFile& open, const BackupPlace& place, ModTime /*modTime*/) const
{
    CopyMade copy;
    const HeldFolder into = backupFolder(open.file(), place, true);
    if (!into)
        copy.whyNot = win32::lastError();
    else
        copy.made = copyInto(open.file(), *into, place.name, &copy.whyNot, &copy.id);
    return copy;
}

void Win32Services::removeCopy(const FileRef& source, const BackupPlace& place, const FileId& made) const
{
    if (const HeldFolder from = backupFolder(source, place, false))
        removeFrom(*from, place.name, made);
}

bool Win32Services::sameContent(const FileRef& file, const BackupPlace& place) const
{
    const HeldFolder in = backupFolder(file, place, false);
    return in && sameAs(file, *in, place.name);
}

Rewritten Win32Services::dropOpenPrefix(const OpenFile& open, const std::string& prefix,
                                        ModTime modTime) const
{
    const std::string& name = open.file().path;
    return rewrite(open.file(), prefix, modTime, [&](HANDLE from, HANDLE to) {
        // Every repetition of the prefix at the start goes in the same rewrite.
        std::string head(prefix.size(), '\0');
        LARGE_INTEGER skip;
        skip.QuadPart = static_cast<LONGLONG>(prefix.size());
        for (;;) {
            std::size_t got = 0;
            if (!win32::readFully(from, head.data(), head.size(), got))
                throw IoError("read", name, win32::lastError());
            if (got != prefix.size() || head != prefix)
                break;
            skip.QuadPart += static_cast<LONGLONG>(prefix.size());
        }
        if (!::SetFilePointerEx(from, skip, nullptr, FILE_BEGIN))
            throw IoError("read", name, win32::lastError());
        return win32::copyRest(from, to);
    });
}

Rewritten Win32Services::rewriteOpen(const OpenFile& open, const std::string& prefix,
                                     ByteTransform& transform, ModTime modTime) const
{
    const std::string& name = open.file().path;
    return rewrite(open.file(), prefix, modTime, [&](HANDLE from, HANDLE to) -> DWORD {
        // One pass by chunks: memory stays within a chunk and what it becomes.
        constexpr std::size_t kChunk = 1 << 20;
        std::string in(kChunk, '\0');
        std::string out;
        for (;;) {
            std::size_t got = 0;
            if (!win32::readFully(from, in.data(), in.size(), got))
                throw IoError("read", name, win32::lastError());
            out.clear();
            if (!(got == 0 ? transform.finish(out) : transform.feed(std::string_view(in.data(), got), out)))
                return kRefusedBytes;
            if (DWORD error = win32::writeAll(to, out.data(), out.size()))
                return error;
            if (got == 0)
                return 0;
        }
    });
}

std::unique_ptr<LogFile> Win32Services::createLog(const Folder& folder, const std::string& name) const
{
    const std::string shown = folder.pathOf(name);
    const HeldFolder open = held(folder);
    if (!open)
        throw IoError("open", shown, win32::lastError());
    const std::wstring wideName = widen(name);
    // What stands under the name is looked at, never written: a link is
    // refused (opened as itself, not followed, not replaced), and so are
    // anything but a file on a disk, a file with other names and a read-only
    // one. A hidden or system log keeps those attributes.
    DWORD carried = 0;
    UniqueHandle old(::CreateFileW(childOf(open->path, wideName).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                   nullptr));
    if (old.valid()) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!win32::fileInformation(old.get(), info))
            throw IoError("stat", shown, win32::lastError());
        if (!win32::isDiskFile(old.get()) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
            throw IoError("open", shown, ERROR_INVALID_FUNCTION);
        if (info.nNumberOfLinks != 1)
            throw IoError("open", shown,
                          ERROR_TOO_MANY_LINKS); // the report must not end up under another name
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            throw IoError("open", shown, ERROR_ACCESS_DENIED);
        carried = info.dwFileAttributes & win32::kCarriedAttributes;
        old = UniqueHandle();
    } else if (const DWORD error = ::GetLastError(); !noFileThere(error)) {
        throw IoError("stat", shown, static_cast<int>(error));
    }

    // The log is a new file, never one written through: made under a
    // temporary name and given the log's name at once, through its own
    // handle, so that it holds only what this run writes.
    TemporaryFile temporary;
    temporary.handle = win32::createTemporaryIn(open->path, temporary.path);
    if (!temporary.handle.valid())
        throw IoError("open", shown, win32::lastError());
    const win32::TemporaryGuard guard(temporary.path);
    FILE_BASIC_INFO basic{}; // times of zero stay as they are
    basic.FileAttributes = carried != 0 ? carried : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(temporary.handle.get(), FileBasicInfo, &basic, sizeof basic))
        throw IoError("set attributes of", shown, win32::lastError());
    if (DWORD error = win32::renameInto(temporary.handle.get(), open->handle.get(), wideName, true))
        throw IoError("rename", shown, static_cast<int>(error));
    temporary.keep();
    return std::make_unique<Win32LogFile>(std::move(temporary.handle));
}

} // namespace win32
} // namespace sorvane::fsys

// The test support's file helpers over the wide Win32 functions: names are
// UTF-8 byte strings, as everywhere in Sorvane.

#include "support/temp_dir.h"

#include <algorithm>
#include <stdexcept>

#include "base/win32_api.h"
#include "fsys/win32/io.h"
#include "fsys/win32/path.h"

namespace sorvane::testing {

namespace {

using base::narrow;
using fsys::win32::toWidePath;
using fsys::win32::UniqueHandle;

std::wstring tempRoot()
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD got = ::GetTempPathW(MAX_PATH + 1, buffer);
    // On success the result is the length without the closing zero; a buffer that is too small
    // gives the size needed instead, which is above MAX_PATH here.
    if (got == 0 || got > MAX_PATH)
        throw std::runtime_error("GetTempPathW failed");
    return std::wstring(buffer, got);
}

// Deletes a tree, giving back write access to read-only entries first.
void removeTree(const std::wstring& path)
{
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // Without this test the recursion would enter the directory itself and its parent.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            const bool isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            // A link to a directory is removed itself; going into it would delete files outside
            // this tree.
            if (isDir && !isLink)
                removeTree(child);
            else if (isDir)
                ::RemoveDirectoryW(child.c_str());
            else
                ::DeleteFileW(child.c_str());
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(path.c_str());
}

} // namespace

// CreateDirectoryW fails on a name already taken, so success means the directory is new and
// belongs to this object. After 100 failed attempts the constructor throws, and the destructor
// does not run for an unfinished object.
TempDir::TempDir()
{
    const std::wstring root = tempRoot();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate = root + L"sorvane-test-" + fsys::win32::temporaryName().substr(13);
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = narrow(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir()
{
    removeTree(toWidePath(path_));
}

// Creates missing parent directories and replaces an older file. CREATE_ALWAYS with normal
// attributes is refused for an existing hidden or system file, so the tests write first and set
// attributes afterwards.
void writeFile(const std::string& path, const std::string& bytes)
{
    const std::wstring wide = toWidePath(path);
    makeDirs(narrow(fsys::win32::parentOf(wide)));
    UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || fsys::win32::writeAll(file.get(), bytes.data(), bytes.size()) != 0 ||
        file.closeChecked() != 0)
        throw std::runtime_error("cannot write " + path);
}

// Sharing for reading and writing lets this open a file that another handle still has open,
// provided that handle shares reading.
std::string readFile(const std::string& path)
{
    UniqueHandle file(::CreateFileW(toWidePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size;
    if (!file.valid() || !::GetFileSizeEx(file.get(), &size))
        throw std::runtime_error("cannot read " + path);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t got = 0;
    if (!fsys::win32::readFully(file.get(), bytes.data(), bytes.size(), got))
        throw std::runtime_error("cannot read " + path);
    bytes.resize(got);
    return bytes;
}

// True for directories as well as files; a path whose attributes cannot be read, for whatever
// reason, counts as missing.
bool exists(const std::string& path)
{
    return ::GetFileAttributesW(toWidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Works upwards to the first path that exists and creates on the way back: with only C:\t present,
// C:\t\a\b makes a, then b.
void makeDirs(const std::string& path)
{
    const std::wstring wide = toWidePath(path);
    if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
        return;
    const std::wstring parent = fsys::win32::parentOf(wide);
    if (parent != wide)
        makeDirs(narrow(parent));
    // Another process may create the directory after the check above; that counts as success.
    if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("cannot create " + path);
}

// A directory that cannot be searched gives an empty list. Sorting is by UTF-8 bytes, so "Z" comes
// before "a"; searchOrder keeps the system's order instead.
std::vector<std::string> listDir(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((toWidePath(dir) + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(narrow(name));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace sorvane::testing

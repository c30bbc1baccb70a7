#include "fsys/text_sink.h"

#include "fsys/io_error.h"
#include "fsys/win32_api.h"
#include "fsys/win32_io.h"
#include "fsys/win32_path.h"

namespace sorvane::fsys {

void TextSink::open(const std::string& name)
{
    if (isOpen())
        close();
    const std::wstring path = win32::toWidePath(name);
    if (path.empty())
        throw IoError("open", name, ERROR_INVALID_NAME);
    // Others may read the log meanwhile. A link planted under the log's name
    // is opened as itself and refused, never followed; an existing file keeps
    // its attributes (a hidden log stays hidden). Nothing is emptied before
    // the checks have passed.
    win32::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        throw IoError("open", name, win32::lastError());
    BY_HANDLE_FILE_INFORMATION info;
    if (!win32::fileInformation(file.get(), info))
        throw IoError("stat", name, win32::lastError());
    if (!win32::isDiskFile(file.get()) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        throw IoError("open", name, ERROR_INVALID_FUNCTION);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        throw IoError("open", name, ERROR_ACCESS_DENIED);
    if (!::SetEndOfFile(file.get()))
        throw IoError("truncate", name, win32::lastError());
    handle_ = file.release();
    name_ = name;
    buffer_.clear();
}

int TextSink::writeOut(Handle handle, const std::string& bytes)
{
    return static_cast<int>(win32::writeAll(handle, bytes.data(), bytes.size()));
}

int TextSink::closeHandle(Handle handle)
{
    return static_cast<int>(win32::UniqueHandle(handle).closeChecked());
}

int TextSink::notOpenError()
{
    return ERROR_INVALID_HANDLE;
}

} // namespace sorvane::fsys

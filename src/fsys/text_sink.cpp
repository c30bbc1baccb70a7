// The buffering of TextSink, the same on every platform; opening the file and
// the system calls beneath are in text_sink_<platform>.cpp.

#include "fsys/text_sink.h"

#include "fsys/io_error.h"

namespace sorvane::fsys {

namespace {
constexpr std::size_t kBufferSize = 4096;
}

TextSink::~TextSink()
{
    // Best effort: what is buffered is written out and the file closed; a
    // failure goes unheard here, as only close() can report it.
    if (handle_ == kNoHandle)
        return;
    writeOut(handle_, buffer_);
    closeHandle(handle_);
}

void TextSink::write(std::string_view bytes)
{
    if (handle_ == kNoHandle)
        throw IoError("write", name_, notOpenError());
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize)
        flush();
}

void TextSink::writeLine(std::string_view bytes)
{
    write(bytes);
    write("\r\n");
}

void TextSink::flush()
{
    if (buffer_.empty())
        return;
    int error = writeOut(handle_, buffer_);
    buffer_.clear();
    if (error)
        throw IoError("write", name_, error);
}

void TextSink::close()
{
    if (handle_ == kNoHandle)
        return;
    const Handle handle = handle_;
    handle_ = kNoHandle;
    int error = writeOut(handle, buffer_);
    buffer_.clear();
    int closeError = closeHandle(handle);
    if (error)
        throw IoError("write", name_, error);
    if (closeError)
        throw IoError("close", name_, closeError);
}

} // namespace sorvane::fsys

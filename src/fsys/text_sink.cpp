// The buffering of the report log; the file itself is made and written by the
// file services.

#include "fsys/text_sink.h"

#include "fsys/io_error.h"

#include <cerrno>

namespace sorvane::fsys {

namespace {
constexpr std::size_t kBufferSize = 4096;
}

TextSink::~TextSink()
{
    // Best effort: what is buffered is written out and the file closed; a
    // failure goes unheard here, as only close() can report it.
    if (!file_)
        return;
    file_->write(buffer_);
    file_->close();
}

void TextSink::open(const FileServices& services, const Folder& folder, const std::string& name)
{
    if (isOpen())
        close();
    name_ = folder.pathOf(name);
    buffer_.clear();
    file_ = services.createLog(folder, name);
}

void TextSink::write(std::string_view bytes)
{
    if (!file_)
        throw IoError("write", name_, EBADF);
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
    int error = file_->write(buffer_);
    buffer_.clear();
    if (error)
        throw IoError("write", name_, error);
}

void TextSink::close()
{
    if (!file_)
        return;
    const std::unique_ptr<LogFile> file = std::move(file_);
    int error = buffer_.empty() ? 0 : file->write(buffer_);
    buffer_.clear();
    int closeError = file->close();
    if (error)
        throw IoError("write", name_, error);
    if (closeError)
        throw IoError("close", name_, closeError);
}

} // namespace sorvane::fsys
